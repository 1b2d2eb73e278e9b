#pragma once
// The program's icon, for its windows and the About box.

#include <QIcon>
#include <QPixmap>

namespace velarix::ui {

QIcon ProgramIcon();
QPixmap ProgramPixmap();

}  // namespace velarix::ui
