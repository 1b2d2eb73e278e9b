#pragma once
// The help command: Velarix.chm from the current directory in a CHM viewer of the machine, or,
// where no viewer is installed, the same pages as HTML in the desktop's web browser.

#include <functional>
#include <string>

#include <QString>
#include <QUrl>

class QWidget;

namespace velarix::ui {

inline constexpr char HELP_FILE_NAME[] = "Velarix.chm";
// The help's HTML pages lie in this folder beside the executable; index.html is the first page.
inline constexpr char HTML_HELP_FOLDER_NAME[] = "help";

// The help file as the viewer is given it: in the current directory. It is the one file of
// the program not looked for beside the executable; scripts/run starts the program in build/bin,
// where the build puts it, and the desktop menu entry starts it in its installed folder.
QString HelpFilePath();

// moduleDirectory/help/index.html.
QString HtmlHelpPath(const std::string& moduleDirectory);

// What the machine offers for reading the help.
struct HelpOpeners {
    // Starts a CHM viewer on the file, detached; false when there is none or it did not start.
    std::function<bool(const QString& chmFile)> StartViewer;
    // Hands the page to the desktop's web browser; false when nothing took it.
    std::function<bool(const QUrl& page)> OpenInBrowser;
};

// The first viewer found (xchm, kchmviewer; looked for once per run) and QDesktopServices.
HelpOpeners SystemHelpOpeners();

enum class HelpShown { InViewer, InBrowser, NotShown };

// The viewer on chmFile; failing that the HTML pages in the browser, when they are there;
// failing that a message (parent: its window) that says where the pages are and how to read them.
HelpShown OpenHelpWith(const HelpOpeners& openers, const QString& chmFile, const QString& htmlIndex,
                       QWidget* parent);

// F1: OpenHelpWith the machine's openers, Velarix.chm from the current directory and the HTML
// pages beside the executable.
void OpenHelp(QWidget* parent = nullptr);

// Tests: the hook receives the help file path instead of a viewer being started. An empty
// hook restores the viewer.
void SetHelpHook(std::function<void(const QString& helpFile)> hook);

}  // namespace velarix::ui
