// Placeholder until the structure editor lands.
#include "structure_editor.h"

namespace velarix::ui {

bool EditCrystalStructure(QWidget*, CrystalStructure&, const std::string&) { return false; }

}  // namespace velarix::ui
