#include "gui/layer_stack_panel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "base/file_replace.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "calculation/prepared_calculation.h"
#include "calculation/value_range.h"
#include "gui/input_fields.h"
#include "gui/main_dlg.h"
#include "gui/plot_panel.h"
#include "gui/qt_support/message_box.h"
#include "gui/structure_editor/modal_run.h"
#include "gui/stack_curve_run.h"
#include "gui/tool_window.h"
#include "layers/instrument_resolution.h"
#include "layers/stack_diffraction.h"
#include "layers/stack_file.h"
#include "layers/stack_materials.h"
#include "layers/stack_scan.h"
#include "structure/crystal_identity.h"
#include "structure/crystal_library.h"

namespace velarix::ui {
namespace {

constexpr int RECALCULATION_DELAY = 150;  // ms
constexpr int CURVE_POINTS = 4001;
// A curve expected to take longer on a machine of two cores is asked for first (the same stacks
// on every machine; the question gives the time on this one).
constexpr double LONG_RUN = 5;  // s
constexpr unsigned LONG_RUN_CORES = 2;
constexpr int PROGRESS_INTERVAL = 100;     // ms
constexpr double SAME_PEAK = 1.0;  // arcsec: layers whose peaks lie closer share one name
// Stands for the main window's structure in the stack text that the worker reads.
constexpr char MAIN_STRUCTURE_NAME[] = "(main-window-structure)";
const QString STACK_FILTER = QStringLiteral("Layer Stack Files (*.stack);;All Files (*)");

QString Text(double value) { return QString::fromStdString(FormatNumber(value)); }

std::string ProgramFolder() { return QCoreApplication::applicationDirPath().toStdString(); }

// The layers of a stack with its repeats written out (as a double: a count far beyond any
// integer type is still compared right).
double WrittenOutLayers(const StackDescription& stack) {
    double layers = 0;
    for (const StackGroupEntry& group : stack.Groups)
        layers += static_cast<double>(std::max(group.Repeat, 0)) * static_cast<double>(group.Layers.size());
    return layers;
}

LayerRowKind KindOfText(const QString& material) {
    const QString keyword = material.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
    return keyword == QLatin1String("repeat") ? LayerRowKind::Repeat
           : keyword == QLatin1String("end")  ? LayerRowKind::End
                                              : LayerRowKind::Layer;
}

// Groups not nested, each "repeat" closed by an "end" with at least one layer between them.
bool WellFormed(const std::vector<LayerRowKind>& rows) {
    bool inGroup = false;
    int layersInGroup = 0;
    for (const LayerRowKind kind : rows) {
        if (kind == LayerRowKind::Repeat) {
            if (inGroup) return false;
            inGroup = true;
            layersInGroup = 0;
        } else if (kind == LayerRowKind::End) {
            if (!inGroup || layersInGroup == 0) return false;
            inGroup = false;
        } else if (inGroup) {
            ++layersInGroup;
        }
    }
    return !inGroup;
}

// A problem of the stack text in the page's words: the text's line 1 is the surface, line n + 1
// the table's row n; an empty material cell is said as such rather than as the "?" the text
// holds for it.
QString PageWording(const QString& problem) {
    static const QRegularExpression LINE(QStringLiteral("^line (\\d+): (.*)$"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = LINE.match(problem);
    if (!match.hasMatch()) return problem;
    const int line = match.captured(1).toInt();
    const QString rest = match.captured(2);
    if (line <= 1) return QStringLiteral("Surface h k l: ") + rest;
    const QString row = QStringLiteral("Row %1 of the table: ").arg(line - 1);
    if (rest.contains(QStringLiteral("\"?\"")) || rest.contains(QStringLiteral("\"?:")))
        return row + QStringLiteral("the material is empty.");
    return row + rest;
}

std::vector<LibraryCrystal> ReadLibrary(Reporter& messages) {
    if (const auto folder = FindCrystalLibrary(ProgramFolder())) return ReadCrystalLibrary(*folder, messages);
    return {};
}

}  // namespace

struct CLayerStackPanel::Result {
    QString Problem;
    bool Cancelled = false;
    QString Title;  // the inputs the curve belongs to, after the substrate's name
    AngleUnit Unit = AngleUnit::Arcsecond;
    std::vector<double> Offsets, Curve;  // arcsec
    struct Peak {
        QString Name;
        double Offset = 0;  // arcsec
    };
    std::vector<Peak> Peaks;
};

CLayerStackPanel::CLayerStackPanel(CMainDlg* main, CPlotPanel* plot, QWidget* parent)
    : QWidget(parent), main_(main), panel_(plot) {
    setObjectName(QStringLiteral("layerStackPanel"));

    substrate_ = new QLabel(this);
    substrate_->setObjectName(QStringLiteral("substrate"));
    substrate_->setTextFormat(Qt::PlainText);
    substrate_->setWordWrap(true);
    surface_ = new QLineEdit(QStringLiteral("0 0 1"), this);
    surface_->setObjectName(QStringLiteral("surface"));
    surface_->setMaximumWidth(90);
    surface_->setToolTip(QStringLiteral("h k l of the surface plane, the wafer's outward normal."));

    layers_ = new QTableWidget(0, LAYER_COLUMN_COUNT, this);
    layers_->setObjectName(QStringLiteral("layers"));
    layers_->setHorizontalHeaderLabels({QStringLiteral("Material"), QStringLiteral("x"),
                                        QStringLiteral("Thickness (nm)"), QStringLiteral("Relaxation")});
    layers_->horizontalHeaderItem(MATERIAL_COLUMN)
        ->setToolTip(QStringLiteral("A crystal of the library or a structure file; A:B for an alloy."));
    layers_->horizontalHeaderItem(X_COLUMN)->setToolTip(QStringLiteral(u"x of the alloy A:B, A(1−x)B(x)."));
    layers_->horizontalHeaderItem(RELAXATION_COLUMN)
        ->setToolTip(QStringLiteral("0 pseudomorphic on the layer below, 1 relaxed."));
    layers_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layers_->horizontalHeader()->setSectionResizeMode(MATERIAL_COLUMN, QHeaderView::Stretch);
    layers_->setSelectionBehavior(QAbstractItemView::SelectRows);
    layers_->setSelectionMode(QAbstractItemView::SingleSelection);
    layers_->setTabKeyNavigation(false);  // Tab goes on to the buttons; the arrows move in the table
    layers_->setToolTip(QStringLiteral("From the substrate up. A row \"repeat N\" and a row \"end\" repeat the "
                                       "layers between them N times."));
    layers_->setMinimumWidth(320);

    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* add = button(QStringLiteral("&Add layer"), "addLayer");
    QPushButton* repeat = button(QStringLiteral("Repeat &group"), "addRepeat");
    QPushButton* remove = button(QStringLiteral("&Remove"), "removeRow");
    QPushButton* up = button(QStringLiteral("&Up"), "moveUp");
    QPushButton* down = button(QStringLiteral("Do&wn"), "moveDown");
    QPushButton* load = button(QStringLiteral("&Load stack..."), "loadStack");
    QPushButton* save = button(QStringLiteral("Sa&ve stack..."), "saveStack");

    scan_ = new QComboBox(this);
    scan_->setObjectName(QStringLiteral("stackScan"));
    scan_->addItems({QStringLiteral(u"ω–2θ"), QStringLiteral(u"ω (rocking)")});
    unit_ = new QComboBox(this);
    unit_->setObjectName(QStringLiteral("stackUnit"));
    unit_->addItems({AngleUnitText(AngleUnit::Arcsecond), AngleUnitText(AngleUnit::Microradian)});
    unit_->setToolTip(QStringLiteral(u"The unit of the offsets, the range and the resolution: 1 arcsec = 4.8481368 µrad."));
    from_ = NumberEdit(QStringLiteral("auto"), "stackFrom", this);
    to_ = NumberEdit(QStringLiteral("auto"), "stackTo", this);
    const QString rangeTip =
        QStringLiteral("Offsets from the substrate's Bragg angle. Empty: every peak and ten Darwin widths beyond.");
    from_->setToolTip(rangeTip);
    to_->setToolTip(rangeTip);
    incidence_ = new QComboBox(this);
    incidence_->setObjectName(QStringLiteral("incidence"));
    incidence_->addItems({QStringLiteral(u"low (θB − φ)"), QStringLiteral(u"high (θB + φ)")});
    polarization_ = new QComboBox(this);
    polarization_->setObjectName(QStringLiteral("polarization"));
    polarization_->addItems({QStringLiteral("unpolarized"), QStringLiteral(u"σ"), QStringLiteral(u"π")});
    resolution_ = NumberEdit(QStringLiteral("none"), "resolution", this);
    resolution_->setToolTip(QStringLiteral("Full width at half maximum of a Gaussian instrument resolution."));
    resolutionUnit_ = new QLabel(this);

    auto buddy = [this](const QString& text, QWidget* control) { return BuddyLabel(text, control, this); };
    auto* surfaceRow = new QHBoxLayout;
    surfaceRow->addWidget(buddy(QStringLiteral("Sur&face h k l:"), surface_));
    surfaceRow->addWidget(surface_);
    surfaceRow->addStretch(1);
    auto* editRow = new QHBoxLayout;
    for (QPushButton* b : {add, repeat, remove, up, down}) editRow->addWidget(b);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(load);
    fileRow->addWidget(save);
    fileRow->addStretch(1);

    auto* scanBox = new QGroupBox(QStringLiteral("Scan"), this);
    auto* scanForm = new QFormLayout(scanBox);
    auto* scanRow = new QHBoxLayout;
    scanRow->addWidget(scan_);
    scanRow->addSpacing(12);
    scanRow->addWidget(buddy(QStringLiteral("U&nit:"), unit_));
    scanRow->addWidget(unit_);
    scanRow->addStretch(1);
    scanForm->addRow(buddy(QStringLiteral("&Scan:"), scan_), scanRow);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(from_);
    rangeRow->addWidget(buddy(QStringLiteral("t&o"), to_));
    rangeRow->addWidget(to_);
    rangeRow->addStretch(1);
    scanForm->addRow(buddy(QStringLiteral("Fro&m:"), from_), rangeRow);
    scanForm->addRow(buddy(QStringLiteral("Inci&dence:"), incidence_), incidence_);
    scanForm->addRow(buddy(QStringLiteral("Polari&zation:"), polarization_), polarization_);
    auto* resolutionRow = new QHBoxLayout;
    resolutionRow->addWidget(resolution_);
    resolutionRow->addWidget(resolutionUnit_);
    resolutionRow->addStretch(1);
    scanForm->addRow(buddy(QStringLiteral("Resolut&ion:"), resolution_), resolutionRow);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(substrate_);
    layout->addLayout(surfaceRow);
    layout->addWidget(buddy(QStringLiteral("Layers, from the su&bstrate up:"), layers_));
    layout->addWidget(layers_, 1);
    layout->addLayout(editRow);
    layout->addLayout(fileRow);
    layout->addWidget(scanBox);

    recalculation_ = AddRecalculationTimer(*this, *main_, RECALCULATION_DELAY, [this] { Recalculate(); });
    // Whatever changes an input makes the curve shown stale at once, before the delay.
    auto later = [this] {
        MarkStale();
        recalculation_->start();
    };
    connect(main_, &CMainDlg::InputsChanged, this, &CLayerStackPanel::MarkStale);
    // Exit ends the program: a run must not keep it alive.
    connect(main_, &QDialog::finished, this, [this] {
        ended_ = true;
        recalculation_->stop();
        pending_ = false;
        if (run_) run_->Cancel = true;
    });
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(PROGRESS_INTERVAL);
    connect(progressTimer_, &QTimer::timeout, this, [this] {
        if (drawing_ && run_) panel_->ShowProgress(run_->Percent());
    });
    connect(panel_, &CPlotPanel::CancelRequested, this, [this] {
        if (drawing_) Cancel();
    });
    connect(layers_, &QTableWidget::itemChanged, this, later);
    for (QLineEdit* edit : {surface_, from_, to_, resolution_}) connect(edit, &QLineEdit::textEdited, this, later);
    for (QComboBox* box : {scan_, incidence_, polarization_}) connect(box, &QComboBox::currentIndexChanged, this, later);
    connect(unit_, &QComboBox::currentIndexChanged, this, [this] {
        // The fields keep the angles they hold, in the new unit.
        ConvertAngles(shownUnit_, Unit());
        shownUnit_ = Unit();
        resolutionUnit_->setText(AngleUnitText(shownUnit_) + QStringLiteral(" FWHM"));
        recalculation_->start();
    });
    resolutionUnit_->setText(AngleUnitText(shownUnit_) + QStringLiteral(" FWHM"));
    connect(add, &QPushButton::clicked, this, [this] {
        const int at = layers_->currentRow() < 0 ? layers_->rowCount() : layers_->currentRow() + 1;
        AddRow(at, {QStringLiteral("GaAs"), QString(), QStringLiteral("100"), QStringLiteral("0")});
        layers_->setCurrentCell(at, MATERIAL_COLUMN);
        recalculation_->start();
    });
    connect(repeat, &QPushButton::clicked, this, [this] {
        // Around the selected layer: "repeat 2" before it, "end" after it. Groups do not nest.
        if (!CanGroup(layers_->currentRow())) return;
        const int row = layers_->currentRow() < 0 ? layers_->rowCount() : layers_->currentRow();
        AddRow(std::min(row + 1, layers_->rowCount()), {QStringLiteral("end")});
        AddRow(row, {QStringLiteral("repeat 2")});
        layers_->setCurrentCell(row, MATERIAL_COLUMN);
        recalculation_->start();
    });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveRow(layers_->currentRow()); });
    repeat_ = repeat;
    // Queued: the table has settled (its current row after a removal) when the button follows.
    const auto followRow = [this] { repeat_->setEnabled(CanGroup(layers_->currentRow())); };
    connect(layers_, &QTableWidget::currentCellChanged, this, followRow, Qt::QueuedConnection);
    for (const auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(layers_->model(), change, this, followRow, Qt::QueuedConnection);
    connect(layers_->model(), &QAbstractItemModel::dataChanged, this, followRow, Qt::QueuedConnection);
    connect(up, &QPushButton::clicked, this, [this] { MoveRow(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveRow(1); });
    connect(load, &QPushButton::clicked, this, &CLayerStackPanel::LoadStackAs);
    connect(save, &QPushButton::clicked, this, &CLayerStackPanel::SaveStackAs);
    auto edited = [this] { edited_ = true; };
    connect(layers_, &QTableWidget::itemChanged, this, edited);
    for (QPushButton* b : {add, repeat, remove, up, down}) connect(b, &QPushButton::clicked, this, edited);

    ShowSubstrate();
    // Settled now rather than by the view's own delayed pass, which would move its viewport
    // under a window already shown.
    layers_->doItemsLayout();
}

CLayerStackPanel::~CLayerStackPanel() {
    if (run_) run_->Cancel = true;
    if (worker_ != nullptr) worker_->wait();
}

void CLayerStackPanel::Cancel() {
    recalculation_->stop();
    if (worker_ == nullptr) return;
    pending_ = false;
    userCancelled_ = true;
    run_->Cancel = true;
}

void CLayerStackPanel::MarkStale() {
    if (drawing_) panel_->SetStale(true);
}

AngleUnit CLayerStackPanel::Unit() const {
    return unit_->currentIndex() == 1 ? AngleUnit::Microradian : AngleUnit::Arcsecond;
}

bool CLayerStackPanel::Busy() const { return worker_ != nullptr; }

void CLayerStackPanel::SetDrawing(bool drawing) {
    if (!drawing && drawing_ && worker_ != nullptr) {
        // The plate's curve takes the plot: this run would be thrown away.
        pending_ = false;
        userCancelled_ = false;
        run_->Cancel = true;
        panel_->ShowProgress(-1);
    }
    drawing_ = drawing;
    if (drawing) Recalculate();
}

void CLayerStackPanel::ConvertAngles(AngleUnit from, AngleUnit to) {
    for (QLineEdit* edit : {from_, to_, resolution_}) ConvertAngleField(edit, from, to);
}

void CLayerStackPanel::AddRow(int at, const QStringList& cells) {
    const QSignalBlocker quiet(layers_);
    layers_->insertRow(at);
    for (int column = 0; column < LAYER_COLUMN_COUNT; ++column) {
        auto* item = new QTableWidgetItem(cells.value(column));
        const bool marker = cells.size() == 1;  // repeat and end rows hold only their first cell
        if (marker && column > 0) item->setFlags(Qt::ItemIsEnabled);
        layers_->setItem(at, column, item);
    }
}

LayerRowKind CLayerStackPanel::KindOf(int row) const {
    const QTableWidgetItem* item = layers_->item(row, MATERIAL_COLUMN);
    return KindOfText(item != nullptr ? item->text() : QString());
}

std::vector<LayerRowKind> CLayerStackPanel::Kinds() const {
    std::vector<LayerRowKind> kinds;
    for (int row = 0; row < layers_->rowCount(); ++row) kinds.push_back(KindOf(row));
    return kinds;
}

bool CLayerStackPanel::CanGroup(int row) const {
    if (row < 0) return true;  // a new group at the end
    if (KindOf(row) != LayerRowKind::Layer) return false;
    // Inside a group when the nearest marker above it is a "repeat".
    for (int above = row - 1; above >= 0; --above)
        if (const LayerRowKind kind = KindOf(above); kind != LayerRowKind::Layer) return kind == LayerRowKind::End;
    return true;
}

// A "repeat" row goes with its "end" and an "end" with its "repeat"; the group's layers stay.
void CLayerStackPanel::RemoveRow(int row) {
    if (row < 0 || row >= layers_->rowCount()) return;
    int partner = -1;
    if (KindOf(row) == LayerRowKind::Repeat) {
        for (int below = row + 1; below < layers_->rowCount() && partner < 0; ++below)
            if (KindOf(below) != LayerRowKind::Layer) partner = KindOf(below) == LayerRowKind::End ? below : row;
    } else if (KindOf(row) == LayerRowKind::End) {
        for (int above = row - 1; above >= 0 && partner < 0; --above)
            if (KindOf(above) != LayerRowKind::Layer) partner = KindOf(above) == LayerRowKind::Repeat ? above : row;
    }
    if (partner > row) layers_->removeRow(partner);
    layers_->removeRow(row);
    if (partner >= 0 && partner < row) layers_->removeRow(partner);
    MarkStale();
    recalculation_->start();
}

void CLayerStackPanel::MoveRow(int by) {
    const int row = layers_->currentRow();
    const int target = row + by;
    if (row < 0 || target < 0 || target >= layers_->rowCount()) return;
    // A move that would nest, empty or open a group is not made.
    std::vector<LayerRowKind> kinds = Kinds();
    const bool wasWellFormed = WellFormed(kinds);
    std::swap(kinds[static_cast<std::size_t>(row)], kinds[static_cast<std::size_t>(target)]);
    if (wasWellFormed && !WellFormed(kinds)) return;
    const QSignalBlocker quiet(layers_);
    for (int column = 0; column < LAYER_COLUMN_COUNT; ++column) {
        QTableWidgetItem* a = layers_->takeItem(row, column);
        QTableWidgetItem* b = layers_->takeItem(target, column);
        layers_->setItem(row, column, b);
        layers_->setItem(target, column, a);
    }
    layers_->setCurrentCell(target, layers_->currentColumn());
    MarkStale();
    recalculation_->start();
}

QString CLayerStackPanel::LayerLines() const {
    QString text;
    for (int row = 0; row < layers_->rowCount(); ++row) {
        auto cell = [&](int column) {
            const QTableWidgetItem* item = layers_->item(row, column);
            return item == nullptr ? QString() : item->text().trimmed();
        };
        const QString material = cell(MATERIAL_COLUMN);
        const QString keyword = material.section(QLatin1Char(' '), 0, 0).toLower();
        if (keyword == QLatin1String("repeat") || keyword == QLatin1String("end")) {
            text += material + QLatin1Char('\n');
            continue;
        }
        QString line = QStringLiteral("layer ") + (material.isEmpty() ? QStringLiteral("?") : material);
        if (!cell(X_COLUMN).isEmpty()) line += QLatin1Char(':') + cell(X_COLUMN);
        line += QLatin1Char(' ') + (cell(THICKNESS_COLUMN).isEmpty() ? QStringLiteral("0") : cell(THICKNESS_COLUMN));
        if (!cell(RELAXATION_COLUMN).isEmpty()) line += QStringLiteral(" relaxation ") + cell(RELAXATION_COLUMN);
        text += line + QLatin1Char('\n');
    }
    return text;
}

QString CLayerStackPanel::StackText() const {
    return QStringLiteral("substrate %1 surface %2\n").arg(QLatin1String(MAIN_STRUCTURE_NAME), surface_->text().simplified()) +
           LayerLines();
}

// The page's table holds crystalline layers: a stack with amorphous media, which are for
// reflectivity, is refused with the line of the first, rather than read as crystal names.
static std::optional<std::string> AmorphousMediaProblem(const StackDescription& stack) {
    if (stack.SubstrateIsAmorphous())
        return "line " + std::to_string(stack.SubstrateLine) + ": the amorphous substrate " + stack.Substrate +
               " is for reflectivity; the Layers page takes crystalline layers only";
    for (const StackGroupEntry& group : stack.Groups)
        for (const StackLayerEntry& layer : group.Layers)
            if (layer.IsAmorphous())
                return "line " + std::to_string(layer.Line) + ": the amorphous film " + layer.Material.First +
                       " is for reflectivity; the Layers page takes crystalline layers only";
    return std::nullopt;
}

bool CLayerStackPanel::SetStackText(const QString& text, QString* problem) {
    const StackReadResult read = ParseStackText(ToFileText(text));
    if (!read.Stack) {
        if (problem != nullptr) *problem = FromFileText(read.Problem);
        return false;
    }
    if (const auto amorphous = AmorphousMediaProblem(*read.Stack)) {
        if (problem != nullptr) *problem = FromFileText(*amorphous);
        return false;
    }
    TakeStack(*read.Stack);
    return true;
}

bool CLayerStackPanel::LoadStack(const QString& path, QString* problem) {
    const StackReadResult read = ReadStackFile(path.toStdString());
    if (!read.Stack) {
        if (problem != nullptr) *problem = QString::fromStdString(read.Problem);
        return false;
    }
    if (const auto amorphous = AmorphousMediaProblem(*read.Stack)) {
        if (problem != nullptr) *problem = path + QStringLiteral(": ") + FromFileText(*amorphous);
        return false;
    }
    // Structure files named in it are found beside it.
    stackFolder_ = std::filesystem::path(path.toStdString()).parent_path().string();
    TakeStack(*read.Stack);
    return true;
}

void CLayerStackPanel::TakeStack(const StackDescription& stack) {
    edited_ = false;
    {
        const QSignalBlocker quiet(layers_);
        layers_->setRowCount(0);
        surface_->setText(QStringLiteral("%1 %2 %3").arg(stack.Surface[0]).arg(stack.Surface[1]).arg(stack.Surface[2]));
        for (const StackGroupEntry& group : stack.Groups) {
            const bool repeated = group.Repeated || group.Repeat != 1 || group.Layers.size() != 1;
            if (repeated) AddRow(layers_->rowCount(), {QStringLiteral("repeat %1").arg(group.Repeat)});
            for (const StackLayerEntry& layer : group.Layers) {
                const MaterialChoice& m = layer.Material;
                AddRow(layers_->rowCount(),
                       {FromFileText(m.IsAlloy() ? m.First + ":" + m.Second : m.First),
                        m.IsAlloy() ? QString::fromStdString(MaterialText(m)).section(QLatin1Char(':'), 2) : QString(),
                        Text(layer.ThicknessNm), Text(layer.Relaxation)});
            }
            if (repeated) AddRow(layers_->rowCount(), {QStringLiteral("end")});
        }
    }
    if (stack.Substrate != MAIN_STRUCTURE_NAME) OfferSubstrate(stack.Substrate);
    ShowSubstrate();
    Recalculate();
}

// The stack's substrate, when it is not the main window's structure already, is offered to the
// main window; No leaves the main window's structure as the substrate.
void CLayerStackPanel::OfferSubstrate(const std::string& name) {
    stackSubstrate_ = name;
    stackSubstrateRecord_.reset();
    stackSubstrateProblem_.clear();
    RecordingReporter quiet;
    const std::vector<LibraryCrystal> library = ReadLibrary(quiet);
    std::string problem;
    std::optional<EpitaxialMaterial> material = LibraryMaterialLookup(library, stackFolder_, quiet)(name, &problem);
    if (!material) {
        stackSubstrateProblem_ = FromFileText(problem);
        return;
    }
    stackSubstrateRecord_ = material->Structure;
    const CrystalStructure& current = main_->Structure();
    if (current.IsDefined() && SameCrystal(RecordFromStructure(current), material->Structure)) return;
    const QString stackName = FromFileText(name);
    const QString question =
        current.IsDefined()
            ? QStringLiteral("The stack's substrate, %1, differs from the main window's structure, %2.\n\n"
                             "Load %1 into the main window? No keeps %2 as the substrate.")
                  .arg(stackName, FromFileText(current.CrystalName))
            : QStringLiteral("The main window has no crystal structure.\n\nLoad the stack's substrate, %1, into it?")
                  .arg(stackName);
    if (AskYesNo(this, ToFileText(question))) main_->SetStructure(StructureFromRecord(material->Structure));
}

void CLayerStackPanel::ShowSubstrate() {
    const CrystalStructure& current = main_->Structure();
    QString text = current.IsDefined()
                       ? QStringLiteral("Substrate: %1, the main window's structure.").arg(FromFileText(current.CrystalName))
                       : QStringLiteral("Substrate: none; the main window has no crystal structure.");
    if (!stackSubstrate_.empty()) {
        const QString named = FromFileText(stackSubstrate_);
        if (!stackSubstrateRecord_)
            text += QStringLiteral(" The stack's substrate %1 cannot be used: %2").arg(named, stackSubstrateProblem_);
        else if (!current.IsDefined() || !SameCrystal(RecordFromStructure(current), *stackSubstrateRecord_))
            text += QStringLiteral(" The stack named %1.").arg(named);
    }
    substrate_->setText(text);
}

QString CLayerStackPanel::SubstrateText() const { return substrate_->text(); }

std::optional<std::string> CLayerStackPanel::SubstrateNameInUse(const std::string& saveFolder, QString* problem) const {
    const CrystalStructure& current = main_->Structure();
    if (!current.IsDefined()) {
        *problem = QStringLiteral("The main window has no crystal structure to be the substrate.");
        return std::nullopt;
    }
    const StructureRecord record = RecordFromStructure(current);
    RecordingReporter quiet;
    const std::vector<LibraryCrystal> library = ReadLibrary(quiet);
    if (stackSubstrateRecord_ && SameCrystal(record, *stackSubstrateRecord_)) {
        if (FindCrystal(library, stackSubstrate_) != nullptr) return stackSubstrate_;
        // A structure file: named from the folder the stack goes to.
        std::filesystem::path file(stackSubstrate_);
        if (file.is_relative()) file = std::filesystem::absolute(std::filesystem::path(stackFolder_) / file);
        return std::filesystem::proximate(file.lexically_normal(), std::filesystem::absolute(saveFolder)).string();
    }
    if (const LibraryCrystal* crystal = LibraryCrystalOf(library, record, quiet)) return crystal->Name;
    *problem = QStringLiteral("The main window's structure, %1, is no crystal of the library, and a stack file names "
                              "its substrate by a library name or a structure file. Save the structure as a file, "
                              "or write its name into the stack file by hand.")
                   .arg(FromFileText(current.CrystalName));
    return std::nullopt;
}

namespace {

// The file dialogs of the page; empty when cancelled. A name saved without an extension gets
// ".stack", which the Load dialog lists.
QString AskStackPath(QWidget* parent, bool save) {
    QFileDialog dialog(parent, save ? QStringLiteral("Save Layer Stack") : QStringLiteral("Load Layer Stack"),
                       LastSaveFolder(), STACK_FILTER);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    QString path = dialog.selectedFiles().constFirst();
    if (save && QFileInfo(path).suffix().isEmpty() && dialog.selectedNameFilter() == STACK_FILTER.section(QStringLiteral(";;"), 0, 0))
        path += QStringLiteral(".stack");
    return path;
}

}  // namespace

bool CLayerStackPanel::MayReplaceTable() {
    if (!edited_ || layers_->rowCount() == 0) return true;
    return AskYesNo(this, "The layers in the table were changed and not saved.\n\nLoad a stack in their place?");
}

void CLayerStackPanel::LoadStackAs() {
    if (!MayReplaceTable()) return;
    const QString path = AskStackPath(this, false);
    QString problem;
    if (!path.isEmpty() && !LoadStack(path, &problem)) ShowMessage(this, Message{ToFileText(problem)});
}

void CLayerStackPanel::SaveStackAs() {
    // A substrate that a stack file cannot name is said before the dialog, not after it.
    QString problem;
    if (!SubstrateNameInUse(stackFolder_.empty() ? "." : stackFolder_, &problem)) {
        ShowMessage(this, Message{ToFileText(problem)});
        return;
    }
    const QString path = AskStackPath(this, true);
    if (path.isEmpty()) return;
    if (!SaveStack(path, &problem)) ShowMessage(this, Message{ToFileText(problem)});
}

bool CLayerStackPanel::SaveStack(const QString& path, QString* problem) {
    QString unused;
    QString& why = problem != nullptr ? *problem : unused;
    const std::string file = path.toStdString();
    const std::optional<std::string> substrate =
        SubstrateNameInUse(std::filesystem::path(file).parent_path().string(), &why);
    if (!substrate) return false;
    StackReadResult read = ParseStackText(ToFileText(StackText()));
    if (!read.Stack) {
        why = FromFileText(read.Problem);
        return false;
    }
    read.Stack->Substrate = *substrate;
    int error = 0;
    if (ReplaceFileContents(file, velarix::StackText(*read.Stack), &error) != FileWriteResult::Written) {
        why = QStringLiteral("The file %1 could not be written.").arg(path);
        if (error != 0) why += QStringLiteral("\n\n%1.").arg(QString::fromStdString(SystemErrorText(error)));
        return false;
    }
    edited_ = false;
    return true;
}

void CLayerStackPanel::ShowProblem(const QString& text) {
    problem_ = text;
    emit ProblemChanged(text);
    if (text.isEmpty() || !drawing_) return;
    panel_->Clear();
    SetAxes();
    panel_->Replot();
}

// The page's own axes, also when there is no curve to show.
void CLayerStackPanel::SetAxes() {
    const QString unitText = AngleUnitText(Unit());
    panel_->SetAxes((scan_->currentIndex() == 1 ? QStringLiteral(u"Δω from the substrate's Bragg angle (%1)")
                                                : QStringLiteral(u"Δω (ω–2θ) from the substrate's Bragg angle (%1)"))
                        .arg(unitText),
                    QStringLiteral("Reflectivity"), false, true);
    panel_->SetReadout(QStringLiteral(u"Δω"), unitText, QString());
}

bool CLayerStackPanel::ConfirmLongRun(double layers) {
    if (layers <= static_cast<double>(confirmedLayers_)) return true;
    const bool both = polarization_->currentIndex() == 0;
    const auto count = static_cast<std::size_t>(std::min(layers, 1e15));
    if (EstimatedStackCurveSeconds(count, CURVE_POINTS, both, LONG_RUN_CORES) <= LONG_RUN) return true;
    const double seconds = EstimatedStackCurveSeconds(count, CURVE_POINTS, both);
    const QString duration = seconds < 120 ? QStringLiteral("%1 seconds").arg(std::ceil(seconds))
                             : seconds < 7200 ? QStringLiteral("%1 minutes").arg(std::ceil(seconds / 60))
                                              : QStringLiteral("%1 hours").arg(std::ceil(seconds / 3600));
    asking_ = true;
    const bool yes = AskYesNo(this, ToFileText(QStringLiteral("The stack has %1 layers with its repeats written out: "
                                                              "its curve takes about %2.\n\nCompute it? The "
                                                              "calculation can be cancelled while it runs.")
                                                   .arg(QLocale::c().toString(layers, 'f', 0), duration)));
    asking_ = false;
    if (yes) confirmedLayers_ = static_cast<std::size_t>(std::min(layers, 1e18));
    return yes;
}

void CLayerStackPanel::Recalculate() {
    recalculation_->stop();
    ShowSubstrate();
    if (!drawing_) return;  // the plate's curve is shown: this one waits until the page is chosen
    if (asking_ || ended_) return;  // the question about a long run comes first; after Exit nothing runs
    panel_->SetStale(true);
    if (worker_ != nullptr) {
        // The running curve is stale: it stops, and the new one starts when it has.
        pending_ = true;
        run_->Cancel = true;
        return;
    }
    userCancelled_ = false;
    const StackReadResult described = ParseStackText(ToFileText(StackText()));
    // A stack that does not read is refused by the run, with the reason.
    const double layers = described.Stack ? WrittenOutLayers(*described.Stack) : 0;
    if (!ConfirmLongRun(layers))
        return ShowProblem(QStringLiteral("The curve of this stack is not computed: it would take long. Any change of "
                                          "the layers or the inputs asks again."));
    const MainWindowInputs inputs = main_->CurrentInputs();
    if (inputs.Tables == nullptr) return ShowProblem(QStringLiteral("The element data are not loaded."));
    const std::string stackText = ToFileText(StackText());
    std::optional<CrystalStructure> mainStructure;
    if (inputs.Structure != nullptr && inputs.Structure->IsDefined()) mainStructure = *inputs.Structure;
    StackReflection reflection;
    reflection.H = static_cast<int>(inputs.H);
    reflection.K = static_cast<int>(inputs.K);
    reflection.L = static_cast<int>(inputs.L);
    reflection.EnergyKev = ParseNumber(inputs.EnergyText.c_str());
    reflection.Temperature = CrystalTemperatureOf(ParseNumber(inputs.TemperatureText.c_str()));
    reflection.Side = incidence_->currentIndex() == 1 ? Incidence::High : Incidence::Low;
    reflection.Anomalous = inputs.Anomalous;  // the main window's f', f'' source
    reflection.Polarization = polarization_->currentIndex() == 1   ? StackPolarization::Sigma
                              : polarization_->currentIndex() == 2 ? StackPolarization::Pi
                                                                   : StackPolarization::Unpolarized;
    const StackScanKind scan = scan_->currentIndex() == 1 ? StackScanKind::Omega : StackScanKind::OmegaTwoTheta;
    const AngleUnit unit = Unit();
    double resolution = 0;  // arcsec
    if (!resolution_->text().trimmed().isEmpty()) {
        bool ok = false;
        const double typed = QLocale::c().toDouble(resolution_->text().trimmed(), &ok);
        if (!ok || !IsStackResolution(typed, unit))
            return ShowProblem(QStringLiteral("The resolution must be a number of %1 from 0 to %2.")
                                   .arg(AngleUnitText(unit),
                                        QString::fromStdString(FormatNumber(MaxStackResolution(unit)))));
        resolution = UnitToArcseconds(typed, unit);
    }
    const std::string fromText = ToFileText(from_->text().trimmed()), toText = ToFileText(to_->text().trimmed());
    const ElementTables* tables = inputs.Tables;
    // After the substrate's name, which the run finds (the library's name of the structure).
    const QString title = QStringLiteral(" %1 %2 %3, %4 keV, %5 K, %6 on the substrate")
                              .arg(reflection.H)
                              .arg(reflection.K)
                              .arg(reflection.L)
                              .arg(Text(reflection.EnergyKev), Text(reflection.Temperature))
                              .arg(layers == 1 ? QStringLiteral("1 layer")
                                                : QStringLiteral("%1 layers").arg(QLocale::c().toString(layers, 'f', 0)));
    const std::string programFolder = ProgramFolder();
    const std::filesystem::path stackFolder = stackFolder_;

    auto result = std::make_shared<Result>();
    result->Unit = unit;
    result->Title = title;
    run_ = std::make_shared<StackCurveProgress>();
    const std::shared_ptr<StackCurveProgress> progress = run_;
    const int generation = ++generation_;
    worker_ = QThread::create([=] {
        const StackReadResult read = ParseStackText(stackText);
        if (!read.Stack) {
            result->Problem = PageWording(FromFileText(read.Problem));
            return;
        }
        SilentReporter quiet;
        std::vector<LibraryCrystal> library;
        if (const auto folder = FindCrystalLibrary(programFolder)) library = ReadCrystalLibrary(*folder, quiet);
        const MaterialLookup files = LibraryMaterialLookup(library, stackFolder, quiet);
        const MaterialLookup lookup = [&](const std::string& name, std::string* problem) -> std::optional<EpitaxialMaterial> {
            if (name != MAIN_STRUCTURE_NAME) return files(name, problem);
            if (!mainStructure) {
                *problem = "no substrate: the main window has no structure";
                return std::nullopt;
            }
            EpitaxialMaterial material;
            material.Name = mainStructure->CrystalName;
            material.Structure = RecordFromStructure(*mainStructure);
            // The library's crystal that it is lends its name, elastic constants and type.
            if (const LibraryCrystal* crystal = LibraryCrystalOf(library, material.Structure, quiet)) {
                material.Name = crystal->Name;
                material.Elastic = crystal->Elastic;
                material.StructureType = crystal->StructureType;
            }
            return material;
        };
        std::string problem;
        const std::optional<LayerStack> stack = ResolveStack(*read.Stack, lookup, &problem);
        if (!stack) {
            result->Problem = PageWording(FromFileText(problem));
            return;
        }
        RecordingReporter messages;
        const std::optional<PreparedStack> prepared =
            PrepareStack(*tables, *stack, reflection, messages, &problem, &progress->Cancel);
        if (progress->Cancel.load()) {
            result->Cancelled = true;
            return;
        }
        if (!prepared) {
            result->Problem = FromFileText(problem);
            return;
        }
        // The range as the plate's: an empty field stands for its default end.
        const StackScanRange automatic = DefaultStackRange(*prepared, scan);
        const auto end = [&](const std::string& typed, double arcsec) {
            return typed.empty() ? FormatNumber(ArcsecondsToUnit(arcsec, unit)) : typed;
        };
        const RangeReading range =
            ReadPointRange(end(fromText, automatic.Start), end(toText, automatic.Stop), CURVE_POINTS, OFFSET_RANGE);
        if (!range.Read()) {
            result->Problem = FromFileText(range.Problem);
            return;
        }
        if (!(range.Values.back() > range.Values.front())) {
            result->Problem = QStringLiteral("The scan range must end above its start.");
            return;
        }
        for (const double value : range.Values) result->Offsets.push_back(UnitToArcseconds(value, unit));
        if (const std::string outside =
                ScanOffsetProblem(prepared->Substrate.Sigma, ScanKind::Angle,
                                  result->Offsets.front() * MICRORADIANS_PER_ARCSECOND,
                                  result->Offsets.back() * MICRORADIANS_PER_ARCSECOND);
            !outside.empty()) {
            // The bounds come in microradians, the unit of the plate's scan.
            result->Problem = FromFileText(outside);
            if (unit == AngleUnit::Arcsecond)
                result->Problem += QStringLiteral(" (1 arcsec = %1 microradians.)").arg(Text(MICRORADIANS_PER_ARCSECOND));
            return;
        }
        std::optional<std::vector<double>> curve = ComputeStackCurveInSlices(*prepared, scan, result->Offsets, *progress);
        if (!curve) {
            result->Cancelled = true;
            return;
        }
        result->Curve = std::move(*curve);
        if (resolution > 0) result->Curve = ConvolveWithGaussian(result->Offsets, result->Curve, resolution);
        auto peakOf = [&](const LayerReflection& layer) {
            return scan == StackScanKind::Omega ? layer.PeakOmega : layer.PeakOmegaTwoTheta;
        };
        result->Title.prepend(FromFileText(prepared->Substrate.Name));
        result->Peaks.push_back({QStringLiteral("substrate ") + FromFileText(prepared->Substrate.Name),
                                 peakOf(prepared->Substrate)});
        for (const LayerReflection& layer : prepared->Layers) {
            const QString name = FromFileText(layer.Name);
            const double at = peakOf(layer);
            const bool known = std::any_of(result->Peaks.begin(), result->Peaks.end(), [&](const Result::Peak& p) {
                return std::fabs(p.Offset - at) < SAME_PEAK;
            });
            if (!known) result->Peaks.push_back({name, at});
        }
    });
    worker_->setParent(this);  // the destructor waits for it first
    connect(worker_, &QThread::finished, this, [this, result, generation] {
        worker_->deleteLater();
        worker_ = nullptr;
        run_.reset();
        progressTimer_->stop();
        if (drawing_) panel_->ShowProgress(-1);
        if (pending_) {
            pending_ = false;
            Recalculate();
            return;
        }
        if (result->Cancelled) {
            if (userCancelled_ && generation == generation_)
                ShowProblem(QStringLiteral("The calculation was cancelled. Any change of the layers or the inputs "
                                           "starts it again."));
            return;
        }
        Show(result, generation);
    });
    if (drawing_) panel_->ShowProgress(0);
    progressTimer_->start();
    worker_->start();
}

void CLayerStackPanel::Show(const std::shared_ptr<Result>& result, int generation) {
    if (generation != generation_ || !drawing_) return;
    if (!result->Problem.isEmpty()) return ShowProblem(result->Problem);
    ShowProblem(QString());
    const AngleUnit unit = result->Unit;
    QVector<double> x, y(result->Curve.begin(), result->Curve.end());
    QVector<QStringList> rows;
    for (std::size_t i = 0; i < result->Offsets.size(); ++i) {
        x << ArcsecondsToUnit(result->Offsets[i], unit);
        rows << QStringList{Text(x.back()), Text(y[static_cast<qsizetype>(i)])};
    }
    panel_->Clear();
    SetAxes();
    panel_->SetTitle(result->Title);
    panel_->AddSeries(QStringLiteral("Reflectivity"), x, y);
    bool first = true;
    for (const Result::Peak& peak : result->Peaks) {
        panel_->AddMarker(ArcsecondsToUnit(peak.Offset, unit), peak.Name, first);
        first = false;
    }
    panel_->SetTable({OffsetColumnName(unit), QStringLiteral("reflectivity")}, rows);
    panel_->Replot();
    emit CurveShown();
}

}  // namespace velarix::ui
