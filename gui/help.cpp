#include "gui/help.h"

#include <utility>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "base/module_directory.h"
#include "gui/qt_support/message_box.h"

namespace velarix::ui {
namespace {

std::function<void(const QString&)>& Hook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

// Looked for once: a viewer installed while the program runs is found at the next start.
const QString& HelpViewer() {
    static const QString viewer = [] {
        for (const char* name : {"xchm", "kchmviewer"}) {
            const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!path.isEmpty()) return path;
        }
        return QString();
    }();
    return viewer;
}

bool StartHelpViewer(const QString& chmFile) {
    const QString& viewer = HelpViewer();
    if (viewer.isEmpty()) return false;
    // Whatever the viewer makes of a missing file is its own affair, and so is what it prints.
    QProcess process;
    process.setProgram(viewer);
    process.setArguments({chmFile});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

std::string NoHelpText(const QString& htmlIndex) {
    return "Velarix found no viewer for its help file Velarix.chm (xchm or kchmviewer), and no web "
           "browser opened the help pages.\n\nTo read the help, open\n" +
           QDir::toNativeSeparators(htmlIndex).toStdString() +
           "\nin a web browser, or install xchm to read Velarix.chm (Velarix looks for it when it starts).";
}

}  // namespace

QString HelpFilePath() { return QDir::current().absoluteFilePath(QString::fromLatin1(HELP_FILE_NAME)); }

QString HtmlHelpPath(const std::string& moduleDirectory) {
    return QDir(QString::fromStdString(moduleDirectory))
        .filePath(QString::fromLatin1(HTML_HELP_FOLDER_NAME) + QStringLiteral("/index.html"));
}

HelpOpeners SystemHelpOpeners() {
    return {StartHelpViewer, [](const QUrl& page) { return QDesktopServices::openUrl(page); }};
}

HelpShown OpenHelpWith(const HelpOpeners& openers, const QString& chmFile, const QString& htmlIndex,
                       QWidget* parent) {
    if (openers.StartViewer(chmFile)) return HelpShown::InViewer;
    // A browser given a missing file shows its own error page and reports success.
    if (QFileInfo(htmlIndex).isFile() && openers.OpenInBrowser(QUrl::fromLocalFile(htmlIndex)))
        return HelpShown::InBrowser;
    ShowMessage(parent, Message{NoHelpText(htmlIndex)});
    return HelpShown::NotShown;
}

void OpenHelp(QWidget* parent) {
    if (Hook()) {
        Hook()(HelpFilePath());
        return;
    }
    OpenHelpWith(SystemHelpOpeners(), HelpFilePath(), HtmlHelpPath(ModuleDirectory()), parent);
}

void SetHelpHook(std::function<void(const QString&)> hook) { Hook() = std::move(hook); }

}  // namespace velarix::ui
