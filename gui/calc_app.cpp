#include "gui/calc_app.h"

#include <utility>

#include "base/settings_directory.h"
#include "gui/main_dlg.h"
#include "structure/sample_structure.h"

namespace velarix::ui {

CCalcApp::CCalcApp(std::string moduleDirectory) : moduleDirectory_(std::move(moduleDirectory)) {
    settingsDirectory_ = PrepareSettingsDirectory(moduleDirectory_);
}

CCalcApp::CCalcApp(std::string moduleDirectory, std::string settingsDirectory)
    : moduleDirectory_(std::move(moduleDirectory)), settingsDirectory_(std::move(settingsDirectory)) {}

std::unique_ptr<CMainDlg> CCalcApp::StartUp() {
    EnsureSampleStructureFile(settingsDirectory_);
    auto window = std::make_unique<CMainDlg>(moduleDirectory_, settingsDirectory_);
    if (!window->StartedUp()) return nullptr;
    return window;
}

int CCalcApp::Run() {
    const std::unique_ptr<CMainDlg> window = StartUp();
    if (window) window->exec();
    return 0;
}

}  // namespace velarix::ui
