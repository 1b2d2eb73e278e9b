// The Reflectivity window: opened by the main window's "Re&flectivity..." button, within a
// 1024x700 screen; its tables give the rows velarix-calc reflectivity and transmission print
// for the same films, filters and options; refused inputs show the command's own messages;
// a stack file loads into the film table and saves from it.

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <qcustomplot.h>

#include "gui/plot_panel.h"
#include "gui/reflectivity_dlg.h"
#include "layers/stack_file.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/calc_run.h"

using namespace velarix;
using namespace velarix::test;
using velarix::ui::CReflectivityDlg;

namespace {

CReflectivityDlg& Open(ui::CMainDlg& main) {
    QTest::mouseClick(Child<QPushButton>(main, "reflectivityButton"), Qt::LeftButton);
    auto* window = main.findChild<CReflectivityDlg*>();
    if (window == nullptr || !QTest::qWaitForWindowExposed(window)) qFatal("no Reflectivity window");
    return *window;
}

void SetCells(QTableWidget& table, const std::vector<QStringList>& rows) {
    table.setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row)
        for (int column = 0; column < rows[row].size(); ++column)
            table.setItem(row, column, new QTableWidgetItem(rows[row][column]));
}

void Type(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    emit edit->editingFinished();
}

// The window's main-window energy, as the command's --energy takes it.
std::string MainEnergy(ui::CMainDlg& main) { return main.CurrentInputs().EnergyText; }

// The message after the window's "Field: " prefix.
QString Reason(const QString& problem) { return problem.section(QStringLiteral(": "), 1); }

}  // namespace

class ReflectivityWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("VELARIX_CRYSTALS", QByteArray::fromStdString(SourceDir() + "/crystals")); }

    void opensWithinASmallScreen() {
        ShownWindow main;
        CReflectivityDlg& window = Open(*main);
        QCOMPARE(window.windowTitle(), QStringLiteral("Reflectivity"));
        // The second press brings back the one window.
        QTest::mouseClick(Child<QPushButton>(*main, "reflectivityButton"), Qt::LeftButton);
        QCOMPARE(main->findChildren<CReflectivityDlg*>().size(), qsizetype(1));
        // Room for a title bar and a panel on a 1024x700 screen, at its size and at its least.
        for (const QSize size : {window.size(), window.minimumSizeHint()}) {
            QVERIFY2(size.width() <= 1024 && size.height() <= 700 - 60,
                     qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        }
        QVERIFY(window.ReflectivityProblem().isEmpty());
        QVERIFY(window.TransmissionProblem().isEmpty());
    }

    // The same films and options as velarix-calc reflectivity: the same header and rows, for
    // each axis, with resolution and footprint.
    void reflectivityRowsAreTheCommands_data() {
        QTest::addColumn<QString>("axis");
        QTest::addColumn<QString>("range");
        QTest::newRow("2theta") << "2theta" << "0:3:0.01";
        QTest::newRow("omega") << "omega" << "0.1:1.5:0.02";
        QTest::newRow("q") << "q" << "0:0.3:0.002";
    }
    void reflectivityRowsAreTheCommands() {
        QFETCH(QString, axis);
        QFETCH(QString, range);
        ShownWindow main;
        CReflectivityDlg& window = Open(*main);
        SetCells(*window.Films(), {{"Au", "19.3", "8", "0.5"}, {"Co0.5Fe0.5", "8.1", "4", "0.3"},
                                   {"Si", "", "", "0.2"}});
        auto* axisBox = Child<QComboBox>(window, "axisBox");
        axisBox->setCurrentIndex(axisBox->findText(axis == "2theta" ? QStringLiteral("2\u03b8") : axis == "omega" ? QStringLiteral("\u03c9") : "q", Qt::MatchStartsWith));
        Type(Child<QLineEdit>(window, "rangeEdit"), range);
        axisBox->setCurrentIndex((axisBox->currentIndex() + 1) % axisBox->count());
        QCOMPARE(Child<QLineEdit>(window, "rangeEdit")->text(), QString());  // another axis: the default range
        axisBox->setCurrentIndex(axisBox->findText(axis == "2theta" ? QStringLiteral("2\u03b8") : axis == "omega" ? QStringLiteral("\u03c9") : "q", Qt::MatchStartsWith));
        Type(Child<QLineEdit>(window, "rangeEdit"), range);
        Type(Child<QLineEdit>(window, "resolutionEdit"), "0.01");
        Type(Child<QLineEdit>(window, "footprintEdit"), "10:0.1");
        window.Recalculate();
        QVERIFY2(window.ReflectivityProblem().isEmpty(), qPrintable(window.ReflectivityProblem()));

        TemporaryFolder folder;
        QString problem;
        QVERIFY2(window.SaveStack(QString::fromStdString(folder.File("films.stack")), &problem), qPrintable(problem));
        const CalcRun run = RunCalc({"reflectivity", "--layers", folder.File("films.stack"), "--energy", MainEnergy(*main),
                                     "--axis", axis.toStdString(), "--range", range.toStdString(), "--resolution", "0.01",
                                     "--footprint", "10:0.1"});
        QCOMPARE(run.Status, 0);
        QCOMPARE(window.CurvePanel()->TableText().toStdString(), run.Out);
        // The profile: vacuum above, the substrate's density below, gold's between.
        const QStringList profile = window.ProfilePanel()->TableText().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(profile.front(), QStringLiteral("depth\telectron_density"));
        QVERIFY(profile[1].section('\t', 1).toDouble() < 1e-3);  // 4 sigma above the gold
        const double silicon = profile.back().section('\t', 1).toDouble();
        QVERIFY2(std::fabs(silicon - 0.70) < 0.02, qPrintable(profile.back()));  // 14 e x 8 atoms / 160.2 Å^3
    }

    void transmissionRowsAreTheCommands() {
        ShownWindow main;
        CReflectivityDlg& window = Open(*main);
        SetCells(*window.Filters(), {{"Al", "", "100"}, {"C22H10N2O5", "1.42", "25"}, {"", "", ""}});
        Type(Child<QLineEdit>(window, "energiesEdit"), "1:20:0.25");
        window.Recalculate();
        QVERIFY2(window.TransmissionProblem().isEmpty(), qPrintable(window.TransmissionProblem()));
        const CalcRun run = RunCalc({"transmission", "--filter", "Al:100", "--filter", "C22H10N2O5/1.42:25", "--range",
                                     "1:20:0.25"});
        QCOMPARE(run.Status, 0);
        QCOMPARE(window.TransmissionPanel()->TableText().toStdString(), run.Out);
        // Aluminium's K edge (1.56 keV) is named; oxygen's and carbon's lie below the range.
        QStringList labels;
        for (QCPItemText* label : window.TransmissionPanel()->MarkerLabels()) labels << label->text();
        QVERIFY2(labels.contains("Al K"), qPrintable(labels.join(", ")));
        QVERIFY(!labels.contains("O K"));
    }

    // Each refused option: the window says what velarix-calc says, and draws nothing.
    void refusedInputsCarryTheCommandsMessages_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("command");
        QTest::newRow("resolution") << "resolutionEdit" << "-1" << QStringList{"reflectivity", "--resolution", "-1"};
        QTest::newRow("footprint") << "footprintEdit" << "10" << QStringList{"reflectivity", "--footprint", "10"};
        QTest::newRow("range beyond 180") << "rangeEdit" << "0:200:1" << QStringList{"reflectivity", "--range", "0:200:1"};
        QTest::newRow("range backwards") << "rangeEdit" << "3:1:0.1" << QStringList{"reflectivity", "--range", "3:1:0.1"};
        QTest::newRow("energies") << "energiesEdit" << "5:2000:1" << QStringList{"transmission", "--range", "5:2000:1"};
        QTest::newRow("no step") << "energiesEdit" << "5:20" << QStringList{"transmission", "--range", "5:20"};
    }
    void refusedInputsCarryTheCommandsMessages() {
        QFETCH(QString, edit);
        QFETCH(QString, text);
        QFETCH(QStringList, command);
        ShownWindow main;
        CReflectivityDlg& window = Open(*main);
        Type(Child<QLineEdit>(window, qPrintable(edit)), text);
        window.Recalculate();
        const bool transmission = command.front() == "transmission";
        const QString problem = transmission ? window.TransmissionProblem() : window.ReflectivityProblem();
        QVERIFY(!problem.isEmpty());
        QVERIFY(!Child<QLabel>(window, transmission ? "transmissionProblem" : "reflectivityProblem")->isHidden());
        QCOMPARE((transmission ? window.TransmissionPanel() : window.CurvePanel())->TableText(), QString());
        TemporaryFolder folder;
        QVERIFY(window.SaveStack(QString::fromStdString(folder.File("films.stack")), nullptr));
        std::vector<std::string> args;
        for (const QString& arg : command) args.push_back(arg.toStdString());
        if (transmission) args.insert(args.end(), {"--filter", "Al:10"});
        else args.insert(args.end(), {"--layers", folder.File("films.stack")});
        const CalcRun run = RunCalc(args);
        QVERIFY(run.Status != 0);
        QVERIFY2(QString::fromStdString(run.Messages).contains(Reason(problem)),
                 qPrintable(Reason(problem) + " | " + QString::fromStdString(run.Messages)));
    }

    // Rows that the stack reader or the filter reader refuses are named by their row.
    void refusedRowsAreNamed_data() {
        QTest::addColumn<bool>("films");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("expected");
        QTest::newRow("film density") << true << 0 << QStringList{"SiO2", "-2", "3", "0"} << "row 1: ";
        QTest::newRow("film thickness") << true << 1 << QStringList{"SiO2", "2.2", "", "0"} << "row 2: ";
        QTest::newRow("unknown formula") << true << 0 << QStringList{"Xq2", "2", "3", "0"} << "row 1: ";
        QTest::newRow("two words") << true << 0 << QStringList{"Si O2", "2", "3", "0"} << "row 1: \"Si O2\" is not one word";
        QTest::newRow("roughness") << true << 2 << QStringList{"Si", "", "", "-1"} << "row 3: ";
        QTest::newRow("filter thickness") << false << 1 << QStringList{"Al", "", "x"} << "row 2: ";
        QTest::newRow("filter density") << false << 0 << QStringList{"C", "99", "10"} << "row 1: ";
    }
    void refusedRowsAreNamed() {
        QFETCH(bool, films);
        QFETCH(int, row);
        QFETCH(QStringList, cells);
        QFETCH(QString, expected);
        ShownWindow main;
        CReflectivityDlg& window = Open(*main);
        QTableWidget& table = films ? *window.Films() : *window.Filters();
        for (int column = 0; column < cells.size(); ++column) table.setItem(row, column, new QTableWidgetItem(cells[column]));
        window.Recalculate();
        const QString problem = films ? window.ReflectivityProblem() : window.TransmissionProblem();
        QVERIFY2(problem.startsWith(expected), qPrintable(problem));
    }

    // A stack file with a repeat group and an amorphous substrate comes into the table from the
    // top down, repeats written out, and gives the curve of the file.
    void loadsAndSavesStackFiles() {
        ShownWindow main;
        CReflectivityDlg& window = Open(*main);
        TemporaryFolder folder;
        folder.Write("mirror.stack", "substrate amorphous SiO2 2.2 roughness 0.3\n"
                                     "repeat 2\nfilm Mo 10.2 3 roughness 0.2\nfilm Si 2.33 4\nend\n"
                                     "film C 2.0 1.5 roughness 0.4\n");
        QString problem;
        QVERIFY2(window.LoadStack(QString::fromStdString(folder.File("mirror.stack")), &problem), qPrintable(problem));
        QTableWidget& films = *window.Films();
        QCOMPARE(films.rowCount(), 6);
        QCOMPARE(films.item(0, ui::FILM_MATERIAL)->text(), QStringLiteral("C"));
        QCOMPARE(films.item(1, ui::FILM_MATERIAL)->text(), QStringLiteral("Si"));
        QCOMPARE(films.item(2, ui::FILM_MATERIAL)->text(), QStringLiteral("Mo"));
        QCOMPARE(films.item(5, ui::FILM_DENSITY)->text(), QStringLiteral("2.2"));
        QCOMPARE(films.verticalHeaderItem(5)->text(), QStringLiteral("substrate"));
        QVERIFY(window.ReflectivityProblem().isEmpty());
        const CalcRun run = RunCalc({"reflectivity", "--layers", folder.File("mirror.stack"), "--energy", MainEnergy(*main)});
        QCOMPARE(window.CurvePanel()->TableText().toStdString(), run.Out);

        QVERIFY(window.SaveStack(QString::fromStdString(folder.File("saved.stack")), &problem));
        const StackReadResult saved = ReadStackFile(folder.File("saved.stack"));
        QVERIFY(saved.Stack);
        QCOMPARE(saved.Stack->SubstrateDensityGcm3, 2.2);
        QCOMPARE(saved.Stack->SubstrateRoughnessNm, 0.3);
        QVERIFY(!window.LoadStack(QString::fromStdString(folder.File("missing.stack")), &problem));
        QVERIFY(problem.contains("missing.stack"));
        QCOMPARE(films.rowCount(), 6);  // a failed load leaves the table
    }
};

QTEST_MAIN(ReflectivityWindowTest)
#include "reflectivity_window_test.moc"
