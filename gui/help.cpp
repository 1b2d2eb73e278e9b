#include "gui/help.h"

#include <utility>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "base/module_directory.h"
#include "gui/qt_support/message_box.h"

namespace velarix::ui {
namespace {

std::function<void(const QString&, const QString&)>& Hook() {
    static std::function<void(const QString&, const QString&)> hook;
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

bool StartHelpViewer(const QString& chmFile, const QString& page) {
    const QString& viewer = HelpViewer();
    if (viewer.isEmpty()) return false;
    // Each viewer names a page inside the file its own way.
    QStringList arguments;
    if (QFileInfo(viewer).fileName() == QStringLiteral("kchmviewer"))
        arguments << QStringLiteral("-showPage") << page << chmFile;
    else
        arguments << QStringLiteral("file:") + chmFile + QStringLiteral("#xchm:/") + page;
    // One viewer for the whole run: the process lives as long as the application.
    static HelpViewerProcess* const process = new HelpViewerProcess(QCoreApplication::instance());
    return process->Show(viewer, arguments);
}

std::string NoHelpText(const QString& htmlPage) {
    return "Velarix found no viewer for its help file Velarix.chm (xchm or kchmviewer), and no web "
           "browser opened the help pages.\n\nTo read the help, open\n" +
           QDir::toNativeSeparators(htmlPage).toStdString() +
           "\nin a web browser, or install xchm to read Velarix.chm (Velarix looks for it when it starts).";
}

std::string NoHelpFileText(const std::string& moduleDirectory) {
    return "Velarix found its help file Velarix.chm neither in the current folder\n" +
           QDir::toNativeSeparators(QDir::currentPath()).toStdString() + "\nnor beside the program in\n" +
           QDir::toNativeSeparators(QString::fromStdString(moduleDirectory)).toStdString() +
           "\nand no help pages there either.\n\nCopy Velarix.chm into one of these folders to read the help.";
}

}  // namespace

HelpViewerProcess::HelpViewerProcess(QObject* parent) : QObject(parent), process_(new QProcess(this)) {
    // What the viewer prints is its own affair.
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->setStandardErrorFile(QProcess::nullDevice());
}

HelpViewerProcess::~HelpViewerProcess() {
    // The viewer goes with the program, without QProcess's warning about a running process.
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(1000);
    }
}

bool HelpViewerProcess::Show(const QString& program, const QStringList& arguments) {
    // The viewers take no command to bring their window forward or to turn to another page;
    // the one already open is left as it is, rather than stacking a second at the same spot.
    if (process_->state() != QProcess::NotRunning) return true;
    process_->setProgram(program);
    process_->setArguments(arguments);
    process_->start();
    return process_->waitForStarted(5000);
}

qint64 HelpViewerProcess::ProcessId() const {
    return process_->state() == QProcess::NotRunning ? 0 : process_->processId();
}

QString FindHelpFile(const std::string& moduleDirectory) {
    const QString name = QString::fromLatin1(HELP_FILE_NAME);
    for (const QDir& folder : {QDir::current(), QDir(QString::fromStdString(moduleDirectory))}) {
        const QString path = folder.absoluteFilePath(name);
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

QString HtmlHelpPath(const std::string& moduleDirectory, const QString& page) {
    return QDir(QString::fromStdString(moduleDirectory))
        .filePath(QString::fromLatin1(HTML_HELP_FOLDER_NAME) + QLatin1Char('/') + page);
}

HelpOpeners SystemHelpOpeners() {
    return {StartHelpViewer, [](const QUrl& page) { return QDesktopServices::openUrl(page); }};
}

HelpShown OpenHelpWith(const HelpOpeners& openers, const QString& chmFile, const QString& page,
                       const std::string& moduleDirectory, QWidget* parent) {
    if (!chmFile.isEmpty() && openers.StartViewer(chmFile, page)) return HelpShown::InViewer;
    // A browser given a missing file shows its own error page and reports success.
    const QString htmlPage = HtmlHelpPath(moduleDirectory, page);
    if (QFileInfo(htmlPage).isFile() && openers.OpenInBrowser(QUrl::fromLocalFile(htmlPage)))
        return HelpShown::InBrowser;
    ShowMessage(parent, Message{chmFile.isEmpty() ? NoHelpFileText(moduleDirectory) : NoHelpText(htmlPage)});
    return HelpShown::NotShown;
}

void OpenHelp(QWidget* parent, const QString& page) {
    const std::string moduleDirectory = ModuleDirectory();
    if (Hook()) {
        Hook()(FindHelpFile(moduleDirectory), page);
        return;
    }
    OpenHelpWith(SystemHelpOpeners(), FindHelpFile(moduleDirectory), page, moduleDirectory, parent);
}

void SetHelpHook(std::function<void(const QString&, const QString&)> hook) { Hook() = std::move(hook); }

}  // namespace velarix::ui
