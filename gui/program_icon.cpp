#include "gui/program_icon.h"

// The picture lives in a static library, whose resources the linker keeps only when asked to.
static void InitResources() { Q_INIT_RESOURCE(velarix); }

namespace velarix::ui {
namespace {

const QString& IconPath() {
    static const QString path = [] {
        InitResources();
        return QStringLiteral(":/velarix.png");
    }();
    return path;
}

}  // namespace

QIcon ProgramIcon() { return QIcon(IconPath()); }

QPixmap ProgramPixmap() { return QPixmap(IconPath()); }

}  // namespace velarix::ui
