#include "gui/rocking_curve_dlg.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <optional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "base/number_format.h"
#include "calculation/value_range.h"
#include "core/physical_constants.h"
#include "dynamical/dynamical_reflection.h"
#include "gui/angle_units.h"
#include "gui/layer_stack_panel.h"
#include "gui/main_dlg.h"
#include "gui/help.h"
#include "gui/input_fields.h"
#include "gui/plot_panel.h"
#include "gui/qt_support/message_box.h"
#include "gui/table_copy.h"
#include "gui/tool_window.h"

namespace velarix::ui {
namespace {

constexpr int RECALCULATION_DELAY = 120;  // ms: typing "12" recalculates once, not for "1" too

enum ScanChoice { SCAN_MICRORADIANS, SCAN_ARCSECONDS, SCAN_ENERGY };

// Rows of the numbers table, and the cell of AppendDynamicalCells that fills each (-1: arcsec).
struct NumberRow {
    const char16_t* Label;
    int Cell;
};
constexpr NumberRow NUMBER_ROWS[] = {
    {u"Refraction shift (µrad)", 1},  {u"Darwin width (µrad)", 2},           {u"Darwin width (arcsec)", -1},
    {u"Darwin width (eV)", 3},        {u"Extinction length (µm)", 4},        {u"Absorption depth (µm)", 5},
    {u"Peak reflectivity", 6},        {u"Integrated reflectivity (µrad)", 7}, {u"FWHM (µrad)", 8},
};

QString Text(double value) { return QString::fromStdString(FormatNumber(value)); }

QString ComplexText(std::complex<double> chi) {
    const double re = chi.real() * 1e6, im = chi.imag() * 1e6;
    return Text(re) + (im < 0 ? QStringLiteral(" − ") : QStringLiteral(" + ")) + Text(std::fabs(im)) +
           QStringLiteral("<i>i</i>");
}

QStringList Cells(const ReflectionResult& reflection, const std::optional<DynamicalQuantities>& quantities) {
    std::string cells;
    AppendDynamicalCells(cells, reflection, quantities);
    return QString::fromStdString(cells).split(QLatin1Char('\t'));
}

// An empty box stands for its default; anything else must read as a number.
enum class Entry { Empty, Number, Invalid };
Entry ReadEntry(const QLineEdit* edit, double& value) {
    const QString text = edit->text().trimmed();
    if (text.isEmpty()) return Entry::Empty;
    bool ok = false;
    value = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(value) ? Entry::Number : Entry::Invalid;
}

}  // namespace

CRockingCurveDlg::CRockingCurveDlg(CMainDlg* main) : QDialog(main), main_(main) {
    setObjectName(QStringLiteral("rockingCurveDlg"));
    setWindowTitle(QLatin1String(ROCKING_CURVE_TITLE));
    setSizeGripEnabled(true);

    reflection_ = new QLabel(this);
    reflection_->setObjectName(QStringLiteral("reflection"));
    reflection_->setTextFormat(Qt::RichText);
    susceptibilities_ = new QLabel(this);
    susceptibilities_->setObjectName(QStringLiteral("susceptibilities"));
    susceptibilities_->setTextFormat(Qt::RichText);
    susceptibilities_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #b00000;"));

    geometry_ = new QComboBox(this);
    geometry_->setObjectName(QStringLiteral("geometry"));
    geometry_->addItems({QStringLiteral("Bragg (reflection)"), QStringLiteral("Laue (transmission)")});
    asymmetry_ = NumberEdit(QStringLiteral("0"), "asymmetry", this);
    asymmetry_->setToolTip(QStringLiteral(u"Angle α between the reflecting planes and the surface; "
                                          u"α > 0 makes the incident beam steeper in Bragg geometry."));
    thickness_ = NumberEdit(QStringLiteral("thick"), "thickness", this);
    thickness_->setToolTip(QStringLiteral("Empty: a thick crystal (Bragg only)."));
    scan_ = new QComboBox(this);
    scan_->setObjectName(QStringLiteral("scan"));
    scan_->addItems({QStringLiteral(u"Angle (µrad)"), QStringLiteral("Angle (arcsec)"), QStringLiteral("Energy (meV)")});
    from_ = NumberEdit(QStringLiteral("auto"), "rangeFrom", this);
    to_ = NumberEdit(QStringLiteral("auto"), "rangeTo", this);
    const QString rangeTip = QStringLiteral("Empty: five Darwin widths either side of the refraction-shifted centre.");
    from_->setToolTip(rangeTip);
    to_->setToolTip(rangeTip);

    auto* crystal = new QGroupBox(QStringLiteral("Crystal plate"), this);
    auto* crystalForm = new QFormLayout(crystal);
    crystalForm->addRow(QStringLiteral("&Geometry:"), geometry_);
    auto* asymmetryRow = new QHBoxLayout;
    asymmetryRow->addWidget(asymmetry_);
    asymmetryRow->addWidget(new QLabel(QStringLiteral(u"°"), crystal));
    asymmetryRow->addStretch(1);
    crystalForm->addRow(BuddyLabel(QStringLiteral("&Asymmetry:"), asymmetry_, crystal), asymmetryRow);
    auto* thicknessRow = new QHBoxLayout;
    thicknessRow->addWidget(thickness_);
    thicknessRow->addWidget(new QLabel(QStringLiteral(u"µm"), crystal));
    thicknessRow->addStretch(1);
    crystalForm->addRow(BuddyLabel(QStringLiteral("Thic&kness:"), thickness_, crystal), thicknessRow);

    auto* scan = new QGroupBox(QStringLiteral("Scan"), this);
    auto* scanForm = new QFormLayout(scan);
    scanForm->addRow(QStringLiteral("&Scan:"), scan_);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(from_);
    rangeRow->addWidget(BuddyLabel(QStringLiteral("t&o"), to_, scan));
    rangeRow->addWidget(to_);
    rangeRow->addStretch(1);
    scanForm->addRow(BuddyLabel(QStringLiteral("&From:"), from_, scan), rangeRow);

    numbers_ = new QTableWidget(static_cast<int>(std::size(NUMBER_ROWS)), 2, this);
    numbers_->setObjectName(QStringLiteral("numbers"));
    numbers_->setHorizontalHeaderLabels({QStringLiteral(u"σ"), QStringLiteral(u"π")});
    QStringList rowLabels;
    for (const NumberRow& row : NUMBER_ROWS) rowLabels << QString::fromUtf16(row.Label);
    numbers_->setVerticalHeaderLabels(rowLabels);
    numbers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    numbers_->setTabKeyNavigation(false);  // Tab goes on to the next control
    CopySelectedCellsOnCopyKey(*numbers_);
    numbers_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    numbers_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    numbers_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    numbers_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FitNumberColumns();
    numbers_->setFixedHeight(numbers_->horizontalHeader()->sizeHint().height() +
                             numbers_->rowCount() * numbers_->verticalHeader()->defaultSectionSize() +
                             2 * numbers_->frameWidth());

    panel_ = new CPlotPanel(this);
    panel_->setObjectName(QStringLiteral("plotPanel"));

    // The plate and the layers on it share the plot: it shows the curve of the page chosen.
    auto* plate = new QWidget(this);
    plate->setObjectName(QStringLiteral("platePage"));
    auto* left = new QVBoxLayout(plate);
    left->addWidget(crystal);
    left->addWidget(scan);
    left->addWidget(numbers_);
    left->addWidget(susceptibilities_);
    left->addStretch(1);
    stack_ = new CLayerStackPanel(main_, panel_, this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    // Each page scrolls when the window is lower than the page (a 1024x700 screen): its rows
    // never overlap.
    const auto scrolled = [this](QWidget* page) {
        auto* area = new QScrollArea(this);
        area->setObjectName(page->objectName() + QStringLiteral("Scroll"));
        area->setWidget(page);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setMinimumWidth(page->minimumSizeHint().width() +
                              area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area));
        return area;
    };
    pages_->addTab(scrolled(plate), QStringLiteral("Plat&e"));
    pages_->addTab(scrolled(stack_), QStringLiteral("La&yers"));
    auto* columns = new QHBoxLayout;
    columns->addWidget(pages_);
    columns->addWidget(panel_, 1);
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAutoDefault(false);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddHelp(*this, [this] {
        return QString::fromLatin1(ShowsLayers() ? LAYER_STACKS_HELP_PAGE : ROCKING_CURVE_HELP_PAGE);
    }));
    buttons->addStretch(1);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(reflection_);
    layout->addWidget(problem_);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);
    resize(1240, 720);

    recalculation_ = AddRecalculationTimer(*this, *main_, RECALCULATION_DELAY, [this] { Recalculate(); });
    auto later = [this] { recalculation_->start(); };
    connect(geometry_, &QComboBox::currentIndexChanged, this, later);
    connect(stack_, &CLayerStackPanel::ProblemChanged, this, &CRockingCurveDlg::ShowCurrentProblem);
    connect(pages_, &QTabWidget::currentChanged, this, [this] {
        const bool layers = ShowsLayers();
        stack_->SetDrawing(layers);
        if (!layers) Recalculate();
        ShowCurrentProblem();
    });
    connect(scan_, &QComboBox::currentIndexChanged, this, [this](int choice) {
        // An angle range keeps its angles in the other angle unit; offsets typed for an angle scan
        // mean nothing in an energy scan (and the reverse), so that range goes back to its default.
        const auto unitOf = [](int scan) {
            return scan == SCAN_ARCSECONDS ? AngleUnit::Arcsecond : AngleUnit::Microradian;
        };
        for (QLineEdit* edit : {from_, to_}) {
            if (choice == SCAN_ENERGY || shownScan_ == SCAN_ENERGY)
                edit->clear();
            else
                ConvertAngleField(edit, unitOf(shownScan_), unitOf(choice));
        }
        shownScan_ = choice;
        recalculation_->start();
    });
    for (QLineEdit* edit : {asymmetry_, thickness_, from_, to_}) connect(edit, &QLineEdit::textEdited, this, later);

    Recalculate();
}

// Both columns wide enough for the longest number in them (a thin plate's FWHM runs to ten
// characters), and for a number of that length before there is any.
void CRockingCurveDlg::FitNumberColumns() {
    const QFontMetrics metrics = numbers_->fontMetrics();
    int widest = metrics.horizontalAdvance(QStringLiteral(u"−0.000123456"));
    for (int row = 0; row < numbers_->rowCount(); ++row)
        for (int column = 0; column < numbers_->columnCount(); ++column)
            if (const QTableWidgetItem* item = numbers_->item(row, column))
                widest = std::max(widest, metrics.horizontalAdvance(item->text()));
    const int cell = widest + 4 * numbers_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, numbers_) + 8;
    const int width = numbers_->verticalHeader()->sizeHint().width() + numbers_->columnCount() * cell +
                      2 * numbers_->frameWidth();
    if (width > numbers_->minimumWidth()) numbers_->setMinimumWidth(width);
}

QString CRockingCurveDlg::Problem() const { return plateProblem_; }

bool CRockingCurveDlg::ShowsLayers() const { return pages_->currentIndex() == 1; }

void CRockingCurveDlg::ShowCurrentProblem() {
    const QString text = ShowsLayers() ? stack_->Problem() : plateProblem_;
    problem_->setText(text);
    problem_->setHidden(text.isEmpty());
}

QString CRockingCurveDlg::ReflectionText() const { return reflection_->text(); }

void CRockingCurveDlg::ShowProblem(const QString& text) {
    plateProblem_ = text;
    ShowCurrentProblem();
    if (text.isEmpty()) return;
    for (int row = 0; row < numbers_->rowCount(); ++row)
        for (int column = 0; column < 2; ++column) numbers_->setItem(row, column, new QTableWidgetItem);
    susceptibilities_->clear();
    if (ShowsLayers()) return;
    panel_->Clear();
    panel_->Replot();
}

void CRockingCurveDlg::Recalculate() {
    recalculation_->stop();
    const MainWindowInputs inputs = main_->CurrentInputs();
    const double h = inputs.H, k = inputs.K, l = inputs.L;
    const QString hkl = QStringLiteral("%1 %2 %3").arg(h).arg(k).arg(l);
    const QString name = inputs.Structure && inputs.Structure->IsDefined()
                             ? FromFileText(inputs.Structure->CrystalName)
                             : QStringLiteral("No crystal structure");
    reflection_->setText(QStringLiteral("<b>%1</b> &nbsp; reflection <b>%2</b> &nbsp; at %3 keV, %4 K")
                             .arg(name.toHtmlEscaped(), hkl, FromFileText(inputs.EnergyText).toHtmlEscaped(),
                                  FromFileText(inputs.TemperatureText).toHtmlEscaped()));

    RecordingReporter messages;
    auto reported = [&](const QString& fallback) {
        QStringList texts;
        for (const Message& m : messages.Messages) texts << FromFileText(m.Text).trimmed();
        return texts.isEmpty() ? fallback : texts.join(QLatin1Char('\n'));
    };
    if (inputs.Tables == nullptr) return ShowProblem(QStringLiteral("The element data are not loaded."));
    DynamicalCalculation calculation(*inputs.Tables, inputs.Structure, inputs.EnergyText, inputs.TemperatureText,
                                     messages, inputs.Anomalous);
    if (calculation.Outcome() != CalculationOutcome::Completed) return ShowProblem(reported(QString()));
    if (h == 0 && k == 0 && l == 0) return ShowProblem(QString::fromLatin1(FORWARD_BEAM_MESSAGE));

    CrystalPlate plate;
    plate.Geometry = geometry_->currentIndex() == 1 ? DiffractionGeometry::Laue : DiffractionGeometry::Bragg;
    double value = 0;
    switch (ReadEntry(asymmetry_, value)) {
    case Entry::Invalid:
        return ShowProblem(QStringLiteral("The asymmetry angle must be a number of degrees."));
    case Entry::Number:
        if (!(std::fabs(value) < 90)) return ShowProblem(QStringLiteral("The asymmetry angle must lie between -90 and 90 degrees."));
        plate.AsymmetryDegrees = value;
        break;
    case Entry::Empty:
        break;
    }
    switch (ReadEntry(thickness_, value)) {
    case Entry::Invalid:
        return ShowProblem(FromFileText(std::string(BAD_THICKNESS_MESSAGE)));
    case Entry::Number:
        plate.ThicknessUm = value;
        break;
    case Entry::Empty:
        break;
    }

    const DynamicalReflection reflection = calculation.Evaluate(h, k, l, plate, 0, messages);
    if (reflection.Reflection.Outcome == CalculationOutcome::NoDiffraction)
        return ShowProblem(hkl + QStringLiteral(": No diffraction! The reflection lies beyond the Bragg limit."));
    if (!reflection.Input) return ShowProblem(reported(QStringLiteral("Failed!")));
    TwoBeamInput inputPi = *reflection.Input;
    inputPi.Polarization = 1;
    std::string refusal;
    const std::optional<TwoBeamCase> sigma = PrepareTwoBeam(*reflection.Input, &refusal);
    const std::optional<TwoBeamCase> pi = PrepareTwoBeam(inputPi, &refusal);
    if (!sigma || !pi) return ShowProblem(QString::fromStdString(refusal));

    const int choice = scan_->currentIndex();
    const ScanKind kind = choice == SCAN_ENERGY ? ScanKind::Energy : ScanKind::Angle;
    const double unit = choice == SCAN_ARCSECONDS ? 1 / MICRORADIANS_PER_ARCSECOND : 1.0;  // display per scan unit
    // The range as velarix-calc rocking reads --range, an empty field standing for its default end.
    const ScanRange automatic = DefaultScanRange(*sigma, kind);
    const auto fieldText = [](const QLineEdit* edit, double otherwise) {
        const QString text = edit->text().trimmed();
        return text.isEmpty() ? FormatNumber(otherwise) : ToFileText(text);
    };
    const RangeReading range = ReadPointRange(fieldText(from_, automatic.Start * unit),
                                              fieldText(to_, automatic.Stop * unit), DEFAULT_SCAN_POINTS, OFFSET_RANGE);
    if (!range.Read()) return ShowProblem(FromFileText(range.Problem));
    if (!(range.Values.back() > range.Values.front()))
        return ShowProblem(QStringLiteral("The scan range must end above its start."));
    const std::vector<double> offsets = [&] {
        std::vector<double> inScanUnit;
        for (const double value : range.Values) inScanUnit.push_back(value / unit);
        return inScanUnit;
    }();
    if (const std::string outside = ScanOffsetProblem(*sigma, kind, offsets.front(), offsets.back()); !outside.empty())
        return ShowProblem(FromFileText(outside));
    ShowProblem(QString());
    // Results near grazing angles stand, with the warning where a problem would be.
    if (const std::string warning = GrazingWarning(*sigma); !warning.empty()) {
        plateProblem_ = FromFileText(warning);
        ShowCurrentProblem();
    }

    // The numbers, with the texts velarix-calc dynamical prints.
    const DynamicalQuantities quantities[] = {ComputeDynamicalQuantities(*sigma), ComputeDynamicalQuantities(*pi)};
    for (int column = 0; column < 2; ++column) {
        const QStringList cells = Cells(reflection.Reflection, quantities[column]);
        for (int row = 0; row < numbers_->rowCount(); ++row) {
            const int cell = NUMBER_ROWS[row].Cell;
            const QString text = cell < 0 ? Text(quantities[column].DarwinWidthArcseconds) : cells.value(cell);
            auto* item = new QTableWidgetItem(text.isEmpty() ? QStringLiteral(u"—") : text);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            numbers_->setItem(row, column, item);
        }
    }
    FitNumberColumns();
    const Susceptibilities& chi = reflection.Input->Chi;
    susceptibilities_->setText(
        QStringLiteral(u"<i>θ</i><sub>B</sub> = %1°<br><i>χ</i><sub>0</sub> = %2<br><i>χ</i><sub>h</sub> = %3"
                       u"<br><i>χ</i><sub>−h</sub> = %4 &nbsp; (×10⁻⁶; Im <i>χ</i> &lt; 0 absorbs)")
            .arg(Cells(reflection.Reflection, std::nullopt).value(0), ComplexText(chi.Chi0), ComplexText(chi.ChiH),
                 ComplexText(chi.ChiMinusH)));

    // The curves of both polarizations over one scan, while the plate's page is shown.
    if (ShowsLayers()) return;
    const int points = DEFAULT_SCAN_POINTS;
    const std::vector<CurvePoint> curves[] = {ComputeRockingCurve(*sigma, kind, offsets),
                                              ComputeRockingCurve(*pi, kind, offsets)};
    QVector<double> x, reflectivity[2], transmission[2];
    QVector<QStringList> rows;
    for (int i = 0; i < points; ++i) {
        x << offsets[i] * unit;
        QStringList row{Text(x.back())};
        for (int p = 0; p < 2; ++p) {
            reflectivity[p] << curves[p][i].Reflectivity;
            transmission[p] << curves[p][i].Transmission;
            row << Text(curves[p][i].Reflectivity) << Text(curves[p][i].Transmission);
        }
        rows << row;
    }
    const bool transmits = !sigma->Thick;
    const QString xTitle = choice == SCAN_ENERGY     ? QStringLiteral(u"ΔE = E − EB (meV)")
                           : choice == SCAN_ARCSECONDS ? QStringLiteral(u"Δθ = θ − θB (arcsec)")
                                                       : QStringLiteral(u"Δθ = θ − θB (µrad)");
    panel_->Clear();
    panel_->SetTitle(QStringLiteral("%1 %2, %3 keV, %4 K, %5")
                         .arg(name, hkl, FromFileText(inputs.EnergyText).trimmed(),
                              FromFileText(inputs.TemperatureText).trimmed(), geometry_->currentText()));
    panel_->SetAxes(xTitle, transmits ? QStringLiteral("Reflectivity, transmission") : QStringLiteral("Reflectivity"));
    panel_->SetReadout(choice == SCAN_ENERGY ? QStringLiteral(u"ΔE") : QStringLiteral(u"Δθ"),
                       choice == SCAN_ENERGY       ? QStringLiteral("meV")
                       : choice == SCAN_ARCSECONDS ? QStringLiteral("arcsec")
                                                   : QStringLiteral(u"µrad"),
                       QString());
    panel_->AddSeries(QStringLiteral(u"σ reflectivity"), x, reflectivity[0]);
    panel_->AddSeries(QStringLiteral(u"π reflectivity"), x, reflectivity[1], true);
    if (transmits) {
        panel_->AddSeries(QStringLiteral(u"σ transmission"), x, transmission[0]);
        panel_->AddSeries(QStringLiteral(u"π transmission"), x, transmission[1], true);
    }
    panel_->AddMarker(ScanCentre(*sigma, kind) * unit, QStringLiteral("centre"));
    const QString offsetColumn = choice == SCAN_ENERGY       ? QStringLiteral("offset_meV")
                                 : choice == SCAN_ARCSECONDS ? OffsetColumnName(AngleUnit::Arcsecond)
                                                             : OffsetColumnName(AngleUnit::Microradian);
    panel_->SetTable({offsetColumn, QStringLiteral("reflectivity"), QStringLiteral("transmission"),
                      QStringLiteral("reflectivity_pi"), QStringLiteral("transmission_pi")},
                     rows);
    panel_->Replot();
}

}  // namespace velarix::ui
