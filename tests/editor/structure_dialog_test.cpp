// The structure editor: the checks of OK and Save a Copy, the change test and its question,
// import and its failures, and the hand-off to and from the main window's structure.

#include <sys/stat.h>

#include <filesystem>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "base/file_replace.h"
#include "gui/structure_editor/atom_list_ctrl.h"
#include "tests/editor/editor_test_support.h"
#include "structure/sample_structure.h"
#include "gui/structure_editor/structure_dialog.h"
#include "gui/structure_editor/structure_editor.h"
#include "structure/structure_file.h"
#include "tests/support/test_paths.h"

using namespace velarix;
using namespace velarix::test;
using velarix::ui::CStructureDlg;

namespace {

constexpr int O = 8, SI = 14;

const char* const NUMBER_EDITS[] = {"aEdit",     "bEdit",     "cEdit",     "alphaEdit",
                                    "betaEdit",  "gammaEdit", "debyeEdit", "expansionEdit"};
const QString SAVE_QUESTION =
    "Do you want to save a copy of the structure for later use?   \nIf yes, click on Yes and go back to save it.";
const QString LATTICE_RANGE_MESSAGE = "Please enter a number between 0.0002 and 5000.";

QStringList FieldTexts(CStructureDlg& dialog) {
    QStringList texts{Edit(dialog, "nameEdit")->text()};
    for (const char* name : NUMBER_EDITS) texts << Edit(dialog, name)->text();
    return texts;
}

void Press(CStructureDlg& dialog, const char* button) { dialog.findChild<QPushButton*>(button)->click(); }

StructureRecord Quartz() {
    StructureRecord record;
    record.CrystalName = "Quartz";
    record.A = record.B = 4.9134;
    record.C = 5.4052;
    record.Gamma = 120;
    record.Atoms = {{SI, 0.4697, 0, 0, 1}, {O, 0.4135, 0.2669, 0.1191, 1}};
    return record;
}

}  // namespace

class StructureDialogTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TemporaryFolder> folder_;
    std::string samplePath_;

    std::string WriteFile(const std::string& name, const std::string& text) {
        folder_->Write(name, text);
        return folder_->File(name);
    }

    // A dialog on the screen, so that focus can be checked.
    std::unique_ptr<CStructureDlg> Open(const StructureRecord& record) {
        auto dialog = std::make_unique<CStructureDlg>(record, folder_->Path());
        dialog->show();
        if (!QTest::qWaitForWindowActive(dialog.get())) qFatal("the editor never became active");
        return dialog;
    }

    void Import(CStructureDlg& dialog, const std::string& path, FileDialogSeen* seen = nullptr) {
        DialogScript script;
        script.Then(ChooseFile(path, seen));
        Press(dialog, "importButton");
        QVERIFY(script.Finished());
    }

private slots:
    void init() {
        folder_ = std::make_unique<TemporaryFolder>();
        samplePath_ = WriteFile("Sample.struct", std::string(SampleStructureText()));
    }
    void cleanup() { folder_.reset(); }

    void initialStructureShowsItsDefaults() {
        CStructureDlg dialog(StructureRecord{}, folder_->Path());
        QCOMPARE(dialog.windowTitle(), QString("Velarix - Define or Import Crystal Structure"));
        QCOMPARE(FieldTexts(dialog), QStringList({"", "0", "0", "0", "90", "90", "90", "0", "0"}));
        QCOMPARE(ListTexts(*dialog.AtomList()), QStringList{"1|||||"});
        QVERIFY(!dialog.IsModified());
    }

    void fieldsShowFifteenSignificantDigits() {
        StructureRecord record = Quartz();
        record.A = 1.0 / 3;
        record.DebyeTemperature = 1e-5;
        record.ExpansionCoefficient = -2.5;
        CStructureDlg dialog(record, folder_->Path());
        QCOMPARE(FieldTexts(dialog),
                 QStringList({"Quartz", "0.333333333333333", "4.9134", "5.4052", "90", "90", "120", "1e-005", "-2.5"}));
        QCOMPARE(ListTexts(*dialog.AtomList()),
                 QStringList({"1|Si|0.4697|0|0|1", "2|O|0.4135|0.2669|0.1191|1", "3|||||"}));
    }

    // Name, then the numbers in field order, then the atoms: each stops OK with the focus on
    // what needs correcting.
    void okOnTheInitialStructureChecksInOrder() {
        MessageLog log;
        auto dialog = Open(StructureRecord{});

        Press(*dialog, "okButton");
        QCOMPARE(log.Texts(), QStringList{"Please enter a crystal name!   "});
        QCOMPARE(QApplication::focusWidget(), Edit(*dialog, "nameEdit"));

        log.Clear();
        Edit(*dialog, "nameEdit")->setText("  \tSilicon ");
        Press(*dialog, "okButton");
        QCOMPARE(Edit(*dialog, "nameEdit")->text(), QString("Silicon"));
        QCOMPARE(log.Texts(), QStringList{LATTICE_RANGE_MESSAGE});
        QCOMPARE(QApplication::focusWidget(), Edit(*dialog, "aEdit"));
        QCOMPARE(Edit(*dialog, "aEdit")->selectedText(), QString("0"));

        log.Clear();
        for (const char* name : {"aEdit", "bEdit", "cEdit"}) Edit(*dialog, name)->setText("5.4305");
        Press(*dialog, "okButton");
        QCOMPARE(log.Texts(), QStringList{"No atom was added!   "});
        QCOMPARE(QApplication::focusWidget(), dialog->AtomList());
        QCOMPARE(dialog->AtomList()->SelectedRow(), 0);

        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    void fieldChecksStopAtTheFirstBadField_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("c not a number") << "cEdit" << "5,4" << "Please enter a number.";
        QTest::newRow("c empty") << "cEdit" << "" << "Please enter a number.";
        QTest::newRow("beta 180") << "betaEdit" << "180" << "Please enter a number between 0.0001 and 179.9999.";
        QTest::newRow("gamma 0") << "gammaEdit" << "0" << "Please enter a number between 0.0001 and 179.9999.";
        QTest::newRow("Debye negative") << "debyeEdit" << "-1" << "Please enter a number between 0 and 999999.";
        QTest::newRow("expansion too large") << "expansionEdit" << "1e6"
                                             << "Please enter a number between -999999 and 999999.";
    }
    void fieldChecksStopAtTheFirstBadField() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        MessageLog log;
        auto dialog = Open(Quartz());
        Edit(*dialog, field.toLatin1().constData())->setText(text);
        Edit(*dialog, "expansionEdit")->setText(field == "expansionEdit" ? text : "x");  // a later failure, never seen
        Press(*dialog, "okButton");
        QCOMPARE(log.Texts(), QStringList{message});
        QCOMPARE(QApplication::focusWidget(), Edit(*dialog, field.toLatin1().constData()));
        QVERIFY(dialog->isVisible());
    }

    void importingTheSampleThenOkAsksNothing() {
        MessageLog log;
        auto dialog = Open(StructureRecord{});
        FileDialogSeen seen;
        Import(*dialog, samplePath_, &seen);

        QCOMPARE(seen.Title, QString("Open A Crystal Structure File"));
        QCOMPARE(seen.Filters, QStringList({"All supported files (*.struct *.cif)", "Crystal Structure Files (*.struct)",
                                            "CIF Files (*.cif)", "All Files (*)"}));
        QCOMPARE(seen.DefaultSuffix, QString("struct"));
        QCOMPARE(seen.Directory, QString::fromStdString(folder_->Path()));
        QCOMPARE(seen.Mode, QFileDialog::AcceptOpen);

        QCOMPARE(FieldTexts(*dialog),
                 QStringList({"Silicon", "5.4305", "5.4305", "5.4305", "90", "90", "90", "532", "2.56"}));
        const QStringList rows = ListTexts(*dialog->AtomList());
        QCOMPARE(rows.size(), 9);
        QCOMPARE(rows[0], QString("1|Si|0|0|0|1"));
        QCOMPARE(rows[4], QString("5|Si|0.25|0.25|0.25|1"));
        QCOMPARE(rows[8], QString("9|||||"));

        Press(*dialog, "okButton");
        QVERIFY(log.Texts().isEmpty());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        const StructureRecord& record = dialog->Record();
        QCOMPARE(record.CrystalName, std::string("Silicon"));
        QCOMPARE(record.A, 5.4305);
        QCOMPARE(record.DebyeTemperature, 532.0);
        QCOMPARE(record.ExpansionCoefficient, 2.56);
        QCOMPARE(record.Atoms.size(), std::size_t(8));
        QCOMPARE(record.Atoms[7].X, 0.25);
        QCOMPARE(record.Atoms[7].Z, 0.75);
    }

    // The atoms' own temperature factors ride through the editor unseen in the grid; the note
    // beside the Debye temperature says they are there, and typing a Debye temperature drops them.
    void atomTemperatureFactorsSurviveOkAndATypedDebyeTemperatureReplacesThem() {
        StructureRecord gaas = Quartz();
        gaas.CrystalName = "GaAs";
        gaas.A = gaas.B = gaas.C = 5.65325;
        gaas.Gamma = 90;
        gaas.DebyeTemperature = 360;
        gaas.Atoms = {{31, 0, 0, 0, 1, 0.631, 293}, {33, 0.25, 0.25, 0.25, 1, 0.68, 293}};
        {
            MessageLog log;
            auto dialog = Open(gaas);
            QVERIFY(dialog->findChild<QLabel*>("debyeNote")->text().contains("without their own B"));
            Press(*dialog, "okButton");
            QVERIFY(log.Texts().isEmpty());
            const StructureRecord& record = dialog->Record();
            QCOMPARE(record.Atoms.size(), std::size_t(2));
            QCOMPARE(record.Atoms[0].DisplacementB, 0.631);
            QCOMPARE(record.Atoms[1].DisplacementB, 0.68);
            QCOMPARE(record.Atoms[1].DisplacementTemperature, 293.0);
        }
        MessageLog log;
        auto dialog = Open(gaas);
        Edit(*dialog, "debyeEdit")->selectAll();
        QTest::keyClicks(Edit(*dialog, "debyeEdit"), "300");
        QVERIFY(dialog->findChild<QLabel*>("debyeNote")->text().contains("if 0"));
        log.Answers = {false};
        Press(*dialog, "okButton");
        const StructureRecord& record = dialog->Record();
        QCOMPARE(record.DebyeTemperature, 300.0);
        for (const AtomSite& atom : record.Atoms) QCOMPARE(atom.DisplacementB, 0.0);
    }

    // Imported numbers with more decimals than the edits show are held as shown, so that
    // OK does not take the rounding for a change.
    void importOfLongNumbersThenOkAsksNothing() {
        MessageLog log;
        auto dialog = Open(StructureRecord{});
        const std::string path = WriteFile("long.struct",
                                           "Long\n5.430941234567 5.4305 5.4305\n90 90 90\n1\nSi 0 0 0 1\n"
                                           "532.123456789\n0.0000123456789\n");
        Import(*dialog, path);
        QCOMPARE(FieldTexts(*dialog), QStringList({"Long", "5.43094123", "5.4305", "5.4305", "90", "90", "90",
                                                   "532.12345679", "1.23457e-005"}));
        Press(*dialog, "okButton");
        QVERIFY(log.Texts().isEmpty());
        QCOMPARE(dialog->Record().A, 5.43094123);
    }

    void changeThenOkAsksToSaveAndYesKeepsTheDialogOpen() {
        MessageLog log;
        auto dialog = Open(StructureRecord{});
        Import(*dialog, samplePath_);
        Edit(*dialog, "aEdit")->setText("5.5");

        log.Answers = {true};
        Press(*dialog, "okButton");
        QCOMPARE(log.Texts(), QStringList{SAVE_QUESTION});
        QCOMPARE(log.Messages[0].Icon, MessageIcon::Question);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->IsModified());
        QCOMPARE(Edit(*dialog, "aEdit")->text(), QString("5.5"));

        // Saving a copy makes the state the new baseline: OK then asks nothing.
        log.Clear();
        FileDialogSeen seen;
        const std::string copyPath = folder_->File("copy.struct");
        {
            DialogScript script;
            script.Then(ChooseFile(copyPath, &seen));
            Press(*dialog, "saveCopyButton");
            QVERIFY(script.Finished());
        }
        QVERIFY(log.Texts().isEmpty());
        QVERIFY(!dialog->IsModified());
        QCOMPARE(seen.Title, QString("Save Crystal Structure"));
        QCOMPARE(seen.Filters, QStringList({"Structure File (*.struct)", "All Files (*)"}));
        QCOMPARE(seen.DefaultSuffix, QString("struct"));
        QCOMPARE(seen.Mode, QFileDialog::AcceptSave);
        QVERIFY(seen.ConfirmsOverwrite);
        QCOMPARE(seen.Proposed, QStringList{QString::fromStdString(folder_->File("Silicon.struct"))});

        const StructureReadResult copy = ReadStructureFile(copyPath);
        QVERIFY(copy.Record.has_value());
        QCOMPARE(copy.Record->A, 5.5);
        QCOMPARE(copy.Record->Atoms.size(), std::size_t(8));

        Press(*dialog, "okButton");
        QVERIFY(log.Texts().isEmpty());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->Record().A, 5.5);
    }

    void noToTheSaveQuestionCloses() {
        MessageLog log;
        auto dialog = Open(Quartz());
        Edit(*dialog, "nameEdit")->setText("quartz");  // case counts
        log.Answers = {false};
        Press(*dialog, "okButton");
        QCOMPARE(log.Texts(), QStringList{SAVE_QUESTION});
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->Record().CrystalName, std::string("quartz"));
    }

    // A change of the atoms alone also asks, whichever way the list changed.
    void atomChangeAloneAsksToSave_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("add") << "add";
        QTest::newRow("change") << "change";
        QTest::newRow("delete") << "delete";
    }
    void atomChangeAloneAsksToSave() {
        QFETCH(QString, change);
        MessageLog log;
        auto dialog = Open(Quartz());
        ui::CAtomListCtrl* list = dialog->AtomList();
        DialogScript script;
        if (change == "add") {
            script.Then(FillAtom(O, "0.1", "0.2", "0.3", "1"));
            list->SelectRow(2);
            list->EditSelectedRow();
        } else if (change == "change") {
            script.Then(FillAtom(SI, "0.47", "0", "0", "1"));
            list->SelectRow(0);
            list->EditSelectedRow();
        } else {
            list->SelectRow(1);
            list->DeleteSelectedRow();
        }
        QVERIFY(script.Finished());
        Press(*dialog, "okButton");
        QCOMPARE(log.Texts(), QStringList{SAVE_QUESTION});
    }

    void failedImportChangesNothing_data() {
        QTest::addColumn<QString>("content");  // empty: the file does not exist
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QString() << "Velarix" << "Velarix cannot open the file \"bad.struct\" !  ";
        QTest::newRow("x out of range")
            << "Bad\n5 5 5\n90 90 90\n1\nSi 2.5 0 0\n" << "Error in Reading Structure File"
            << "%1\nVelarix cannot read this file.\n\nPlease use a text editor to correct possible wrong format in "
               "this file.     \nYou can refer to file \"Sample.struct\" for correct format.";
        QTest::newRow("no atom count") << "Bad\n5 5 5\n90 90 90\n" << "Error in Reading Structure File" << "%1\n";
    }
    void failedImportChangesNothing() {
        QFETCH(QString, content);
        QFETCH(QString, caption);
        QFETCH(QString, message);
        const std::string path = content.isEmpty() ? folder_->File("bad.struct") : WriteFile("bad.struct", content.toStdString());
        message = message.arg(QString::fromStdString(path));

        MessageLog log;
        auto dialog = Open(Quartz());
        Edit(*dialog, "aEdit")->setText("4.92");  // an unsaved edit survives the failure too
        const QStringList fieldsBefore = FieldTexts(*dialog);
        const QStringList rowsBefore = ListTexts(*dialog->AtomList());

        Import(*dialog, path);
        QCOMPARE(log.Messages.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(log.Messages[0].Caption), caption);
        QCOMPARE(log.Messages[0].Icon, MessageIcon::Warning);
        QVERIFY2(QString::fromStdString(log.Messages[0].Text).startsWith(message), log.Messages[0].Text.c_str());
        QCOMPARE(FieldTexts(*dialog), fieldsBefore);
        QCOMPARE(ListTexts(*dialog->AtomList()), rowsBefore);
    }

    // What no reader should drain is refused with a message of its own, before any reading.
    void importRefusesDevicesPipesAndHugeFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");  // %1: the path
        const QString notAFile = "Velarix cannot read \"%1\": it is a device, a pipe or a socket, not a file.  ";
        QTest::newRow("device") << "device" << notAFile;
        QTest::newRow("pipe") << "pipe" << notAFile;
        QTest::newRow("over 256 MiB") << "huge" << "Velarix cannot read \"%1\": the file is larger than 256 MiB.  ";
    }
    void importRefusesDevicesPipesAndHugeFiles() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // The dialog adds ".struct" to a name without an extension; a link gives the device one.
        std::string path = folder_->File("zero.struct");
        if (kind == "device") {
            std::filesystem::create_symlink("/dev/zero", path);
        } else if (kind == "pipe") {
            path = folder_->File("pipe.struct");
            QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
        } else if (kind == "huge") {
            path = WriteFile("huge.struct", std::string(SampleStructureText()));
            std::filesystem::resize_file(path, MAX_READ_FILE_BYTES + 1);  // sparse: no disk taken
        }

        MessageLog log;
        auto dialog = Open(Quartz());
        const QStringList fieldsBefore = FieldTexts(*dialog);
        Import(*dialog, path);
        QCOMPARE(log.Texts(), QStringList{message.arg(QString::fromStdString(path))});
        QCOMPARE(log.Messages[0].Icon, MessageIcon::Warning);
        QCOMPARE(FieldTexts(*dialog), fieldsBefore);
    }

    // The reader takes lattice constants from 0.0001 on, the editor only from 0.0002.
    void tinyLatticeConstantImportsButOkRefusesIt() {
        MessageLog log;
        auto dialog = Open(StructureRecord{});
        Import(*dialog, WriteFile("tiny.struct", "Tiny\n0.00015 5 5\n90 90 90\n1\nSi 0 0 0\n"));
        QVERIFY(log.Texts().isEmpty());
        QCOMPARE(Edit(*dialog, "aEdit")->text(), QString("0.00015"));
        Press(*dialog, "okButton");
        QCOMPARE(log.Texts(), QStringList{LATTICE_RANGE_MESSAGE});
        QCOMPARE(QApplication::focusWidget(), Edit(*dialog, "aEdit"));
        QCOMPARE(Edit(*dialog, "aEdit")->selectedText(), QString("0.00015"));
    }

    void saveCopyChecksBeforeAskingForAFile() {
        MessageLog log;
        auto dialog = Open(StructureRecord{});
        DialogScript script;
        Edit(*dialog, "nameEdit")->setText("Empty");
        for (const char* name : {"aEdit", "bEdit", "cEdit"}) Edit(*dialog, name)->setText("3");
        Press(*dialog, "saveCopyButton");
        QCOMPARE(log.Texts(), QStringList{"No atom was added!   "});
        QVERIFY(script.Shown.isEmpty());
    }

    // A .struct file holds one Debye temperature: the copy is written, and the atoms' own B that
    // it leaves out are named once.
    void saveCopyOfAtomsWithTheirOwnBSaysWhatTheFileLeavesOut() {
        MessageLog log;
        StructureRecord record = Quartz();
        record.Atoms[0].DisplacementB = 0.5;
        record.Atoms[0].DisplacementTemperature = 295;
        auto dialog = Open(record);
        const std::string path = folder_->File("own-b.struct");
        DialogScript script;
        script.Then(ChooseFile(path));
        Press(*dialog, "saveCopyButton");
        QVERIFY(script.Finished());
        QCOMPARE(log.Texts().size(), 1);
        QVERIFY(log.Texts().front().contains("the atoms' own measured B are not written"));
        QVERIFY(ReadStructureFile(path).Record);
        QVERIFY(!dialog->IsModified());
    }

    void saveCopyFailureIsReportedAndKeepsTheChangeFlag() {
        MessageLog log;
        auto dialog = Open(Quartz());
        dialog->AtomList()->SelectRow(0);
        dialog->AtomList()->DeleteSelectedRow();
        const std::string path = folder_->File("missing-folder/copy.struct");
        DialogScript script;
        script.Then(ChooseFile(path));
        Press(*dialog, "saveCopyButton");
        // The system's reason follows the message.
        QCOMPARE(log.Texts(), QStringList{QString("Velarix cannot create the file \"%1\" !\n\nNo such file or directory.")
                                              .arg(QString::fromStdString(path))});
        QVERIFY(dialog->IsModified());
    }
};

// EditCrystalStructure between the main window's structure and the editor.
class HandOffTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TemporaryFolder> folder_;

    // Runs the editor: fill sets the dialog up, then OK (with No to any question) or Cancel.
    // The dialogs that fill brings up (atom and file dialogs) are served by inner, in order.
    bool Edit(CrystalStructure& structure, std::function<void(CStructureDlg&)> fill, bool ok = true,
              std::vector<DialogScript::Step> inner = {}) {
        MessageLog log;
        DialogScript script;
        script.Then([&](QDialog& dialog) {
            auto& editor = dynamic_cast<CStructureDlg&>(dialog);
            fill(editor);
            Press(editor, ok ? "okButton" : "cancelButton");
            return editor.result();
        });
        for (DialogScript::Step& step : inner) script.Then(std::move(step));
        const bool accepted = ui::EditCrystalStructure(nullptr, structure, folder_->Path());
        if (!script.Finished()) qWarning("the editor's dialogs did not come up as scripted");
        finished_ = finished_ && script.Finished();
        return accepted;
    }
    bool finished_ = true;

private slots:
    void init() {
        folder_ = std::make_unique<TemporaryFolder>();
        finished_ = true;
    }
    void cleanup() {
        folder_.reset();
        QVERIFY(finished_);
    }

    // Typed as 2.56 (10^-6/K), held as 2.56e-6 1/K, shown as 2.56 again.
    void expansionCoefficientRoundTrip() {
        CrystalStructure structure;
        const bool accepted = Edit(structure, [](CStructureDlg& dialog) {
            velarix::test::Edit(dialog, "nameEdit")->setText("Silicon");
            for (const char* name : {"aEdit", "bEdit", "cEdit"}) velarix::test::Edit(dialog, name)->setText("5.4305");
            velarix::test::Edit(dialog, "expansionEdit")->setText("2.56");
            dialog.AtomList()->SetAtoms({{SI, 0, 0, 0, 1}});
        });
        QVERIFY(accepted);
        QCOMPARE(structure.CrystalName, std::string("Silicon"));
        QCOMPARE(structure.A, 5.4305);
        QVERIFY(qFuzzyCompare(structure.ExpansionCoefficient, 2.56e-6));

        QString shown;
        const bool again = Edit(structure, [&](CStructureDlg& dialog) {
            shown = velarix::test::Edit(dialog, "expansionEdit")->text();
        }, false);
        QVERIFY(!again);
        QCOMPARE(shown, QString("2.56"));
    }

    void atomsComeBackGroupedByElement() {
        CrystalStructure structure;
        Edit(
            structure,
            [](CStructureDlg& dialog) {
                velarix::test::Edit(dialog, "nameEdit")->setText("Mixed");
                for (const char* name : {"aEdit", "bEdit", "cEdit"}) velarix::test::Edit(dialog, name)->setText("5");
                for (int row = 0; row < 3; ++row) {
                    dialog.AtomList()->SelectRow(row);
                    dialog.AtomList()->EditSelectedRow();
                }
            },
            true,
            {FillAtom(O, "0.1", "0", "0", "1"), FillAtom(SI, "0.2", "0", "0", "1"), FillAtom(O, "0.3", "0", "0", "0.5")});
        QCOMPARE(structure.Groups.size(), std::size_t(2));
        QCOMPARE(structure.Groups[0].AtomicNumber, O);
        QCOMPARE(structure.Groups[0].Sites.size(), std::size_t(2));
        QCOMPARE(structure.Groups[1].AtomicNumber, SI);

        QStringList rows;
        Edit(structure, [&](CStructureDlg& dialog) { rows = ListTexts(*dialog.AtomList()); }, false);
        QCOMPARE(rows, QStringList({"1|O|0.1|0|0|1", "2|O|0.3|0|0|0.5", "3|Si|0.2|0|0|1", "4|||||"}));
    }

    void cancelLeavesTheStructureAlone() {
        CrystalStructure structure;
        structure.CrystalName = "Before";
        structure.A = structure.B = structure.C = 3;
        structure.Groups = {{SI, {{0, 0, 0, 1}}}};
        folder_->Write("Sample.struct", std::string(SampleStructureText()));
        const bool accepted = Edit(
            structure, [&](CStructureDlg& dialog) { Press(dialog, "importButton"); }, false,
            {ChooseFile(folder_->File("Sample.struct"))});
        QVERIFY(!accepted);
        QCOMPARE(structure.CrystalName, std::string("Before"));
        QCOMPARE(structure.A, 3.0);
        QCOMPARE(structure.Groups.size(), std::size_t(1));
        QCOMPARE(structure.Groups[0].Sites.size(), std::size_t(1));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int status = 0;
    {
        StructureDialogTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        HandOffTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "structure_dialog_test.moc"
