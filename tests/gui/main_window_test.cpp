// The main window as the user meets it: its controls and texts, the field colour, which input
// changes empty the results and which do not, how it ends, Enter, the context menu, About and F1.

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include "gui/about_dlg.h"
#include "tests/gui/gui_test_support.h"
#include "gui/help.h"
#include "gui/source_combos.h"
#include "gui/spin_edit.h"

using namespace velarix;
using namespace velarix::test;
using velarix::ui::CAboutDlg;
using velarix::ui::CColorStatic;
using velarix::ui::CMainDlg;
using velarix::ui::CSpinEdit;
using velarix::ui::CTemperatureCombo;
using velarix::ui::CWaveEnergyCombo;

namespace {

void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

void Leave(CMainDlg& window) {
    // Another input takes the focus; no button is pressed.
    Child<QRadioButton>(window, "sigmaRadio")->setFocus();
    QCoreApplication::processEvents();
}

void Press(QWidget* control, Qt::Key key) {
    control->setFocus();
    QTest::keyClick(control, key);
}

// What the user does in the window, by name, for the tables below.
void Do(CMainDlg& window, const QString& action) {
    auto spin = [&](const char* name) { return Child<CSpinEdit>(window, name); };
    auto box = [&](const char* name) { return Child<QComboBox>(window, name); };
    auto radio = [&](const char* name) { return Child<QRadioButton>(window, name); };
    if (action == "type in h") Retype(spin("hEdit"), "1");
    else if (action == "type in k") Retype(spin("kEdit"), "-2");
    else if (action == "type in l") Retype(spin("lEdit"), "3");
    else if (action == "delete in h") QTest::keyClick(spin("hEdit"), Qt::Key_Backspace);
    else if (action == "up arrow of l") Click(spin("lEdit")->UpArrow());
    else if (action == "down arrow of h") Click(spin("hEdit")->DownArrow());
    else if (action == "type in the wavelength") Retype(box("wavelengthBox"), "1.5");
    else if (action == "choose a wavelength") Choose(box("wavelengthBox"), 4);
    else if (action == "type in the energy") Retype(box("energyBox"), "17");
    else if (action == "choose an energy") Choose(box("energyBox"), 2);
    else if (action == "type in the temperature") Retype(box("temperatureBox"), "77");
    else if (action == "choose a temperature") Choose(box("temperatureBox"), 0);
    else if (action == "down in the wavelength") Press(box("wavelengthBox"), Qt::Key_Down);
    else if (action == "wheel over the temperature") TurnWheel(box("temperatureBox"), -120);
    else if (action == "sigma") Click(radio("sigmaRadio"));
    else if (action == "pi") Click(radio("piRadio"));
    else if (action == "energy input") Click(radio("energyRadio"));
    else if (action == "wavelength input") Click(radio("wavelengthRadio"));
    else if (action == "new structure") window.SetStructure(SampleSilicon());
    else if (action == "leave") Leave(window);
    else if (!action.isEmpty()) qFatal("unknown action %s", qPrintable(action));
}

// How many rows of a picture hold ink: pixels clearly darker than the top left one.
int InkRows(const QImage& image) {
    const int background = qGray(image.pixel(0, 0));
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < background - 60) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

QColor PixelNearRightEdge(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    return image.pixelColor(image.width() - 4, image.height() / 2);
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void controlsCarryTheirTexts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("structure") << "structureButton" << "Crystal &Structure..." << true;
        QTest::newRow("help") << "helpButton" << "H&elp" << true;
        QTest::newRow("about") << "aboutButton" << "&About..." << true;
        QTest::newRow("calculate") << "calculateButton" << "Calculate &!" << true;
        QTest::newRow("loop") << "loopButton" << "L&oop..." << true;
        QTest::newRow("form factor") << "formFactorButton" << "For&m Factor..." << true;
        QTest::newRow("rocking curve") << "rockingCurveButton" << "Rocki&ng curve..." << true;
        QTest::newRow("reflectivity") << "reflectivityButton" << "Re&flectivity..." << true;
        QTest::newRow("exit") << "exitButton" << "Exit" << true;
        QTest::newRow("wavelength input") << "wavelengthRadio" << "Input Wa&velength" << true;
        QTest::newRow("energy input") << "energyRadio" << "Ene&rgy" << true;
        QTest::newRow("sigma") << "sigmaRadio" << QString::fromUtf8("\u03C3") << true;
        QTest::newRow("pi") << "piRadio" << QString::fromUtf8("\u03C0") << true;
    }
    void controlsCarryTheirTexts() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        ShownWindow window;
        auto* button = Child<QAbstractButton>(*window, qPrintable(name));
        QCOMPARE(button->text(), text);
        QCOMPARE(button->isEnabled(), enabled);
    }

    void windowAndLabels() {
        ShownWindow window;
        QCOMPARE(window->windowTitle(), QString("Velarix - X-ray Diffraction Structure Factor"));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(Child<QLabel>(*window, "structureName")->text(), QString(" No crystal structure is defined."));
        QVERIFY(Child<QPushButton>(*window, "structureButton")->hasFocus());
        // Calculate is the default button whenever no other push button has the focus.
        Child<CSpinEdit>(*window, "hEdit")->setFocus();
        QVERIFY(Child<QPushButton>(*window, "calculateButton")->isDefault());

        // The mnemonic labels lead to their inputs.
        QMap<QString, QString> buddies;
        QStringList texts;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            texts << label->text();
            if (label->buddy() != nullptr) buddies[label->text()] = label->buddy()->objectName();
        }
        const QMap<QString, QString> expectedBuddies{{"X-ray &Wavelength:", "wavelengthBox"},
                                                     {"Equ&ivalent Energy:", "energyBox"},
                                                     {"Crystal &temperature:", "temperatureBox"},
                                                     {"&h:", "hEdit"},
                                                     {"&k:", "kEdit"},
                                                     {"&l:", "lEdit"}};
        QCOMPARE(buddies, expectedBuddies);
        for (const char* text : {"keV", "K", "Polarization:", "Spacing:", "Bragg angle:", "Structure Factor:",
                                 "Linear absorption coefficient:", "Density ="})
            QVERIFY2(texts.contains(text), text);
        QCOMPARE(texts.count("Phase ="), 3);

        for (int field = 0; field < RESULT_FIELD_COUNT; ++field) {
            auto* edit = window->ResultEdit(static_cast<ResultField>(field));
            QCOMPARE(edit->objectName(), QString("result%1").arg(RESULT_FIELD_IDS[field]));
            QVERIFY(edit->isReadOnly());
            QVERIFY(edit->text().isEmpty());
        }
        QVERIFY(window->ResultsCleared());
    }

    void outputsShowTheFieldColour() {
        ShownWindow window;
        window->ShowResults(FilledResult());
        const QColor field(240, 255, 255);
        QCOMPARE(PixelNearRightEdge(window->ResultEdit(DENSITY_FIELD)), field);
        QCOMPARE(PixelNearRightEdge(Child<QLabel>(*window, "structureName")), field);
        QVERIFY(PixelNearRightEdge(Child<QComboBox>(*window, "temperatureBox")) != field);
    }

    // Every change of an input empties all fourteen fields, each keystroke and step anew.
    void inputChangesClearTheResults_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("change");
        QTest::newRow("typing in h") << "" << "type in h";
        QTest::newRow("typing in k") << "" << "type in k";
        QTest::newRow("typing in l") << "" << "type in l";
        QTest::newRow("a second keystroke") << "type in h" << "delete in h";
        QTest::newRow("up arrow") << "" << "up arrow of l";
        QTest::newRow("down arrow") << "" << "down arrow of h";
        QTest::newRow("typing a wavelength") << "" << "type in the wavelength";
        QTest::newRow("choosing a wavelength") << "" << "choose a wavelength";
        QTest::newRow("typing an energy") << "energy input" << "type in the energy";
        QTest::newRow("choosing an energy") << "energy input" << "choose an energy";
        QTest::newRow("typing a temperature") << "" << "type in the temperature";
        QTest::newRow("choosing a temperature") << "" << "choose a temperature";
        QTest::newRow("stepping the wavelength") << "" << "down in the wavelength";
        QTest::newRow("to pi") << "" << "pi";
        QTest::newRow("back to sigma") << "pi" << "sigma";
        QTest::newRow("new structure") << "" << "new structure";
    }
    void inputChangesClearTheResults() {
        QFETCH(QString, before);
        QFETCH(QString, change);
        ShownWindow window;
        Do(*window, before);
        window->ShowResults(FilledResult());
        QVERIFY(!window->ResultsCleared());
        Do(*window, change);
        QVERIFY(AllResultsEmpty(*window));
        QVERIFY(window->ResultsCleared());
    }

    // Choosing what is chosen already, switching the input box and tidying change no input.
    void otherActionsKeepTheResults_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("action");
        QTest::newRow("sigma again") << "" << "sigma";
        QTest::newRow("pi again") << "pi" << "pi";
        QTest::newRow("to energy input") << "" << "energy input";
        QTest::newRow("back to wavelength input") << "energy input" << "wavelength input";
        QTest::newRow("leaving h after typing") << "type in h" << "leave";
        QTest::newRow("leaving the temperature") << "type in the temperature" << "leave";
        QTest::newRow("leaving the wavelength") << "type in the wavelength" << "leave";
        QTest::newRow("wheel over a box without the keyboard") << "" << "wheel over the temperature";
    }
    void otherActionsKeepTheResults() {
        QFETCH(QString, before);
        QFETCH(QString, action);
        ShownWindow window;
        Do(*window, before);
        window->ShowResults(FilledResult());
        const QStringList shown = ResultTexts(*window);
        Do(*window, action);
        QCOMPARE(ResultTexts(*window), shown);
        QVERIFY(!window->ResultsCleared());
    }

    // A name wider than its display is cut with "…" and shown whole as the tooltip; the
    // window keeps its size. A name that fits has no tooltip.
    void aLongStructureNameIsElidedAndWholeInItsTooltip() {
        ShownWindow window;
        const QSize size = window->size();
        auto* name = Child<CColorStatic>(*window, "structureName");
        const auto tooltip = [&] {
            QToolTip::hideText();
            QTest::qWaitFor([] { return !QToolTip::isVisible(); });
            const QPoint at = name->rect().center();
            QHelpEvent ask(QEvent::ToolTip, at, name->mapToGlobal(at));
            QApplication::sendEvent(name, &ask);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        CrystalStructure structure = SampleSilicon();
        structure.CrystalName = "Garnet " + std::string(300, 'W');
        window->SetStructure(structure);
        QCoreApplication::processEvents();
        QCOMPARE(window->size(), size);
        const QString whole = " Garnet " + QString(300, 'W');
        QCOMPARE(name->text(), whole);
        QVERIFY(name->Elided());
        QVERIFY(name->ShownText().startsWith(" Garnet WWW"));
        QVERIFY(name->ShownText().endsWith(QChar(0x2026)));
        QVERIFY(name->fontMetrics().horizontalAdvance(name->ShownText()) <= name->contentsRect().width());
        QCOMPARE(tooltip(), whole.trimmed());

        window->SetStructure(SampleSilicon());
        QVERIFY(!name->Elided());
        QCOMPARE(name->ShownText(), QString(" Silicon"));
        QCOMPARE(tooltip(), QString());
    }

    // At start the boxes show the settings' first values: Up and Down step from the entries
    // with those numbers, and the chosen entry is shown from its beginning.
    void upAndDownAtStartStepFromTheValuesShown() {
        ShownWindow window;
        auto* wavelength = Child<CWaveEnergyCombo>(*window, "wavelengthBox");
        auto* energy = Child<CWaveEnergyCombo>(*window, "energyBox");
        auto* temperature = Child<CTemperatureCombo>(*window, "temperatureBox");
        wavelength->setFocus();
        QTest::keyClick(wavelength, Qt::Key_Down);
        QCOMPARE(wavelength->currentText(), QString("1.544398 (Cu-Ka2)"));
        QCOMPARE(energy->currentText(), QString("8.02799822"));
        QCOMPARE(wavelength->lineEdit()->cursorPosition(), 0);
        Leave(*window);
        wavelength->setFocus();
        QTest::keyClick(wavelength, Qt::Key_Up);
        QTest::keyClick(wavelength, Qt::Key_Up);
        QCOMPARE(wavelength->currentText(), QString("1.295250 (Zn-Kb1)"));

        temperature->setFocus();
        QTest::keyClick(temperature, Qt::Key_Up);
        QCOMPARE(temperature->currentText(), QString::fromUtf8("273.15 (0\u00B0C)"));
    }

    // The ring of every "Å" is drawn whole, as the editor draws it: a label that cut its text
    // to one line's height made it look like "Ä".
    void angstromIsDrawnWhole() {
        ShownWindow window;
        int angstroms = 0;
        for (QLabel* label : window->findChildren<QLabel*>(QStringLiteral("unit"))) {
            if (label->text() != QString::fromUtf8("\u00C5")) continue;
            ++angstroms;
            QImage whole(80, 80, QImage::Format_RGB32);
            whole.fill(label->palette().color(QPalette::Window));
            QPainter painter(&whole);
            painter.setFont(label->font());
            painter.setPen(label->palette().color(QPalette::WindowText));
            painter.drawText(20, 50, label->text());
            painter.end();
            QCOMPARE(InkRows(label->grab().toImage()), InkRows(whole));
        }
        QCOMPARE(angstroms, 2);
    }

    void polarizationFollowsTheRadios() {
        ShownWindow window;
        Do(*window, "pi");
        QCOMPARE(window->Polarization(), 1);
        Do(*window, "pi");
        QCOMPARE(window->Polarization(), 1);
        Do(*window, "sigma");
        QCOMPARE(window->Polarization(), 0);
    }

    // The radios change only which box takes input: texts and results stay.
    void inputModeSwitchesTheEnabledBox() {
        ShownWindow window;
        auto* wavelength = Child<CWaveEnergyCombo>(*window, "wavelengthBox");
        auto* energy = Child<CWaveEnergyCombo>(*window, "energyBox");
        Do(*window, "energy input");
        QCOMPARE(window->InputMode(), 1);
        QVERIFY(!wavelength->isEnabled());
        QVERIFY(energy->isEnabled());
        QCOMPARE(wavelength->currentText(), QString("1.540562"));
        QCOMPARE(energy->currentText(), QString("8.04798794"));
        Retype(energy, "10");
        QCOMPARE(wavelength->currentText(), QString("1.23984244"));
        Do(*window, "wavelength input");
        QCOMPARE(window->InputMode(), 0);
        QVERIFY(wavelength->isEnabled());
        QVERIFY(!energy->isEnabled());
        QCOMPARE(wavelength->currentText(), QString("1.23984244"));
        QCOMPARE(energy->currentText(), QString("10"));
    }

    void escapeDoesNothing() {
        ShownWindow window;
        QTest::keyClick(Child<QPushButton>(*window, "structureButton"), Qt::Key_Escape);
        QTest::keyClick(Child<CSpinEdit>(*window, "hEdit"), Qt::Key_Escape);
        QVERIFY(window->isVisible());
    }

    void exitAndTheCloseButtonEndTheRun_data() {
        QTest::addColumn<bool>("exitButton");
        QTest::newRow("Exit") << true;
        QTest::newRow("close button") << false;
    }
    void exitAndTheCloseButtonEndTheRun() {
        QFETCH(bool, exitButton);
        ShownWindow window;
        if (exitButton)
            Click(Child<QPushButton>(*window, "exitButton"));
        else
            QVERIFY(window->close());
        QVERIFY(!window->isVisible());
        QCOMPARE(window->result(), int(QDialog::Accepted));
    }

    // Enter runs Calculate from any input, but a focused push button takes it for itself.
    void enterRunsCalculate_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("calculates");
        QTest::newRow("h") << "hEdit" << true;
        QTest::newRow("wavelength box") << "wavelengthBox" << true;
        QTest::newRow("temperature box") << "temperatureBox" << true;
        QTest::newRow("pi radio") << "piRadio" << true;
        QTest::newRow("Exit") << "exitButton" << false;
    }
    void enterRunsCalculate() {
        QFETCH(QString, focus);
        QFETCH(bool, calculates);
        ShownWindow window;
        MessageLog log;
        QWidget* control = Child<QWidget>(*window, qPrintable(focus));
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Return);
        // Without a structure, Calculate says so; Exit ends the run.
        QCOMPARE(log.Messages.size(), std::size_t(calculates ? 1 : 0));
        QCOMPARE(window->isVisible(), calculates);
    }

    void contextMenuIsTheSystemMenu() {
        ShownWindow window;
        const std::unique_ptr<QMenu> menu = window->CreateSystemMenu();
        QStringList texts;
        QStringList disabled;
        for (QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? QString("-") : action->text());
            if (!action->isEnabled()) disabled << action->text();
        }
        QCOMPARE(texts.last(), QString("&About Velarix..."));
        QCOMPARE(texts.at(texts.size() - 2), QString("-"));
        QCOMPARE(disabled, (QStringList{"&Size", "Ma&ximize"}));
    }

    void aboutOpensFromTheButtonAndTheMenu() {
        ShownWindow window;
        DialogScript script;
        auto accept = [](QDialog&) { return int(QDialog::Accepted); };
        script.Then(accept).Then(accept);
        Click(Child<QPushButton>(*window, "aboutButton"));
        const std::unique_ptr<QMenu> menu = window->CreateSystemMenu();
        menu->actions().last()->trigger();
        QCOMPARE(script.Shown, (QStringList{"About Velarix", "About Velarix"}));
        QCOMPARE(script.Unexpected, 0);
    }

    void aboutClosesWithOkEnterAndEscape_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << 0 << int(QDialog::Accepted);
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    void aboutClosesWithOkEnterAndEscape() {
        QFETCH(int, key);
        QFETCH(int, result);
        CAboutDlg about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        about.setResult(-1);
        if (key == 0)
            Click(about.OkButton());
        else
            QTest::keyClick(&about, Qt::Key(key));
        QVERIFY(!about.isVisible());
        QCOMPARE(about.result(), result);
    }

    // The row of title, pictures and OK is no wider than the frame of text below it.
    void aboutKeepsItsOkButtonAboveTheFrame() {
        CAboutDlg about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const QRect frame = Child<QFrame>(about, "textFrame")->geometry();
        const QRect ok = about.OkButton()->geometry();
        QVERIFY2(ok.right() <= frame.right(), qPrintable(QString("OK ends at %1, the frame at %2").arg(ok.right()).arg(frame.right())));
        QVERIFY(ok.bottom() < frame.top());
        for (QLabel* label : about.findChildren<QLabel*>()) {
            const QRect area(label->mapTo(&about, QPoint(0, 0)), label->size());
            QVERIFY(about.rect().contains(area));
        }
    }

    void aboutNamesTheProgramAndItsFiles() {
        CAboutDlg about;
        QString text;
        for (QLabel* label : about.findChildren<QLabel*>()) text += label->text() + "\n";
        for (const char* part : {"Velarix", "1.0", "Linux", "Cromer", "Liberman", "Debye", "velarix", "Velarix.Data",
                                 "Velarix.chm"})
            QVERIFY2(text.contains(part), part);
    }

    // F1 alone asks for Velarix.chm in the current directory, not beside the executable.
    void f1OpensTheHelp_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        QTest::newRow("F1") << int(Qt::NoModifier) << true;
        QTest::newRow("Shift+F1") << int(Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+F1") << int(Qt::ControlModifier) << false;
        QTest::newRow("Alt+F1") << int(Qt::AltModifier) << false;
    }
    void f1OpensTheHelp() {
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        ShownWindow window;
        const TemporaryFolder workingDirectory;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(workingDirectory.Path()));
        workingDirectory.Write("Velarix.chm", "ITSF");
        QStringList opened;
        ui::SetHelpHook([&](const QString& file, const QString& page) { opened << file + "#" + page; });

        QTest::keyClick(Child<CSpinEdit>(*window, "kEdit"), Qt::Key_F1, Qt::KeyboardModifiers(modifiers));

        ui::SetHelpHook({});
        QDir::setCurrent(previous);
        const QString expected = QDir(QString::fromStdString(workingDirectory.Path())).filePath("Velarix.chm");
        QCOMPARE(opened, opens ? QStringList{expected + "#index.html"} : QStringList{});
    }

    // The Help button opens the same first page as F1.
    void helpButtonOpensTheFirstPage() {
        ShownWindow window;
        QStringList pages;
        ui::SetHelpHook([&](const QString&, const QString& page) { pages << page; });
        QTest::mouseClick(Child<QPushButton>(*window, "helpButton"), Qt::LeftButton);
        ui::SetHelpHook({});
        QCOMPARE(pages, QStringList{"index.html"});
    }

    // The editor's OK names the structure beside the button and empties the results; Cancel
    // changes nothing.
    void crystalStructureHandsOffToTheEditor_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void crystalStructureHandsOffToTheEditor() {
        QFETCH(bool, ok);
        ShownWindow window;
        const std::string samplePath = window.Folder().File("Sample.struct");
        window.Folder().Write("Sample.struct", std::string(SampleStructureText()));
        window->ShowResults(FilledResult());
        MessageLog log;
        DialogScript script;
        script.Then([&](QDialog& editor) {
            Child<QPushButton>(editor, "importButton")->click();
            Child<QPushButton>(editor, ok ? "okButton" : "cancelButton")->click();
            return editor.result();
        });
        script.Then([&](QDialog& files) {
            qobject_cast<QFileDialog*>(&files)->selectFile(QString::fromStdString(samplePath));
            return int(QDialog::Accepted);
        });
        Click(Child<QPushButton>(*window, "structureButton"));
        QCOMPARE(script.Unexpected, 0);
        QVERIFY(log.Messages.empty());
        if (ok) {
            QCOMPARE(Child<QLabel>(*window, "structureName")->text(), QString(" Silicon"));
            QCOMPARE(window->Structure().Groups.size(), std::size_t(1));
            QVERIFY(AllResultsEmpty(*window));
        } else {
            QCOMPARE(Child<QLabel>(*window, "structureName")->text(), QString(" No crystal structure is defined."));
            QVERIFY(!window->Structure().IsDefined());
            QVERIFY(!window->ResultsCleared());
        }
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
