#include "gui/help.h"

#include <utility>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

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

}  // namespace

QString HelpFilePath() { return QDir::current().absoluteFilePath(QString::fromLatin1(HELP_FILE_NAME)); }

void OpenHelp() {
    if (Hook()) {
        Hook()(HelpFilePath());
        return;
    }
    const QString& viewer = HelpViewer();
    if (viewer.isEmpty()) return;
    // Whatever the viewer makes of a missing file is its own affair, and so is what it prints.
    QProcess process;
    process.setProgram(viewer);
    process.setArguments({HelpFilePath()});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.startDetached();
}

void SetHelpHook(std::function<void(const QString&)> hook) { Hook() = std::move(hook); }

}  // namespace velarix::ui
