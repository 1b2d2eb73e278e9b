#pragma once
// The help command: Velarix.chm, from the current directory or else from beside the program, in
// a CHM viewer of the machine, or, where no viewer is installed, the same pages as HTML in the
// desktop's web browser. Each window opens its own page.

#include <functional>
#include <string>

#include <QString>
#include <QUrl>

class QWidget;

namespace velarix::ui {

inline constexpr char HELP_FILE_NAME[] = "Velarix.chm";
// The help's HTML pages lie in this folder beside the executable; index.html is the first page.
inline constexpr char HTML_HELP_FOLDER_NAME[] = "help";

// The first page, and the pages of the windows that have one of their own.
inline constexpr char MAIN_HELP_PAGE[] = "index.html";
inline constexpr char FORM_FACTOR_HELP_PAGE[] = "form_factor.html";
inline constexpr char ROCKING_CURVE_HELP_PAGE[] = "rocking_curve.html";
inline constexpr char LOOP_HELP_PAGE[] = "loop.html";
inline constexpr char LAYER_STACKS_HELP_PAGE[] = "layer_stacks.html";
inline constexpr char STRUCTURE_FILES_HELP_PAGE[] = "structure_files.html";
inline constexpr char CRYSTAL_LIBRARY_HELP_PAGE[] = "crystals.html";

// The help file: Velarix.chm in the current directory when it is there (a copy of one's own
// beside one's work), else beside the executable, where the build and the installation put
// it; empty when neither has it.
QString FindHelpFile(const std::string& moduleDirectory);

// moduleDirectory/help/<page>.
QString HtmlHelpPath(const std::string& moduleDirectory, const QString& page = QString::fromLatin1(MAIN_HELP_PAGE));

// What the machine offers for reading the help.
struct HelpOpeners {
    // Starts a CHM viewer on the file at the page, detached; false when there is none or it
    // did not start.
    std::function<bool(const QString& chmFile, const QString& page)> StartViewer;
    // Hands the page to the desktop's web browser; false when nothing took it.
    std::function<bool(const QUrl& page)> OpenInBrowser;
};

// The first viewer found (xchm, kchmviewer; looked for once per run) and QDesktopServices.
HelpOpeners SystemHelpOpeners();

enum class HelpShown { InViewer, InBrowser, NotShown };

// The viewer on chmFile (empty: none found) at the page; failing that the HTML page in the
// browser, when it is there; failing that a message (parent: its window) that says where the
// help was looked for and how to read it.
HelpShown OpenHelpWith(const HelpOpeners& openers, const QString& chmFile, const QString& page,
                       const std::string& moduleDirectory, QWidget* parent);

// F1 and the Help buttons: OpenHelpWith the machine's openers, the help file FindHelpFile
// finds and the HTML pages beside the executable.
void OpenHelp(QWidget* parent = nullptr, const QString& page = QString::fromLatin1(MAIN_HELP_PAGE));

// Tests: the hook receives the help file path (empty when none was found) and the page
// instead of a viewer being started. An empty hook restores the viewer.
void SetHelpHook(std::function<void(const QString& helpFile, const QString& page)> hook);

}  // namespace velarix::ui
