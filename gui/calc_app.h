#pragma once
// The program's start-up and shutdown around its one window.

#include <memory>
#include <string>

namespace velarix::ui {

class CMainDlg;

class CCalcApp {
public:
    // moduleDirectory: where Velarix.Data lies, normally the executable's directory
    // (ModuleDirectory()). Velarix.INI and Sample.struct lie there too while it can be
    // written, else in the user's configuration folder (PrepareSettingsDirectory).
    explicit CCalcApp(std::string moduleDirectory);
    // The folder of Velarix.INI and Sample.struct given rather than chosen.
    CCalcApp(std::string moduleDirectory, std::string settingsDirectory);

    // Writes Sample.struct when missing, then builds the main window, which loads the element
    // data and then the settings. Empty when that failed; its message has been shown.
    std::unique_ptr<CMainDlg> StartUp();

    // The whole run: start-up, the modal main window, shutdown. Nothing is saved at exit.
    int Run();

    const std::string& ModuleDirectory() const { return moduleDirectory_; }
    const std::string& SettingsDirectory() const { return settingsDirectory_; }

private:
    std::string moduleDirectory_;
    std::string settingsDirectory_;
};

}  // namespace velarix::ui
