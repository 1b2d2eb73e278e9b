#include "gui/structure_editor/structure_dialog.h"

#include <new>
#include <utility>

#include <QFile>
#include <QFileDialog>
#include <QInputDialog>

#include "gui/structure_editor/atom_list_ctrl.h"
#include "gui/structure_editor/crystal_library_dlg.h"
#include "gui/qt_support/message_box.h"
#include "gui/structure_editor/modal_run.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "structure/cif_file.h"
#include "structure/crystal_library.h"
#include "structure/structure_file.h"
#include "ui_structure_dialog.h"

namespace velarix::ui {
namespace {

constexpr const char* SAVE_QUESTION =
    "Do you want to save a copy of the structure for later use?   \nIf yes, click on Yes and go back to save it.";

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

void ShowNoMemory(QWidget* parent) {
    ShowMessage(parent, Message{std::string(STRUCTURE_NO_MEMORY_MESSAGE), MessageIcon::Stop});
}

// What an edit shows after an import, and therefore what OK will read back from it.
double AsDisplayed(double value) { return ParseNumber(FormatNumber(value).c_str()); }

}  // namespace

CStructureDlg::CStructureDlg(const StructureRecord& record, std::string moduleDirectory, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::CStructureDlg>()),
      moduleDirectory_(std::move(moduleDirectory)),
      programDirectory_(moduleDirectory_),
      record_(record) {
    ui_->setupUi(this);

    // The column titles stand over the list's columns; the first spans number and symbol.
    const int frame = ui_->atomList->frameWidth();
    for (int column = 0; column < static_cast<int>(CAtomListCtrl::COLUMN_WIDTHS.size()); ++column)
        ui_->columnTitleGrid->setColumnMinimumWidth(column, CAtomListCtrl::COLUMN_WIDTHS[column]);
    ui_->columnTitleGrid->setContentsMargins(frame, ui_->columnTitleGrid->contentsMargins().top(), 0, 0);
    for (QLabel* title : {ui_->atomTitle, ui_->xTitle, ui_->yTitle, ui_->zTitle, ui_->occupancyTitle})
        title->setIndent(3);
    ui_->columnTitles->setFixedWidth(ui_->atomList->width());
    // The buttons beside the list start level with its top row.
    ui_->buttonColumn->setContentsMargins(0, ui_->columnTitles->sizeHint().height(), 0, 0);

    connect(ui_->importButton, &QPushButton::clicked, this, &CStructureDlg::Import);
    connect(ui_->libraryButton, &QPushButton::clicked, this, &CStructureDlg::ChooseFromLibrary);
    connect(ui_->saveCopyButton, &QPushButton::clicked, this, &CStructureDlg::SaveCopy);
    connect(ui_->atomList, &CAtomListCtrl::AtomsChanged, this, [this] { modified_ = true; });
    // A Debye temperature typed for the structure holds for every atom, as --debye-temperature does.
    connect(ui_->debyeEdit, &QLineEdit::textEdited, this, [this] {
        if (!HasAtomTemperatureFactors()) return;
        ui_->atomList->ClearTemperatureFactors();
        modified_ = true;
        ShowTemperatureFactorSource({});
    });

    ShowFields();
    ui_->atomList->SetAtoms(record_.Atoms);
    ShowTemperatureFactorSource({});
    record_.Atoms = {};
    SetBaseline();
}

bool CStructureDlg::HasAtomTemperatureFactors() const {
    for (const AtomSite& atom : ui_->atomList->Atoms())
        if (atom.DisplacementB > 0) return true;
    return false;
}

void CStructureDlg::ShowTemperatureFactorSource(const std::string& source) {
    if (!HasAtomTemperatureFactors()) {
        ui_->debyeNote->setText(QStringLiteral("K  (if 0, D-W factor will be ignored)"));
        ui_->debyeNote->setToolTip(QString());
        return;
    }
    ui_->debyeNote->setText(QStringLiteral("K  for atoms without their own B (see each atom's tip)"));
    ui_->debyeNote->setToolTip(
        QString::fromStdString("The temperature factors are " +
                               (source.empty() ? std::string("the atoms' own measured B") : source) +
                               ", carried to the crystal temperature by the Debye model; typing a Debye "
                               "temperature replaces them for every atom."));
}

CStructureDlg::~CStructureDlg() = default;

CAtomListCtrl* CStructureDlg::AtomList() const { return ui_->atomList; }

void CStructureDlg::accept() {
    if (!CheckName() || !ReadFields() || !CheckAtomCount()) return;
    if (FieldsDifferFromBaseline()) modified_ = true;
    if (modified_ && AskYesNo(this, SAVE_QUESTION)) return;
    try {
        record_.Atoms = ui_->atomList->Atoms();
    } catch (const std::bad_alloc&) {
        ShowNoMemory(this);
        return;
    }
    QDialog::accept();
}

void CStructureDlg::Import() {
    // CIF files beside .struct files; the first filter shows both.
    QFileDialog dialog(this, QStringLiteral("Open A Crystal Structure File"), DefaultDirectory(),
                       QStringLiteral("All supported files (*.struct *.cif);;Crystal Structure Files (*.struct);;"
                                      "CIF Files (*.cif);;All Files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("struct"));
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;

    const std::string path = LocalPath(dialog.selectedFiles().constFirst());
    std::optional<StructureRecord> read;
    try {
        read = IsCifPath(path) ? ReadCif(path) : ReadStructure(path);
    } catch (const std::bad_alloc&) {
        ShowNoMemory(this);
        return;
    }
    if (!read) return;
    const bool withDebyeTemperature = read->DebyeTemperature != 0;
    ShowImported(std::move(*read));

    // A CIF mostly gives no Debye temperature: the focus waits there, its 0 selected, so that
    // the value can be typed at once and Enter closes the editor with OK.
    if (IsCifPath(path) && !withDebyeTemperature) {
        ui_->debyeEdit->setFocus(Qt::OtherFocusReason);
        ui_->debyeEdit->selectAll();
    }
}

void CStructureDlg::ChooseFromLibrary() {
    const std::optional<std::filesystem::path> folder = FindCrystalLibrary(programDirectory_);
    if (!folder) {
        ShowMessage(this, Message{CrystalLibraryMissingMessage(programDirectory_)});
        return;
    }
    // What is wrong with the library's files is told in one box, not one box per file.
    RecordingReporter problems;
    std::vector<LibraryCrystal> library = ReadCrystalLibrary(*folder, problems);
    if (!problems.Messages.empty()) {
        std::string text;
        for (const Message& message : problems.Messages) text += (text.empty() ? "" : "\n") + message.Text;
        ShowMessage(this, Message{text});
    }

    CCrystalLibraryDlg chooser(std::move(library), this);
    if (RunDialog(chooser) != QDialog::Accepted || chooser.Selected() == nullptr) return;
    MessageBoxReporter reporter(this);
    std::optional<StructureRecord> read;
    try {
        read = LoadLibraryCrystal(*chooser.Selected(), reporter);
    } catch (const std::bad_alloc&) {
        ShowNoMemory(this);
        return;
    }
    if (!read) return;
    if (!chooser.Selected()->DisplacementReference.empty())
        temperatureFactorSource_ = "the library's measured B of each atom (" +
                                   chooser.Selected()->DisplacementReference + ")";
    ShowImported(std::move(*read));
    // Everything is filled in: Enter closes the editor with OK.
    ui_->okButton->setFocus(Qt::OtherFocusReason);
}

void CStructureDlg::ShowImported(StructureRecord imported) {
    // The edits show the numbers as the file writer would; holding exactly those values
    // keeps OK from taking the rounding for a change of the user's.
    for (double* value : {&imported.A, &imported.B, &imported.C, &imported.Alpha, &imported.Beta, &imported.Gamma,
                          &imported.DebyeTemperature, &imported.ExpansionCoefficient})
        *value = AsDisplayed(*value);

    ui_->nameEdit->setText(FromFileText(imported.CrystalName));
    const std::pair<QLineEdit*, double> shown[] = {
        {ui_->aEdit, imported.A},          {ui_->bEdit, imported.B},
        {ui_->cEdit, imported.C},          {ui_->alphaEdit, imported.Alpha},
        {ui_->betaEdit, imported.Beta},    {ui_->gammaEdit, imported.Gamma},
        {ui_->debyeEdit, imported.DebyeTemperature}, {ui_->expansionEdit, imported.ExpansionCoefficient}};
    for (const auto& [edit, value] : shown) edit->setText(QString::fromStdString(FormatNumber(value)));
    ui_->atomList->SetAtoms(imported.Atoms);
    ShowTemperatureFactorSource(std::exchange(temperatureFactorSource_, {}));

    imported.Atoms = {};
    record_ = std::move(imported);
    SetBaseline();
    modified_ = false;
}

std::optional<StructureRecord> CStructureDlg::ReadStructure(const std::string& path) {
    StructureReadResult read = ReadStructureFile(path);
    if (read.Failure != StructureReadFailure::None || !read.Record) {
        MessageBoxReporter reporter(this);
        ReportStructureReadFailure(read.Failure, path, reporter);
        return std::nullopt;
    }
    return std::move(read.Record);
}

std::optional<StructureRecord> CStructureDlg::ReadCif(const std::string& path) {
    CifFile file;
    switch (file.Load(path)) {
    case CifFile::LoadResult::Loaded:
        break;
    case CifFile::LoadResult::CannotOpen:
        ShowMessage(this, Message{StructureOpenFailureMessage(path)});
        return std::nullopt;
    case CifFile::LoadResult::CannotRead:
        ShowMessage(this, Message{CifReadFailureMessage(path, file.Problem())});
        return std::nullopt;
    }

    std::string block;
    const std::vector<std::string> blocks = file.StructureBlocks();
    if (blocks.size() > 1) {
        QStringList names;
        for (const std::string& name : blocks) names << QString::fromStdString(name);
        QInputDialog chooser(this);
        chooser.setWindowTitle(QStringLiteral("Velarix - Choose a Data Block"));
        chooser.setLabelText(QStringLiteral("This file holds %1 crystal structures.\nData block to import:")
                                 .arg(blocks.size()));
        chooser.setOption(QInputDialog::UseListViewForComboBoxItems);
        chooser.setComboBoxItems(names);
        chooser.setTextValue(names.constFirst());
        if (RunDialog(chooser) != QDialog::Accepted) return std::nullopt;
        block = chooser.textValue().toStdString();
    }

    CifReadResult read = file.Read(block);
    if (!read.Structure) {
        ShowMessage(this, Message{CifReadFailureMessage(path, read.Problem)});
        return std::nullopt;
    }
    for (const std::string& note : read.Structure->Notes) ShowMessage(this, Message{note});
    temperatureFactorSource_ = read.Structure->TemperatureFactorSource;
    return std::move(read.Structure->Record);
}

void CStructureDlg::SaveCopy() {
    if (!CheckName() || !ReadFields() || !CheckAtomCount()) return;

    QString proposedName = FromFileText(record_.CrystalName);
    proposedName.replace(QLatin1Char('/'), QLatin1Char('_'));  // a name, never a path
    QFileDialog dialog(this, QStringLiteral("Save Crystal Structure"), DefaultDirectory(),
                       QStringLiteral("Structure File (*.struct);;All Files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("struct"));
    dialog.selectFile(proposedName);
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::string path = LocalPath(dialog.selectedFiles().constFirst());

    StructureRecord copy;
    try {
        copy = record_;
        copy.Atoms = ui_->atomList->Atoms();
    } catch (const std::bad_alloc&) {
        ShowNoMemory(this);
        return;
    }

    int systemError = 0;
    const StructureWriteFailure failure = WriteStructureFile(path, copy, &systemError);
    if (failure != StructureWriteFailure::None) {
        MessageBoxReporter reporter(this);
        ReportStructureWriteFailure(failure, path, reporter, systemError);
        return;
    }
    if (const std::string loss = StructureWriteLossMessage(path, copy); !loss.empty())
        ShowMessage(this, Message{loss});
    SetBaseline();
    modified_ = false;
}

bool CStructureDlg::CheckName() {
    const QString name = ui_->nameEdit->text().trimmed();
    if (name != ui_->nameEdit->text()) ui_->nameEdit->setText(name);
    if (!name.isEmpty()) return true;
    ShowMessage(this, Message{"Please enter a crystal name!   "});
    ui_->nameEdit->setFocus();
    return false;
}

bool CStructureDlg::ReadFields() {
    record_.CrystalName = ToFileText(ui_->nameEdit->text());
    // Field order decides which failure the user sees first.
    return ReadNumber(ui_->aEdit, LATTICE_CONSTANT_RANGE, record_.A) &&
           ReadNumber(ui_->bEdit, LATTICE_CONSTANT_RANGE, record_.B) &&
           ReadNumber(ui_->cEdit, LATTICE_CONSTANT_RANGE, record_.C) &&
           ReadNumber(ui_->alphaEdit, CELL_ANGLE_RANGE, record_.Alpha) &&
           ReadNumber(ui_->betaEdit, CELL_ANGLE_RANGE, record_.Beta) &&
           ReadNumber(ui_->gammaEdit, CELL_ANGLE_RANGE, record_.Gamma) &&
           ReadNumber(ui_->debyeEdit, DEBYE_TEMPERATURE_RANGE, record_.DebyeTemperature) &&
           ReadNumber(ui_->expansionEdit, EXPANSION_COEFFICIENT_RANGE, record_.ExpansionCoefficient);
}

bool CStructureDlg::CheckAtomCount() {
    if (ui_->atomList->AtomCount() >= 1) return true;
    ShowMessage(this, Message{"No atom was added!   "});
    ui_->atomList->setFocus();
    ui_->atomList->SelectRow(0);
    return false;
}

void CStructureDlg::ShowFields() {
    ui_->nameEdit->setText(FromFileText(record_.CrystalName));
    ShowNumber(ui_->aEdit, record_.A);
    ShowNumber(ui_->bEdit, record_.B);
    ShowNumber(ui_->cEdit, record_.C);
    ShowNumber(ui_->alphaEdit, record_.Alpha);
    ShowNumber(ui_->betaEdit, record_.Beta);
    ShowNumber(ui_->gammaEdit, record_.Gamma);
    ShowNumber(ui_->debyeEdit, record_.DebyeTemperature);
    ShowNumber(ui_->expansionEdit, record_.ExpansionCoefficient);
}

void CStructureDlg::SetBaseline() {
    baseline_ = record_;
    baseline_.Atoms = {};
}

bool CStructureDlg::FieldsDifferFromBaseline() const {
    const StructureRecord& r = record_;
    const StructureRecord& b = baseline_;
    return r.CrystalName != b.CrystalName || r.A != b.A || r.B != b.B || r.C != b.C || r.Alpha != b.Alpha ||
           r.Beta != b.Beta || r.Gamma != b.Gamma || r.DebyeTemperature != b.DebyeTemperature ||
           r.ExpansionCoefficient != b.ExpansionCoefficient;
}

QString CStructureDlg::DefaultDirectory() const { return QString::fromStdString(moduleDirectory_); }

}  // namespace velarix::ui
