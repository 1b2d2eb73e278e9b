// The Layers page of the Rocking Curve window: it loads a stack file into its table, draws the
// curve that velarix-calc rocking --layers prints on a logarithmic axis with the peaks named,
// says why it draws nothing, saves what the table holds with the substrate in use, offers a
// stack's own substrate to the main window, reads and shows offsets in arcsec or µrad, and
// every control of it answers its Alt+letter.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <qcustomplot.h>

#include "gui/angle_units.h"
#include "gui/help.h"
#include "gui/layer_stack_panel.h"
#include "gui/plot_panel.h"
#include "gui/qt_support/message_box.h"
#include "gui/rocking_curve_dlg.h"
#include "layers/stack_file.h"
#include "structure/crystal_library.h"
#include "tests/gui/gui_test_support.h"

using namespace velarix;
using namespace velarix::test;
using namespace velarix::ui;

namespace {

const QString EXAMPLE = QString::fromStdString(SourceDir() + "/examples/ingaas-on-inp.stack");
// 200,000 layers, each strained a little differently: preparing them alone takes minutes, the
// curve many seconds more; asked for first.
const QString HEAVY = "substrate GaAs surface 0 0 1\nrepeat 100000\nlayer GaAs:InAs:0.1 5 relaxation 0.001\n"
                      "layer GaAs 5\nend\n";

// Alt+letter as the keyboard gives it: to the control that has the focus in the active window.
void PressAlt(QWidget& window, char letter) {
    window.activateWindow();
    if (!QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; })) qFatal("the window is not active");
    QWidget* focus = window.focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &window, letter, Qt::AltModifier);
}

// The Rocking Curve window open on its Layers page, chosen with Alt+Y as a user would.
CRockingCurveDlg* OpenLayers(CMainDlg& main) {
    QTest::mouseClick(Child<QPushButton>(main, "rockingCurveButton"), Qt::LeftButton);
    auto* dialog = main.findChild<CRockingCurveDlg*>();
    if (dialog == nullptr) qFatal("no Rocking Curve window");
    PressAlt(*dialog, 'y');
    if (!QTest::qWaitFor([dialog] { return dialog->ShowsLayers(); })) qFatal("Alt+Y did not show the Layers page");
    return dialog;
}

// A library crystal as the structure editor's Library... puts it into the main window.
CrystalStructure LibraryStructure(const std::string& name) {
    RecordingReporter quiet;
    const std::vector<LibraryCrystal> library = ReadCrystalLibrary(SourceDir() + "/crystals", quiet);
    const LibraryCrystal* crystal = FindCrystal(library, name);
    if (crystal == nullptr) qFatal("no %s in the library", name.c_str());
    return StructureFromRecord(*LoadLibraryCrystal(*crystal, quiet));
}

// Answers every question box with answer and keeps the questions asked.
class Answering {
public:
    explicit Answering(QMessageBox::StandardButton answer) {
        ui::SetMessageHook([this, answer](const Message& message) {
            Questions << ui::FromFileText(message.Text);
            return answer;
        });
    }
    ~Answering() { ui::SetMessageHook({}); }
    QStringList Questions;
};

QStringList MarkerLabels(const ui::CPlotPanel& panel) {
    QStringList labels;
    for (int i = 0; i < panel.Plot()->itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(panel.Plot()->item(i))) labels << text->text();
    return labels;
}

// The plot's table as (offset, reflectivity) rows.
std::vector<std::pair<double, double>> CurveRows(const ui::CPlotPanel& panel) {
    std::vector<std::pair<double, double>> rows;
    const QStringList lines = panel.TableText().split('\n', Qt::SkipEmptyParts);
    for (int i = 1; i < lines.size(); ++i)
        rows.emplace_back(lines[i].section('\t', 0, 0).toDouble(), lines[i].section('\t', 1, 1).toDouble());
    return rows;
}

// The export buttons of the plot panel, enabled or not.
bool CanExport(ui::CPlotPanel& panel) {
    for (const char* name : {"copyTableButton", "saveTableButton", "savePictureButton"})
        if (Child<QPushButton>(panel, name)->isEnabled()) return true;
    return false;
}

bool WaitForCurve(CLayerStackPanel& stack, QSignalSpy& shown) {
    return QTest::qWaitFor([&] { return shown.count() > 0 && !stack.Busy(); }, 20000);
}

}  // namespace

class RockingCurveLayersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("VELARIX_CRYSTALS", QByteArray::fromStdString(SourceDir() + "/crystals")); }

    void loadsTheExampleAndDrawsItOnALogAxis() {
        ShownWindow window;
        EnterReflection(*window, "0", "0", "4");
        CRockingCurveDlg* dialog = OpenLayers(*window);
        CLayerStackPanel* stack = dialog->Layers();
        // The page lives in the window: no window of its own, no button to open one.
        QCOMPARE(window->findChildren<QDialog*>().size(), 1);

        QSignalSpy shown(stack, &CLayerStackPanel::CurveShown);
        Answering yes(QMessageBox::Yes);
        QString problem;
        QVERIFY2(stack->LoadStack(EXAMPLE, &problem), qPrintable(problem));
        // The main window had no structure: the stack's substrate is offered, and taken.
        QCOMPARE(yes.Questions.size(), 1);
        QVERIFY2(yes.Questions[0].contains("InP"), qPrintable(yes.Questions[0]));
        QVERIFY(window->Structure().IsDefined());
        QVERIFY2(stack->SubstrateText().contains(ui::FromFileText(window->Structure().CrystalName)),
                 qPrintable(stack->SubstrateText()));
        QCOMPARE(stack->Layers()->rowCount(), 2);
        QCOMPARE(stack->Layers()->item(0, ui::MATERIAL_COLUMN)->text(), QString("GaAs:InAs"));
        QCOMPARE(stack->Layers()->item(0, ui::X_COLUMN)->text(), QString("0.56"));
        QVERIFY(WaitForCurve(*stack, shown));
        QVERIFY2(stack->Problem().isEmpty(), qPrintable(stack->Problem()));

        QCustomPlot* plot = dialog->Panel()->Plot();
        QCOMPARE(plot->graphCount(), 1);
        QCOMPARE(plot->yAxis->scaleType(), QCPAxis::stLogarithmic);
        QVERIFY2(plot->xAxis->label().contains("(arcsec)"), qPrintable(plot->xAxis->label()));
        // The substrate and the layer named at their peaks (the cap is the substrate's material).
        const QStringList labels = MarkerLabels(*dialog->Panel());
        QVERIFY2(labels.contains("substrate InP"), qPrintable(labels.join('|')));
        QVERIFY2(labels.contains("GaAs:InAs:0.56"), qPrintable(labels.join('|')));

        // The table is the command line's: header, and the substrate's peak near 1.
        QVERIFY(dialog->Panel()->TableText().startsWith("offset_arcsec\treflectivity\n"));
        double peak = 0;
        for (const auto& [offset, reflectivity] : CurveRows(*dialog->Panel())) peak = std::max(peak, reflectivity);
        QVERIFY(peak > 0.3 && peak < 1);

        // What the table holds is what the file held.
        QCOMPARE(stack->StackText().section('\n', 1),
                 QString("layer GaAs:InAs:0.56 250 relaxation 0\nlayer InP 50 relaxation 0\n"));

        // The Plate page shows the plate's curves on a linear axis, the Layers page the stack's again.
        PressAlt(*dialog, 'e');
        QTRY_VERIFY(!dialog->ShowsLayers());
        QTRY_COMPARE(plot->graphCount(), 2);
        QCOMPARE(plot->yAxis->scaleType(), QCPAxis::stLinear);
        shown.clear();
        PressAlt(*dialog, 'y');
        QVERIFY(WaitForCurve(*stack, shown));
        QCOMPARE(plot->graphCount(), 1);
        QCOMPARE(plot->yAxis->scaleType(), QCPAxis::stLogarithmic);
    }

    void saysWhyAndSavesTheTable() {
        ShownWindow window;
        EnterReflection(*window, "0", "0", "4");
        CRockingCurveDlg* dialog = OpenLayers(*window);
        CLayerStackPanel* stack = dialog->Layers();
        QString problem;
        Answering yes(QMessageBox::Yes);
        // Amorphous films are for reflectivity: refused with their line, not read as crystals.
        QVERIFY(!stack->SetStackText("substrate InP\nlayer InP 5\nfilm SiO2 2.2 3\n", &problem));
        QVERIFY2(problem.contains("line 3: the amorphous film SiO2 is for reflectivity"), qPrintable(problem));
        QVERIFY(!stack->SetStackText("substrate amorphous SiO2 2.2\n", &problem));
        QVERIFY2(problem.contains("line 1: the amorphous substrate SiO2"), qPrintable(problem));
        QVERIFY(stack->SetStackText("substrate InP\nlayer GaAs:InAs:0.56 250\n", &problem));
        QSignalSpy shown(stack, &CLayerStackPanel::CurveShown);
        // An x outside 0..1, typed into the table: the reader's message with its line, in the
        // window's problem line.
        stack->Layers()->item(0, ui::X_COLUMN)->setText("1.5");
        QTRY_VERIFY_WITH_TIMEOUT(stack->Problem().contains("the fraction x"), 20000);
        QVERIFY2(stack->Problem().startsWith("Row 1 of the table:"), qPrintable(stack->Problem()));
        // An empty material cell is said as such.
        stack->Layers()->item(0, ui::MATERIAL_COLUMN)->setText("");
        QTRY_COMPARE_WITH_TIMEOUT(stack->Problem(), QString("Row 1 of the table: the material is empty."), 20000);
        stack->Layers()->item(0, ui::MATERIAL_COLUMN)->setText("GaAs:InAs");
        QCOMPARE(Child<QLabel>(*dialog, "problem")->text(), stack->Problem());
        QCOMPARE(dialog->Panel()->Plot()->graphCount(), 0);
        stack->Layers()->item(0, ui::X_COLUMN)->setText("0.3");
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() > 0 && stack->Problem().isEmpty() && !stack->Busy(), 20000);
        QVERIFY(Child<QLabel>(*dialog, "problem")->isHidden());
        // A range beyond what the glancing angle allows, as the plate refuses it, the bounds with
        // the unit's conversion; and the resolution only as a number.
        auto* from = Child<QLineEdit>(*stack, "stackFrom");
        Retype(from, "-1e9");
        QTRY_VERIFY_WITH_TIMEOUT(stack->Problem().startsWith("The offsets take the glancing angle outside 0 to 90 degrees"),
                                 20000);
        QVERIFY2(stack->Problem().endsWith("(1 arcsec = 4.84813681 microradians.)"), qPrintable(stack->Problem()));
        Retype(from, "");
        for (const char* bad : {"wide", "nan", "1e999", "-3", "1e300"}) {
            Retype(Child<QLineEdit>(*stack, "resolution"), bad);
            QTRY_COMPARE(stack->Problem(), QString("The resolution must be a number of arcsec from 0 to 36000."));
        }
        Retype(Child<QLineEdit>(*stack, "resolution"), "");
        QTRY_VERIFY_WITH_TIMEOUT(stack->Problem().isEmpty() && !stack->Busy(), 20000);

        TemporaryFolder folder;
        const QString path = QString::fromStdString(folder.File("saved.stack"));
        QVERIFY2(stack->SaveStack(path, &problem), qPrintable(problem));
        const StackReadResult saved = ReadStackFile(path.toStdString());
        QVERIFY(saved.Stack.has_value());
        QCOMPARE(QString::fromStdString(saved.Stack->Substrate), QString("InP"));
        QCOMPARE(saved.Stack->Groups.at(0).Layers.at(0).Material.X, 0.3);

        // Without a structure in the main window there is no substrate: said, and not saved.
        window->SetStructure(CrystalStructure{});
        QTRY_VERIFY_WITH_TIMEOUT(stack->Problem().contains("no substrate"), 20000);
        QVERIFY(!stack->SaveStack(path, &problem));
        QVERIFY2(problem.contains("no crystal structure"), qPrintable(problem));
        // Nor is a structure of no library crystal: the sample silicon's cell is not the library's Si.
        window->SetStructure(SampleSilicon());
        QVERIFY(!stack->SaveStack(path, &problem));
        QVERIFY2(problem.contains("no crystal of the library"), qPrintable(problem));
        QCOMPARE(ReadStackFile(path.toStdString()).Stack->Substrate, std::string("InP"));  // the file stays whole
    }

    // A stack whose substrate differs from the main window's structure offers it: No keeps the
    // main window's structure as the substrate (and saves it), Yes loads the stack's, and a
    // stack on the main window's own structure asks nothing.
    void offersTheStacksSubstrate() {
        ShownWindow window;
        window->SetStructure(LibraryStructure("GaAs"));
        const std::string gallium = window->Structure().CrystalName;
        EnterReflection(*window, "0", "0", "4");
        CRockingCurveDlg* dialog = OpenLayers(*window);
        CLayerStackPanel* stack = dialog->Layers();
        QString problem;
        TemporaryFolder folder;
        const QString path = QString::fromStdString(folder.File("kept.stack"));
        {
            Answering no(QMessageBox::No);
            QVERIFY2(stack->LoadStack(EXAMPLE, &problem), qPrintable(problem));
            QCOMPARE(no.Questions.size(), 1);
            QVERIFY2(no.Questions[0].contains("InP") && no.Questions[0].contains(ui::FromFileText(gallium)),
                     qPrintable(no.Questions[0]));
        }
        QCOMPARE(window->Structure().CrystalName, gallium);
        QVERIFY2(stack->SubstrateText().contains(ui::FromFileText(gallium)) && stack->SubstrateText().contains("InP"),
                 qPrintable(stack->SubstrateText()));
        QVERIFY2(stack->SaveStack(path, &problem), qPrintable(problem));
        QCOMPARE(ReadStackFile(path.toStdString()).Stack->Substrate, std::string("GaAs"));

        {
            Answering yes(QMessageBox::Yes);
            QVERIFY2(stack->LoadStack(EXAMPLE, &problem), qPrintable(problem));
            QCOMPARE(yes.Questions.size(), 1);
        }
        QVERIFY(window->Structure().CrystalName != gallium);
        QVERIFY2(!stack->SubstrateText().contains("The stack named"), qPrintable(stack->SubstrateText()));
        QVERIFY2(stack->SaveStack(path, &problem), qPrintable(problem));
        QCOMPARE(ReadStackFile(path.toStdString()).Stack->Substrate, std::string("InP"));

        Answering none(QMessageBox::No);
        QVERIFY2(stack->LoadStack(path, &problem), qPrintable(problem));
        QVERIFY2(none.Questions.isEmpty(), qPrintable(none.Questions.join('|')));
    }

    // Offsets, range and resolution read and shown in µrad give the curve they give in arcsec.
    void microradiansGiveTheSameCurveAsArcseconds() {
        ShownWindow window;
        window->SetStructure(LibraryStructure("InP"));
        EnterReflection(*window, "0", "0", "4");
        CRockingCurveDlg* dialog = OpenLayers(*window);
        CLayerStackPanel* stack = dialog->Layers();
        QString problem;
        QVERIFY2(stack->LoadStack(EXAMPLE, &problem), qPrintable(problem));
        auto* from = Child<QLineEdit>(*stack, "stackFrom");
        auto* to = Child<QLineEdit>(*stack, "stackTo");
        auto* resolution = Child<QLineEdit>(*stack, "resolution");
        QSignalSpy shown(stack, &CLayerStackPanel::CurveShown);
        Retype(from, "-1500");
        Retype(to, "500");
        Retype(resolution, "12");
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() > 0 && !stack->Busy() && CurveRows(*dialog->Panel()).front().first == -1500,
                                 20000);
        const auto arcsec = CurveRows(*dialog->Panel());
        QCOMPARE(arcsec.back().first, 500.0);

        // Choosing µrad converts what the fields hold.
        const double factor = MICRORADIANS_PER_ARCSECOND;
        QCOMPARE(factor, 4.84813681109536);
        shown.clear();
        Choose(Child<QComboBox>(*stack, "stackUnit"), 1);
        // (shown with eight decimals)
        QVERIFY(std::fabs(from->text().toDouble() + 1500 * factor) < 1e-8);
        QVERIFY(std::fabs(resolution->text().toDouble() - 12 * factor) < 1e-8);
        QVERIFY(WaitForCurve(*stack, shown));
        QVERIFY2(dialog->Panel()->Plot()->xAxis->label().contains(u"(µrad)"),
                 qPrintable(dialog->Panel()->Plot()->xAxis->label()));
        const auto microradians = CurveRows(*dialog->Panel());
        QCOMPARE(microradians.size(), arcsec.size());
        for (std::size_t i = 0; i < arcsec.size(); i += 100) {
            QVERIFY(std::fabs(microradians[i].first - arcsec[i].first * factor) < 1e-6 * std::fabs(arcsec[i].first * factor) + 1e-6);
            QVERIFY2(std::fabs(microradians[i].second - arcsec[i].second) <= 1e-6 * arcsec[i].second,
                     qPrintable(QString("at %1: %2 and %3").arg(arcsec[i].first).arg(arcsec[i].second).arg(microradians[i].second)));
        }

        // Typed in µrad: the range's ends as typed.
        shown.clear();
        Retype(from, "-5000");
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() > 0 && !stack->Busy() && CurveRows(*dialog->Panel()).front().first == -5000,
                                 20000);
        // Back to arcsec: the fields convert back.
        Choose(Child<QComboBox>(*stack, "stackUnit"), 0);
        QCOMPARE(to->text().toDouble(), 500.0);
        QVERIFY(std::fabs(from->text().toDouble() + 5000 / factor) < 1e-6);
    }

    // A long curve runs on its own thread: the table takes edits meanwhile, and the curve shown in
    // the end is the one of the table as last edited, the stale one never drawn.
    void editsDuringALongCurveWinOverIt() {
        ShownWindow window;
        window->SetStructure(LibraryStructure("InP"));
        EnterReflection(*window, "0", "0", "4");
        CRockingCurveDlg* dialog = OpenLayers(*window);
        CLayerStackPanel* stack = dialog->Layers();
        QTRY_VERIFY_WITH_TIMEOUT(!stack->Busy(), 20000);
        QSignalSpy shown(stack, &CLayerStackPanel::CurveShown);
        QString problem;
        QVERIFY(stack->SetStackText("substrate InP\nrepeat 20000\nlayer GaAs:InAs:0.53 2\nlayer InP 2\nend\n", &problem));
        QVERIFY(stack->Busy());
        stack->Layers()->item(0, ui::MATERIAL_COLUMN)->setText("repeat 3");
        QCOMPARE(stack->Layers()->item(0, ui::MATERIAL_COLUMN)->text(), QString("repeat 3"));
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() > 0 && !stack->Busy(), 60000);
        QCOMPARE(shown.count(), 1);
        QVERIFY2(stack->Problem().isEmpty(), qPrintable(stack->Problem()));
        const QString drawn = dialog->Panel()->TableText();
        stack->Recalculate();
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() == 2 && !stack->Busy(), 20000);
        QCOMPARE(dialog->Panel()->TableText(), drawn);
    }

    // While a new curve is worked out, the one shown belongs to other inputs: it is greyed, it
    // cannot be copied or saved, and the progress and Cancel are shown. A curve of many seconds
    // is asked for first; an edit cancels the run it makes stale, and so does Cancel.
    void aStaleCurveIsNeverExported() {
        ShownWindow window;
        window->SetStructure(LibraryStructure("GaAs"));
        EnterReflection(*window, "0", "0", "4");
        CRockingCurveDlg* dialog = OpenLayers(*window);
        CLayerStackPanel* stack = dialog->Layers();
        ui::CPlotPanel* panel = dialog->Panel();
        QSignalSpy shown(stack, &CLayerStackPanel::CurveShown);
        QString problem;
        QVERIFY(stack->SetStackText("substrate GaAs\nlayer GaAs:InAs:0.1 50\n", &problem));
        QVERIFY(WaitForCurve(*stack, shown));
        QCOMPARE(panel->Title(), QString("GaAs 0 0 4, 8.04798794 keV, 293.15 K, 1 layer on the substrate"));
        QVERIFY(CanExport(*panel));
        const QString current = panel->TableText();

        {
            Answering no(QMessageBox::No);
            QVERIFY(stack->SetStackText(HEAVY, &problem));
            QCOMPARE(no.Questions.size(), 1);
            QVERIFY2(no.Questions[0].contains("200000 layers"), qPrintable(no.Questions[0]));
        }
        // Declined: nothing runs, and the old curve is gone rather than shown for the new layers.
        QVERIFY(!stack->Busy());
        QVERIFY2(stack->Problem().contains("not computed"), qPrintable(stack->Problem()));
        QCOMPARE(panel->Plot()->graphCount(), 0);
        QVERIFY(!CanExport(*panel));

        // Back to the light stack, then the heavy one taken: while it runs nothing can be exported.
        shown.clear();
        QVERIFY(stack->SetStackText("substrate GaAs\nlayer GaAs:InAs:0.1 50\n", &problem));
        QVERIFY(WaitForCurve(*stack, shown));
        QCOMPARE(panel->TableText(), current);
        Answering yes(QMessageBox::Yes);
        QVERIFY(stack->SetStackText(HEAVY, &problem));
        QCOMPARE(yes.Questions.size(), 1);
        QVERIFY(stack->Busy());
        QVERIFY(panel->Stale());
        QVERIFY(panel->ShowsProgress());
        QVERIFY(!CanExport(*panel));
        TemporaryFolder folder;
        QVERIFY(!panel->SaveTable(QString::fromStdString(folder.File("stale.txt"))));
        QVERIFY(!panel->SavePicture(QString::fromStdString(folder.File("stale.png"))));
        QVERIFY(!std::filesystem::exists(folder.File("stale.txt")) && !std::filesystem::exists(folder.File("stale.png")));
        QApplication::clipboard()->setText("before");
        panel->CopyTable();
        QCOMPARE(QApplication::clipboard()->text(), QString("before"));

        // An edit cancels the heavy run (minutes) and the light curve follows at once.
        shown.clear();
        QVERIFY(stack->SetStackText("substrate GaAs\nlayer GaAs:InAs:0.2 50\n", &problem));
        QVERIFY(WaitForCurve(*stack, shown));
        QCOMPARE(shown.count(), 1);
        QVERIFY(!panel->Stale() && !panel->ShowsProgress() && CanExport(*panel));
        QVERIFY(panel->TableText() != current);

        // Cancel stops a run: said so, and nothing stale left to export.
        QVERIFY(stack->SetStackText(HEAVY, &problem));
        QVERIFY(stack->Busy());
        QTest::mouseClick(Child<QPushButton>(*panel, "cancelButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!stack->Busy(), 20000);
        QVERIFY2(stack->Problem().contains("cancelled"), qPrintable(stack->Problem()));
        QCOMPARE(panel->Plot()->graphCount(), 0);
        QVERIFY(!CanExport(*panel) && !panel->ShowsProgress());
        // Even without a curve the axes are the page's own, not the plate's.
        QCOMPARE(panel->Plot()->yAxis->scaleType(), QCPAxis::stLogarithmic);
        QVERIFY2(panel->Plot()->xAxis->label().contains(u"Δω"), qPrintable(panel->Plot()->xAxis->label()));
    }

    // Exit while a long curve runs: the run is cancelled, the program does not wait for it.
    void exitCancelsTheRun() {
        ShownWindow window;
        window->SetStructure(LibraryStructure("GaAs"));
        EnterReflection(*window, "0", "0", "4");
        CRockingCurveDlg* dialog = OpenLayers(*window);
        CLayerStackPanel* stack = dialog->Layers();
        Answering yes(QMessageBox::Yes);
        QString problem;
        QVERIFY(stack->SetStackText(HEAVY, &problem));
        QVERIFY(stack->Busy());
        QTest::mouseClick(Child<QPushButton>(*window, "exitButton"), Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!stack->Busy(), 20000);
    }

    // The table keeps the stack well formed: no group inside a group, a group's "repeat" and
    // "end" removed together, no move that empties or opens a group.
    void groupsStayWellFormed() {
        ShownWindow window;
        window->SetStructure(LibraryStructure("InP"));
        CRockingCurveDlg* dialog = OpenLayers(*window);
        CLayerStackPanel* stack = dialog->Layers();
        QTableWidget* table = stack->Layers();
        auto* group = Child<QPushButton>(*stack, "addRepeat");
        auto rows = [table] {
            QStringList texts;
            for (int row = 0; row < table->rowCount(); ++row) texts << table->item(row, ui::MATERIAL_COLUMN)->text();
            return texts.join('|');
        };
        auto readable = [stack] { return ParseStackText(ui::ToFileText(stack->StackText())).Stack.has_value(); };
        QTest::mouseClick(Child<QPushButton>(*stack, "addLayer"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(*stack, "addLayer"), Qt::LeftButton);
        table->item(1, ui::MATERIAL_COLUMN)->setText("InP");
        table->setCurrentCell(0, ui::MATERIAL_COLUMN);
        QTRY_VERIFY(group->isEnabled());
        QTest::mouseClick(group, Qt::LeftButton);
        QCOMPARE(rows(), QString("repeat 2|GaAs|end|InP"));
        // Inside the group, and on its markers, no group is offered.
        for (const int row : {0, 1, 2}) {
            table->setCurrentCell(row, ui::MATERIAL_COLUMN);
            QTRY_VERIFY2(!group->isEnabled(), qPrintable(QString::number(row)));
            group->click();
            QCOMPARE(rows(), QString("repeat 2|GaAs|end|InP"));
        }
        table->setCurrentCell(3, ui::MATERIAL_COLUMN);
        QTRY_VERIFY(group->isEnabled());
        // "repeat" down past its only layer would empty the group; "end" up likewise.
        table->setCurrentCell(0, ui::MATERIAL_COLUMN);
        QTest::mouseClick(Child<QPushButton>(*stack, "moveDown"), Qt::LeftButton);
        table->setCurrentCell(2, ui::MATERIAL_COLUMN);
        QTest::mouseClick(Child<QPushButton>(*stack, "moveUp"), Qt::LeftButton);
        QCOMPARE(rows(), QString("repeat 2|GaAs|end|InP"));
        // A layer moves into the group and out of it.
        table->setCurrentCell(3, ui::MATERIAL_COLUMN);
        QTest::mouseClick(Child<QPushButton>(*stack, "moveUp"), Qt::LeftButton);
        QCOMPARE(rows(), QString("repeat 2|GaAs|InP|end"));
        QVERIFY(readable());
        // Removing the "end" takes its "repeat" along, and the other way round; the layers stay.
        table->setCurrentCell(3, ui::MATERIAL_COLUMN);
        QTest::mouseClick(Child<QPushButton>(*stack, "removeRow"), Qt::LeftButton);
        QCOMPARE(rows(), QString("GaAs|InP"));
        QVERIFY(readable());
        table->setCurrentCell(1, ui::MATERIAL_COLUMN);
        QTRY_VERIFY(group->isEnabled());
        QTest::mouseClick(group, Qt::LeftButton);
        table->setCurrentCell(1, ui::MATERIAL_COLUMN);
        QTest::mouseClick(Child<QPushButton>(*stack, "removeRow"), Qt::LeftButton);
        QCOMPARE(rows(), QString("GaAs|InP"));
        QVERIFY(readable());
    }

    // Saving: a substrate no stack file can name is said before any dialog; a name without an
    // extension gets ".stack"; a failed write gives the system's reason; a table changed by
    // hand is not replaced by a load without asking.
    void savesAndLoadsAsAUserExpects() {
        ShownWindow window;
        window->SetStructure(SampleSilicon());
        CRockingCurveDlg* dialog = OpenLayers(*window);
        CLayerStackPanel* stack = dialog->Layers();
        TemporaryFolder folder;
        {
            DialogScript dialogs;
            MessageLog messages;
            stack->SaveStackAs();
            QCOMPARE(dialogs.Shown.size(), 0);
            QCOMPARE(messages.Messages.size(), std::size_t(1));
            QVERIFY2(messages.Texts()[0].contains("no crystal of the library"), qPrintable(messages.Texts()[0]));
        }
        window->SetStructure(LibraryStructure("InP"));
        QTest::mouseClick(Child<QPushButton>(*stack, "addLayer"), Qt::LeftButton);
        QVERIFY(stack->Edited());
        {
            DialogScript dialogs;
            dialogs.Then([&](QDialog& d) {
                static_cast<QFileDialog&>(d).selectFile(QString::fromStdString(folder.File("mine")));
                return int(QDialog::Accepted);
            });
            MessageLog messages;
            stack->SaveStackAs();
            QVERIFY(dialogs.Finished());
            QVERIFY2(messages.Messages.empty(), qPrintable(messages.Texts().join('|')));
        }
        QVERIFY(std::filesystem::exists(folder.File("mine.stack")));
        QVERIFY(!stack->Edited());
        QString problem;
        QVERIFY(!stack->SaveStack(QString::fromStdString(folder.File("missing/x.stack")), &problem));
        QVERIFY2(problem.contains("No such file or directory"), qPrintable(problem));

        // Changed by hand: a load asks first, and No keeps the table.
        stack->Layers()->item(0, ui::THICKNESS_COLUMN)->setText("77");
        QVERIFY(stack->Edited());
        {
            Answering no(QMessageBox::No);
            QVERIFY(!stack->MayReplaceTable());
            QCOMPARE(no.Questions.size(), 1);
        }
        QVERIFY(stack->LoadStack(QString::fromStdString(folder.File("mine.stack")), &problem));
        QVERIFY(!stack->Edited());
        Answering none(QMessageBox::No);
        QVERIFY(stack->MayReplaceTable());
        QVERIFY(none.Questions.isEmpty());
    }

    // A saved table names its unit in its header, as velarix-calc's offset_urad does.
    void exportedHeadersSayTheirUnit() {
        ShownWindow window;
        window->SetStructure(LibraryStructure("InP"));
        EnterReflection(*window, "0", "0", "4");
        CRockingCurveDlg* dialog = OpenLayers(*window);
        CLayerStackPanel* stack = dialog->Layers();
        QSignalSpy shown(stack, &CLayerStackPanel::CurveShown);
        QString problem;
        QVERIFY(stack->LoadStack(EXAMPLE, &problem));
        QVERIFY(WaitForCurve(*stack, shown));
        QVERIFY(dialog->Panel()->TableText().startsWith("offset_arcsec\treflectivity\n"));
        shown.clear();
        Choose(Child<QComboBox>(*stack, "stackUnit"), 1);
        QVERIFY(WaitForCurve(*stack, shown));
        QVERIFY(dialog->Panel()->TableText().startsWith("offset_urad\treflectivity\n"));

        PressAlt(*dialog, 'e');
        QTRY_VERIFY(!dialog->ShowsLayers());
        const char* headers[] = {"offset_urad\t", "offset_arcsec\t", "offset_meV\t"};
        for (int scan = 0; scan < 3; ++scan) {
            Choose(Child<QComboBox>(*dialog, "scan"), scan);
            QTRY_VERIFY2(dialog->Panel()->TableText().startsWith(headers[scan]),
                         qPrintable(dialog->Panel()->TableText().section('\n', 0, 0)));
        }
    }

    // Each Alt+letter of the Layers page reaches its control: a label's moves the focus to its
    // input, a button's presses it; Alt+E and Alt+Y choose the pages.
    void everyControlAnswersItsAltLetter() {
        ShownWindow window;
        window->SetStructure(LibraryStructure("InP"));
        CRockingCurveDlg* dialog = OpenLayers(*window);
        CLayerStackPanel* stack = dialog->Layers();
        int labels = 0;
        for (QLabel* label : stack->findChildren<QLabel*>()) {
            if (label->buddy() == nullptr) continue;
            const QString text = label->text();
            const qsizetype at = text.indexOf('&');
            QVERIFY2(at >= 0, qPrintable(text));
            Child<QPushButton>(*dialog, "helpButton")->setFocus();
            PressAlt(*dialog, text[at + 1].toLower().toLatin1());
            QTRY_VERIFY2(label->buddy()->hasFocus(), qPrintable(text));
            ++labels;
        }
        QCOMPARE(labels, 9);  // surface, layers, scan, unit, from, to, incidence, polarization, resolution
        // F1 and Help open the page on layer stacks while this page is shown.
        QStringList pages;
        ui::SetHelpHook([&](const QString&, const QString& page) { pages << page; });
        QTest::keyClick(dialog->focusWidget(), Qt::Key_F1);
        QTest::mouseClick(Child<QPushButton>(*dialog, "helpButton"), Qt::LeftButton);
        ui::SetHelpHook({});
        QCOMPARE(pages, QStringList({ui::LAYER_STACKS_HELP_PAGE, ui::LAYER_STACKS_HELP_PAGE}));
        // Alt+A adds a layer, Alt+G puts a repeat group around it, Alt+R removes the selected row.
        PressAlt(*dialog, 'a');
        QTRY_COMPARE(stack->Layers()->rowCount(), 1);
        PressAlt(*dialog, 'g');
        QTRY_COMPARE(stack->Layers()->rowCount(), 3);
        QCOMPARE(stack->Layers()->item(0, ui::MATERIAL_COLUMN)->text(), QString("repeat 2"));
        PressAlt(*dialog, 'r');  // the "repeat" row, and its "end" with it
        QTRY_COMPARE(stack->Layers()->rowCount(), 1);
        PressAlt(*dialog, 'e');
        QTRY_VERIFY(!dialog->ShowsLayers());
    }
};

QTEST_MAIN(RockingCurveLayersTest)
#include "rocking_curve_layers_test.moc"
