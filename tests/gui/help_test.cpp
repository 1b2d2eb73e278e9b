// Where F1 finds the help file, and without a CHM viewer the HTML pages in the web browser, and
// a message when nothing opens them.

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include "gui/help.h"
#include "gui/structure_editor/crystal_library_dlg.h"
#include "gui/structure_editor/structure_dialog.h"
#include "structure/sample_structure.h"
#include "tests/gui/gui_test_support.h"

using namespace velarix;
using namespace velarix::test;
using velarix::ui::HelpOpeners;
using velarix::ui::HelpShown;

namespace {

// Takes the file URLs that QDesktopServices would hand to the desktop's browser.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    BrowserStandIn() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~BrowserStandIn() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl& url) { Opened << url; }
};

}  // namespace

class HelpTest : public QObject {
    Q_OBJECT

private slots:
    // F1 alone opens the structure editor's page in the editor and the Library chooser's page in
    // the chooser, as it opens a page in every other window; with Ctrl it opens nothing.
    void f1InTheEditorsDialogs() {
        ShownWindow main;
        QStringList pages;
        ui::SetHelpHook([&](const QString&, const QString& page) { pages << page; });
        ui::CStructureDlg editor(*ParseStructureText(SampleStructureText()), main.Folder().Path(), &*main);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTest::keyClick(editor.focusWidget() != nullptr ? editor.focusWidget() : &editor, Qt::Key_F1);
        QTest::keyClick(editor.focusWidget() != nullptr ? editor.focusWidget() : &editor, Qt::Key_F1, Qt::ControlModifier);
        ui::CCrystalLibraryDlg library({}, &editor);
        library.show();
        QVERIFY(QTest::qWaitForWindowExposed(&library));
        QTest::keyClick(library.focusWidget() != nullptr ? library.focusWidget() : &library, Qt::Key_F1);
        ui::SetHelpHook({});
        QCOMPARE(pages, QStringList({ui::STRUCTURE_FILES_HELP_PAGE, ui::CRYSTAL_LIBRARY_HELP_PAGE}));
    }

    // Which way the help goes, by what the machine offers; the system's browser opener is the
    // real one, reached through QDesktopServices.
    void helpGoesToTheFirstOpenerThatWorks_data() {
        QTest::addColumn<bool>("viewerStarts");
        QTest::addColumn<bool>("pagesThere");
        QTest::addColumn<bool>("browserTakes");
        QTest::addColumn<int>("shown");
        QTest::newRow("viewer") << true << true << true << int(HelpShown::InViewer);
        QTest::newRow("no viewer: browser") << false << true << true << int(HelpShown::InBrowser);
        QTest::newRow("no viewer, no browser") << false << true << false << int(HelpShown::NotShown);
        QTest::newRow("no viewer, pages missing") << false << false << true << int(HelpShown::NotShown);
    }
    void helpGoesToTheFirstOpenerThatWorks() {
        QFETCH(bool, viewerStarts);
        QFETCH(bool, pagesThere);
        QFETCH(bool, browserTakes);
        QFETCH(int, shown);
        const TemporaryFolder program;
        if (pagesThere) {
            std::filesystem::create_directory(program.File("help"));
            program.Write("help/index.html", "<html><body>Velarix</body></html>");
        }
        const QString index = ui::HtmlHelpPath(program.Path());
        QCOMPARE(index, QString::fromStdString(program.File("help/index.html")));

        QStringList viewed;
        BrowserStandIn browser;
        HelpOpeners openers = ui::SystemHelpOpeners();
        openers.StartViewer = [&](const QString& file, const QString& page) {
            viewed << file + "#" + page;
            return viewerStarts;
        };
        if (!browserTakes) openers.OpenInBrowser = [](const QUrl&) { return false; };
        MessageLog log;

        const HelpShown result =
            ui::OpenHelpWith(openers, QStringLiteral("/work/Velarix.chm"), "index.html", program.Path(), nullptr);

        QCOMPARE(int(result), shown);
        QCOMPARE(viewed, QStringList{"/work/Velarix.chm#index.html"});
        const bool inBrowser = result == HelpShown::InBrowser;
        QCOMPARE(browser.Opened, inBrowser ? QList<QUrl>{QUrl::fromLocalFile(index)} : QList<QUrl>{});
        if (result == HelpShown::NotShown) {
            QCOMPARE(log.Messages.size(), std::size_t(1));
            QCOMPARE(log.Messages[0].Icon, MessageIcon::Warning);
            QCOMPARE(log.Messages[0].Caption, std::string("Velarix"));
            // The message names the pages so that the user can open them by hand.
            QVERIFY2(QString::fromStdString(log.Messages[0].Text).contains(index), log.Messages[0].Text.c_str());
        } else {
            QVERIFY(log.Messages.empty());
        }
    }

    // Velarix.chm from the current folder first, then from beside the program; neither: the
    // HTML page of the window when it is there, else a message that names both folders.
    void helpFileIsLookedForHereThenBesideTheProgram_data() {
        QTest::addColumn<bool>("inCurrentFolder");
        QTest::addColumn<bool>("besideProgram");
        QTest::newRow("both: the current folder's") << true << true;
        QTest::newRow("current folder only") << true << false;
        QTest::newRow("beside the program only") << false << true;
        QTest::newRow("neither") << false << false;
    }
    void helpFileIsLookedForHereThenBesideTheProgram() {
        QFETCH(bool, inCurrentFolder);
        QFETCH(bool, besideProgram);
        const TemporaryFolder working, program;
        if (inCurrentFolder) working.Write("Velarix.chm", "ITSF");
        if (besideProgram) program.Write("Velarix.chm", "ITSF");
        const QString previous = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(working.Path()));
        const QString found = ui::FindHelpFile(program.Path());
        QStringList viewed;
        HelpOpeners openers;
        openers.StartViewer = [&](const QString& file, const QString& page) {
            viewed << file + "#" + page;
            return true;
        };
        openers.OpenInBrowser = [](const QUrl&) { return true; };
        MessageLog log;
        const HelpShown result = ui::OpenHelpWith(openers, found, "loop.html", program.Path(), nullptr);
        QDir::setCurrent(previous);

        const QString expected = inCurrentFolder ? QString::fromStdString(working.File("Velarix.chm"))
                                 : besideProgram ? QString::fromStdString(program.File("Velarix.chm"))
                                                 : QString();
        QCOMPARE(found, expected);
        if (!expected.isEmpty()) {
            QCOMPARE(int(result), int(HelpShown::InViewer));
            QCOMPARE(viewed, QStringList{expected + "#loop.html"});
            QVERIFY(log.Messages.empty());
            return;
        }
        // No viewer is started on a file that is not there (it would show its own About page).
        QVERIFY(viewed.isEmpty());
        QCOMPARE(int(result), int(HelpShown::NotShown));
        QCOMPARE(log.Messages.size(), std::size_t(1));
        const QString text = QString::fromStdString(log.Messages[0].Text);
        QVERIFY2(text.contains(QString::fromStdString(working.Path())) && text.contains(QString::fromStdString(program.Path())),
                 qPrintable(text));
    }

    // Each window's page is among the pages the build puts beside the program.
    void everyWindowsPageIsThere() {
        for (const char* page : {ui::MAIN_HELP_PAGE, ui::FORM_FACTOR_HELP_PAGE, ui::ROCKING_CURVE_HELP_PAGE,
                                 ui::LOOP_HELP_PAGE, ui::LAYER_STACKS_HELP_PAGE, ui::STRUCTURE_FILES_HELP_PAGE,
                                 ui::CRYSTAL_LIBRARY_HELP_PAGE})
            QVERIFY2(QFileInfo(ui::HtmlHelpPath(BinDir(), QString::fromLatin1(page))).isFile(), page);
        QVERIFY(QFileInfo(ui::HtmlHelpPath(BinDir(), "tool_windows.html")).isFile());
    }

    // The build puts the pages beside the programs, as an installed copy has them.
    void theBuildPutsThePagesBesideTheProgram() {
        const QString index = ui::HtmlHelpPath(BinDir());
        QVERIFY2(QFileInfo(index).isFile(), qPrintable(index));
        for (const char* page : {"inputs.html", "results.html", "settings_file.html", "style.css"})
            QVERIFY2(QFileInfo(QFileInfo(index).dir().filePath(page)).isFile(), page);
    }
};

QTEST_MAIN(HelpTest)
#include "help_test.moc"
