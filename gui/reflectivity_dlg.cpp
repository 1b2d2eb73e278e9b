#include "gui/reflectivity_dlg.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include "base/number_format.h"
#include "core/absorption_edges.h"
#include "core/element_symbols.h"
#include "gui/help.h"
#include "gui/main_dlg.h"
#include "gui/plot_panel.h"
#include "gui/qt_support/message_box.h"
#include "gui/tool_window.h"
#include "layers/electron_density_profile.h"
#include "layers/filter_transmission.h"
#include "layers/optics_request.h"
#include "layers/reflectivity_stack.h"
#include "layers/stack_file.h"
#include "layers/stack_materials.h"

namespace velarix::ui {
namespace {

constexpr int RECALCULATION_DELAY = 150;  // ms
constexpr int PROFILE_POINTS = 1001;
constexpr int TRANSMISSION_EDGE_LIMIT = 40;  // edge labels beyond these are left to zooming
const QString STACK_FILTER = QStringLiteral("Layer Stack Files (*.stack);;All Files (*)");
const QString DEFAULT_ENERGIES = QStringLiteral("5:40:0.02");

QString Text(double value) { return QString::fromStdString(FormatNumber(value)); }
QString FromStd(const std::string& text) { return QString::fromStdString(text); }

QString Cell(const QTableWidget& table, int row, int column) {
    const QTableWidgetItem* item = table.item(row, column);
    return item == nullptr ? QString() : item->text().trimmed();
}

QTableWidget* MakeTable(QWidget* parent, const QStringList& header, const char* name) {
    auto* table = new QTableWidget(0, int(header.size()), parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(header);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
    table->setTabKeyNavigation(false);  // Tab leaves the table, arrows move within it
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

void SetRow(QTableWidget& table, int row, const QStringList& cells) {
    for (int column = 0; column < table.columnCount(); ++column)
        table.setItem(row, column, new QTableWidgetItem(column < cells.size() ? cells[column] : QString()));
}

// "line N: why" of a stack text that the window wrote from its table, as "row R: why".
QString RowProblem(const std::string& problem, int rowCount) {
    static const QRegularExpression line(QStringLiteral("line (\\d+): "));
    QString text = FromStd(problem);
    const QRegularExpressionMatch match = line.match(text);
    if (match.hasMatch()) {
        const int row = rowCount - match.captured(1).toInt() + 1;
        text.replace(match.capturedStart(), match.capturedLength(), QStringLiteral("row %1: ").arg(row));
    }
    return text;
}

// A cell that would change the meaning of the line it becomes.
bool OneWord(const QString& cell) {
    static const QRegularExpression breaks(QStringLiteral("[\\s#!,]"));
    return !cell.contains(breaks);
}

std::string ProgramFolder() { return QCoreApplication::applicationDirPath().toStdString(); }

QString AxisTitle(ReflectivityAxis axis) {
    switch (axis) {
    case ReflectivityAxis::TwoTheta: return QStringLiteral("2\u03b8 (degrees)");
    case ReflectivityAxis::Omega: return QStringLiteral("\u03c9 (degrees)");
    case ReflectivityAxis::Q: return QStringLiteral("q (\u00c5\u207b\u00b9)");
    }
    return {};
}

void ShowProblem(QLabel& label, CPlotPanel& panel, const QString& problem) {
    label.setText(problem);
    label.setVisible(!problem.isEmpty());
    if (!problem.isEmpty()) {
        panel.Clear();
        panel.Replot();
    }
}

}  // namespace

CReflectivityDlg::CReflectivityDlg(CMainDlg& mainWindow) : QDialog(&mainWindow), mainWindow_(mainWindow) {
    setWindowTitle(QString::fromLatin1(REFLECTIVITY_TITLE));
    setObjectName(QStringLiteral("reflectivityWindow"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    auto* reflectivityPage = new QWidget(pages_);
    auto* transmissionPage = new QWidget(pages_);
    pages_->addTab(reflectivityPage, QStringLiteral("&Reflectivity"));
    pages_->addTab(transmissionPage, QStringLiteral("Tr&ansmission"));

    recalculation_ = AddRecalculationTimer(*this, mainWindow_, RECALCULATION_DELAY, [this] { Recalculate(); });
    BuildReflectivityPage(reflectivityPage);
    BuildTransmissionPage(transmissionPage);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(AddHelp(*this, REFLECTIVITY_HELP_PAGE), QDialogButtonBox::HelpRole);
    QPushButton* closeButton = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAutoDefault(false);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addWidget(buttons);
    resize(920, 620);
    // The tables' headers are measured now rather than at the first event after showing, so
    // that nothing in the window moves once it is up (the other page's table included).
    for (QTableWidget* table : {films_, filters_}) {
        table->ensurePolished();
        table->doItemsLayout();
    }
    Recalculate();
}

void CReflectivityDlg::BuildReflectivityPage(QWidget* page) {
    films_ = MakeTable(page, {QStringLiteral("Material\nor formula"), QStringLiteral("Density\n(g/cm\u00b3)"),
                              QStringLiteral("Thickness\n(nm)"), QStringLiteral("Roughness\n(nm)")},
                       "filmTable");
    films_->setToolTip(QStringLiteral(
        "The top film first, the substrate last. A crystal of the library (Si, GaAs:InAs:0.2) with its density "
        "left empty, or a formula (SiO2, Co0.5Fe0.5) with its density"));
    SetFilmRows({{QStringLiteral("Ta2O5"), QStringLiteral("8.2"), QStringLiteral("12"), QStringLiteral("0.4")},
                 {QStringLiteral("SiO2"), QStringLiteral("2.2"), QStringLiteral("2"), QStringLiteral("0.3")},
                 {QStringLiteral("Si"), QStringLiteral("2.329"), QString(), QStringLiteral("0.2")}});
    auto* filmsLabel = new QLabel(QStringLiteral("Fil&ms, top first, substrate last:"), page);
    filmsLabel->setBuddy(films_);

    auto* add = new QPushButton(QStringLiteral("Add &film"), page);
    add->setObjectName(QStringLiteral("addFilmButton"));
    auto* remove = new QPushButton(QStringLiteral("Delete ro&w"), page);
    remove->setObjectName(QStringLiteral("deleteFilmButton"));
    auto* load = new QPushButton(QStringLiteral("&Load..."), page);
    load->setObjectName(QStringLiteral("loadStackButton"));
    auto* save = new QPushButton(QStringLiteral("&Save..."), page);
    save->setObjectName(QStringLiteral("saveStackButton"));
    for (QPushButton* button : {add, remove, load, save}) button->setAutoDefault(false);
    auto* tableButtons = new QHBoxLayout;
    for (QPushButton* button : {add, remove, load, save}) tableButtons->addWidget(button);

    energyLabel_ = new QLabel(page);
    energyLabel_->setObjectName(QStringLiteral("energyLabel"));
    energyLabel_->setWordWrap(true);
    axis_ = new QComboBox(page);
    axis_->setObjectName(QStringLiteral("axisBox"));
    axis_->addItem(QStringLiteral("2\u03b8 (degrees)"), int(ReflectivityAxis::TwoTheta));
    axis_->addItem(QStringLiteral("\u03c9 (degrees)"), int(ReflectivityAxis::Omega));
    axis_->addItem(QStringLiteral("q (1/\u00c5)"), int(ReflectivityAxis::Q));
    range_ = new QLineEdit(page);
    range_->setObjectName(QStringLiteral("rangeEdit"));
    range_->setPlaceholderText(QStringLiteral("0 to 6\u00b0 of 2\u03b8"));
    range_->setToolTip(QStringLiteral("START:STOP:STEP in the unit of the axis; empty: 0 to 6 degrees of 2theta"));
    resolution_ = new QLineEdit(QStringLiteral("0"), page);
    resolution_->setObjectName(QStringLiteral("resolutionEdit"));
    resolution_->setToolTip(QStringLiteral("Full width at half maximum of a Gaussian, degrees of omega; 0 for none"));
    footprint_ = new QLineEdit(page);
    footprint_->setObjectName(QStringLiteral("footprintEdit"));
    footprint_->setPlaceholderText(QStringLiteral("none"));
    footprint_->setToolTip(QStringLiteral("SAMPLE_MM:BEAM_MM, the sample's length and the beam's width; empty for none"));

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto addRow = [&](const QString& text, QWidget* field) {
        auto* label = new QLabel(text, page);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    addRow(QStringLiteral("A&xis:"), axis_);
    addRow(QStringLiteral("Ra&nge:"), range_);
    addRow(QStringLiteral("Resol&ution (\u00b0):"), resolution_);
    addRow(QStringLiteral("Footpr&int (mm:mm):"), footprint_);

    reflectivityProblem_ = new QLabel(page);
    reflectivityProblem_->setObjectName(QStringLiteral("reflectivityProblem"));
    reflectivityProblem_->setWordWrap(true);
    reflectivityProblem_->setStyleSheet(QStringLiteral("color: #b00000"));
    reflectivityProblem_->hide();

    auto* inputs = new QVBoxLayout;
    inputs->addWidget(filmsLabel);
    inputs->addWidget(films_, 1);
    inputs->addLayout(tableButtons);
    inputs->addWidget(energyLabel_);
    inputs->addLayout(form);
    inputs->addWidget(reflectivityProblem_);
    auto* inputsWidget = new QWidget(page);
    inputsWidget->setLayout(inputs);
    inputsWidget->setFixedWidth(390);
    inputs->setContentsMargins(0, 0, 0, 0);

    auto* plots = new QTabWidget(page);
    plots->setObjectName(QStringLiteral("reflectivityPlots"));
    curvePanel_ = new CPlotPanel(plots);
    curvePanel_->setObjectName(QStringLiteral("curvePanel"));
    profilePanel_ = new CPlotPanel(plots);
    profilePanel_->setObjectName(QStringLiteral("profilePanel"));
    plots->addTab(curvePanel_, QStringLiteral("Cur&ve"));
    plots->addTab(profilePanel_, QStringLiteral("Electron &density"));

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(inputsWidget);
    layout->addWidget(plots, 1);

    connect(films_, &QTableWidget::itemChanged, recalculation_, qOverload<>(&QTimer::start));
    // A range typed for one axis means other points on another: it goes back to the default.
    connect(axis_, &QComboBox::currentIndexChanged, this, [this] {
        range_->clear();
        recalculation_->start();
    });
    for (QLineEdit* edit : {range_, resolution_, footprint_})
        connect(edit, &QLineEdit::editingFinished, recalculation_, qOverload<>(&QTimer::start));
    connect(add, &QPushButton::clicked, this, [this] {
        const int at = std::max(0, std::min(films_->currentRow(), films_->rowCount() - 1));
        films_->insertRow(at);
        SetRow(*films_, at, {QString(), QString(), QString(), QStringLiteral("0")});
        LabelFilmRows();
        films_->setCurrentCell(at, FILM_MATERIAL);
        films_->setFocus();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = films_->currentRow();
        if (row < 0 || row >= films_->rowCount() - 1) return;  // the substrate stays
        films_->removeRow(row);
        LabelFilmRows();
        recalculation_->start();
    });
    connect(load, &QPushButton::clicked, this, &CReflectivityDlg::OnLoad);
    connect(save, &QPushButton::clicked, this, &CReflectivityDlg::OnSave);
}

void CReflectivityDlg::BuildTransmissionPage(QWidget* page) {
    filters_ = MakeTable(page, {QStringLiteral("Material\nor formula"), QStringLiteral("Density\n(g/cm\u00b3)"),
                                QStringLiteral("Thickness\n(\u00b5m)")},
                         "filterTable");
    filters_->setToolTip(QStringLiteral(
        "A crystal of the library (Al) with its density left empty, or a formula (C22H10N2O5) with its density"));
    filters_->setRowCount(2);
    SetRow(*filters_, 0, {QStringLiteral("Al"), QStringLiteral("2.699"), QStringLiteral("100")});
    SetRow(*filters_, 1, {QStringLiteral("Cu"), QStringLiteral("8.96"), QStringLiteral("10")});
    auto* filtersLabel = new QLabel(QStringLiteral("F&ilters, all in the beam:"), page);
    filtersLabel->setBuddy(filters_);
    auto* add = new QPushButton(QStringLiteral("Add &filter"), page);
    add->setObjectName(QStringLiteral("addFilterButton"));
    auto* remove = new QPushButton(QStringLiteral("Delete ro&w"), page);
    remove->setObjectName(QStringLiteral("deleteFilterButton"));
    for (QPushButton* button : {add, remove}) button->setAutoDefault(false);
    auto* tableButtons = new QHBoxLayout;
    tableButtons->addWidget(add);
    tableButtons->addWidget(remove);
    tableButtons->addStretch(1);

    energies_ = new QLineEdit(DEFAULT_ENERGIES, page);
    energies_->setObjectName(QStringLiteral("energiesEdit"));
    energies_->setToolTip(QStringLiteral("START:STOP:STEP in keV"));
    auto* energiesLabel = new QLabel(QStringLiteral("&Energies (keV):"), page);
    energiesLabel->setBuddy(energies_);
    logTransmission_ = new QCheckBox(QStringLiteral("&Logarithmic transmission axis"), page);
    logTransmission_->setObjectName(QStringLiteral("logTransmissionBox"));
    logTransmission_->setChecked(true);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(energiesLabel, energies_);
    form->addRow(logTransmission_);

    transmissionProblem_ = new QLabel(page);
    transmissionProblem_->setObjectName(QStringLiteral("transmissionProblem"));
    transmissionProblem_->setWordWrap(true);
    transmissionProblem_->setStyleSheet(QStringLiteral("color: #b00000"));
    transmissionProblem_->hide();

    auto* inputs = new QVBoxLayout;
    inputs->setContentsMargins(0, 0, 0, 0);
    inputs->addWidget(filtersLabel);
    inputs->addWidget(filters_, 1);
    inputs->addLayout(tableButtons);
    inputs->addLayout(form);
    inputs->addWidget(transmissionProblem_);
    auto* inputsWidget = new QWidget(page);
    inputsWidget->setLayout(inputs);
    inputsWidget->setFixedWidth(390);

    transmissionPanel_ = new CPlotPanel(page);
    transmissionPanel_->setObjectName(QStringLiteral("transmissionPanel"));
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(inputsWidget);
    layout->addWidget(transmissionPanel_, 1);

    connect(filters_, &QTableWidget::itemChanged, recalculation_, qOverload<>(&QTimer::start));
    connect(energies_, &QLineEdit::editingFinished, recalculation_, qOverload<>(&QTimer::start));
    connect(logTransmission_, &QCheckBox::toggled, recalculation_, qOverload<>(&QTimer::start));
    connect(add, &QPushButton::clicked, this, [this] {
        const int at = filters_->rowCount();
        filters_->insertRow(at);
        SetRow(*filters_, at, {});
        filters_->setCurrentCell(at, FILTER_MATERIAL);
        filters_->setFocus();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = filters_->currentRow();
        if (row < 0) return;
        filters_->removeRow(row);
        recalculation_->start();
    });
}

void CReflectivityDlg::SetFilmRows(const std::vector<QStringList>& rows) {
    const QSignalBlocker quiet(films_);
    films_->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) SetRow(*films_, row, rows[row]);
    LabelFilmRows();
    // The substrate has no thickness.
    if (QTableWidgetItem* item = films_->item(films_->rowCount() - 1, FILM_THICKNESS)) {
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        item->setText(QString());
        item->setToolTip(QStringLiteral("The substrate is thick"));
    }
}

// Rows are numbered as messages name them, the last is the substrate.
void CReflectivityDlg::LabelFilmRows() {
    QStringList names;
    for (int row = 0; row + 1 < films_->rowCount(); ++row) names << QString::number(row + 1);
    names << QStringLiteral("substrate");
    films_->setVerticalHeaderLabels(names);
}

QString CReflectivityDlg::ReflectivityProblem() const { return reflectivityProblem_->text(); }
QString CReflectivityDlg::TransmissionProblem() const { return transmissionProblem_->text(); }

const std::vector<LibraryCrystal>& CReflectivityDlg::Library() {
    if (!libraryRead_) {
        libraryRead_ = true;
        SilentReporter quiet;  // the library's own notes are the main window's to tell
        if (const auto folder = FindCrystalLibrary(ProgramFolder())) library_ = ReadCrystalLibrary(*folder, quiet);
    }
    return library_;
}

QString CReflectivityDlg::StackText(QString* problem) const {
    // The substrate first, as the file has it: line N of the text is row (rows - N + 1).
    const int rows = films_->rowCount();
    QString text;
    for (int row = rows - 1; row >= 0; --row) {
        const bool substrate = row == rows - 1;
        QStringList cells;
        for (int column = 0; column < FILM_COLUMN_COUNT; ++column) cells << Cell(*films_, row, column);
        for (const QString& cell : cells)
            if (!OneWord(cell)) {
                if (problem != nullptr)
                    *problem = QStringLiteral("row %1: \"%2\" is not one word").arg(row + 1).arg(cell);
                return {};
            }
        const QString& material = cells[FILM_MATERIAL];
        const QString& density = cells[FILM_DENSITY];
        QString line;
        if (substrate)
            line = density.isEmpty() ? QStringLiteral("substrate ") + material
                                     : QStringLiteral("substrate amorphous %1 %2").arg(material, density);
        else if (material.isEmpty() && density.isEmpty() && cells[FILM_THICKNESS].isEmpty())
            line = QStringLiteral("#");  // an empty row, as typed
        else
            line = density.isEmpty() ? QStringLiteral("layer %1 %2").arg(material, cells[FILM_THICKNESS])
                                     : QStringLiteral("film %1 %2 %3").arg(material, density, cells[FILM_THICKNESS]);
        if (!cells[FILM_ROUGHNESS].isEmpty() && line != QStringLiteral("#"))
            line += QStringLiteral(" roughness ") + cells[FILM_ROUGHNESS];
        text += line + QLatin1Char('\n');
    }
    return text;
}

void CReflectivityDlg::Recalculate() {
    recalculation_->stop();
    DrawReflectivity();
    DrawTransmission();
}

void CReflectivityDlg::DrawReflectivity() {
    const MainWindowInputs inputs = mainWindow_.CurrentInputs();
    if (inputs.Tables == nullptr) return;
    std::string why;
    const std::optional<double> energy = ReadOpticsEnergy(inputs.EnergyText, &why);
    energyLabel_->setText(
        (energy ? QStringLiteral("Energy %1 keV").arg(Text(*energy)) : QStringLiteral("No energy")) +
        QStringLiteral(" (main window); f\u2032, f\u2033: ") + AnomalousSourceText(inputs.Anomalous.Source));
    // A refusal empties both plots of the page.
    const auto refuse = [this](const QString& problem) {
        ShowProblem(*reflectivityProblem_, *curvePanel_, problem);
        profilePanel_->Clear();
        profilePanel_->Replot();
    };
    if (!energy) return refuse(QStringLiteral("Main window: ") + FromStd(why));
    const auto axis = static_cast<ReflectivityAxis>(axis_->currentData().toInt());
    std::vector<double> values;
    if (range_->text().trimmed().isEmpty()) {
        values = DefaultReflectivityRange(axis, *energy);
    } else {
        RangeReading range = ReadReflectivityRange(range_->text().trimmed().toStdString(), axis, *energy);
        if (!range.Read()) return refuse(FromStd("Range: " + range.Problem));
        values = std::move(range.Values);
    }
    ReflectivityInstrument instrument;
    const std::optional<double> resolution = ReadReflectivityResolution(resolution_->text().trimmed().toStdString(), &why);
    if (!resolution) return refuse(FromStd("Resolution: " + why));
    instrument.ResolutionDegrees = *resolution;
    if (!footprint_->text().trimmed().isEmpty()) {
        const auto footprint = ReadFootprint(footprint_->text().trimmed().toStdString(), &why);
        if (!footprint) return refuse(FromStd("Footprint: " + why));
        instrument.SampleLengthMm = footprint->first;
        instrument.BeamWidthMm = footprint->second;
    }

    QString problem;
    const QString text = StackText(&problem);
    if (!problem.isEmpty()) return refuse(problem);
    const StackReadResult read = ParseStackText(text.toStdString());
    if (!read.Stack) return refuse(RowProblem(read.Problem, films_->rowCount()));
    RecordingReporter messages;
    const std::filesystem::path folder = stackFolder_.empty() ? std::filesystem::current_path() : stackFolder_;
    const MaterialLookup lookup = LibraryMaterialLookup(Library(), folder, messages);
    const std::optional<CompositionStack> stack = ResolveCompositionStack(*inputs.Tables, *read.Stack, lookup, &why);
    if (!stack) return refuse(RowProblem(why, films_->rowCount()));
    const std::optional<ReflectingStack> optics =
        OpticsOfStack(*inputs.Tables, *stack, *energy, inputs.Anomalous, messages, &why);
    if (!optics) return refuse(FromStd(why));
    ShowProblem(*reflectivityProblem_, *curvePanel_, {});

    const SpecularReflectivity model(*optics, *energy);
    const std::vector<double> curve = ComputeReflectivityCurve(model, axis, values, instrument);
    QVector<double> x(values.begin(), values.end()), y(curve.begin(), curve.end());
    QVector<QStringList> rows;
    rows.reserve(x.size());
    for (std::size_t i = 0; i < values.size(); ++i) rows.push_back({Text(values[i]), Text(curve[i])});
    CPlotPanel& panel = *curvePanel_;
    panel.Clear();
    panel.SetAxes(AxisTitle(axis), QStringLiteral("Reflectivity"), false, true);
    panel.SetReadout(axis == ReflectivityAxis::Q ? QStringLiteral("q")
                     : axis == ReflectivityAxis::Omega ? QStringLiteral("\u03c9") : QStringLiteral("2\u03b8"),
                     axis == ReflectivityAxis::Q ? QStringLiteral("\u00c5\u207b\u00b9") : QStringLiteral("\u00b0"),
                     QString());
    panel.AddSeries(QStringLiteral("R"), x, y);
    panel.SetTable(FromStd(ReflectivityHeader(axis)).split(QLatin1Char('\t')), rows);
    panel.Replot();

    const DensityProfile profile = ComputeDensityProfile(*optics, model.WavelengthAngstrom(), PROFILE_POINTS);
    QVector<double> depth(profile.DepthNm.begin(), profile.DepthNm.end());
    QVector<double> rho(profile.ElectronsPerAngstrom3.begin(), profile.ElectronsPerAngstrom3.end());
    QVector<QStringList> profileRows;
    for (int i = 0; i < depth.size(); ++i) profileRows.push_back({Text(depth[i]), Text(rho[i])});
    CPlotPanel& density = *profilePanel_;
    density.Clear();
    density.SetAxes(QStringLiteral("Depth below the surface (nm)"),
                    QStringLiteral("Electron density \u03c1\u2091 (e/\u00c5\u00b3)"));
    density.SetReadout(QStringLiteral("z"), QStringLiteral("nm"), QStringLiteral("e/\u00c5\u00b3"));
    density.AddSeries(QStringLiteral("\u03c1\u2091"), depth, rho);
    density.SetTable(QString::fromLatin1(ELECTRON_DENSITY_HEADER).split(QLatin1Char('\t')), profileRows);
    density.Replot();
    density.Plot()->yAxis->setRangeLower(0);
    density.Plot()->replot();
}

void CReflectivityDlg::DrawTransmission() {
    const MainWindowInputs inputs = mainWindow_.CurrentInputs();
    if (inputs.Tables == nullptr) return;
    const RangeReading energies = ReadOpticsEnergyRange(energies_->text().trimmed().toStdString());
    if (!energies.Read())
        return ShowProblem(*transmissionProblem_, *transmissionPanel_, FromStd("Energies: " + energies.Problem));
    RecordingReporter messages;
    const MaterialLookup lookup = LibraryMaterialLookup(Library(), std::filesystem::current_path(), messages);
    std::vector<Filter> filters;
    std::set<int> elements;
    for (int row = 0; row < filters_->rowCount(); ++row) {
        const QString material = Cell(*filters_, row, FILTER_MATERIAL), density = Cell(*filters_, row, FILTER_DENSITY),
                      thickness = Cell(*filters_, row, FILTER_THICKNESS);
        if (material.isEmpty() && density.isEmpty() && thickness.isEmpty()) continue;
        const QString row_ = QStringLiteral("row %1: ").arg(row + 1);
        // The filter as velarix-calc's --filter takes it.
        const QString text = density.isEmpty() ? material + QLatin1Char(':') + thickness
                                                : material + QLatin1Char('/') + density + QLatin1Char(':') + thickness;
        std::string why;
        const std::optional<FilterText> read = ReadFilterText(text.toStdString(), &why);
        if (!read) return ShowProblem(*transmissionProblem_, *transmissionPanel_, row_ + FromStd(why));
        std::optional<Filter> filter = ResolveFilter(*inputs.Tables, *read, lookup, &why);
        if (!filter) return ShowProblem(*transmissionProblem_, *transmissionPanel_, row_ + FromStd(why));
        for (const auto& [z, amount] : filter->Composition.Atoms) elements.insert(z);
        filters.push_back(std::move(*filter));
    }
    if (filters.empty())
        return ShowProblem(*transmissionProblem_, *transmissionPanel_, QStringLiteral("No filter in the table"));
    std::string why;
    const std::optional<std::vector<double>> transmission =
        ComputeTransmission(*inputs.Tables, filters, energies.Values, inputs.Anomalous, messages, &why);
    if (!transmission) return ShowProblem(*transmissionProblem_, *transmissionPanel_, FromStd(why));
    ShowProblem(*transmissionProblem_, *transmissionPanel_, {});

    QVector<double> x(energies.Values.begin(), energies.Values.end());
    QVector<double> y(transmission->begin(), transmission->end());
    QVector<QStringList> rows;
    for (int i = 0; i < x.size(); ++i) rows.push_back({Text(x[i]), Text(y[i])});
    CPlotPanel& panel = *transmissionPanel_;
    panel.Clear();
    const bool logarithmic = logTransmission_->isChecked();
    panel.SetAxes(QStringLiteral("Photon energy (keV)"), QStringLiteral("Transmission"), false, logarithmic);
    panel.SetReadout(QStringLiteral("E"), QStringLiteral("keV"), QString());
    panel.AddSeries(QStringLiteral("T"), x, y);
    panel.SetTable({QStringLiteral("energy"), QStringLiteral("transmission")}, rows);
    int named = 0;
    for (const int z : elements)
        for (const AbsorptionEdge& edge : AbsorptionEdges(*inputs.Tables, z))
            if (edge.EnergyKev >= x.front() && edge.EnergyKev <= x.back() && named++ < TRANSMISSION_EDGE_LIMIT)
                panel.AddMarker(edge.EnergyKev, QString::fromLatin1(ElementSymbols[z].data(), ElementSymbols[z].size()) +
                                                    QLatin1Char(' ') + QString::fromStdString(edge.Shell),
                                edge.Shell == "K");
    panel.Replot();
    panel.Plot()->xAxis->setRange(x.front(), x.back());
    if (!logarithmic) panel.Plot()->yAxis->setRange(0, 1.05);
    panel.Plot()->replot();
}

bool CReflectivityDlg::LoadStack(const QString& path, QString* problem) {
    const StackReadResult read = ReadStackFile(path.toStdString());
    if (!read.Stack) {
        if (problem != nullptr) *problem = path + QStringLiteral(": ") + FromStd(read.Problem);
        return false;
    }
    const StackDescription& stack = *read.Stack;
    // From the top down: the groups in reverse, each repeat written out.
    std::vector<QStringList> rows;
    for (auto group = stack.Groups.rbegin(); group != stack.Groups.rend(); ++group)
        for (int repeat = 0; repeat < group->Repeat; ++repeat)
            for (auto layer = group->Layers.rbegin(); layer != group->Layers.rend(); ++layer)
                rows.push_back({FromStd(MaterialText(layer->Material)),
                                layer->IsAmorphous() ? Text(layer->DensityGcm3) : QString(), Text(layer->ThicknessNm),
                                Text(layer->RoughnessNm)});
    if (rows.size() > MAX_REFLECTIVITY_FILMS) {
        if (problem != nullptr) *problem = path + QStringLiteral(": too many films for the table");
        return false;
    }
    rows.push_back({FromStd(stack.Substrate), stack.SubstrateIsAmorphous() ? Text(stack.SubstrateDensityGcm3) : QString(),
                    QString(), Text(stack.SubstrateRoughnessNm)});
    stackFolder_ = std::filesystem::path(path.toStdString()).parent_path();
    SetFilmRows(rows);
    Recalculate();
    return true;
}

bool CReflectivityDlg::SaveStack(const QString& path, QString* problem) const {
    QString why;
    const QString text = StackText(&why);
    const StackReadResult read = why.isEmpty() ? ParseStackText(text.toStdString()) : StackReadResult{};
    if (!read.Stack) {
        if (problem != nullptr) *problem = why.isEmpty() ? RowProblem(read.Problem, films_->rowCount()) : why;
        return false;
    }
    int error = 0;
    const FileWriteResult written = WriteStackFile(path.toStdString(), *read.Stack, &error);
    if (written != FileWriteResult::Written) {
        if (problem != nullptr)
            *problem = path + QStringLiteral(": ") + FromStd(error != 0 ? SystemErrorText(error) : "not written");
        return false;
    }
    return true;
}

void CReflectivityDlg::OnLoad() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Load a Layer Stack"), LastSaveFolder(), STACK_FILTER);
    if (path.isEmpty()) return;
    QString problem;
    if (!LoadStack(path, &problem)) ShowMessage(this, Message{ToFileText(problem)});
}

void CReflectivityDlg::OnSave() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save the Films"), LastSaveFolder(), STACK_FILTER);
    if (path.isEmpty()) return;
    QString problem;
    if (!SaveStack(path, &problem)) ShowMessage(this, Message{ToFileText(problem)});
}

CReflectivityDlg* ShowReflectivityWindow(CMainDlg& mainWindow) {
    auto* window = mainWindow.findChild<CReflectivityDlg*>(QString(), Qt::FindDirectChildrenOnly);
    const bool made = window == nullptr;
    if (made) window = new CReflectivityDlg(mainWindow);
    ShowToolWindow(*window, mainWindow);
    if (!made) window->Recalculate();
    return window;
}

}  // namespace velarix::ui
