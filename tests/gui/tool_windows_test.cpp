// What every window of the program shares: one control per Alt+letter; and what the three
// tool windows (Form Factor, Rocking Curve, Loop) share: their own help page on F1 and Help,
// a place beside the main window that they keep with their inputs when closed and opened
// again, a readout under the cursor that leaves the layout alone, and Copy and Save that wait
// for a result.

#include <functional>
#include <map>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <qcustomplot.h>

#include "gui/about_dlg.h"
#include "gui/form_factor_dlg.h"
#include "gui/help.h"
#include "gui/loop_dlg.h"
#include "gui/plot_panel.h"
#include "gui/rocking_curve_dlg.h"
#include "gui/spin_edit.h"
#include "gui/structure_editor/atom_dialog.h"
#include "gui/structure_editor/structure_dialog.h"
#include "gui/tool_window.h"
#include "tests/gui/gui_test_support.h"

using namespace velarix;
using namespace velarix::test;
using velarix::ui::CMainDlg;

namespace {

enum Tool { FORM_FACTOR, ROCKING_CURVE, LOOP };

QDialog* ToolWindow(CMainDlg& main, Tool tool) {
    switch (tool) {
    case FORM_FACTOR: return main.findChild<ui::CFormFactorDlg*>();
    case ROCKING_CURVE: return main.findChild<ui::CRockingCurveDlg*>();
    case LOOP: return main.findChild<ui::CLoopDlg*>();
    }
    return nullptr;
}

const char* ButtonOf(Tool tool) {
    switch (tool) {
    case FORM_FACTOR: return "formFactorButton";
    case ROCKING_CURVE: return "rockingCurveButton";
    case LOOP: return "loopButton";
    }
    return nullptr;
}

QDialog& Open(CMainDlg& main, Tool tool) {
    QTest::mouseClick(Child<QPushButton>(main, ButtonOf(tool)), Qt::LeftButton);
    QCoreApplication::processEvents();
    QDialog* window = ToolWindow(main, tool);
    if (window == nullptr || !QTest::qWaitForWindowExposed(window)) qFatal("the tool window did not open");
    return *window;
}

void AddToolRows() {
    QTest::addColumn<int>("tool");
    QTest::newRow("Form Factor") << int(FORM_FACTOR);
    QTest::newRow("Rocking Curve") << int(ROCKING_CURVE);
    QTest::newRow("Loop") << int(LOOP);
}

// The letter a text's '&' marks, lower case; 0 for none ("&&" is a literal ampersand).
QChar Mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

// Each Alt+letter of the controls the window shows now, with the controls that carry it.
std::map<QChar, QStringList> MnemonicsShown(QWidget& window) {
    std::map<QChar, QStringList> letters;
    const auto add = [&](const QString& text) {
        if (const QChar letter = Mnemonic(text); !letter.isNull()) letters[letter] << text;
    };
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window)) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(button->text());
        else if (auto* label = qobject_cast<QLabel*>(widget); label && label->textFormat() != Qt::RichText)
            add(label->text());
        else if (auto* group = qobject_cast<QGroupBox*>(widget)) add(group->title());
        else if (auto* bar = qobject_cast<QTabBar*>(widget))
            for (int tab = 0; tab < bar->count(); ++tab) add(bar->tabText(tab));
    }
    return letters;
}

// Every page of every tab widget in turn (the others as they are): no letter names two
// controls that show together.
void CheckMnemonics(QWidget& window) {
    std::vector<QTabWidget*> tabs;
    for (QTabWidget* tab : window.findChildren<QTabWidget*>()) tabs.push_back(tab);
    std::vector<std::pair<QTabWidget*, int>> states{{nullptr, 0}};
    for (QTabWidget* tab : tabs)
        for (int page = 0; page < tab->count(); ++page) states.emplace_back(tab, page);
    for (const auto& [tab, page] : states) {
        if (tab != nullptr) tab->setCurrentIndex(page);
        for (const auto& [letter, controls] : MnemonicsShown(window))
            QVERIFY2(controls.size() == 1, qPrintable(window.windowTitle() + ": Alt+" + letter + " names " +
                                                      controls.join(", ")));
    }
}

// Moves the mouse over the middle of the plot.
void Hover(ui::CPlotPanel& panel) {
    QCustomPlot* plot = panel.Plot();
    const QPoint at = plot->axisRect()->center();
    QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &move);
    QCoreApplication::processEvents();
}

}  // namespace

class ToolWindowsTest : public QObject {
    Q_OBJECT

private slots:
    // Every window of the program: the main window, About, the structure editor and its atom
    // dialog, and the three tool windows.
    void everyAltLetterNamesOneControl_data() {
        QTest::addColumn<QString>("window");
        for (const char* name : {"main", "about", "structure editor", "atom", "Form Factor", "Rocking Curve", "Loop"})
            QTest::newRow(name) << QString(name);
    }
    void everyAltLetterNamesOneControl() {
        QFETCH(QString, window);
        ShownWindow main;
        main->SetStructure(SampleSilicon());
        std::unique_ptr<QDialog> own;
        QDialog* shown = main.operator->();
        if (window == "about") own = std::make_unique<ui::CAboutDlg>(main.operator->());
        if (window == "structure editor")
            own = std::make_unique<ui::CStructureDlg>(StructureRecord{}, main.Folder().Path(), main.operator->());
        if (window == "atom") own = std::make_unique<ui::CAtomDlg>(AtomSite{}, main.operator->());
        if (own) shown = own.get();
        if (window == "Form Factor") shown = &Open(*main, FORM_FACTOR);
        if (window == "Rocking Curve") shown = &Open(*main, ROCKING_CURVE);
        if (window == "Loop") shown = &Open(*main, LOOP);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        CheckMnemonics(*shown);
    }

    // F1 and the Help button open the window's own page.
    void helpOpensTheWindowsOwnPage_data() { AddToolRows(); }
    void helpOpensTheWindowsOwnPage() {
        QFETCH(int, tool);
        ShownWindow main;
        QDialog& window = Open(*main, Tool(tool));
        QStringList pages;
        ui::SetHelpHook([&](const QString&, const QString& page) { pages << page; });
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F1);
        QTest::mouseClick(Child<QPushButton>(window, "helpButton"), Qt::LeftButton);
        ui::SetHelpHook({});
        const char* page = tool == FORM_FACTOR     ? ui::FORM_FACTOR_HELP_PAGE
                           : tool == ROCKING_CURVE ? ui::ROCKING_CURVE_HELP_PAGE
                                                   : ui::LOOP_HELP_PAGE;
        QCOMPARE(pages, QStringList({page, page}));
    }

    // Beside the main window where the screen has room, else on the side with more room,
    // always on the screen.
    void placeBesideTheMainWindow_data() {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1920, 1080);
        QTest::newRow("room on the right") << QRect(100, 50, 700, 600) << QSize(800, 600) << QPoint(808, 50);
        QTest::newRow("room only on the left") << QRect(1000, 50, 700, 600) << QSize(800, 600) << QPoint(192, 50);
        QTest::newRow("no room: the wider side") << QRect(500, 50, 700, 600) << QSize(1300, 600) << QPoint(620, 50);
        QTest::newRow("wider than the screen") << QRect(0, 0, 700, 600) << QSize(2000, 600) << QPoint(0, 0);
        QTest::newRow("low main window: moved up") << QRect(100, 700, 700, 300) << QSize(800, 600) << QPoint(808, 480);
    }
    void placeBesideTheMainWindow() {
        QFETCH(QRect, main);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        QCOMPARE(ui::PlaceBeside(main, size, QRect(0, 0, 1920, 1080)), expected);
    }

    // Opened, a tool window stands beside the main window rather than over it; closed and
    // opened again, it stands where the user left it, with the inputs it had.
    void keepsItsPlaceAndInputs_data() { AddToolRows(); }
    void keepsItsPlaceAndInputs() {
        QFETCH(int, tool);
        ShownWindow main;
        main->SetStructure(SampleSilicon());
        main->move(0, 0);
        QDialog& window = Open(*main, Tool(tool));
        const QRect screen = main->screen()->availableGeometry();
        QCOMPARE(window.pos(), ui::PlaceBeside(main->frameGeometry(), window.frameGeometry().size(), screen));
        if (main->frameGeometry().right() + 8 + window.frameGeometry().width() <= screen.right())
            QVERIFY(!window.frameGeometry().intersects(main->frameGeometry()));

        const std::map<Tool, std::vector<std::pair<const char*, QString>>> inputs = {
            {FORM_FACTOR, {{"fromEdit", "2"}, {"toEdit", "40"}}},
            {ROCKING_CURVE, {{"thickness", "25"}, {"asymmetry", "-3"}, {"rangeFrom", "-50"}, {"rangeTo", "80"}}},
            {LOOP, {{"energyFrom", "7"}, {"energyTo", "9"}, {"temperatureStep", "5"}}},
        };
        for (const auto& [name, text] : inputs.at(Tool(tool))) {
            auto* edit = Child<QLineEdit>(window, name);
            edit->setText(text);
            emit edit->textEdited(text);
            emit edit->editingFinished();
        }
        const QPoint movedTo = window.pos() + QPoint(37, 21);
        window.move(movedTo);
        QCoreApplication::processEvents();
        window.close();
        QVERIFY(!window.isVisible());

        QDialog& again = Open(*main, Tool(tool));
        QCOMPARE(&again, &window);
        QCOMPARE(again.pos(), movedTo);
        for (const auto& [name, text] : inputs.at(Tool(tool))) QCOMPARE(Child<QLineEdit>(again, name)->text(), text);
    }

    // The readout of the values under the cursor changes neither the window's size nor the
    // place of anything in it.
    void hoveringLeavesTheLayoutAlone_data() { AddToolRows(); }
    void hoveringLeavesTheLayoutAlone() {
        QFETCH(int, tool);
        ShownWindow main;
        main->SetStructure(SampleSilicon());
        for (const char* index : {"hEdit", "kEdit", "lEdit"}) Retype(Child<ui::CSpinEdit>(*main, index), "1");
        Child<ui::CSpinEdit>(*main, "hEdit")->setFocus();
        QDialog& window = Open(*main, Tool(tool));
        if (tool == LOOP) {
            QSignalSpy finished(static_cast<ui::CLoopDlg*>(&window), &ui::CLoopDlg::LoopFinished);
            QTest::mouseClick(Child<QPushButton>(window, "runButton"), Qt::LeftButton);
            QVERIFY(!finished.isEmpty() || finished.wait(60000));
        }
        QCoreApplication::processEvents();
        ui::CPlotPanel* panel = window.findChildren<ui::CPlotPanel*>().front();
        if (tool == FORM_FACTOR) panel = Child<ui::CPlotPanel>(window, "energyPanel");
        QTRY_VERIFY(panel->Plot()->graphCount() > 0);
        std::map<QWidget*, QRect> before;
        for (QWidget* child : window.findChildren<QWidget*>()) before[child] = child->geometry();
        const QSize size = window.size();

        Hover(*panel);

        QVERIFY2(panel->CursorText().contains(" = "), qPrintable(panel->CursorText()));
        QCOMPARE(window.size(), size);
        for (QWidget* child : window.findChildren<QWidget*>())
            QVERIFY2(before[child] == child->geometry(), qPrintable(child->objectName() + " moved"));
    }

    // On a 1024x700 screen every window opens within the available area (a title bar of 30 px
    // allowed for) and lays out cleanly at its smallest: no control squeezed below the height
    // it needs, so that nothing overlaps.
    void fitsASmallScreen_data() {
        AddToolRows();
        QTest::newRow("Rocking Curve, Layers") << int(ROCKING_CURVE) + 10;
        QTest::newRow("main window") << -1;
    }
    void fitsASmallScreen() {
        QFETCH(int, tool);
        const QRect screen(0, 0, 1024, 700);
        const QSize titleBar(0, 30);
        ShownWindow main;
        main->SetStructure(SampleSilicon());
        QDialog* window = &*main;
        if (tool >= 0) {
            window = &Open(*main, Tool(tool % 10));
            if (tool >= 10) static_cast<ui::CRockingCurveDlg*>(window)->Pages()->setCurrentIndex(1);
        }
        QCoreApplication::processEvents();
        const QSize smallest = window->minimumSizeHint();
        QVERIFY2(smallest.width() + titleBar.width() <= screen.width() && smallest.height() + titleBar.height() <= screen.height(),
                 qPrintable(QString("%1x%2").arg(smallest.width()).arg(smallest.height())));
        const QSize opened = ui::FittedWindowSize(window->size(), smallest, screen, titleBar);
        QVERIFY(opened.width() <= screen.width() && opened.height() + titleBar.height() <= screen.height());

        window->resize(smallest);
        QCoreApplication::processEvents();
        for (QWidget* control : window->findChildren<QWidget*>()) {
            if (!control->isVisibleTo(window) || control->window() != window) continue;
            if (!qobject_cast<QLabel*>(control) && !qobject_cast<QPushButton*>(control) &&
                !qobject_cast<QLineEdit*>(control) && !qobject_cast<QComboBox*>(control))
                continue;
            if (auto* label = qobject_cast<QLabel*>(control); label != nullptr && label->text().isEmpty()) continue;
            if (qobject_cast<QComboBox*>(control->parentWidget()) != nullptr) continue;  // its box's own edit
            // In a scrolled page a control keeps its height and the page scrolls.
            QVERIFY2(control->height() >= control->minimumSizeHint().height(),
                     qPrintable(control->objectName() + " " + control->metaObject()->className() + " " +
                                QString::number(control->height()) + " < " +
                                QString::number(control->minimumSizeHint().height())));
        }
    }

    // Before there is a result (no structure yet), Copy and Save are disabled.
    void copyAndSaveWaitForAResult_data() { AddToolRows(); }
    void copyAndSaveWaitForAResult() {
        QFETCH(int, tool);
        ShownWindow main;
        QDialog& window = Open(*main, Tool(tool));
        if (tool == FORM_FACTOR) return;  // it draws the sample element's factors at once
        for (const char* name : {"copyTableButton", "saveTableButton", "savePictureButton"})
            QVERIFY2(!Child<QPushButton>(window, name)->isEnabled(), name);
    }
};

QTEST_MAIN(ToolWindowsTest)
#include "tool_windows_test.moc"
