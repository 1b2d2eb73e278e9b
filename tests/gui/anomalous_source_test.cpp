// The source of f' and f'' as the user meets it: the box beside the reflection, the results it
// changes, the choice kept in Velarix.INI for the next start, the tool windows that follow it,
// and the Form Factor window drawing both sources.

#include <filesystem>
#include <memory>

#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <qcustomplot.h>

#include "calculation/atom_table.h"
#include "core/chantler_data_file.h"
#include "core/form_factor.h"
#include "gui/form_factor_dlg.h"
#include "gui/plot_panel.h"
#include "settings/ini_settings.h"
#include "tests/gui/gui_test_support.h"

using namespace velarix;
using namespace velarix::test;
using velarix::ui::CFormFactorDlg;
using velarix::ui::CMainDlg;

namespace {

constexpr int GOLD = 79;

// A folder with both data files.
class FolderWithTables : public ModuleFolder {
public:
    FolderWithTables() { std::filesystem::copy_file(BinDir() + "/Chantler.Data", File("Chantler.Data")); }
};

std::unique_ptr<CMainDlg> Start(const ModuleFolder& folder) {
    auto window = std::make_unique<CMainDlg>(folder.Path());
    if (!window->StartedUp()) qFatal("the main window did not start");
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) qFatal("the main window never became active");
    return window;
}

QString CalculatedReF(CMainDlg& window) {
    window.SetStructure(SampleSilicon());
    Retype(Child<QWidget>(window, "hEdit"), "1");
    Retype(Child<QWidget>(window, "kEdit"), "1");
    Retype(Child<QWidget>(window, "lEdit"), "1");
    window.OnCalculate();
    return window.ResultEdit(REAL_F_FIELD)->text();
}

}  // namespace

class AnomalousSourceTest : public QObject {
    Q_OBJECT

private slots:
    void theBoxOffersBothSourcesCromerLibermanFirst() {
        FolderWithTables folder;
        const auto window = Start(folder);
        auto* box = Child<QComboBox>(*window, "anomalousBox");
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QString::fromUtf8("Cromer\u2013Liberman"));
        QCOMPARE(box->itemText(1), QString("Chantler (NIST)"));
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(window->Anomalous(), AnomalousSource::CromerLiberman);
        QVERIFY(box->isEnabled());
    }

    // Choosing the tables empties the results, changes what Calculate shows and is saved at
    // once; the next start begins with it.
    void aChoiceChangesTheResultsAndIsKeptForTheNextStart() {
        FolderWithTables folder;
        QString cromerLiberman, chantler;
        {
            const auto window = Start(folder);
            cromerLiberman = CalculatedReF(*window);
            QVERIFY(!cromerLiberman.isEmpty());
            Choose(Child<QComboBox>(*window, "anomalousBox"), 1);
            QCOMPARE(window->Anomalous(), AnomalousSource::Chantler);
            QVERIFY(AllResultsEmpty(*window));
            QCOMPARE(window->CurrentInputs().Anomalous.Source, AnomalousSource::Chantler);
            QVERIFY(window->CurrentInputs().Anomalous.Chantler != nullptr);
            window->OnCalculate();
            chantler = window->ResultEdit(REAL_F_FIELD)->text();
            QVERIFY(!chantler.isEmpty());
            QVERIFY(chantler != cromerLiberman);
        }
        std::string bytes = folder.Read("Velarix.INI");
        QCOMPARE(ParseSettingsText(bytes)->AnomalousScattering, 1);
        QVERIFY(bytes.starts_with(DefaultSettingsText()));

        const auto again = Start(folder);
        QCOMPARE(again->Anomalous(), AnomalousSource::Chantler);
        QCOMPARE(Child<QComboBox>(*again, "anomalousBox")->currentText(), QString("Chantler (NIST)"));
        QCOMPARE(CalculatedReF(*again), chantler);
        QVERIFY(again->SetAnomalous(AnomalousSource::CromerLiberman));
        QCOMPARE(CalculatedReF(*again), cromerLiberman);
        QCOMPARE(ParseSettingsText(folder.Read("Velarix.INI"))->AnomalousScattering, 0);
    }

    // An energy beyond the tables is one message that names the energies they cover, not the
    // general out-of-range message followed by "Failed!".
    void anEnergyBeyondTheTablesIsOneMessageNamingTheLimit() {
        FolderWithTables folder;
        const auto window = Start(folder);
        QVERIFY(window->SetAnomalous(AnomalousSource::Chantler));
        window->SetStructure(SampleSilicon());
        QTest::mouseClick(Child<QRadioButton>(*window, "energyRadio"), Qt::LeftButton);
        Retype(Child<QComboBox>(*window, "energyBox"), "2000");
        MessageLog boxes;
        window->OnCalculate();
        QCOMPARE(boxes.Texts().size(), 1);
        const QString text = boxes.Texts().front();
        QVERIFY2(text.startsWith("The Chantler tables of f' and f'' for Si cover ") &&
                     text.endsWith(" keV; 2000 keV lies outside them."),
                 qPrintable(text));
        QVERIFY(window->ResultEdit(REAL_F_FIELD)->text().isEmpty());
    }

    // Without Chantler.Data the program runs as before; choosing the tables says why they are
    // not there and stays with Cromer-Liberman.
    void withoutTheTablesTheChoiceStaysCromerLiberman() {
        ModuleFolder folder;
        const auto window = Start(folder);
        MessageLog boxes;
        QVERIFY(!window->SetAnomalous(AnomalousSource::Chantler));
        QCOMPARE(window->Anomalous(), AnomalousSource::CromerLiberman);
        QCOMPARE(Child<QComboBox>(*window, "anomalousBox")->currentIndex(), 0);
        QCOMPARE(boxes.Texts().size(), 1);
        QVERIFY(boxes.Texts().front().contains("Chantler.Data"));
        QVERIFY(!folder.Has("Velarix.INI") || ParseSettingsText(folder.Read("Velarix.INI"))->AnomalousScattering == 0);
    }

    // Both sources' f' and f'' against energy: the chosen one solid, the other dashed in the
    // same colour, the legend naming each; the table is the chosen source's, as
    // velarix-calc atom --anomalous prints it.
    void theFormFactorWindowDrawsBothSources() {
        FolderWithTables folder;
        const auto window = Start(folder);
        QVERIFY(window->SetAnomalous(AnomalousSource::Chantler));
        QTest::mouseClick(Child<QPushButton>(*window, "formFactorButton"), Qt::LeftButton);
        QCoreApplication::processEvents();
        auto* dialog = window->findChild<CFormFactorDlg*>();
        QVERIFY(dialog != nullptr);
        dialog->SetElement(GOLD);
        QCustomPlot* plot = dialog->EnergyPanel()->Plot();
        QCOMPARE(plot->graphCount(), 4);
        const QString chantler = "Chantler (NIST)", cromerLiberman = QString::fromUtf8("Cromer\u2013Liberman");
        const QString names[] = {QString::fromUtf8("f\u2032 ") + chantler, QString::fromUtf8("f\u2032 ") + cromerLiberman,
                                 QString::fromUtf8("f\u2033 ") + chantler, QString::fromUtf8("f\u2033 ") + cromerLiberman};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(plot->graph(i)->name(), names[i]);
            QCOMPARE(plot->graph(i)->pen().style(), i % 2 == 0 ? Qt::SolidLine : Qt::DashLine);
        }
        QCOMPARE(plot->graph(1)->pen().color(), plot->graph(0)->pen().color());
        QVERIFY(plot->legend->visible());

        const ElementTables& tables = *window->CurrentInputs().Tables;
        const AnomalousChoice choice = window->CurrentInputs().Anomalous;
        SilentReporter silent;
        const double f0 = *ComputeFormFactor(tables, GOLD, 0, silent);
        QStringList expected;
        for (const std::string& field : AtomRowFields(ComputeAtomRow(tables, GOLD, 1.0, 0, f0, silent, choice)))
            expected << QString::fromStdString(field);
        QCOMPARE(dialog->EnergyPanel()->TableText().section('\n', 1, 1).split('\t'), expected);

        // Back to Cromer-Liberman: it is drawn solid now, and first.
        QVERIFY(window->SetAnomalous(AnomalousSource::CromerLiberman));
        QCoreApplication::processEvents();
        QCOMPARE(plot->graph(0)->name(), QString::fromUtf8("f\u2032 ") + cromerLiberman);
        QCOMPARE(plot->graph(1)->pen().style(), Qt::DashLine);
    }
};

QTEST_MAIN(AnomalousSourceTest)
#include "anomalous_source_test.moc"
