#pragma once
// The "Layers" page of the Rocking Curve window: epitaxial layers on the main window's
// structure, for the main window's reflection, energy and temperature. The layers are a table
// (material or alloy A:B with x, thickness, relaxation, repeat groups as "repeat N" and "end"
// rows) that loads from and saves to stack files; the curve comes from the layers module, the
// same that velarix-calc rocking --layers prints, on a logarithmic axis with the peaks named,
// offsets in arcsec or µrad. The curve is computed on a worker thread: typing in the table
// never waits for it. While it runs, the curve shown is greyed as stale (neither copied nor
// saved) with its progress and Cancel; an edit cancels the run it makes stale, and so does
// the main window's Exit. A stack whose curve would take more than a few seconds asks first.
//
// The substrate is always the main window's structure. A loaded stack that names another
// substrate offers to load that one into the main window; saving writes the substrate in use.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "gui/angle_units.h"
#include "structure/crystal_structure.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QThread;
class QTimer;

namespace velarix {
struct StackDescription;
}

namespace velarix::ui {

struct StackCurveProgress;
class CMainDlg;
class CPlotPanel;

// Columns of the layer table.
enum LayerColumn { MATERIAL_COLUMN, X_COLUMN, THICKNESS_COLUMN, RELAXATION_COLUMN, LAYER_COLUMN_COUNT };
// What a row of the table is: a layer, or the "repeat N" or "end" around a group.
enum class LayerRowKind { Layer, Repeat, End };

class CLayerStackPanel : public QWidget {
    Q_OBJECT
public:
    // Draws into plot (the window's, shared with the plate page) while drawing is on.
    CLayerStackPanel(CMainDlg* main, CPlotPanel* plot, QWidget* parent);
    ~CLayerStackPanel() override;

    // The layers and the surface as a stack file's text, the substrate line standing for the
    // main window's structure.
    QString StackText() const;
    // Takes the layers and the surface of a stack text; a substrate it names is offered to the
    // main window. False (and the problem) when the text is no stack.
    bool SetStackText(const QString& text, QString* problem);
    bool LoadStack(const QString& path, QString* problem);
    // Writes the table with the substrate in use: the stack's own when the main window holds it,
    // else the crystal of the library that the main window holds; refused otherwise.
    // The system's reason follows a failed write.
    bool SaveStack(const QString& path, QString* problem);
    // Whether the table may be replaced: asks first when its layers were changed since the
    // last load or save.
    bool MayReplaceTable();
    bool Edited() const { return edited_; }

    // The substrate line of the page: which structure is the substrate.
    QString SubstrateText() const;
    QString Problem() const { return problem_; }
    QTableWidget* Layers() const { return layers_; }
    AngleUnit Unit() const;
    // True while a curve is being computed.
    bool Busy() const;
    // Stops the curve being computed; the page then says that it was cancelled.
    void Cancel();
    // On: the page's curve is what the plot shows, and is drawn now.
    void SetDrawing(bool drawing);

public slots:
    void Recalculate();
    // The Load and Save buttons: through the file dialogs, with the questions and messages.
    void LoadStackAs();
    void SaveStackAs();

signals:
    void CurveShown();
    void ProblemChanged(const QString& problem);

private:
    struct Result;
    void Show(const std::shared_ptr<Result>& result, int generation);
    void ShowProblem(const QString& text);
    void SetAxes();
    void MarkStale();
    // False when the user declines the curve of a stack of so many written-out layers.
    bool ConfirmLongRun(double layers);
    void ShowSubstrate();
    void AddRow(int at, const QStringList& cells);
    void MoveRow(int by);
    void RemoveRow(int row);
    // Whether "Repeat group" can go around row (-1: none chosen): not inside a group, not on its markers.
    bool CanGroup(int row) const;
    LayerRowKind KindOf(int row) const;
    std::vector<LayerRowKind> Kinds() const;
    void ConvertAngles(AngleUnit from, AngleUnit to);
    QString LayerLines() const;
    void TakeStack(const StackDescription& stack);
    void OfferSubstrate(const std::string& name);
    std::optional<std::string> SubstrateNameInUse(const std::string& saveFolder, QString* problem) const;

    CMainDlg* main_;
    CPlotPanel* panel_;
    bool drawing_ = false;
    QString problem_;
    QTimer* recalculation_ = nullptr;
    QLabel *substrate_ = nullptr, *resolutionUnit_ = nullptr;
    QTableWidget* layers_ = nullptr;
    QPushButton* repeat_ = nullptr;
    QLineEdit *surface_ = nullptr, *from_ = nullptr, *to_ = nullptr, *resolution_ = nullptr;
    QComboBox *scan_ = nullptr, *unit_ = nullptr, *incidence_ = nullptr, *polarization_ = nullptr;
    QThread* worker_ = nullptr;
    std::shared_ptr<StackCurveProgress> run_;  // of the curve being computed
    QTimer* progressTimer_ = nullptr;
    bool userCancelled_ = false;
    bool asking_ = false;
    bool ended_ = false;  // the main window's Exit: the program is ending
    std::size_t confirmedLayers_ = 0;  // the user agreed to wait for a stack of this many layers
    AngleUnit shownUnit_ = AngleUnit::Arcsecond;  // the unit the fields hold now
    std::string stackFolder_;                     // where the loaded stack's structure files are found
    // The substrate the last stack named (empty: none) and its structure, when it could be read.
    std::string stackSubstrate_;
    std::optional<StructureRecord> stackSubstrateRecord_;
    QString stackSubstrateProblem_;
    int generation_ = 0;
    bool pending_ = false;
    bool edited_ = false;  // the table changed by hand since the last load or save
};

}  // namespace velarix::ui
