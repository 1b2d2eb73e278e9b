#include "gui/calc_app.h"

#include <utility>

#include "gui/main_dlg.h"
#include "structure/sample_structure.h"

namespace velarix::ui {

CCalcApp::CCalcApp(std::string moduleDirectory) : moduleDirectory_(std::move(moduleDirectory)) {}

std::unique_ptr<CMainDlg> CCalcApp::StartUp() {
    EnsureSampleStructureFile(moduleDirectory_);
    auto window = std::make_unique<CMainDlg>(moduleDirectory_);
    if (!window->StartedUp()) return nullptr;
    return window;
}

int CCalcApp::Run() {
    const std::unique_ptr<CMainDlg> window = StartUp();
    if (window) window->exec();
    return 0;
}

}  // namespace velarix::ui
