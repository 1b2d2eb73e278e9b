// The Form Factor window as the user meets it: opened from the main window's button and its
// mnemonic, its element list, redrawing on a change of element, range or main-window input,
// the table the command line prints, and the saved picture and table.

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <qcustomplot.h>

#include "calculation/atom_table.h"
#include "core/absorption_edges.h"
#include "core/form_factor.h"
#include "gui/form_factor_dlg.h"
#include "gui/plot_panel.h"
#include "gui/spin_edit.h"
#include "tests/gui/gui_test_support.h"

using namespace velarix;
using namespace velarix::test;
using velarix::ui::CFormFactorDlg;
using velarix::ui::CMainDlg;
using velarix::ui::CPlotPanel;

namespace {

constexpr int GOLD = 79;

CFormFactorDlg* FormFactorWindow(CMainDlg& window) { return window.findChild<CFormFactorDlg*>(); }

CFormFactorDlg& OpenByButton(CMainDlg& window) {
    QTest::mouseClick(Child<QPushButton>(window, "formFactorButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    CFormFactorDlg* dialog = FormFactorWindow(window);
    if (dialog == nullptr) qFatal("the Form Factor window did not open");
    return *dialog;
}

// The table's rows without the header, each split into its cells.
QList<QStringList> Rows(const CPlotPanel& panel) {
    QStringList lines = panel.TableText().split('\n', Qt::SkipEmptyParts);
    QList<QStringList> rows;
    for (int i = 1; i < lines.size(); ++i) rows << lines[i].split('\t');
    return rows;
}

// A row as velarix-calc atom prints it for that energy and q.
QStringList CommandLineRow(const ElementTables& tables, int z, double energyKev, double q) {
    SilentReporter reporter;
    const double f0 = *ComputeFormFactor(tables, z, q, reporter);
    QStringList cells;
    for (const std::string& field : AtomRowFields(ComputeAtomRow(tables, z, energyKev, q, f0, reporter)))
        cells << QString::fromStdString(field);
    return cells;
}

void Enter(QWidget* control, const QString& text) {
    Retype(control, text);
    QTest::keyClick(control, Qt::Key_Return);
    QCoreApplication::processEvents();
}

}  // namespace

class FormFactorWindowTest : public QObject {
    Q_OBJECT

private slots:
    void opensFromTheButtonBesideTheMainWindow() {
        ShownWindow window;
        CFormFactorDlg& dialog = OpenByButton(*window);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.isModal());
        QCOMPARE(dialog.windowTitle(), QString("Form Factor"));
        QVERIFY(window->isVisible());
        // Closed and opened again: the same window, not a second one.
        Child<QPushButton>(dialog, "closeButton")->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(&OpenByButton(*window), &dialog);
        QCOMPARE(window->findChildren<CFormFactorDlg*>().size(), 1);
    }

    void opensWithAltM() {
        ShownWindow window;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
        // A mnemonic clicks its button the way a pressed key shows it: after a moment.
        QTRY_VERIFY(FormFactorWindow(*window) != nullptr);
        QVERIFY(FormFactorWindow(*window)->isVisible());
    }

    void listsEveryElementTheStructuresFirst() {
        ShownWindow window;
        auto* box = Child<QComboBox>(OpenByButton(*window), "elementBox");
        QCOMPARE(box->count(), 92);
        QCOMPARE(box->itemText(0), QString("H (1)"));
        QCOMPARE(box->itemText(91), QString("U (92)"));
        QCOMPARE(box->currentText(), QString("Si (14)"));  // no structure yet: the sample's silicon

        window->SetStructure(SampleSilicon());
        QCoreApplication::processEvents();
        QCOMPARE(box->itemText(0), QString("Si (14)"));
        QCOMPARE(box->count(), 1 + 1 + 92);  // the structure's silicon, a separator, every element
    }

    void redrawsForTheElementTypedAsSymbolOrNumber() {
        ShownWindow window;
        CFormFactorDlg& dialog = OpenByButton(*window);
        const ElementTables& tables = *window->CurrentInputs().Tables;
        auto* box = Child<QComboBox>(dialog, "elementBox");
        Enter(box, "au");
        QCOMPARE(dialog.Element(), GOLD);
        QCOMPARE(box->currentText(), QString("Au (79)"));
        QList<QStringList> rows = Rows(*dialog.EnergyPanel());
        QCOMPARE(dialog.EnergyPanel()->TableText().section('\n', 0, 0), QString("energy\tq\tf0\tfp\tfpp\tfcompt"));
        QCOMPARE(rows.front(), CommandLineRow(tables, GOLD, 1.0, 0));
        QCOMPARE(rows.back(), CommandLineRow(tables, GOLD, 100.0, 0));

        Enter(box, "26");
        QCOMPARE(dialog.Element(), 26);
        QCOMPARE(Rows(*dialog.EnergyPanel()).front(), CommandLineRow(tables, 26, 1.0, 0));
        // A text that names no element leaves the element and puts its name back.
        Enter(box, "Xx");
        QCOMPARE(dialog.Element(), 26);
        QCOMPARE(box->currentText(), QString("Fe (26)"));
    }

    void redrawsForTheEnergyRangeAndItsAxis() {
        ShownWindow window;
        CFormFactorDlg& dialog = OpenByButton(*window);
        Enter(Child<QLineEdit>(dialog, "fromEdit"), "5");
        Enter(Child<QLineEdit>(dialog, "toEdit"), "20");
        QList<QStringList> rows = Rows(*dialog.EnergyPanel());
        QCOMPARE(rows.front().front(), QString("5"));
        QCOMPARE(rows.back().front(), QString("20"));
        QCustomPlot* plot = dialog.EnergyPanel()->Plot();
        QCOMPARE(plot->xAxis->range().lower, 5.0);
        QCOMPARE(plot->xAxis->range().upper, 20.0);
        // A range that is no range is put back.
        Enter(Child<QLineEdit>(dialog, "toEdit"), "2");
        QCOMPARE(Child<QLineEdit>(dialog, "toEdit")->text(), QString("20"));
        QCOMPARE(Rows(*dialog.EnergyPanel()).back().front(), QString("20"));

        QCOMPARE(plot->xAxis->scaleType(), QCPAxis::stLinear);
        Child<QCheckBox>(dialog, "logAxisBox")->click();
        QCOMPARE(plot->xAxis->scaleType(), QCPAxis::stLogarithmic);
    }

    // The edges in the range are named; the f0 plot marks the current reflection.
    void marksEdgesEnergyAndReflection() {
        ShownWindow window;
        CFormFactorDlg& dialog = OpenByButton(*window);
        dialog.SetElement(GOLD);
        QStringList labels;
        QCustomPlot* plot = dialog.EnergyPanel()->Plot();
        for (int i = 0; i < plot->itemCount(); ++i)
            if (auto* text = qobject_cast<QCPItemText*>(plot->item(i))) labels << text->text();
        for (const char* shell : {"K", "L1", "L2", "L3", "M1", "M5"}) QVERIFY2(labels.contains(shell), shell);
        QVERIFY(labels.contains("E = 8.04799 keV"));  // Cu K-alpha1, the settings' first wavelength

        QCustomPlot* f0Plot = dialog.FormFactorPanel()->Plot();
        const int withoutReflection = f0Plot->itemCount();
        window->SetStructure(SampleSilicon());
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&*window));
        for (const char* name : {"hEdit", "kEdit", "lEdit"}) Retype(Child<ui::CSpinEdit>(*window, name), "1");
        QCoreApplication::processEvents();
        QCOMPARE(f0Plot->itemCount(), withoutReflection + 2);  // the line and its label "1 1 1"
        // The f' and f'' table is taken at the reflection's q = 2 pi/d.
        QCOMPARE(Rows(*dialog.EnergyPanel()).front()[1].left(5), QString("2.004"));
    }

    void savesPictureAndTable() {
        ShownWindow window;
        CFormFactorDlg& dialog = OpenByButton(*window);
        for (CPlotPanel* panel : {dialog.EnergyPanel(), dialog.FormFactorPanel()}) {
            const QString picture = QString::fromStdString(window.Folder().File("plot.png"));
            QVERIFY(panel->SavePicture(picture));
            const QImage image(picture);
            QVERIFY(!image.isNull());
            QVERIFY(image.width() >= 800);

            const QString table = QString::fromStdString(window.Folder().File("plot.txt"));
            QVERIFY(panel->SaveTable(table));
            QFile file(table);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            QCOMPARE(text, panel->TableText());
            QVERIFY(text.startsWith("energy\tq\tf0\tfp\tfpp\tfcompt\n"));
            QVERIFY(text.count('\n') > 100);
        }
    }

    // f' is drawn up to each edge from both sides and never sampled at the edge itself, where
    // it is neither side's limit and stood up as a spike.
    void fPrimeRunsIntoEachEdgeFromBothSides_data() {
        QTest::addColumn<int>("z");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("Cu K") << 29 << 5.0 << 15.0;
        QTest::newRow("Au L") << GOLD << 10.0 << 16.0;
        QTest::newRow("U, 1 to 100 keV") << 92 << 1.0 << 100.0;
    }
    void fPrimeRunsIntoEachEdgeFromBothSides() {
        QFETCH(int, z);
        QFETCH(double, from);
        QFETCH(double, to);
        ShownWindow window;
        CFormFactorDlg& dialog = OpenByButton(*window);
        dialog.SetElement(z);
        dialog.SetEnergyRange(from, to);
        const auto data = dialog.EnergyPanel()->Plot()->graph(0)->data();
        const std::vector<AbsorptionEdge> edges = AbsorptionEdges(*window->CurrentInputs().Tables, z);
        int seen = 0;
        for (const AbsorptionEdge& edge : edges) {
            if (edge.EnergyKev <= from || edge.EnergyKev >= to) continue;
            ++seen;
            int below = -1;
            for (int i = 0; i < data->size(); ++i) {
                QVERIFY2(data->at(i)->key != edge.EnergyKev, qPrintable(QString::fromStdString(edge.Shell)));
                if (data->at(i)->key < edge.EnergyKev) below = i;
            }
            // The samples on either side of the edge lie deeper than their outer neighbours.
            QVERIFY(below >= 1 && below + 2 < data->size());
            QVERIFY2(data->at(below)->value < data->at(below - 1)->value, edge.Shell.c_str());
            QVERIFY2(data->at(below + 1)->value < data->at(below + 2)->value, edge.Shell.c_str());
            QVERIFY(data->at(below + 1)->key / edge.EnergyKev - 1 < 1e-3);
            QVERIFY(1 - data->at(below)->key / edge.EnergyKev < 1e-3);
        }
        QVERIFY(seen > 0);
    }

    // Edge names and the energy's label never overlap, however close the edges lie.
    void edgeLabelsStayLegible_data() {
        QTest::addColumn<int>("z");
        QTest::addColumn<double>("from");
        QTest::addColumn<bool>("logarithmic");
        QTest::addColumn<QString>("energy");
        QTest::newRow("U, E = 20 beside L1 and L2") << 92 << 1.0 << false << "20";
        QTest::newRow("Cu from 0.001 keV") << 29 << 0.001 << true << "8.04798794";
    }
    void edgeLabelsStayLegible() {
        QFETCH(int, z);
        QFETCH(double, from);
        QFETCH(bool, logarithmic);
        QFETCH(QString, energy);
        ShownWindow window;
        QTest::mouseClick(Child<QRadioButton>(*window, "energyRadio"), Qt::LeftButton);
        Retype(Child<QComboBox>(*window, "energyBox"), energy);
        CFormFactorDlg& dialog = OpenByButton(*window);
        Child<QCheckBox>(dialog, "logAxisBox")->setChecked(logarithmic);
        dialog.SetElement(z);
        dialog.SetEnergyRange(from, 100);
        QCoreApplication::processEvents();
        std::vector<QRectF> shown;
        bool energyShown = false;
        for (const QCPItemText* label : dialog.EnergyPanel()->MarkerLabels()) {
            if (!label->visible()) continue;
            const QRectF rect(label->topLeft->pixelPosition(), label->bottomRight->pixelPosition());
            for (const QRectF& other : shown) QVERIFY2(!rect.intersects(other), qPrintable(label->text()));
            shown.push_back(rect);
            energyShown = energyShown || label->text().startsWith("E = ");
        }
        QVERIFY(energyShown);
    }
};

QTEST_MAIN(FormFactorWindowTest)
#include "form_factor_window_test.moc"
