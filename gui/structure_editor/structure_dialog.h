#pragma once
// "Velarix - Define or Import Crystal Structure": the name, cell, atoms, Debye temperature
// and expansion coefficient of one structure, with import from structure files and CIFs, a
// crystal of the library, and copies to .struct files.

#include <memory>
#include <optional>
#include <string>

#include <QDialog>

#include "structure/crystal_structure.h"
#include "gui/structure_editor/number_exchange.h"

QT_BEGIN_NAMESPACE
namespace Ui { class CStructureDlg; }
QT_END_NAMESPACE

namespace velarix::ui {

class CAtomListCtrl;

inline constexpr NumberRange LATTICE_CONSTANT_RANGE{0.0002, 5000};      // Å
inline constexpr NumberRange CELL_ANGLE_RANGE{0.0001, 179.9999};        // degrees
inline constexpr NumberRange DEBYE_TEMPERATURE_RANGE{0, 999999};        // K
inline constexpr NumberRange EXPANSION_COEFFICIENT_RANGE{-999999, 999999};  // 10^-6 / K

class CStructureDlg : public QDialog {
    Q_OBJECT

public:
    // The record's atoms fill the list; files are looked for first in moduleDirectory, and so
    // is the crystal library until SetProgramDirectory says where the program lies.
    CStructureDlg(const StructureRecord& record, std::string moduleDirectory, QWidget* parent = nullptr);
    ~CStructureDlg() override;

    // The folder of the program, from which Library... finds the crystal library: an installed
    // copy keeps its files (Sample.struct) in the user's folder, the library beside the program.
    void SetProgramDirectory(std::string programDirectory) { programDirectory_ = std::move(programDirectory); }

    // After OK: the fields as entered and the atoms as the list shows them.
    const StructureRecord& Record() const { return record_; }

    // Set by every change of the atoms and by a changed field found at OK; cleared by a
    // successful import or save.
    bool IsModified() const { return modified_; }
    CAtomListCtrl* AtomList() const;

public slots:
    void accept() override;

private:
    void Import();
    // Library...: a crystal chosen from the crystal library, taken as an import takes a file.
    void ChooseFromLibrary();
    // The fields and the list show the record, which becomes the baseline.
    void ShowImported(StructureRecord imported);
    // The structure of a .struct file or of a CIF (a block the user chooses when the file
    // holds several); nothing after a failure, which has been shown.
    std::optional<StructureRecord> ReadStructure(const std::string& path);
    std::optional<StructureRecord> ReadCif(const std::string& path);
    void SaveCopy();

    bool CheckName();
    bool ReadFields();
    bool CheckAtomCount();
    void ShowFields();
    bool HasAtomTemperatureFactors() const;
    // Beside the Debye temperature: whether atoms carry their own factors, and from where.
    void ShowTemperatureFactorSource(const std::string& source);
    void SetBaseline();
    bool FieldsDifferFromBaseline() const;
    QString DefaultDirectory() const;

    std::unique_ptr<Ui::CStructureDlg> ui_;
    std::string moduleDirectory_;
    std::string programDirectory_;
    // The fields of the structure; Atoms holds atoms only while they are handed in or out.
    StructureRecord record_;
    std::string temperatureFactorSource_;  // of the CIF just read, until it is shown
    // The fields at opening and after the last successful import or save (atoms unused).
    StructureRecord baseline_;
    bool modified_ = false;
};

}  // namespace velarix::ui
