#include <QApplication>

#include "gui/calc_app.h"
#include "base/module_directory.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velarix"));
    // Ties the window to the menu entry velarix.desktop, whose icon the desktop then shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("velarix"));
    velarix::ui::CCalcApp calcApp(velarix::ModuleDirectory());
    return calcApp.Run();
}
