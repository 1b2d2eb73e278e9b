#pragma once
// The program's start-up and shutdown around its one window.

#include <memory>
#include <string>

namespace velarix::ui {

class CMainDlg;

class CCalcApp {
public:
    // moduleDirectory: where Velarix.Data, Velarix.INI and Sample.struct lie, normally the
    // executable's directory (ModuleDirectory()).
    explicit CCalcApp(std::string moduleDirectory);

    // Writes Sample.struct when missing, then builds the main window, which loads the element
    // data and then the settings. Empty when that failed; its message has been shown.
    std::unique_ptr<CMainDlg> StartUp();

    // The whole run: start-up, the modal main window, shutdown. Nothing is saved at exit.
    int Run();

    const std::string& ModuleDirectory() const { return moduleDirectory_; }

private:
    std::string moduleDirectory_;
};

}  // namespace velarix::ui
