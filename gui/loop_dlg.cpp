#include "gui/loop_dlg.h"

#include <cmath>
#include <limits>

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include "base/grouped_messages.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "calculation/prepared_calculation.h"
#include "calculation/value_range.h"
#include "core/physical_constants.h"
#include "dynamical/loop_darwin_width.h"
#include "gui/main_dlg.h"
#include "gui/help.h"
#include "gui/plot_panel.h"
#include "gui/qt_support/message_box.h"
#include "gui/table_copy.h"
#include "gui/tool_window.h"

namespace velarix::ui {
namespace {

// A loop that ends sooner shows no progress bar at all.
constexpr int PROGRESS_DELAY_MS = 500;
constexpr int POLL_INTERVAL_MS = 50;
constexpr double DEFAULT_EXTINCTION_FRACTION = 1e-6;
constexpr double DEFAULT_SCAN_HALF_WIDTH = 0.02;  // energy scans: the current energy +-2 %
constexpr int DEFAULT_SCAN_POINTS = 201;

QString ColumnTitle(LoopColumn column) {
    switch (column) {
    case LoopColumn::H: return QStringLiteral("h");
    case LoopColumn::K: return QStringLiteral("k");
    case LoopColumn::L: return QStringLiteral("l");
    case LoopColumn::Energy: return QStringLiteral("E (keV)");
    case LoopColumn::Temperature: return QStringLiteral("T (K)");
    case LoopColumn::Spacing: return QStringLiteral(u"d (Å)");
    case LoopColumn::BraggAngle: return QStringLiteral(u"θB (°)");
    case LoopColumn::RealF: return QStringLiteral("Re F");
    case LoopColumn::ImagF: return QStringLiteral("Im F");
    case LoopColumn::AbsF: return QStringLiteral("|F|");
    case LoopColumn::PhaseF: return QStringLiteral(u"Phase (°)");
    case LoopColumn::AbsChi: return QStringLiteral(u"|χh| (10⁻⁶)");
    case LoopColumn::Absorption: return QStringLiteral(u"μ₀₀₀ (µm⁻¹)");
    case LoopColumn::Multiplicity: return QStringLiteral("Multiplicity");
    case LoopColumn::DarwinWidth: return QStringLiteral(u"Darwin w. (µrad)");
    }
    return {};
}

// Axis titles carry the quantity and its unit.
QString AxisTitle(LoopColumn column) {
    switch (column) {
    case LoopColumn::Energy: return QStringLiteral("Photon energy (keV)");
    case LoopColumn::Temperature: return QStringLiteral("Crystal temperature (K)");
    case LoopColumn::Spacing: return QStringLiteral(u"Spacing d (Å)");
    case LoopColumn::BraggAngle: return QStringLiteral(u"Bragg angle θB (°)");
    case LoopColumn::RealF: return QStringLiteral("Re F (electrons)");
    case LoopColumn::ImagF: return QStringLiteral("Im F (electrons)");
    case LoopColumn::AbsF: return QStringLiteral("|F| (electrons)");
    case LoopColumn::PhaseF: return QStringLiteral(u"Phase of F (°)");
    case LoopColumn::AbsChi: return QStringLiteral(u"|χh| (10⁻⁶)");
    case LoopColumn::Absorption: return QStringLiteral(u"Linear absorption μ of 0 0 0 (µm⁻¹)");
    case LoopColumn::Multiplicity: return QStringLiteral("Multiplicity");
    case LoopColumn::DarwinWidth: return QStringLiteral(u"Darwin width, thick symmetric Bragg crystal (µrad)");
    default: return ColumnTitle(column);
    }
}

// How the readout under the plot names a column's value, and its unit.
struct Readout {
    QString Name, Unit;
};
Readout ReadoutOf(LoopColumn column) {
    switch (column) {
    case LoopColumn::Energy: return {QStringLiteral("E"), QStringLiteral("keV")};
    case LoopColumn::Temperature: return {QStringLiteral("T"), QStringLiteral("K")};
    case LoopColumn::Spacing: return {QStringLiteral("d"), QStringLiteral(u"Å")};
    case LoopColumn::BraggAngle: return {QStringLiteral(u"θB"), QStringLiteral(u"°")};
    case LoopColumn::RealF: return {QStringLiteral("Re F"), QStringLiteral("e")};
    case LoopColumn::ImagF: return {QStringLiteral("Im F"), QStringLiteral("e")};
    case LoopColumn::AbsF: return {QStringLiteral("|F|"), QStringLiteral("e")};
    case LoopColumn::PhaseF: return {QStringLiteral(u"φ"), QStringLiteral(u"°")};
    case LoopColumn::AbsChi: return {QStringLiteral(u"|χh|"), QStringLiteral(u"×10⁻⁶")};
    case LoopColumn::Absorption: return {QStringLiteral(u"μ"), QStringLiteral(u"µm⁻¹")};
    case LoopColumn::DarwinWidth: return {QStringLiteral("Darwin width"), QStringLiteral(u"µrad")};
    default: return {ColumnTitle(column), QString()};
    }
}

double Number(const QLineEdit* edit) { return ParseNumber(ToFileText(edit->text()).c_str()); }

// A range field's text for the reader that velarix-calc shares, without the blanks around it.
std::string FieldText(const QLineEdit* edit) { return ToFileText(edit->text().trimmed()); }

}  // namespace

// The loop's table for the view: texts to show, numbers to sort by.
class CLoopTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetTable(const LoopTable* table) {
        beginResetModel();
        table_ = table;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || table_ == nullptr ? 0 : static_cast<int>(table_->Texts.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || table_ == nullptr ? 0 : static_cast<int>(table_->Columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (table_ == nullptr || !index.isValid()) return {};
        const auto row = static_cast<std::size_t>(index.row()), column = static_cast<std::size_t>(index.column());
        if (role == Qt::DisplayRole) return FromFileText(table_->Texts[row][column]);
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::UserRole) {
            // Texts that are no number ("No diffraction!") sort before every number.
            const double value = table_->Values[row][column];
            return std::isnan(value) ? -std::numeric_limits<double>::infinity() : value;
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || table_ == nullptr) return {};
        if (orientation == Qt::Vertical) return section + 1;
        return ColumnTitle(table_->Columns[static_cast<std::size_t>(section)]);
    }

private:
    const LoopTable* table_ = nullptr;
};

struct CLoopDlg::Job {
    Kind What = REFLECTIONS;
    const ElementTables* Tables = nullptr;
    AnomalousChoice Anomalous;   // its Chantler tables are the main window's, as the element tables
    CrystalStructure Structure;  // a copy: the main window may replace its own meanwhile
    std::string EnergyText, TemperatureText;
    int Polarization = 0;
    MillerIndices Hkl{};
    ReflectionListOptions ListOptions;
    std::vector<double> Values;

    std::atomic<bool> CancelFlag{false};
    std::atomic<double> Progress{0};
    bool Completed = false;
    LoopTable Result;
    RecordingReporter Messages;
};

CLoopDlg::CLoopDlg(CMainDlg* mainWindow) : QDialog(mainWindow), main_(mainWindow) {
    setObjectName(QStringLiteral("loopWindow"));
    setWindowTitle(QString::fromLatin1(LOOP_WINDOW_TITLE));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    BuildLayout();
    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(POLL_INTERVAL_MS);
    connect(pollTimer_, &QTimer::timeout, this, &CLoopDlg::Poll);
    connect(main_, &CMainDlg::InputsChanged, this, &CLoopDlg::OnInputsChanged, Qt::QueuedConnection);
    ShowInputs();
}

CLoopDlg::~CLoopDlg() {
    if (job_) job_->CancelFlag = true;
    if (worker_.joinable()) worker_.join();
}

void CLoopDlg::BuildLayout() {
    inputsLabel_ = new QLabel(this);
    inputsLabel_->setObjectName(QStringLiteral("inputs"));
    inputsLabel_->setTextFormat(Qt::PlainText);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("kinds"));

    // Reflections
    auto* listPage = new QWidget(tabs_);
    minSpacing_ = new QLineEdit(listPage);
    minSpacing_->setObjectName(QStringLiteral("minSpacing"));
    extinction_ = new QLineEdit(FromFileText(FormatNumber(DEFAULT_EXTINCTION_FRACTION)), listPage);
    extinction_->setObjectName(QStringLiteral("extinction"));
    everyMember_ = new QCheckBox(QStringLiteral("List every mem&ber of a set"), listPage);
    everyMember_->setObjectName(QStringLiteral("everyMember"));
    connect(minSpacing_, &QLineEdit::textEdited, this, [this] { minSpacingEdited_ = true; });
    auto* listForm = new QGridLayout(listPage);
    auto* minLabel = new QLabel(QStringLiteral(u"d mi&n (Å):"), listPage);
    minLabel->setBuddy(minSpacing_);
    auto* extLabel = new QLabel(QStringLiteral("E&xtinct below:"), listPage);
    extLabel->setBuddy(extinction_);
    listForm->addWidget(minLabel, 0, 0);
    listForm->addWidget(minSpacing_, 0, 1);
    listForm->addWidget(new QLabel(QStringLiteral(u"(default: the Bragg limit λ/2)"), listPage), 0, 2);
    listForm->addWidget(extLabel, 1, 0);
    listForm->addWidget(extinction_, 1, 1);
    listForm->addWidget(new QLabel(QStringLiteral("× |F(0 0 0)|"), listPage), 1, 2);
    listForm->addWidget(everyMember_, 2, 0, 1, 3);
    listForm->setColumnStretch(3, 1);
    tabs_->addTab(listPage, QStringLiteral("&Reflections"));

    // Energy scan
    auto* energyPage = new QWidget(tabs_);
    energyFrom_ = new QLineEdit(energyPage);
    energyFrom_->setObjectName(QStringLiteral("energyFrom"));
    energyTo_ = new QLineEdit(energyPage);
    energyTo_->setObjectName(QStringLiteral("energyTo"));
    byStep_ = new QRadioButton(QStringLiteral("&Step (keV):"), energyPage);
    byPoints_ = new QRadioButton(QStringLiteral("Poi&nts:"), energyPage);
    byPoints_->setObjectName(QStringLiteral("byPoints"));
    byStep_->setObjectName(QStringLiteral("byStep"));
    byPoints_->setChecked(true);
    energyStep_ = new QLineEdit(QStringLiteral("0.001"), energyPage);
    energyStep_->setObjectName(QStringLiteral("energyStep"));
    energyPoints_ = new QSpinBox(energyPage);
    energyPoints_->setObjectName(QStringLiteral("energyPoints"));
    energyPoints_->setRange(1, static_cast<int>(MAX_SCAN_POINTS));
    energyPoints_->setValue(DEFAULT_SCAN_POINTS);
    for (QLineEdit* edit : {energyFrom_, energyTo_})
        connect(edit, &QLineEdit::textEdited, this, [this] { energyRangeEdited_ = true; });
    auto* energyForm = new QGridLayout(energyPage);
    auto* fromLabel = new QLabel(QStringLiteral("&From (keV):"), energyPage);
    fromLabel->setBuddy(energyFrom_);
    auto* toLabel = new QLabel(QStringLiteral("T&o (keV):"), energyPage);
    toLabel->setBuddy(energyTo_);
    energyForm->addWidget(fromLabel, 0, 0);
    energyForm->addWidget(energyFrom_, 0, 1);
    energyForm->addWidget(toLabel, 0, 2);
    energyForm->addWidget(energyTo_, 0, 3);
    energyForm->addWidget(byStep_, 1, 0);
    energyForm->addWidget(energyStep_, 1, 1);
    energyForm->addWidget(byPoints_, 1, 2);
    energyForm->addWidget(energyPoints_, 1, 3);
    energyForm->setColumnStretch(4, 1);
    tabs_->addTab(energyPage, QStringLiteral("&Energy scan"));

    // Temperature scan
    auto* temperaturePage = new QWidget(tabs_);
    temperatureFrom_ = new QLineEdit(QStringLiteral("10"), temperaturePage);
    temperatureFrom_->setObjectName(QStringLiteral("temperatureFrom"));
    temperatureTo_ = new QLineEdit(QStringLiteral("1000"), temperaturePage);
    temperatureTo_->setObjectName(QStringLiteral("temperatureTo"));
    temperatureStep_ = new QLineEdit(QStringLiteral("10"), temperaturePage);
    temperatureStep_->setObjectName(QStringLiteral("temperatureStep"));
    auto* temperatureForm = new QGridLayout(temperaturePage);
    const std::pair<const char16_t*, QLineEdit*> temperatureFields[] = {
        {u"&From (K):", temperatureFrom_}, {u"T&o (K):", temperatureTo_}, {u"&Step (K):", temperatureStep_}};
    int column = 0;
    for (const auto& [text, edit] : temperatureFields) {
        auto* label = new QLabel(QString::fromUtf16(text), temperaturePage);
        label->setBuddy(edit);
        temperatureForm->addWidget(label, 0, column++);
        temperatureForm->addWidget(edit, 0, column++);
    }
    temperatureForm->setColumnStretch(column, 1);
    tabs_->addTab(temperaturePage, QStringLiteral("Te&mperature scan"));

    // Results: the table beside the plot of a chosen column.
    model_ = new CLoopTableModel(this);
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(model_);
    sorted_->setSortRole(Qt::UserRole);
    tableView_ = new QTableView(this);
    tableView_->setObjectName(QStringLiteral("table"));
    tableView_->setModel(sorted_);
    tableView_->setSortingEnabled(true);
    tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_->setTabKeyNavigation(false);  // Tab goes on to the next control
    CopySelectedCellsOnCopyKey(*tableView_);
    // Copy table and Save table give the rows in the order the table shows them.
    connect(sorted_, &QAbstractItemModel::layoutChanged, this, &CLoopDlg::UpdatePanelTable);
    tableView_->verticalHeader()->setDefaultSectionSize(tableView_->fontMetrics().height() + 4);
    tableView_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tableView_->sortByColumn(-1, Qt::AscendingOrder);

    panel_ = new CPlotPanel(this);
    panel_->setObjectName(QStringLiteral("plotPanel"));
    plotChoice_ = new QComboBox(this);
    plotChoice_->setObjectName(QStringLiteral("plotChoice"));
    auto* plotLabel = new QLabel(QStringLiteral("P&lot:"), this);
    plotLabel->setBuddy(plotChoice_);
    connect(plotChoice_, &QComboBox::activated, this, [this] { Replot(); });

    auto* plotSide = new QWidget(this);
    auto* plotLayout = new QVBoxLayout(plotSide);
    plotLayout->setContentsMargins(0, 0, 0, 0);
    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(plotLabel);
    choiceRow->addWidget(plotChoice_, 1);
    plotLayout->addLayout(choiceRow);
    plotLayout->addWidget(panel_, 1);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(tableView_);
    splitter->addWidget(plotSide);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({850, 490});  // room for the table's columns without scrolling

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setRange(0, 1000);
    progress_->setTextVisible(true);
    progress_->setVisible(false);
    runButton_ = new QPushButton(QStringLiteral("R&un"), this);
    runButton_->setObjectName(QStringLiteral("runButton"));
    runButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setEnabled(false);
    cancelButton_->setAutoDefault(false);
    closeButton_ = new QPushButton(QStringLiteral("Close"), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setAutoDefault(false);
    connect(runButton_, &QPushButton::clicked, this, &CLoopDlg::Run);
    connect(cancelButton_, &QPushButton::clicked, this, &CLoopDlg::Cancel);
    connect(closeButton_, &QPushButton::clicked, this, &CLoopDlg::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddHelp(*this, LOOP_HELP_PAGE));
    buttons->addWidget(progress_, 1);
    buttons->addStretch();
    buttons->addWidget(runButton_);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(closeButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(inputsLabel_);
    layout->addWidget(tabs_);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    resize(1360, 680);
}

void CLoopDlg::SetKind(Kind kind) { tabs_->setCurrentIndex(kind); }

CLoopDlg::Kind CLoopDlg::CurrentKind() const { return static_cast<Kind>(tabs_->currentIndex()); }

void CLoopDlg::OnInputsChanged() {
    // Results never stand beside inputs they do not belong to, as in the main window.
    Cancel();
    ClearResults();
    ShowInputs();
}

void CLoopDlg::ShowInputs() {
    const MainWindowInputs in = main_->CurrentInputs();
    const QString name = in.Structure != nullptr && in.Structure->IsDefined()
                             ? FromFileText(in.Structure->CrystalName)
                             : QStringLiteral("No crystal structure is defined");
    const auto index = [](double v) { return QString::number(std::lround(v)); };
    inputsLabel_->setText(QStringLiteral(u"%1    E = %2 keV    T = %3 K    %4 polarization    h k l = %5 %6 %7")
                              .arg(name, FromFileText(in.EnergyText), FromFileText(in.TemperatureText),
                                   in.Polarization == 0 ? QStringLiteral(u"σ") : QStringLiteral(u"π"), index(in.H),
                                   index(in.K), index(in.L)) +
                          (in.Anomalous.Source == AnomalousSource::Chantler
                               ? QStringLiteral(u"    f′, f″: ") + AnomalousSourceText(in.Anomalous.Source)
                               : QString()));
    // Defaults that follow the energy until the user types his own.
    const double energy = ParseNumber(in.EnergyText.c_str());
    if (energy > 0 && std::isfinite(energy)) {
        if (!minSpacingEdited_) minSpacing_->setText(FromFileText(FormatNumber(HC_KEV_ANGSTROM / energy / 2)));
        if (!energyRangeEdited_) {
            energyFrom_->setText(FromFileText(FormatNumber(energy * (1 - DEFAULT_SCAN_HALF_WIDTH))));
            energyTo_->setText(FromFileText(FormatNumber(energy * (1 + DEFAULT_SCAN_HALF_WIDTH))));
        }
    }
}

void CLoopDlg::ClearResults() {
    table_ = LoopTable{};
    model_->SetTable(&table_);
    plotChoice_->clear();
    panel_->Clear();
    panel_->Replot();
}

void CLoopDlg::Run() {
    if (Running()) return;
    const MainWindowInputs in = main_->CurrentInputs();
    MessageBoxReporter boxes(this);
    auto job = std::make_shared<Job>();
    job->What = CurrentKind();
    job->Tables = in.Tables;
    job->Anomalous = in.Anomalous;
    if (in.Structure != nullptr) job->Structure = *in.Structure;
    job->EnergyText = in.EnergyText;
    job->TemperatureText = in.TemperatureText;
    job->Polarization = in.Polarization;
    job->Hkl = {static_cast<int>(std::lround(in.H)), static_cast<int>(std::lround(in.K)),
                static_cast<int>(std::lround(in.L))};

    // The checks of Calculate, with its messages, before anything else.
    {
        PreparedCalculation check(*in.Tables, &job->Structure, in.EnergyText, in.TemperatureText, in.Polarization,
                                  boxes, in.Anomalous);
        if (check.Outcome() != CalculationOutcome::Completed) {
            emit LoopFinished(false);
            return;
        }
    }
    const auto refuse = [&](const std::string& text) {
        boxes.Warn(text);
        emit LoopFinished(false);
    };
    switch (job->What) {
    case REFLECTIONS: {
        const double dMin = Number(minSpacing_), fraction = Number(extinction_);
        // A number too large for a double ("1e999") is refused as any other invalid one.
        if (!(dMin > 0) || !std::isfinite(dMin))
            return refuse("Please enter a positive smallest spacing d min (angstrom).   ");
        if (!(fraction >= 0) || !std::isfinite(fraction)) return refuse("Please enter an extinction threshold of 0 or more.   ");
        job->ListOptions = {dMin, !everyMember_->isChecked(), fraction};
        break;
    }
    case ENERGY_SCAN: {
        // The ranges are read as velarix-calc scan reads --energies and --temperatures.
        const std::string from = FieldText(energyFrom_), to = FieldText(energyTo_);
        RangeReading range = byPoints_->isChecked()
                                 ? ReadPointRange(from, to, energyPoints_->value(), SCAN_ENERGY_RANGE)
                                 : ReadStepRange(from, to, FieldText(energyStep_), SCAN_ENERGY_RANGE);
        if (!range.Read()) return refuse(range.Problem);
        job->Values = std::move(range.Values);
        break;
    }
    case TEMPERATURE_SCAN: {
        RangeReading range = ReadStepRange(FieldText(temperatureFrom_), FieldText(temperatureTo_),
                                           FieldText(temperatureStep_), SCAN_TEMPERATURE_RANGE);
        if (!range.Read()) return refuse(range.Problem);
        job->Values = std::move(range.Values);
        break;
    }
    }

    job_ = job;
    runButton_->setEnabled(false);
    cancelButton_->setEnabled(true);
    progress_->setValue(0);
    elapsed_.start();
    pollTimer_->start();
    worker_ = std::thread([job, this] {
        // A message that many rows share comes once, with their number, as velarix-calc prints it.
        GroupingReporter grouped(job->Messages, job->What == REFLECTIONS   ? "reflections"
                                                : job->What == ENERGY_SCAN ? "energies"
                                                                           : "temperatures");
        TableControl control;
        control.BeforeItemMessages = [&grouped] { grouped.NextItem(); };
        control.Cancel = &job->CancelFlag;
        control.Progress = &job->Progress;
        if (job->What == REFLECTIONS) {
            PreparedCalculation prepared(*job->Tables, &job->Structure, job->EnergyText, job->TemperatureText,
                                         job->Polarization, job->Messages, job->Anomalous);
            const std::vector<ReflectionListRow> rows =
                ListReflections(prepared, job->ListOptions, grouped, control);
            if (!job->CancelFlag.load()) {
                job->Result = MakeReflectionListTable(rows, job->ListOptions.Unique);
                AddDarwinWidthColumn(job->Result, rows, *job->Tables, job->Structure, job->EnergyText,
                                     job->TemperatureText, job->Polarization, &job->CancelFlag, job->Anomalous);
            }
            job->Completed = !job->CancelFlag.load();
        } else {
            ScanRequest request;
            request.Structure = &job->Structure;
            request.Hkl = job->Hkl;
            request.Variable = job->What == ENERGY_SCAN ? ScanVariable::Energy : ScanVariable::Temperature;
            request.Values = job->Values;
            request.EnergyText = job->EnergyText;
            request.TemperatureText = job->TemperatureText;
            request.Polarization = job->Polarization;
            request.Anomalous = job->Anomalous;
            request.WithForwardAbsorption = request.Variable == ScanVariable::Energy;
            const std::vector<ScanPoint> points = ScanReflection(*job->Tables, request, grouped, control);
            job->Completed = !job->CancelFlag.load();
            if (job->Completed) job->Result = MakeScanTable(request, points);
        }
        grouped.Flush();
        QMetaObject::invokeMethod(this, [this] { Finish(); }, Qt::QueuedConnection);
    });
}

void CLoopDlg::Cancel() {
    if (job_) job_->CancelFlag = true;
}

void CLoopDlg::reject() {
    if (Running()) {
        Cancel();
        return;
    }
    QDialog::reject();
}

void CLoopDlg::Poll() {
    if (!job_ || elapsed_.elapsed() < PROGRESS_DELAY_MS) return;
    progress_->setVisible(true);
    progress_->setValue(static_cast<int>(job_->Progress.load() * 1000));
}

void CLoopDlg::Finish() {
    if (worker_.joinable()) worker_.join();
    pollTimer_->stop();
    progress_->setVisible(false);
    runButton_->setEnabled(true);
    cancelButton_->setEnabled(false);
    const std::shared_ptr<Job> job = std::move(job_);
    if (!job) return;
    if (job->Completed) {
        table_ = std::move(job->Result);
        tableKind_ = job->What;
        ShowTable();
        ShowMessages(this, job->Messages.Messages);
    }
    emit LoopFinished(job->Completed);
}

void CLoopDlg::ShowTable() {
    tableView_->sortByColumn(-1, Qt::AscendingOrder);
    sorted_->sort(-1);
    model_->SetTable(&table_);
    FillPlotChoices();
    Replot();
}

void CLoopDlg::FillPlotChoices() {
    plotChoice_->clear();
    const LoopColumn x = tableKind_ == REFLECTIONS ? LoopColumn::Spacing : table_.Columns.front();
    for (std::size_t c = 0; c < table_.Columns.size(); ++c) {
        const LoopColumn column = table_.Columns[c];
        if (column == x || column == LoopColumn::H || column == LoopColumn::K || column == LoopColumn::L) continue;
        plotChoice_->addItem(ColumnTitle(column), static_cast<int>(c));
        if (column == LoopColumn::RealF)  // Re F and Im F together, the usual view across an edge
            plotChoice_->addItem(QStringLiteral("Re F and Im F"), -1);
    }
    const int absF = plotChoice_->findText(ColumnTitle(LoopColumn::AbsF));
    plotChoice_->setCurrentIndex(std::max(absF, 0));
}

void CLoopDlg::Replot() {
    panel_->Clear();
    if (table_.Columns.empty()) {
        panel_->Replot();
        return;
    }
    const std::size_t xColumn = tableKind_ == REFLECTIONS ? 3 : 0;
    const auto columnOf = [&](LoopColumn wanted) {
        for (std::size_t c = 0; c < table_.Columns.size(); ++c)
            if (table_.Columns[c] == wanted) return static_cast<int>(c);
        return -1;
    };
    std::vector<int> yColumns;
    const int chosen = plotChoice_->currentData().toInt();
    if (chosen >= 0) yColumns = {chosen};
    else yColumns = {columnOf(LoopColumn::RealF), columnOf(LoopColumn::ImagF)};

    const LoopColumn firstY = table_.Columns[static_cast<std::size_t>(yColumns[0])];
    const QString yTitle = yColumns.size() == 1 ? AxisTitle(firstY) : QStringLiteral("F (electrons)");
    panel_->SetAxes(AxisTitle(table_.Columns[xColumn]), yTitle);
    const Readout x = ReadoutOf(table_.Columns[xColumn]);
    panel_->SetReadout(x.Name, x.Unit, ReadoutOf(firstY).Unit);
    // The readout names the reflection of the point under the cursor.
    QStringList reflections;
    const int h = columnOf(LoopColumn::H), k = columnOf(LoopColumn::K), l = columnOf(LoopColumn::L);
    if (h >= 0 && k >= 0 && l >= 0)
        for (const std::vector<std::string>& row : table_.Texts)
            reflections << QStringLiteral("h k l = %1 %2 %3")
                               .arg(FromFileText(row[static_cast<std::size_t>(h)]),
                                    FromFileText(row[static_cast<std::size_t>(k)]),
                                    FromFileText(row[static_cast<std::size_t>(l)]));
    for (const int y : yColumns) {
        QVector<double> xs, ys;
        xs.reserve(static_cast<int>(table_.Values.size()));
        ys.reserve(static_cast<int>(table_.Values.size()));
        for (const std::vector<double>& row : table_.Values) {
            xs.push_back(row[xColumn]);
            ys.push_back(row[static_cast<std::size_t>(y)]);
        }
        QCPGraph* graph =
            panel_->AddSeries(ReadoutOf(table_.Columns[static_cast<std::size_t>(y)]).Name, xs, ys, false, reflections);
        if (tableKind_ == REFLECTIONS) {
            // One point per reflection: no line between neighbours in d.
            graph->setLineStyle(QCPGraph::lsNone);
            graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 5));
        }
    }
    UpdatePanelTable();
    panel_->Replot();
    if (tableKind_ == REFLECTIONS) {
        // Points on the border of the axes would be cut in half.
        QCustomPlot* plot = panel_->Plot();
        plot->xAxis->scaleRange(1.06);
        plot->yAxis->scaleRange(1.06);
        plot->replot();
    }
}

// The panel's table is the one velarix-calc prints, for Copy table and Save table..., its
// rows in the order the table on the screen shows them.
void CLoopDlg::UpdatePanelTable() {
    if (table_.Columns.empty()) return;
    const QStringList lines = FromFileText(table_.TableText).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty()) return;
    QVector<QStringList> rows;
    rows.reserve(sorted_->rowCount());
    for (int row = 0; row < sorted_->rowCount(); ++row) {
        const int source = sorted_->mapToSource(sorted_->index(row, 0)).row();
        if (source + 1 < lines.size()) rows.push_back(lines[source + 1].split(QLatin1Char('\t')));
    }
    panel_->SetTable(lines.front().split(QLatin1Char('\t')), rows);
}

CLoopDlg* ShowLoopWindow(CMainDlg* mainWindow) {
    auto* loop = mainWindow->findChild<CLoopDlg*>(QString(), Qt::FindDirectChildrenOnly);
    if (loop == nullptr) loop = new CLoopDlg(mainWindow);
    ShowToolWindow(*loop, *mainWindow);
    return loop;
}

}  // namespace velarix::ui
