// The h k l spin edit and the wavelength, energy and temperature boxes on their own: what
// typing, stepping, choosing and leaving do to their texts and values, and which of these
// send the clear-results command.

#include <cmath>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include "gui/commands.h"
#include "tests/gui/gui_test_support.h"
#include "gui/source_combos.h"
#include "gui/spin_edit.h"

using namespace velarix::test;
using velarix::ui::CSourceCombo;
using velarix::ui::CSpinEdit;
using velarix::ui::CTemperatureCombo;
using velarix::ui::CWaveEnergyCombo;
using velarix::ui::ID_CLEAR_RESULTS;

namespace {

// The controls in a shown, active window, with a plain field to move the focus to.
struct Panel {
    QWidget window;
    CSpinEdit* spin = new CSpinEdit(&window);
    CWaveEnergyCombo* wavelength = new CWaveEnergyCombo(&window);
    CWaveEnergyCombo* energy = new CWaveEnergyCombo(&window);
    CTemperatureCombo* temperature = new CTemperatureCombo(&window);
    QLineEdit* elsewhere = new QLineEdit(&window);
    double value = 0;

    Panel() {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* control : std::initializer_list<QWidget*>{spin, wavelength, energy, temperature, elsewhere})
            layout->addWidget(control);
        spin->Init(&value, -999, 999, 1, true);
        wavelength->SetPartner(energy);
        energy->SetPartner(wavelength);
        wavelength->addItems({"0.709300 (Mo-Ka1)", "1.540562 (Cu-Ka1)"});
        energy->addItems({"17.479803 (Mo-Ka1)", "8.0479879 (Cu-Ka1)"});
        temperature->addItems({"1e-006 (min tmp.)", QString::fromUtf8("293.15 (20\u00B0C)"), "300"});
        energy->setEnabled(false);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) qFatal("the panel never became active");
    }

    void Leave() {
        elsewhere->setFocus();
        QCoreApplication::processEvents();
    }
};

int Clears(const QSignalSpy& spy) {
    int count = 0;
    for (const QList<QVariant>& arguments : spy) count += arguments.at(0).toInt() == ID_CLEAR_RESULTS;
    return count;
}

}  // namespace

class InputControlsTest : public QObject {
    Q_OBJECT

private slots:
    // Leaving the field commits the text: rounded half away from zero, clamped, "%g".
    void spinCommitsOnFocusLoss_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << "2" << 2.0 << "2";
        QTest::newRow("half up") << "2.5" << 3.0 << "3";
        QTest::newRow("half down") << "-2.5" << -3.0 << "-3";
        QTest::newRow("below half") << "2.49" << 2.0 << "2";
        QTest::newRow("small negative rounds to 0, not -0") << "-0.4" << 0.0 << "0";
        QTest::newRow("above maximum") << "1500" << 999.0 << "999";
        QTest::newRow("below minimum") << "-1500" << -999.0 << "-999";
        QTest::newRow("not a number") << "abc" << 0.0 << "0";
        QTest::newRow("leading number") << "7 apples" << 7.0 << "7";
        QTest::newRow("exponent letter d") << "1d2" << 100.0 << "100";
        QTest::newRow("overflow") << "1e999" << 999.0 << "999";
        QTest::newRow("negative overflow") << "-1e999" << -999.0 << "-999";
    }
    void spinCommitsOnFocusLoss() {
        QFETCH(QString, typed);
        QFETCH(double, value);
        QFETCH(QString, shown);
        Panel panel;
        Retype(panel.spin, typed);
        QCOMPARE(panel.value, 0.0);  // typing alone keeps the value
        panel.Leave();
        QCOMPARE(panel.value, value);
        QCOMPARE(panel.spin->text(), shown);
    }

    // Each arrow click: a value on the grid moves one step, one between grid points goes to
    // the next grid point in the arrow's direction; text not yet committed takes part.
    void spinArrowsStepOnTheGrid_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0 up") << "0" << true << "1";
        QTest::newRow("0 down") << "0" << false << "-1";
        QTest::newRow("999 up stays") << "999" << true << "999";
        QTest::newRow("-999 down stays") << "-999" << false << "-999";
        QTest::newRow("2.4 up") << "2.4" << true << "3";
        QTest::newRow("2.4 down") << "2.4" << false << "2";
        QTest::newRow("-2.4 up") << "-2.4" << true << "-2";
        QTest::newRow("-2.4 down") << "-2.4" << false << "-3";
        QTest::newRow("nearly 3 counts as 3") << "2.9999999" << true << "4";
        QTest::newRow("text up") << "abc" << true << "1";
        QTest::newRow("beyond the range down") << "5000" << false << "999";
    }
    void spinArrowsStepOnTheGrid() {
        QFETCH(QString, typed);
        QFETCH(bool, up);
        QFETCH(QString, shown);
        Panel panel;
        Retype(panel.spin, typed);
        panel.Leave();
        panel.spin->setText(typed);  // as typed, not committed
        QSignalSpy commands(panel.spin, &CSpinEdit::command);
        QTest::mouseClick(up ? panel.spin->UpArrow() : panel.spin->DownArrow(), Qt::LeftButton);
        QCOMPARE(panel.spin->text(), shown);
        QCOMPARE(panel.value, shown.toDouble());
        QCOMPARE(Clears(commands), 1);
        // The stepped field has the keyboard, its text selected for overtyping.
        QVERIFY(panel.spin->hasFocus());
        QCOMPARE(panel.spin->selectedText(), shown);
    }

    void spinTypingClearsOnEveryKeystrokeButSetsNoValue() {
        Panel panel;
        QSignalSpy commands(panel.spin, &CSpinEdit::command);
        Retype(panel.spin, "-12");
        QTest::keyClick(panel.spin, Qt::Key_Backspace);
        QCOMPARE(Clears(commands), 4);
        QCOMPARE(panel.value, 0.0);
        // What the program writes itself sends nothing.
        commands.clear();
        panel.Leave();
        panel.spin->Refresh();
        QCOMPARE(panel.spin->text(), QString("-1"));
        QCOMPARE(commands.count(), 0);
    }

    void spinTurnsPastedLineBreaksIntoBlanks() {
        Panel panel;
        Retype(panel.spin, "");
        QSignalSpy commands(panel.spin, &CSpinEdit::command);
        QApplication::clipboard()->setText("1\r\n2\n");
        panel.spin->paste();
        QCOMPARE(panel.spin->text(), QString("1  2 "));
        QCOMPARE(Clears(commands), 1);
        panel.Leave();
        QCOMPARE(panel.spin->text(), QString("1"));
    }

    // The enabled box converts into its partner at every keystroke and clears the results.
    void typingConvertsIntoThePartner_data() {
        QTest::addColumn<bool>("energyInput");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("partner");
        QTest::newRow("Cu Ka1 wavelength") << false << "1.540562" << "8.04798794";
        QTest::newRow("10 keV") << true << "10" << "1.23984244";
        QTest::newRow("zero") << false << "0" << "";
        QTest::newRow("negative") << false << "-1" << "";
        QTest::newRow("text") << false << "abc" << "";
        // Beyond a double: no wavelength, as any other invalid text, never "inf" or "0".
        QTest::newRow("beyond a double") << false << "1e999" << "";
        QTest::newRow("energy beyond a double") << true << "1e999" << "";
    }
    void typingConvertsIntoThePartner() {
        QFETCH(bool, energyInput);
        QFETCH(QString, typed);
        QFETCH(QString, partner);
        Panel panel;
        CWaveEnergyCombo* input = energyInput ? panel.energy : panel.wavelength;
        panel.energy->setEnabled(energyInput);
        panel.wavelength->setEnabled(!energyInput);
        panel.energy->setEditText("8.0479879");
        panel.wavelength->setEditText("1.540562");

        QSignalSpy inputCommands(input, &CWaveEnergyCombo::command);
        QSignalSpy partnerCommands(input->Partner(), &CWaveEnergyCombo::command);
        Retype(input, typed);
        QCOMPARE(input->Partner()->currentText(), partner);
        QCOMPARE(Clears(inputCommands), typed.size());
        QCOMPARE(partnerCommands.count(), 0);  // text written into the partner converts nothing back

        panel.Leave();
        const double value = velarix::ui::ParseBoxText(typed);
        const bool positive = value > 0 && std::isfinite(value);
        QCOMPARE(input->currentText(), positive ? typed : QString());
        QCOMPARE(input->Partner()->currentText(), partner);
        QCOMPARE(Clears(inputCommands), typed.size());  // leaving sends nothing
    }

    void typingFollowsEveryKeystroke() {
        Panel panel;
        panel.wavelength->setFocus();
        panel.wavelength->lineEdit()->clear();
        QStringList energies;
        for (const QChar c : QString("1.5")) {
            QTest::keyClick(panel.wavelength, c.toLatin1());
            energies << panel.energy->currentText();
        }
        QCOMPARE(energies, (QStringList{"12.3984244", "12.3984244", "8.26561627"}));
    }

    // The choice converts the item, not the old edit text; the box keeps the whole item
    // until the focus leaves it, and opening the list does not count as leaving.
    void choosingAnItemConvertsIt() {
        Panel panel;
        panel.wavelength->setEditText("0.7093");
        QSignalSpy commands(panel.wavelength, &CWaveEnergyCombo::command);
        Choose(panel.wavelength, 1);
        QCOMPARE(panel.energy->currentText(), QString("8.04798794"));
        QCOMPARE(panel.wavelength->currentText(), QString("1.540562 (Cu-Ka1)"));
        QCOMPARE(Clears(commands), 1);
        panel.Leave();
        QCOMPARE(panel.wavelength->currentText(), QString("1.540562"));
        QCOMPARE(panel.energy->currentText(), QString("8.04798794"));
    }

    void choosingTheSameItemAgainConvertsAgain() {
        Panel panel;
        Choose(panel.wavelength, 1);
        Retype(panel.wavelength, "2");
        QCOMPARE(panel.energy->currentText(), QString("6.1992122"));
        Choose(panel.wavelength, 1);
        QCOMPARE(panel.energy->currentText(), QString("8.04798794"));
    }

    // A chosen item is read from its number: the box shows the item's beginning, however
    // narrow it is, and the list opens wide enough for every item to be read whole.
    void aChoiceShowsItsBeginningAndTheListItsWidestItem() {
        Panel panel;
        panel.wavelength->setFixedWidth(60);
        Choose(panel.wavelength, 1);
        QCOMPARE(panel.wavelength->currentText(), QString("1.540562 (Cu-Ka1)"));
        QCOMPARE(panel.wavelength->lineEdit()->cursorPosition(), 0);
        QTest::keyClick(panel.wavelength, Qt::Key_Up);
        QCOMPARE(panel.wavelength->currentText(), QString("0.709300 (Mo-Ka1)"));
        QCOMPARE(panel.wavelength->lineEdit()->cursorPosition(), 0);

        panel.wavelength->showPopup();
        QAbstractItemView* list = panel.wavelength->view();
        QVERIFY(list->isVisible());
        const int room = list->viewport()->width();
        QVERIFY2(room >= list->sizeHintForColumn(0), qPrintable(QString::number(room)));
        for (int i = 0; i < panel.wavelength->count(); ++i)
            QVERIFY(room > list->fontMetrics().horizontalAdvance(panel.wavelength->itemText(i)));
        panel.wavelength->hidePopup();
    }

    // Up and Down step from the entry whose number the box shows, whatever was chosen last;
    // from no such entry Down goes to the first entry and Up to the last. A step past an end
    // changes nothing and sends nothing; a step converts and clears as choosing does.
    void upAndDownStepFromTheNumberShown_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("after");
        const int up = Qt::Key_Up;
        const int down = Qt::Key_Down;
        QTest::newRow("up from the last") << "wavelength" << "1.540562" << up << "0.709300 (Mo-Ka1)";
        QTest::newRow("down from the last") << "wavelength" << "1.540562" << down << "1.540562";
        QTest::newRow("down from the first") << "wavelength" << "0.7093" << down << "1.540562 (Cu-Ka1)";
        QTest::newRow("up from the first") << "wavelength" << "0.7093" << up << "0.7093";
        QTest::newRow("from a whole item") << "wavelength" << "1.540562 (Cu-Ka1)" << int(Qt::Key_PageUp)
                                           << "0.709300 (Mo-Ka1)";
        QTest::newRow("down from no entry") << "wavelength" << "1.5" << down << "0.709300 (Mo-Ka1)";
        QTest::newRow("up from no entry") << "wavelength" << "1.5" << up << "1.540562 (Cu-Ka1)";
        QTest::newRow("down from nothing") << "wavelength" << "" << down << "0.709300 (Mo-Ka1)";
        // A converted energy has eight decimals; the entry has eight digits: the same line.
        QTest::newRow("converted energy") << "energy" << "8.04798794" << up << "17.479803 (Mo-Ka1)";
        QTest::newRow("temperature down") << "temperature" << "293.15" << down << "300";
        QTest::newRow("temperature up") << "temperature" << "293.15" << up << "1e-006 (min tmp.)";
        QTest::newRow("smallest temperature") << "temperature" << "1e-006" << down
                                              << QString::fromUtf8("293.15 (20\u00B0C)");
    }
    void upAndDownStepFromTheNumberShown() {
        QFETCH(QString, box);
        QFETCH(QString, shown);
        QFETCH(int, key);
        QFETCH(QString, after);
        Panel panel;
        panel.energy->setEnabled(box == "energy");
        panel.wavelength->setEnabled(box != "energy");
        CSourceCombo* input = box == "energy"       ? static_cast<CSourceCombo*>(panel.energy)
                              : box == "wavelength" ? static_cast<CSourceCombo*>(panel.wavelength)
                                                    : panel.temperature;
        input->setFocus();
        input->ShowText(shown);
        const QString partnerBefore = panel.energy->currentText();
        QSignalSpy commands(input, &CSourceCombo::command);

        QTest::keyClick(input, Qt::Key(key));
        QCOMPARE(input->currentText(), after);
        const bool stepped = after != shown;
        QCOMPARE(Clears(commands), stepped ? 1 : 0);
        if (box == "wavelength")
            QCOMPARE(panel.energy->currentText(),
                     stepped ? velarix::ui::ConvertedText(velarix::ui::ParseBoxText(after)) : partnerBefore);
        if (box == "energy")
            QCOMPARE(panel.wavelength->currentText(), velarix::ui::ConvertedText(velarix::ui::ParseBoxText(after)));
    }

    void theOpenedListMarksTheEntryShown() {
        Panel panel;
        panel.wavelength->setFocus();
        const std::pair<QString, int> cases[] = {{"0.7093", 0}, {"1.540562", 1}, {"1.5", -1}, {"", -1}, {"abc", -1}};
        for (const auto& [shown, row] : cases) {
            panel.wavelength->ShowText(shown);
            panel.wavelength->showPopup();
            const QModelIndex marked = panel.wavelength->view()->currentIndex();
            QCOMPARE(marked.isValid() ? marked.row() : -1, row);
            QCOMPARE(panel.wavelength->view()->selectionModel()->hasSelection(), row >= 0);
            panel.wavelength->hidePopup();
        }
    }

    // The wheel turning over a box on its way down the window changes nothing; in the box
    // that has the keyboard it steps like Up and Down.
    void theWheelStepsOnlyTheBoxThatHasTheKeyboard() {
        Panel panel;
        panel.wavelength->ShowText("1.540562");
        panel.elsewhere->setFocus();
        QSignalSpy commands(panel.wavelength, &CWaveEnergyCombo::command);
        TurnWheel(panel.wavelength, 120);
        TurnWheel(panel.wavelength, -120);
        QCOMPARE(panel.wavelength->currentText(), QString("1.540562"));
        QCOMPARE(commands.count(), 0);
        // Nor does the wheel give a box the keyboard: only a click or Tab does.
        for (QComboBox* box : std::initializer_list<QComboBox*>{panel.wavelength, panel.energy, panel.temperature})
            QCOMPARE(box->focusPolicy(), Qt::StrongFocus);

        panel.wavelength->setFocus();
        TurnWheel(panel.wavelength, 120);
        QCOMPARE(panel.wavelength->currentText(), QString("0.709300 (Mo-Ka1)"));
        QCOMPARE(panel.energy->currentText(), velarix::ui::ConvertedText(0.7093));
        QCOMPARE(Clears(commands), 1);
    }

    void temperatureIsTidiedOnLeaving_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("tidied");
        QTest::newRow("an item's text") << "300" << "300";
        QTest::newRow("fraction") << "0.5" << "0.5";
        QTest::newRow("many decimals") << "77.123456789" << "77.12345679";
        QTest::newRow("smallest") << "1e-6" << "1e-006";
        QTest::newRow("below the smallest") << "1e-7" << "1e-006";
        QTest::newRow("zero") << "0" << "1e-006";
        QTest::newRow("negative") << "-5" << "1e-006";
        QTest::newRow("text") << "abc" << "1e-006";
        QTest::newRow("empty") << "" << "1e-006";
        // What the box shows is what is calculated: beyond a double is as invalid as zero.
        QTest::newRow("beyond a double") << "1e999" << "1e-006";
        QTest::newRow("far below") << "-1e999" << "1e-006";
    }
    void temperatureIsTidiedOnLeaving() {
        QFETCH(QString, typed);
        QFETCH(QString, tidied);
        Panel panel;
        QSignalSpy commands(panel.temperature, &CTemperatureCombo::command);
        Retype(panel.temperature, typed);
        const int typingClears = Clears(commands);
        QCOMPARE(typingClears, std::max<int>(typed.size(), 1));
        panel.Leave();
        QCOMPARE(panel.temperature->currentText(), tidied);
        QCOMPARE(Clears(commands), typingClears);
    }

    void choosingATemperatureShowsTheItemUntilLeaving() {
        Panel panel;
        QSignalSpy commands(panel.temperature, &CTemperatureCombo::command);
        Choose(panel.temperature, 1);
        QCOMPARE(panel.temperature->currentText(), QString::fromUtf8("293.15 (20\u00B0C)"));
        QCOMPARE(Clears(commands), 1);
        panel.Leave();
        QCOMPARE(panel.temperature->currentText(), QString("293.15"));
    }

    // Typing never adds to the lists.
    void enterAddsNoItem() {
        Panel panel;
        Retype(panel.wavelength, "1.2");
        QTest::keyClick(panel.wavelength, Qt::Key_Return);
        Retype(panel.temperature, "77");
        QTest::keyClick(panel.temperature, Qt::Key_Return);
        QCOMPARE(panel.wavelength->count(), 2);
        QCOMPARE(panel.temperature->count(), 3);
    }
};

QTEST_MAIN(InputControlsTest)
#include "input_controls_test.moc"
