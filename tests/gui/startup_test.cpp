// Start-up in a folder of its own: the sample structure and settings files it writes or leaves
// alone, the fatal stop without element data, and what the settings put into the window.

#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QRadioButton>
#include <QStandardPaths>
#include <QtTest>

#include "base/settings_directory.h"
#include "gui/calc_app.h"
#include "core/element_data_file.h"
#include "tests/gui/gui_test_support.h"
#include "settings/ini_settings.h"
#include "gui/source_combos.h"

using namespace velarix;
using namespace velarix::test;
using velarix::ui::CCalcApp;
using velarix::ui::CMainDlg;
using velarix::ui::CWaveEnergyCombo;

namespace {

std::string WithModeLine(std::string text, const std::string& mode) {
    const std::string defaultMode = "\n0  ! 0 = Input Wavelength, 1 = Energy\n";
    const std::size_t at = text.rfind(defaultMode);
    if (at == std::string::npos) qFatal("the default settings text has no mode line");
    return text.replace(at, defaultMode.size(), "\n" + mode + "  ! 0 = Input Wavelength, 1 = Energy\n");
}

std::string WithInitialValue(std::string text, const std::string& defaultValue, const std::string& value) {
    const std::size_t at = text.find(defaultValue + "  ! Initial ");
    if (at == std::string::npos) qFatal("the default settings text has no initial value %s", defaultValue.c_str());
    return text.replace(at, defaultValue.size(), value);
}

std::string WithInitialWavelength(std::string text, const std::string& value) {
    return WithInitialValue(std::move(text), "1.540562", value);
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void firstStartWritesSampleAndSettings() {
        const ModuleFolder folder;
        MessageLog log;
        const auto window = CCalcApp(folder.Path()).StartUp();
        QVERIFY(window != nullptr);
        QVERIFY(log.Messages.empty());
        QCOMPARE(folder.Read("Sample.struct"), std::string(SampleStructureText()));
        QCOMPARE(folder.Read("Velarix.INI"), DefaultSettingsText());
    }

    // Files that are there are read or left, never rewritten, whatever they hold.
    void laterStartsChangeNoFile_data() {
        QTest::addColumn<QByteArray>("sample");
        QTest::newRow("the sample as written") << QByteArray(SampleStructureText().data());
        QTest::newRow("empty sample") << QByteArray();
        QTest::newRow("damaged sample") << QByteArray("Silicon\n5.43 x\n");
    }
    void laterStartsChangeNoFile() {
        QFETCH(QByteArray, sample);
        const ModuleFolder folder;
        MessageLog log;
        QVERIFY(CCalcApp(folder.Path()).StartUp() != nullptr);
        folder.Write("Sample.struct", sample.toStdString());
        const auto settingsTime = std::filesystem::last_write_time(folder.File("Velarix.INI"));
        const auto sampleTime = std::filesystem::last_write_time(folder.File("Sample.struct"));

        QVERIFY(CCalcApp(folder.Path()).StartUp() != nullptr);
        QCOMPARE(folder.Read("Sample.struct"), sample.toStdString());
        QCOMPARE(folder.Read("Velarix.INI"), DefaultSettingsText());
        QVERIFY(std::filesystem::last_write_time(folder.File("Velarix.INI")) == settingsTime);
        QVERIFY(std::filesystem::last_write_time(folder.File("Sample.struct")) == sampleTime);
        QVERIFY(log.Messages.empty());
    }

    // A program folder that cannot be written (an installed copy owned by root): the settings
    // and the sample go to the user's configuration folder, the one Qt names for the program,
    // silently, and the next start reads them there.
    void readOnlyProgramFolderKeepsTheSettingsInTheConfigFolder() {
        const ModuleFolder folder;
        const TemporaryFolder config;
        const bool hadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        const QByteArray previousXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.Path()));
        const std::string userFolder = config.Path() + "/Velarix";
        const QString previousName = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("Velarix"));
        QCOMPARE(QString::fromStdString(UserConfigDirectory()),
                 QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
        QCoreApplication::setApplicationName(previousName);

        // Root writes into folders without write permission; the decision is then made to
        // refuse, as for a read-only mount. Anyone else gets a real read-only folder.
        const bool root = ::geteuid() == 0;
        const auto start = [&] {
            if (!root) return CCalcApp(folder.Path());
            return CCalcApp(folder.Path(), PrepareSettingsDirectory(folder.Path(), [](const std::string&) { return false; }));
        };
        if (!root) ::chmod(folder.Path().c_str(), 0555);
        MessageLog log;
        {
            CCalcApp app = start();
            QCOMPARE(app.SettingsDirectory(), userFolder);
            QVERIFY(app.StartUp() != nullptr);
        }
        QCOMPARE(config.Read("Velarix/Velarix.INI"), DefaultSettingsText());
        QCOMPARE(config.Read("Velarix/Sample.struct"), std::string(SampleStructureText()));

        config.Write("Velarix/Velarix.INI", WithModeLine(DefaultSettingsText(), "1"));
        const auto window = start().StartUp();
        QVERIFY(window != nullptr);
        QCOMPARE(window->InputMode(), 1);
        if (!root) ::chmod(folder.Path().c_str(), 0755);
        if (hadXdg)
            qputenv("XDG_CONFIG_HOME", previousXdg);
        else
            qunsetenv("XDG_CONFIG_HOME");
        QVERIFY(log.Messages.empty());
        QVERIFY(!folder.Has("Velarix.INI"));
        QVERIFY(!folder.Has("Sample.struct"));
    }

    void missingElementDataStopsBeforeTheSettings() {
        const ModuleFolder folder(false);
        RecordingReporter expected;
        QVERIFY(LoadElementData(folder.Path(), expected) == nullptr);
        QCOMPARE(expected.Messages.size(), std::size_t(1));

        MessageLog log;
        QVERIFY(CCalcApp(folder.Path()).StartUp() == nullptr);
        QCOMPARE(log.Messages.size(), std::size_t(1));
        QCOMPARE(log.Messages[0].Text, expected.Messages[0].Text);
        QCOMPARE(log.Messages[0].Icon, MessageIcon::Stop);
        QVERIFY(!folder.Has("Velarix.INI"));
        QVERIFY(folder.Has("Sample.struct"));  // written before the data file is read
    }

    void shortElementDataStopsBeforeTheSettings() {
        const ModuleFolder folder(false);
        folder.Write("Velarix.Data", std::string(1000, '\0'));
        MessageLog log;
        QVERIFY(CCalcApp(folder.Path()).StartUp() == nullptr);
        QCOMPARE(log.Messages.size(), std::size_t(1));
        QCOMPARE(log.Messages[0].Icon, MessageIcon::Stop);
        QVERIFY(!folder.Has("Velarix.INI"));
    }

    void unreadableSettingsAreReportedAndLeftAlone() {
        const ModuleFolder folder;
        const std::string broken = "1.540562 ! Initial Wavelength\n3 ! but only one item follows\n1.5 (x)\n";
        folder.Write("Velarix.INI", broken);
        MessageLog log;
        const auto window = CCalcApp(folder.Path()).StartUp();
        QVERIFY(window != nullptr);
        QCOMPARE(log.Texts(), QStringList{QString::fromStdString(std::string(SETTINGS_READ_ERROR_MESSAGE))});
        QCOMPARE(log.Messages[0].Icon, MessageIcon::Warning);
        QCOMPARE(folder.Read("Velarix.INI"), broken);

        auto* wavelength = Child<CWaveEnergyCombo>(*window, "wavelengthBox");
        QCOMPARE(wavelength->currentText(), QString("1.540562"));
        QCOMPARE(wavelength->count(), 30);
        QCOMPARE(window->InputMode(), 0);
    }

    // What the settings put into the boxes: the first texts, the lists, the input mode.
    void settingsFillTheBoxes_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("wavelength");
        QTest::addColumn<QString>("energy");
        const std::string defaults = DefaultSettingsText();
        QTest::newRow("built-in, wavelength input") << QByteArray(defaults.c_str()) << 0 << "1.540562" << "8.04798794";
        QTest::newRow("energy input") << QByteArray(WithModeLine(defaults, "1").c_str()) << 1 << "1.54056201"
                                      << "8.0479879";
        QTest::newRow("mode 2 is energy input") << QByteArray(WithModeLine(defaults, "2").c_str()) << 1
                                                << "1.54056201" << "8.0479879";
        // A wavelength of 0 has no energy: the box stays empty rather than showing infinity.
        QTest::newRow("zero wavelength") << QByteArray(WithInitialWavelength(defaults, "0").c_str()) << 0 << "0"
                                         << "";
        // Values beyond every double are no values: the built-in defaults, no "inf" in any box.
        QTest::newRow("overflowing wavelength") << QByteArray(WithInitialWavelength(defaults, "1e999").c_str()) << 0
                                                << "1.540562" << "8.04798794";
        QTest::newRow("overflowing energy and temperature")
            << QByteArray(WithModeLine(WithInitialValue(WithInitialValue(defaults, "8.0479879", "1e999"), "293.15",
                                                        "1e999"),
                                       "1")
                              .c_str())
            << 1 << "1.54056201" << "8.0479879";
    }
    void settingsFillTheBoxes() {
        QFETCH(QByteArray, settings);
        QFETCH(int, mode);
        QFETCH(QString, wavelength);
        QFETCH(QString, energy);
        const ModuleFolder folder;
        folder.Write("Velarix.INI", settings.toStdString());
        MessageLog log;
        const auto window = CCalcApp(folder.Path()).StartUp();
        QVERIFY(window != nullptr);
        QVERIFY(log.Messages.empty());

        auto* wavelengthBox = Child<CWaveEnergyCombo>(*window, "wavelengthBox");
        auto* energyBox = Child<CWaveEnergyCombo>(*window, "energyBox");
        auto* temperatureBox = Child<QComboBox>(*window, "temperatureBox");
        QCOMPARE(window->InputMode(), mode);
        QCOMPARE(wavelengthBox->currentText(), wavelength);
        QCOMPARE(energyBox->currentText(), energy);
        QCOMPARE(wavelengthBox->isEnabled(), mode == 0);
        QCOMPARE(energyBox->isEnabled(), mode == 1);
        QCOMPARE(Child<QRadioButton>(*window, "wavelengthRadio")->isChecked(), mode == 0);
        QCOMPARE(Child<QRadioButton>(*window, "energyRadio")->isChecked(), mode == 1);
        QVERIFY(Child<QRadioButton>(*window, "sigmaRadio")->isChecked());
        QCOMPARE(temperatureBox->currentText(), QString("293.15"));

        // The lists in file order; the degree sign of the file reaches the box as a degree sign.
        QCOMPARE(wavelengthBox->count(), 30);
        QCOMPARE(wavelengthBox->itemText(15), QString("1.540562 (Cu-Ka1)"));
        QCOMPARE(energyBox->itemText(0), QString("22.163493 (Ag-Ka1)"));
        QCOMPARE(temperatureBox->count(), 7);
        QCOMPARE(temperatureBox->itemText(0), QString("1e-006 (min tmp.)"));
        QCOMPARE(temperatureBox->itemText(2), QString::fromUtf8("293.15 (20\u00B0C)"));
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
