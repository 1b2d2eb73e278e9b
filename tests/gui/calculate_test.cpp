// Calculate from the window: its two checks with their messages and focus, the fields it
// writes (exactly RunCalculation's texts for the inputs the window shows), and the inputs it
// commits first when Enter runs it with the focus still in an input.

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "core/element_data_file.h"
#include "tests/gui/gui_test_support.h"
#include "gui/source_combos.h"
#include "gui/spin_edit.h"

using namespace velarix;
using namespace velarix::test;
using velarix::ui::CMainDlg;
using velarix::ui::CSpinEdit;

namespace {

const QString NO_STRUCTURE_MESSAGE =
    "Please click on the \"Crystal Structure\" button to define or     \nimport a structure file before calculation.";
const QString NO_ENERGY_MESSAGE = "The wavelength or energy is not defined!   ";

struct Inputs {
    std::string Energy = "8.04798794";
    std::string Temperature = "293.15";
    double H = 1, K = 1, L = 1;
    int Polarization = 0;
};

void SetHkl(CMainDlg& window, const QString& h, const QString& k, const QString& l) {
    Retype(Child<CSpinEdit>(window, "hEdit"), h);
    Retype(Child<CSpinEdit>(window, "kEdit"), k);
    Retype(Child<CSpinEdit>(window, "lEdit"), l);
}

void PressCalculate(CMainDlg& window) {
    QTest::mouseClick(Child<QPushButton>(window, "calculateButton"), Qt::LeftButton);
}

// Enter where the focus is, as a user who does not leave the field first.
void PressEnterIn(QWidget* control) {
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Return);
}

}  // namespace

class CalculateTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ElementTables> tables_;
    const CrystalStructure silicon_ = SampleSilicon();

    // The fourteen texts the calculation gives for these inputs; empty where it writes nothing.
    QStringList Expected(const Inputs& inputs) {
        CalculationInput input;
        input.Structure = &silicon_;
        input.EnergyText = inputs.Energy;
        input.TemperatureText = inputs.Temperature;
        input.H = inputs.H;
        input.K = inputs.K;
        input.L = inputs.L;
        input.Polarization = inputs.Polarization;
        RecordingReporter quiet;
        const CalculationResult result = RunCalculation(*tables_, input, quiet);
        QStringList texts;
        for (const auto& field : result.Fields) texts << (field ? ui::FromFileText(*field) : QString());
        return texts;
    }

private slots:
    void initTestCase() {
        RecordingReporter reporter;
        tables_ = LoadElementData(BinDir(), reporter);
        QVERIFY(tables_ != nullptr);
    }

    void withoutStructureTheFocusGoesToTheStructureButton() {
        ShownWindow window;
        MessageLog log;
        PressEnterIn(Child<CSpinEdit>(*window, "hEdit"));
        QCOMPARE(log.Texts(), QStringList{NO_STRUCTURE_MESSAGE});
        QCOMPARE(log.Messages[0].Icon, MessageIcon::Warning);
        QVERIFY(Child<QPushButton>(*window, "structureButton")->hasFocus());
        QVERIFY(AllResultsEmpty(*window));
        QVERIFY(window->ResultsCleared());
    }

    // An energy that is missing or not a positive number stops the calculation and puts the
    // focus into the box the user types into.
    void withoutEnergyTheFocusGoesToTheInputBox_data() {
        QTest::addColumn<bool>("energyInput");
        QTest::addColumn<QString>("typed");
        QTest::newRow("wavelength deleted") << false << "";
        QTest::newRow("wavelength not a number") << false << "abc";
        QTest::newRow("wavelength zero") << false << "0";
        QTest::newRow("energy deleted") << true << "";
        QTest::newRow("energy not a number") << true << "abc";
        QTest::newRow("energy zero") << true << "0";
        QTest::newRow("energy negative") << true << "-5";
    }
    void withoutEnergyTheFocusGoesToTheInputBox() {
        QFETCH(bool, energyInput);
        QFETCH(QString, typed);
        ShownWindow window;
        window->SetStructure(silicon_);
        if (energyInput) QTest::mouseClick(Child<QRadioButton>(*window, "energyRadio"), Qt::LeftButton);
        auto* box = Child<QComboBox>(*window, energyInput ? "energyBox" : "wavelengthBox");
        Retype(box, typed);
        MessageLog log;
        PressEnterIn(box);
        QCOMPARE(log.Texts(), QStringList{NO_ENERGY_MESSAGE});
        QVERIFY(box->hasFocus());
        QVERIFY(AllResultsEmpty(*window));
        QVERIFY(window->ResultsCleared());
    }

    // The window shows what the calculation gives for the inputs it shows: the energy as the
    // energy box holds it, h k l as committed, the chosen polarization.
    void resultsAreTheCalculationsTexts_data() {
        QTest::addColumn<QString>("wavelength");
        QTest::addColumn<QString>("temperature");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("l");
        QTest::addColumn<bool>("pi");
        QTest::addColumn<QString>("energy");
        QTest::newRow("Si 111, Cu Ka1") << "1.540562" << "293.15" << 1 << 1 << 1 << false << "8.04798794";
        QTest::newRow("pi polarization") << "1.540562" << "293.15" << 2 << 2 << 0 << true << "8.04798794";
        QTest::newRow("Mo Ka1, 77 K") << "0.7093" << "77" << 4 << 0 << 0 << false << "17.47980319";
        QTest::newRow("forward scattering") << "1.540562" << "293.15" << 0 << 0 << 0 << false << "8.04798794";
        QTest::newRow("beyond the Bragg limit") << "1.540562" << "293.15" << 9 << 9 << 9 << false << "8.04798794";
    }
    void resultsAreTheCalculationsTexts() {
        QFETCH(QString, wavelength);
        QFETCH(QString, temperature);
        QFETCH(int, h);
        QFETCH(int, k);
        QFETCH(int, l);
        QFETCH(bool, pi);
        QFETCH(QString, energy);
        ShownWindow window;
        window->SetStructure(silicon_);
        Retype(Child<QComboBox>(*window, "wavelengthBox"), wavelength);
        Retype(Child<QComboBox>(*window, "temperatureBox"), temperature);
        SetHkl(*window, QString::number(h), QString::number(k), QString::number(l));
        if (pi) QTest::mouseClick(Child<QRadioButton>(*window, "piRadio"), Qt::LeftButton);
        QCOMPARE(Child<QComboBox>(*window, "energyBox")->currentText(), energy);

        MessageLog log;
        PressCalculate(*window);
        QVERIFY(log.Messages.empty());
        const QStringList expected =
            Expected({energy.toStdString(), temperature.toStdString(), double(h), double(k), double(l), pi ? 1 : 0});
        QCOMPARE(ResultTexts(*window), expected);
        QVERIFY(!window->ResultsCleared());

        // The same inputs give the same texts again.
        PressCalculate(*window);
        QCOMPARE(ResultTexts(*window), expected);
    }

    // A few texts the user reads, beyond agreeing with the calculation.
    void siliconTexts() {
        ShownWindow window;
        window->SetStructure(silicon_);
        SetHkl(*window, "1", "1", "1");
        PressCalculate(*window);
        QVERIFY(window->ResultEdit(SPACING_FIELD)->text().startsWith("3.1353"));
        QCOMPARE(window->ResultEdit(ABSORPTION_FIELD)->text(), QString("Only for hkl = 000"));
        QVERIFY(!window->ResultEdit(DENSITY_FIELD)->text().isEmpty());

        SetHkl(*window, "0", "0", "0");
        PressCalculate(*window);
        QCOMPARE(window->ResultEdit(SPACING_FIELD)->text(), QString(" N/A"));
        QCOMPARE(window->ResultEdit(BRAGG_ANGLE_FIELD)->text(), QString("0"));
        QVERIFY(window->ResultEdit(ABSORPTION_FIELD)->text().toDouble() > 0);

        SetHkl(*window, "9", "9", "9");
        PressCalculate(*window);
        QCOMPARE(window->ResultEdit(BRAGG_ANGLE_FIELD)->text(), QString("No diffraction!"));
        QVERIFY(!window->ResultEdit(SPACING_FIELD)->text().isEmpty());
        for (int field = REAL_F_FIELD; field < RESULT_FIELD_COUNT; ++field)
            QVERIFY(window->ResultEdit(static_cast<ResultField>(field))->text().isEmpty());
        // What was written is cleared by the next change.
        Retype(Child<CSpinEdit>(*window, "hEdit"), "1");
        QVERIFY(AllResultsEmpty(*window));
    }

    // Enter in a field that was typed into but not left: the field is committed first, so the
    // result belongs to what the field shows.
    void enterCommitsTheReflectionFirst_data() {
        QTest::addColumn<QString>("h");
        QTest::addColumn<QString>("k");
        QTest::addColumn<QString>("l");
        QTest::addColumn<QString>("shownH");
        QTest::addColumn<int>("usedH");
        QTest::newRow("1 1 1") << "1" << "1" << "1" << "1" << 1;
        QTest::newRow("2.5 rounds to 3") << "2.5" << "1" << "1" << "3" << 3;
        QTest::newRow("1500 clamps to 999") << "1500" << "0" << "0" << "999" << 999;
    }
    void enterCommitsTheReflectionFirst() {
        QFETCH(QString, h);
        QFETCH(QString, k);
        QFETCH(QString, l);
        QFETCH(QString, shownH);
        QFETCH(int, usedH);
        ShownWindow window;
        window->SetStructure(silicon_);
        auto* hEdit = Child<CSpinEdit>(*window, "hEdit");
        auto* kEdit = Child<CSpinEdit>(*window, "kEdit");
        auto* lEdit = Child<CSpinEdit>(*window, "lEdit");
        // Typed one after another; leaving h and k commits them, l keeps the focus.
        Retype(hEdit, "0");
        Retype(kEdit, k);
        Retype(lEdit, l);
        Retype(hEdit, h);
        QTest::keyClick(hEdit, Qt::Key_Return);
        QCOMPARE(hEdit->text(), shownH);
        QCOMPARE(ResultTexts(*window), Expected({"8.04798794", "293.15", double(usedH), k.toDouble(), l.toDouble(), 0}));
    }

    // Enter in the temperature box tidies it first, so the temperature used is the one shown.
    void enterTidiesTheTemperatureFirst_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("not a number") << "abc" << "1e-006";
        QTest::newRow("zero") << "0" << "1e-006";
        QTest::newRow("an item") << QString::fromUtf8("373.15 (100\u00B0C)") << "373.15";
        QTest::newRow("many decimals") << "500.123456789" << "500.12345679";
        // Beyond a double: shown and calculated as the smallest temperature, never "inf".
        QTest::newRow("beyond a double") << "1e999" << "1e-006";
    }
    void enterTidiesTheTemperatureFirst() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        ShownWindow window;
        window->SetStructure(silicon_);
        SetHkl(*window, "2", "2", "0");
        auto* temperature = Child<QComboBox>(*window, "temperatureBox");
        Retype(temperature, typed);
        MessageLog log;
        PressEnterIn(temperature);
        QVERIFY(log.Messages.empty());
        QCOMPARE(temperature->currentText(), shown);
        QCOMPARE(ResultTexts(*window), Expected({"8.04798794", shown.toStdString(), 2, 2, 0, 0}));
    }
};

QTEST_MAIN(CalculateTest)
#include "calculate_test.moc"
