#include "structure_editor.h"

#include <new>

#include "message_box.h"
#include "modal_run.h"
#include "structure_dialog.h"
#include "structure_file.h"

namespace velarix::ui {
namespace {

// The editor and files speak 10^-6 / K, the calculation 1/K.
constexpr double EXPANSION_TO_EDITOR = 1e6;
constexpr double EXPANSION_FROM_EDITOR = 1e-6;

}  // namespace

bool EditCrystalStructure(QWidget* parent, CrystalStructure& structure, const std::string& moduleDirectory) {
    StructureRecord record;
    record.CrystalName = structure.CrystalName;
    record.A = structure.A;
    record.B = structure.B;
    record.C = structure.C;
    record.Alpha = structure.Alpha;
    record.Beta = structure.Beta;
    record.Gamma = structure.Gamma;
    record.DebyeTemperature = structure.DebyeTemperature;
    record.ExpansionCoefficient = structure.ExpansionCoefficient * EXPANSION_TO_EDITOR;
    record.Atoms = FlattenGroups(structure.Groups);

    CStructureDlg dialog(record, moduleDirectory, parent);
    if (RunDialog(dialog) != QDialog::Accepted) return false;
    const StructureRecord& edited = dialog.Record();

    // Everything that can fail happens before the structure is touched.
    std::vector<ElementGroup> groups;
    try {
        groups = GroupByElement(edited.Atoms);
    } catch (const std::bad_alloc&) {
        ShowMessage(parent, Message{std::string(STRUCTURE_NO_MEMORY_MESSAGE), MessageIcon::Stop});
        return false;
    }
    structure.CrystalName = edited.CrystalName;
    structure.A = edited.A;
    structure.B = edited.B;
    structure.C = edited.C;
    structure.Alpha = edited.Alpha;
    structure.Beta = edited.Beta;
    structure.Gamma = edited.Gamma;
    structure.DebyeTemperature = edited.DebyeTemperature;
    structure.ExpansionCoefficient = edited.ExpansionCoefficient * EXPANSION_FROM_EDITOR;
    structure.Groups = std::move(groups);
    return true;
}

}  // namespace velarix::ui
