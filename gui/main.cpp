#include <QApplication>

#include "gui/calc_app.h"
#include "base/module_directory.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velarix"));
    velarix::ui::CCalcApp calcApp(velarix::ModuleDirectory());
    return calcApp.Run();
}
