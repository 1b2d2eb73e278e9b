#include "gui/form_factor_dlg.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include "base/grouped_messages.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "calculation/atom_table.h"
#include "calculation/prepared_calculation.h"
#include "core/cell_geometry.h"
#include "core/element_symbols.h"
#include "core/form_factor.h"
#include "core/physical_constants.h"
#include "gui/help.h"
#include "gui/tool_window.h"
#include "gui/plot_panel.h"
#include "gui/qt_support/message_box.h"

namespace velarix::ui {
namespace {

constexpr int SILICON = 14;               // the sample structure's element, until there is a structure
constexpr int SPECTRUM_POINTS = 1500;     // energies per f', f'' curve, edges come on top
constexpr double SIN_THETA_OVER_LAMBDA_STEP = 0.01;  // 1/Å
constexpr double SIN_THETA_OVER_LAMBDA_AXIS = 2.0;   // 1/Å, the axis; the fit ends at 1.472
// Without a usable energy in the main window, f' and f'' of the f0 table are taken at Cu K-alpha1.
constexpr double DEFAULT_ENERGY_KEV = HC_KEV_ANGSTROM / 1.540562;
// Within this fraction of an edge's energy f' dips too deep to set the axis by.
constexpr double EDGE_DIP_WIDTH = 0.02;

QString ElementText(int z) {
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(ElementSymbols[z].data(), ElementSymbols[z].size()), QString::number(z));
}

// "Au", "au", "79" or "Au (79)": the atomic number, 0 for none.
int ReadElement(const QString& text) {
    const QString first = text.trimmed().section(QLatin1Char(' '), 0, 0);
    bool isNumber = false;
    const int z = first.toInt(&isNumber);
    if (isNumber) return z >= 1 && z <= MAX_ATOMIC_NUMBER ? z : 0;
    return LookupElementSymbol(first.toStdString());
}

// A positive number as the program reads numbers, or nothing.
std::optional<double> ReadPositive(const std::string& text) {
    const double value = ParseNumber(text.c_str());
    if (!(value > 0) || !std::isfinite(value)) return std::nullopt;
    return value;
}

QStringList Fields(const AtomRow& row) {
    QStringList fields;
    for (const std::string& field : AtomRowFields(row)) fields << QString::fromStdString(field);
    return fields;
}

QStringList Header() { return QString::fromLatin1(ATOM_TABLE_HEADER.data(), ATOM_TABLE_HEADER.size()).split('\t'); }

// The messages of a computation in one box, each once with the number of points it concerns.
void ShowGrouped(QWidget* parent, const RecordingReporter& reporter, const char* itemsName) {
    RecordingReporter grouped;
    {
        GroupingReporter grouping(grouped, itemsName);
        for (const Message& message : reporter.Messages) grouping.Report(message);
    }
    ShowMessages(parent, grouped.Messages);
}

}  // namespace

CFormFactorDlg::CFormFactorDlg(CMainDlg& mainWindow) : QDialog(&mainWindow), mainWindow_(mainWindow) {
    setWindowTitle(QString::fromLatin1(FORM_FACTOR_TITLE));
    setObjectName(QStringLiteral("formFactorWindow"));
    // A window of its own beside the main window, which it neither blocks nor hides.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);

    auto* elementLabel = new QLabel(QStringLiteral("&Element:"), this);
    elementBox_ = new QComboBox(this);
    elementBox_->setObjectName(QStringLiteral("elementBox"));
    elementBox_->setEditable(true);
    elementBox_->setInsertPolicy(QComboBox::NoInsert);
    elementBox_->setMaxVisibleItems(20);
    elementBox_->setMinimumContentsLength(8);
    elementBox_->setToolTip(QStringLiteral("An element symbol or atomic number; the current structure's elements come first"));
    elementLabel->setBuddy(elementBox_);

    auto* fromLabel = new QLabel(QStringLiteral("Energies f&rom"), this);
    fromEdit_ = new QLineEdit(QStringLiteral("1"), this);
    fromEdit_->setObjectName(QStringLiteral("fromEdit"));
    fromLabel->setBuddy(fromEdit_);
    auto* toLabel = new QLabel(QStringLiteral("t&o"), this);
    toEdit_ = new QLineEdit(QStringLiteral("100"), this);
    toEdit_->setObjectName(QStringLiteral("toEdit"));
    toLabel->setBuddy(toEdit_);
    for (QLineEdit* edit : {fromEdit_, toEdit_}) edit->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
    auto* unitLabel = new QLabel(QStringLiteral("keV"), this);
    logAxisBox_ = new QCheckBox(QStringLiteral("&Logarithmic energy axis"), this);
    logAxisBox_->setObjectName(QStringLiteral("logAxisBox"));

    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(elementLabel);
    inputRow->addWidget(elementBox_);
    inputRow->addSpacing(16);
    inputRow->addWidget(fromLabel);
    inputRow->addWidget(fromEdit_);
    inputRow->addWidget(toLabel);
    inputRow->addWidget(toEdit_);
    inputRow->addWidget(unitLabel);
    inputRow->addSpacing(16);
    inputRow->addWidget(logAxisBox_);
    inputRow->addStretch(1);

    // One plot at a time, so that each plot's buttons keep their own mnemonics.
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("plotTabs"));
    energyPanel_ = new CPlotPanel(tabs_);
    energyPanel_->setObjectName(QStringLiteral("energyPanel"));
    formFactorPanel_ = new CPlotPanel(tabs_);
    formFactorPanel_->setObjectName(QStringLiteral("formFactorPanel"));
    tabs_->addTab(energyPanel_, QStringLiteral("f\u2032 and f\u2033 against e&nergy"));
    tabs_->addTab(formFactorPanel_, QStringLiteral("f&0 against sin \u03b8/\u03bb"));

    // Help on the left and Close on the right, as in the other tool windows.
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddHelp(*this, FORM_FACTOR_HELP_PAGE));
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAutoDefault(false);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(inputRow);
    layout->addWidget(tabs_, 1);
    layout->addLayout(buttons);
    resize(820, 600);

    connect(elementBox_, &QComboBox::activated, this, [this](int index) {
        const int z = elementBox_->itemData(index).toInt();
        if (z >= 1) SetElement(z);
        else elementBox_->setEditText(ElementText(element_));  // the separator line
    });
    connect(elementBox_->lineEdit(), &QLineEdit::editingFinished, this, &CFormFactorDlg::OnElementEntered);
    connect(fromEdit_, &QLineEdit::editingFinished, this, &CFormFactorDlg::OnRangeEntered);
    connect(toEdit_, &QLineEdit::editingFinished, this, &CFormFactorDlg::OnRangeEntered);
    connect(logAxisBox_, &QCheckBox::toggled, this, &CFormFactorDlg::Redraw);
    connect(&mainWindow_, &CMainDlg::InputsChanged, this, &CFormFactorDlg::OnInputsChanged, Qt::QueuedConnection);

    const MainWindowInputs inputs = mainWindow_.CurrentInputs();
    if (inputs.Structure != nullptr && !inputs.Structure->Groups.empty())
        element_ = inputs.Structure->Groups.front().AtomicNumber;
    else
        element_ = SILICON;
    FillElementList();
    Redraw();
}

void CFormFactorDlg::SetElement(int z) {
    if (z < 1 || z > MAX_ATOMIC_NUMBER) return;
    element_ = z;
    elementBox_->setEditText(ElementText(z));
    Redraw();
}

void CFormFactorDlg::SetEnergyRange(double fromKev, double toKev) {
    if (!(fromKev > 0 && toKev > fromKev && std::isfinite(toKev))) return;
    fromKev_ = fromKev;
    toKev_ = toKev;
    fromEdit_->setText(QString::fromStdString(FormatNumber(fromKev)));
    toEdit_->setText(QString::fromStdString(FormatNumber(toKev)));
    Redraw();
}

void CFormFactorDlg::OnInputsChanged() {
    if (!isVisible()) return;  // ShowFormFactorWindow catches up when it shows the window again
    FillElementList();
    Redraw();
}

// Typed text that names no element is put back to the element shown, as the program's other
// inputs tidy their text when they are left.
void CFormFactorDlg::OnElementEntered() {
    const int z = ReadElement(elementBox_->currentText());
    if (z == 0 || z == element_) {
        elementBox_->setEditText(ElementText(element_));
        return;
    }
    SetElement(z);
}

void CFormFactorDlg::OnRangeEntered() {
    const auto from = ReadPositive(fromEdit_->text().toStdString());
    const auto to = ReadPositive(toEdit_->text().toStdString());
    if (from && to && *to > *from) {
        if (*from != fromKev_ || *to != toKev_) SetEnergyRange(*from, *to);
        return;
    }
    fromEdit_->setText(QString::fromStdString(FormatNumber(fromKev_)));
    toEdit_->setText(QString::fromStdString(FormatNumber(toKev_)));
}

void CFormFactorDlg::FillElementList() {
    std::vector<int> present;
    const MainWindowInputs inputs = mainWindow_.CurrentInputs();
    if (inputs.Structure != nullptr)
        for (const ElementGroup& group : inputs.Structure->Groups) present.push_back(group.AtomicNumber);
    if (present == structureElements_ && elementBox_->count() > 0) return;
    structureElements_ = present;

    const QSignalBlocker quiet(elementBox_);
    elementBox_->clear();
    for (const int z : present) elementBox_->addItem(ElementText(z), z);
    if (!present.empty()) elementBox_->insertSeparator(elementBox_->count());
    for (int z = 1; z <= MAX_ATOMIC_NUMBER; ++z) elementBox_->addItem(ElementText(z), z);
    elementBox_->setEditText(ElementText(element_));
}

void CFormFactorDlg::Redraw() {
    const MainWindowInputs inputs = mainWindow_.CurrentInputs();
    if (inputs.Tables == nullptr) return;
    const std::optional<double> mainEnergy = ReadPositive(inputs.EnergyText);

    // The current reflection, when there is one: its sin(theta)/lambda = 1/(2d) at the crystal
    // temperature, and q = 2 pi/d.
    double reflectionS = 0;
    const CrystalStructure* structure = inputs.Structure;
    if (structure != nullptr && structure->IsDefined() && !(inputs.H == 0 && inputs.K == 0 && inputs.L == 0)) {
        // As the main window calculates it: below 1e-6 K, or no number, stands for 1e-6 K.
        const double temperature = CrystalTemperatureOf(ParseNumber(inputs.TemperatureText.c_str()));
        const CellGeometry cell =
            ComputeCellGeometry(structure->A, structure->B, structure->C, structure->Alpha, structure->Beta,
                                structure->Gamma, structure->ExpansionCoefficient, temperature, inputs.H, inputs.K,
                                inputs.L, structure->ThermalLaw);
        if (cell.Spacing > 0 && std::isfinite(cell.Spacing)) reflectionS = 1 / (2 * cell.Spacing);
    }
    DrawFormFactor(inputs, mainEnergy.value_or(DEFAULT_ENERGY_KEV), reflectionS);
    const double reflectionQ = 4 * PI * reflectionS;
    DrawEnergies(inputs, mainEnergy.value_or(0), reflectionQ <= MAX_SCATTERING_VECTOR ? reflectionQ : 0);
}

void CFormFactorDlg::DrawFormFactor(const MainWindowInputs& inputs, double energyKev, double reflectionS) {
    RecordingReporter reporter;
    const std::vector<AtomRow> rows =
        ComputeFormFactorRows(*inputs.Tables, element_, energyKev, SIN_THETA_OVER_LAMBDA_STEP, reporter,
                              inputs.Anomalous);
    QVector<double> s, f0;
    QVector<QStringList> table;
    for (const AtomRow& row : rows) {
        s << row.ScatteringVector / (4 * PI);
        f0 << row.F0;
        table << Fields(row);
    }
    CPlotPanel& panel = *formFactorPanel_;
    panel.Clear();
    panel.SetAxes(QStringLiteral("s = sin \u03b8/\u03bb (\u00c5\u207b\u00b9)"), QStringLiteral("f0 (electrons)"));
    panel.SetReadout(QStringLiteral("s"), QStringLiteral("\u00c5\u207b\u00b9"), QStringLiteral("e"));
    panel.AddSeries(QStringLiteral("f0 of ") + QString::fromLatin1(ElementSymbols[element_].data(), ElementSymbols[element_].size()), s, f0);
    panel.SetTable(Header(), table);
    panel.AddMarker(MAX_SCATTERING_VECTOR / (4 * PI), QStringLiteral("limit of the fit, q = 18.5 \u00c5\u207b\u00b9"));
    if (reflectionS > 0 && reflectionS <= SIN_THETA_OVER_LAMBDA_AXIS)
        panel.AddMarker(reflectionS, QStringLiteral("%1 %2 %3").arg(inputs.H).arg(inputs.K).arg(inputs.L), true);
    panel.Replot();
    panel.Plot()->xAxis->setRange(0, SIN_THETA_OVER_LAMBDA_AXIS);
    panel.Plot()->yAxis->setRangeLower(0);
    panel.Plot()->replot();
    ShowGrouped(this, reporter, "points");
}

void CFormFactorDlg::DrawEnergies(const MainWindowInputs& inputs, double energyKev, double reflectionQ) {
    const std::vector<AbsorptionEdge> edges = AbsorptionEdges(*inputs.Tables, element_);
    const bool logarithmic = logAxisBox_->isChecked();
    const std::vector<double> energies = SpectrumEnergies(fromKev_, toKev_, SPECTRUM_POINTS, logarithmic, edges);
    RecordingReporter reporter;
    const std::optional<std::vector<AtomRow>> rows =
        ComputeAtomRows(*inputs.Tables, element_, energies, reflectionQ, reporter, inputs.Anomalous);
    // The other source beside the chosen one, so that the two can be compared; the table is the
    // chosen one's, as velarix-calc atom prints it.
    AnomalousChoice other = inputs.Anomalous;
    other.Source = other.Source == AnomalousSource::Chantler ? AnomalousSource::CromerLiberman
                                                             : AnomalousSource::Chantler;
    SilentReporter otherMessages;
    const bool haveOther = other.Source == AnomalousSource::CromerLiberman || other.Chantler != nullptr;
    const std::optional<std::vector<AtomRow>> otherRows =
        haveOther ? ComputeAtomRows(*inputs.Tables, element_, energies, reflectionQ, otherMessages, other)
                  : std::nullopt;
    QVector<double> x, fPrime, fDoublePrime, otherFPrime, otherFDoublePrime;
    QVector<QStringList> table;
    if (rows)
        for (const AtomRow& row : *rows) {
            x << row.EnergyKev;
            fPrime << row.FPrime;
            fDoublePrime << row.FDoublePrime;
            table << Fields(row);
        }
    if (otherRows)
        for (const AtomRow& row : *otherRows) {
            otherFPrime << row.FPrime;
            otherFDoublePrime << row.FDoublePrime;
        }
    CPlotPanel& panel = *energyPanel_;
    panel.Clear();
    panel.SetAxes(QStringLiteral("Energy (keV)"), QStringLiteral("f\u2032, f\u2033 (electrons)"), logarithmic);
    panel.SetReadout(QStringLiteral("E"), QStringLiteral("keV"), QStringLiteral("e"));
    // The chosen source solid, the other dashed in the same colour.
    const QString chosenName = QStringLiteral(" ") + AnomalousSourceText(inputs.Anomalous.Source);
    const QString otherName = QStringLiteral(" ") + AnomalousSourceText(other.Source);
    panel.AddSeries(QStringLiteral("f\u2032") + chosenName, x, fPrime);
    if (otherRows) panel.AddSeries(QStringLiteral("f\u2032") + otherName, x, otherFPrime, true);
    panel.AddSeries(QStringLiteral("f\u2033") + chosenName, x, fDoublePrime);
    if (otherRows) panel.AddSeries(QStringLiteral("f\u2033") + otherName, x, otherFDoublePrime, true);
    panel.SetTable(Header(), table);

    // Edges named at the top; the panel staggers labels that would overlap.
    for (const AbsorptionEdge& edge : edges)
        if (edge.EnergyKev >= fromKev_ && edge.EnergyKev <= toKev_)
            panel.AddMarker(edge.EnergyKev, QString::fromStdString(edge.Shell));
    if (energyKev >= fromKev_ && energyKev <= toKev_)
        panel.AddMarker(energyKev, QStringLiteral("E = ") + QString::number(energyKev, 'g', 6) + QStringLiteral(" keV"),
                        true);
    panel.Replot();
    panel.Plot()->xAxis->setRange(fromKev_, toKev_);
    // f' falls without bound towards each edge (the log term of the step of the cross
    // section): the values axis is set by the curves away from the edges, and the dips run
    // off it, to be followed by zooming in.
    double low = 0, high = 0;
    for (int i = 0; i < x.size(); ++i) {
        const bool nearEdge = std::any_of(edges.begin(), edges.end(), [&](const AbsorptionEdge& edge) {
            return std::fabs(x[i] - edge.EnergyKev) <= EDGE_DIP_WIDTH * edge.EnergyKev;
        });
        if (nearEdge) continue;
        for (const QVector<double>* curve : {&fPrime, &fDoublePrime, &otherFPrime, &otherFDoublePrime})
            if (i < curve->size() && std::isfinite((*curve)[i])) {
                low = std::min(low, (*curve)[i]);
                high = std::max(high, (*curve)[i]);
            }
    }
    if (high > low) panel.Plot()->yAxis->setRange(low - 0.08 * (high - low), high + 0.08 * (high - low));
    panel.Plot()->replot();
    ShowGrouped(this, reporter, "energies");
}

CFormFactorDlg* ShowFormFactorWindow(CMainDlg& mainWindow) {
    auto* window = mainWindow.findChild<CFormFactorDlg*>(QString(), Qt::FindDirectChildrenOnly);
    const bool made = window == nullptr;
    if (made) window = new CFormFactorDlg(mainWindow);
    ShowToolWindow(*window, mainWindow);
    if (!made) window->OnInputsChanged();
    return window;
}

}  // namespace velarix::ui
