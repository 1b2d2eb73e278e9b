// F1 without a CHM viewer: the HTML pages in the web browser, and a message when nothing opens them.

#include <QDesktopServices>
#include <QtTest>

#include "gui/help.h"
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
        openers.StartViewer = [&](const QString& file) {
            viewed << file;
            return viewerStarts;
        };
        if (!browserTakes) openers.OpenInBrowser = [](const QUrl&) { return false; };
        MessageLog log;

        const HelpShown result = ui::OpenHelpWith(openers, QStringLiteral("/work/Velarix.chm"), index, nullptr);

        QCOMPARE(int(result), shown);
        QCOMPARE(viewed, QStringList{"/work/Velarix.chm"});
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
