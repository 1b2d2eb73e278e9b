// The Rocking Curve window: it opens from its button and from Alt+N, shows what the dynamical
// module (and so velarix-calc dynamical) gives for the main window's inputs, follows them as
// they change, and says plainly why it shows nothing.

#include <cmath>

#include <QClipboard>
#include <QComboBox>
#include <QScopeGuard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <qcustomplot.h>

#include "dynamical/dynamical_reflection.h"
#include "gui/plot_panel.h"
#include "gui/rocking_curve_dlg.h"
#include "gui/spin_edit.h"
#include "tests/gui/gui_test_support.h"

using namespace velarix;
using namespace velarix::test;
using velarix::ui::CMainDlg;
using velarix::ui::CRockingCurveDlg;
using velarix::ui::CSpinEdit;

namespace {

CRockingCurveDlg* OpenWindow(CMainDlg& main) { return main.findChild<CRockingCurveDlg*>(QStringLiteral("rockingCurveDlg")); }

// The sigma column of the numbers table as velarix-calc dynamical prints the row (after theta).
QStringList ExpectedSigmaCells(const CMainDlg& main, double h, double k, double l) {
    const ui::MainWindowInputs inputs = main.CurrentInputs();
    RecordingReporter messages;
    DynamicalCalculation calculation(*inputs.Tables, inputs.Structure, inputs.EnergyText, inputs.TemperatureText,
                                     messages);
    const DynamicalReflection reflection = calculation.Evaluate(h, k, l, {}, 0, messages);
    std::string problem;
    std::string cells;
    AppendDynamicalCells(cells, reflection.Reflection, ComputeReflectionQuantities(reflection, &problem));
    return QString::fromStdString(cells).split('\t');
}

// The sample silicon's 1 1 1 in the main window, and its Rocking Curve window open and active.
CRockingCurveDlg* OpenOnSiliconOneOneOne(CMainDlg& main) {
    main.SetStructure(SampleSilicon());
    EnterReflection(main, "1", "1", "1");
    main.OnRockingCurve();
    CRockingCurveDlg* dialog = OpenWindow(main);
    if (dialog == nullptr || !QTest::qWaitForWindowActive(dialog)) qFatal("no active Rocking Curve window");
    return dialog;
}

}  // namespace

class RockingCurveTest : public QObject {
    Q_OBJECT

private slots:
    void opensFromTheButtonAndFromAltN() {
        ShownWindow window;
        auto* button = Child<QPushButton>(*window, "rockingCurveButton");
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        CRockingCurveDlg* dialog = OpenWindow(*window);
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QString("Rocking Curve"));
        // No structure yet: the calculation's own message, and nothing drawn.
        QVERIFY(dialog->Problem().contains("Crystal Structure"));
        QCOMPARE(dialog->Panel()->Plot()->graphCount(), 0);
        // The button brings back the one window rather than opening another.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(window->findChildren<CRockingCurveDlg*>().size(), 1);
        dialog->close();
        QVERIFY(!dialog->isVisible());

        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&*window));
        auto* hEdit = Child<CSpinEdit>(*window, "hEdit");
        hEdit->setFocus();
        QTest::keyClick(hEdit, Qt::Key_N, Qt::AltModifier);
        QTRY_VERIFY(dialog->isVisible());  // a mnemonic clicks the button after a short delay
        QCOMPARE(OpenWindow(*window), dialog);  // the same window, with the inputs it had
    }

    void showsTheNumbersOfTheMainWindowsReflectionAndFollowsIt() {
        ShownWindow window;
        window->SetStructure(SampleSilicon());
        EnterReflection(*window, "1", "1", "1");
        QTest::mouseClick(Child<QPushButton>(*window, "rockingCurveButton"), Qt::LeftButton);
        CRockingCurveDlg* dialog = OpenWindow(*window);
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->Problem(), QString());
        QVERIFY(dialog->ReflectionText().contains("1 1 1"));
        QVERIFY(dialog->ReflectionText().contains("Silicon"));

        QStringList expected = ExpectedSigmaCells(*window, 1, 1, 1);
        QTableWidget* numbers = dialog->Numbers();
        QCOMPARE(numbers->item(0, 0)->text(), expected[1]);  // refraction shift
        QCOMPARE(numbers->item(1, 0)->text(), expected[2]);  // Darwin width, µrad
        QCOMPARE(numbers->item(4, 0)->text(), expected[4]);  // extinction length
        QCOMPARE(numbers->item(6, 0)->text(), expected[6]);  // peak reflectivity
        const double width = numbers->item(1, 0)->text().toDouble();
        QVERIFY(width > 32 && width < 36);
        // pi narrower; a thick Bragg crystal: reflectivity of sigma and pi only.
        QVERIFY(numbers->item(1, 1)->text().toDouble() < width);
        QCOMPARE(dialog->Panel()->Plot()->graphCount(), 2);
        QCOMPARE(dialog->Panel()->TableText().count('\n'), 1 + DEFAULT_SCAN_POINTS);
        QVERIFY(dialog->Panel()->TableText().startsWith("offset_urad\treflectivity\ttransmission\t"));

        // The main window's reflection changes: the window follows.
        window->activateWindow();
        EnterReflection(*window, "2", "2", "0");
        QTRY_VERIFY(dialog->ReflectionText().contains("2 2 0"));
        expected = ExpectedSigmaCells(*window, 2, 2, 0);
        QTRY_COMPARE(numbers->item(1, 0)->text(), expected[2]);

        // 0 0 0, and a reflection beyond the Bragg limit, say why nothing is shown.
        EnterReflection(*window, "0", "0", "0");
        QTRY_COMPARE(dialog->Problem(), QString::fromLatin1(FORWARD_BEAM_MESSAGE));
        QCOMPARE(dialog->Panel()->Plot()->graphCount(), 0);
        EnterReflection(*window, "9", "9", "9");
        QTRY_VERIFY(dialog->Problem().contains("No diffraction!"));
        EnterReflection(*window, "1", "1", "1");
        QTRY_COMPARE(dialog->Problem(), QString());
    }

    void plateAndScanInputs() {
        ShownWindow window;
        CRockingCurveDlg* dialog = OpenOnSiliconOneOneOne(*window);

        auto* geometry = Child<QComboBox>(*dialog, "geometry");
        Choose(geometry, 1);
        QTRY_COMPARE(dialog->Problem(), QString::fromLatin1(LAUE_NEEDS_THICKNESS_MESSAGE));
        Retype(Child<QLineEdit>(*dialog, "thickness"), "100");
        QTRY_COMPARE(dialog->Problem(), QString());
        QCOMPARE(dialog->Panel()->Plot()->graphCount(), 4);  // reflectivity and transmission, sigma and pi

        Choose(geometry, 0);
        Retype(Child<QLineEdit>(*dialog, "thickness"), "");
        Retype(Child<QLineEdit>(*dialog, "asymmetry"), "20");
        QTRY_COMPARE(dialog->Problem(), QString::fromLatin1(MISSED_SURFACE_MESSAGE));
        Retype(Child<QLineEdit>(*dialog, "asymmetry"), "-5");
        QTRY_COMPARE(dialog->Problem(), QString());

        // A range of angles keeps its angles in the other unit, and is dropped for an energy scan.
        auto* from = Child<QLineEdit>(*dialog, "rangeFrom");
        auto* to = Child<QLineEdit>(*dialog, "rangeTo");
        Retype(from, "-48.4813681109536");  // -10 arcsec in microradians
        Retype(to, "96.9627362219072");
        Choose(Child<QComboBox>(*dialog, "scan"), 1);
        QVERIFY(std::abs(from->text().toDouble() + 10) < 1e-9);
        QVERIFY(std::abs(to->text().toDouble() - 20) < 1e-9);
        QTRY_VERIFY(dialog->Panel()->Plot()->xAxis->label().contains("arcsec"));
        Choose(Child<QComboBox>(*dialog, "scan"), 0);
        QVERIFY(std::abs(from->text().toDouble() + 48.4813681109536) < 1e-9);
        // What is no number, or would overflow, stays as typed and is refused as it stands.
        Choose(Child<QComboBox>(*dialog, "scan"), 1);
        Retype(from, "nan");
        Retype(to, "1e308");  // arcsec: beyond any double in microradians
        Choose(Child<QComboBox>(*dialog, "scan"), 0);
        QCOMPARE(from->text(), QString("nan"));
        QCOMPARE(to->text(), QString("1e308"));
        QTRY_COMPARE(dialog->Problem(), QString("The start of the range, \"nan\", is not a finite number."));

        // An energy scan over a range of one's own, both ends included.
        Choose(Child<QComboBox>(*dialog, "scan"), 2);
        QVERIFY(from->text().isEmpty() && to->text().isEmpty());
        Retype(Child<QLineEdit>(*dialog, "rangeFrom"), "-1000");
        Retype(Child<QLineEdit>(*dialog, "rangeTo"), "3000");
        QTRY_VERIFY(dialog->Panel()->TableText().split('\n').value(1).startsWith("-1000\t"));
        QVERIFY(dialog->Panel()->TableText().split('\n').value(DEFAULT_SCAN_POINTS).startsWith("3000\t"));
        QVERIFY(dialog->Panel()->Plot()->xAxis->label().contains("meV"));
    }

    // What velarix-calc rocking refuses in --range and --thickness the window refuses too, in the
    // same words; near grazing angles the curves stand beside the warning.
    void rangesThicknessAndGrazingAngles() {
        ShownWindow window;
        CRockingCurveDlg* dialog = OpenOnSiliconOneOneOne(*window);
        auto* from = Child<QLineEdit>(*dialog, "rangeFrom");
        auto* to = Child<QLineEdit>(*dialog, "rangeTo");

        // Whole turns of the angle drew aliased peaks.
        Retype(from, "-1e9");
        Retype(to, "1e9");
        QTRY_VERIFY(dialog->Problem().startsWith("The offsets take the glancing angle outside 0 to 90 degrees"));
        QCOMPARE(dialog->Panel()->Plot()->graphCount(), 0);
        Retype(from, "nan");
        QTRY_COMPARE(dialog->Problem(), QString("The start of the range, \"nan\", is not a finite number."));
        Retype(from, "1e999");
        QTRY_VERIFY(dialog->Problem().startsWith("The start of the range, \"1e999\""));
        Retype(from, "");
        Retype(to, "");
        QTRY_COMPARE(dialog->Problem(), QString());

        // The photon energy may not reach 0.
        Choose(Child<QComboBox>(*dialog, "scan"), 2);
        Retype(from, "-1e10");
        Retype(to, "0");
        QTRY_VERIFY(dialog->Problem().startsWith("The offsets take the photon energy to zero or below"));
        Choose(Child<QComboBox>(*dialog, "scan"), 0);
        QTRY_COMPARE(dialog->Problem(), QString());

        auto* thickness = Child<QLineEdit>(*dialog, "thickness");
        for (const char* text : {"1e304", "0", "-1", "1e-200", "nan"}) {
            Retype(thickness, text);
            QTRY_COMPARE(dialog->Problem(), QString::fromLatin1(BAD_THICKNESS_MESSAGE));
        }
        Retype(thickness, "");

        // alpha = -theta_B: refused; a few critical angles from the surface: drawn, with a warning.
        auto* asymmetry = Child<QLineEdit>(*dialog, "asymmetry");
        Retype(asymmetry, "-14.222");  // theta_B + alpha = 3e-5 degrees
        QTRY_VERIFY(dialog->Problem().contains("the two-beam theory does not hold there"));
        QCOMPARE(dialog->Panel()->Plot()->graphCount(), 0);
        Retype(asymmetry, "-13.5");
        QTRY_VERIFY(dialog->Problem().contains("loses accuracy"));
        QVERIFY(dialog->Panel()->Plot()->graphCount() > 0);
    }

    // Every number of the table shows whole, also the long ones of thin plates.
    void numbersAreNeverCutOff_data() {
        QTest::addColumn<int>("geometry");
        QTest::addColumn<QString>("thickness");
        for (const char* thickness : {"0.05", "0.3", "0.7", "2", "15"}) {
            QTest::newRow(qPrintable(QString("Bragg, %1 um").arg(thickness))) << 0 << QString(thickness);
            QTest::newRow(qPrintable(QString("Laue, %1 um").arg(thickness))) << 1 << QString(thickness);
        }
    }
    void numbersAreNeverCutOff() {
        QFETCH(int, geometry);
        QFETCH(QString, thickness);
        // A desktop's larger font: the columns must follow what the texts take, not a fixed width.
        const QFont usual = QApplication::font();
        QFont large = usual;
        large.setPointSizeF(usual.pointSizeF() * 1.6);
        QApplication::setFont(large);
        const auto restore = qScopeGuard([&] { QApplication::setFont(usual); });
        ShownWindow window;
        window->SetStructure(SampleSilicon());
        EnterReflection(*window, "1", "1", "1");
        window->OnRockingCurve();
        CRockingCurveDlg* dialog = OpenWindow(*window);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        Choose(Child<QComboBox>(*dialog, "geometry"), geometry);
        Retype(Child<QLineEdit>(*dialog, "thickness"), thickness);
        QTRY_COMPARE(dialog->Problem(), QString());
        QTRY_VERIFY(dialog->Numbers()->item(8, 0) != nullptr && dialog->Numbers()->item(8, 0)->text() != QString());
        QCoreApplication::processEvents();
        QTableWidget* numbers = dialog->Numbers();
        for (int row = 0; row < numbers->rowCount(); ++row)
            for (int column = 0; column < numbers->columnCount(); ++column) {
                const QString text = numbers->item(row, column)->text();
                const int needed = numbers->fontMetrics().horizontalAdvance(text) + 8;
                QVERIFY2(needed <= numbers->columnWidth(column),
                         qPrintable(QString("%1 needs %2 px of %3").arg(text).arg(needed).arg(numbers->columnWidth(column))));
                QVERIFY(numbers->visualItemRect(numbers->item(row, column)).right() < numbers->viewport()->width());
            }
    }

    // Ctrl+A, Ctrl+C copies every cell; Tab leaves the table for the next control.
    void theNumbersTableCopiesItsSelectionAndLetsTabGo() {
        ShownWindow window;
        window->SetStructure(SampleSilicon());
        EnterReflection(*window, "1", "1", "1");
        window->OnRockingCurve();
        CRockingCurveDlg* dialog = OpenWindow(*window);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTableWidget* numbers = dialog->Numbers();
        numbers->setFocus();
        QTest::keyClick(numbers, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(numbers, Qt::Key_C, Qt::ControlModifier);
        QString expected;
        for (int row = 0; row < numbers->rowCount(); ++row)
            expected += numbers->item(row, 0)->text() + "\t" + numbers->item(row, 1)->text() + "\n";
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);

        numbers->setFocus();
        numbers->setCurrentCell(0, 0);
        QTest::keyClick(numbers, Qt::Key_Tab);
        QVERIFY(!numbers->hasFocus());
        QCOMPARE(numbers->currentRow(), 0);
    }
};

QTEST_MAIN(RockingCurveTest)
#include "rocking_curve_test.moc"
