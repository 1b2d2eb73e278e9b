#include "gui/main_dlg.h"
#include "gui/loop_dlg.h"

#include <utility>

#include <QButtonGroup>
#include <QComboBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "gui/about_dlg.h"
#include "gui/color_controls.h"
#include "gui/form_factor_dlg.h"
#include "gui/commands.h"
#include "core/chantler_data_file.h"
#include "core/element_data_file.h"
#include "gui/editor_help_key.h"
#include "gui/help.h"
#include "gui/lattice_picture.h"
#include "gui/rocking_curve_dlg.h"
#include "gui/tool_window.h"
#include "gui/qt_support/message_box.h"
#include "base/number_format.h"
#include "gui/program_icon.h"
#include "gui/source_combos.h"
#include "gui/spin_edit.h"
#include "gui/structure_editor/structure_editor.h"
#include "settings/anomalous_setting.h"

namespace velarix::ui {
namespace {

// h, k and l are whole Miller indices in this range.
constexpr double MILLER_INDEX_LIMIT = 999;

QLabel* RichLabel(const QString& html, QWidget* parent, Qt::Alignment alignment) {
    auto* label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    label->setAlignment(alignment);
    return label;
}

// A symbol with its indices, a size above the text so that the indices stay legible.
QLabel* Formula(const QString& html, QWidget* parent) {
    QLabel* label = RichLabel(html, parent, Qt::AlignRight | Qt::AlignVCenter);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    label->setFont(font);
    return label;
}

// Plain text on purpose: a rich-text label clips its text to the height of one line, and the
// ring of "Å" stands above that line at the usual font sizes, so it was drawn like "Ä".
QLabel* Unit(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("unit"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLabel* Static(const QString& text, QWidget* parent, Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    return label;
}

QPushButton* Button(const QString& text, const char* name, QWidget* parent, bool enabled = true) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setEnabled(enabled);
    return button;
}

QFrame* EtchedFrame(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return frame;
}

}  // namespace

QString AnomalousSourceText(AnomalousSource source) {
    return source == AnomalousSource::Chantler ? QStringLiteral("Chantler (NIST)") : QStringLiteral(u"Cromer–Liberman");
}

CMainDlg::CMainDlg(std::string moduleDirectory, QWidget* parent)
    : CMainDlg(moduleDirectory, moduleDirectory, parent) {}

CMainDlg::CMainDlg(std::string moduleDirectory, std::string settingsDirectory, QWidget* parent)
    : QDialog(parent), moduleDirectory_(std::move(moduleDirectory)), settingsDirectory_(std::move(settingsDirectory)) {
    CreateControls();
    if (!LoadData()) return;
    startedUp_ = true;
    InitDialog();
}

CMainDlg::~CMainDlg() {
    // Tool windows go while this window is still whole: one that is open hands the focus
    // back to it as it closes.
    for (QDialog* tool : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly)) delete tool;
}

void CMainDlg::CreateControls() {
    setWindowTitle(QString::fromLatin1(MAIN_WINDOW_TITLE));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(ProgramIcon());

    // Row 1: the structure.
    structureButton_ = Button(QStringLiteral("Crystal &Structure..."), "structureButton", this);
    structureName_ = new CColorStatic(QString::fromLatin1(NO_STRUCTURE_TEXT), this);
    structureName_->setObjectName(QStringLiteral("structureName"));
    // A long crystal name is cut at the frame rather than widening the fixed-size window.
    structureName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    structureName_->setMinimumWidth(240);
    helpButton_ = Button(QStringLiteral("H&elp"), "helpButton", this, false);
    aboutButton_ = Button(QStringLiteral("&About..."), "aboutButton", this);
    auto* structureRow = new QHBoxLayout;
    structureRow->addWidget(structureButton_);
    structureRow->addWidget(structureName_, 1);
    structureRow->addSpacing(6);
    structureRow->addWidget(helpButton_);
    structureRow->addWidget(aboutButton_);

    // Rows 2 and 3: source and temperature.
    wavelengthBox_ = new CWaveEnergyCombo(this);
    wavelengthBox_->setObjectName(QStringLiteral("wavelengthBox"));
    energyBox_ = new CWaveEnergyCombo(this);
    energyBox_->setObjectName(QStringLiteral("energyBox"));
    energyBox_->setEnabled(false);
    auto* wavelengthLabel = Static(QStringLiteral("X-ray &Wavelength:"), this);
    wavelengthLabel->setBuddy(wavelengthBox_);
    auto* energyLabel = Static(QStringLiteral("Equ&ivalent Energy:"), this);
    energyLabel->setBuddy(energyBox_);

    auto* wavelengthRadio = new QRadioButton(QStringLiteral("Input Wa&velength"), this);
    wavelengthRadio->setObjectName(QStringLiteral("wavelengthRadio"));
    auto* energyRadio = new QRadioButton(QStringLiteral("Ene&rgy"), this);
    energyRadio->setObjectName(QStringLiteral("energyRadio"));
    inputModeGroup_ = new QButtonGroup(this);
    inputModeGroup_->addButton(wavelengthRadio, 0);
    inputModeGroup_->addButton(energyRadio, 1);

    temperatureBox_ = new CTemperatureCombo(this);
    temperatureBox_->setObjectName(QStringLiteral("temperatureBox"));
    auto* temperatureLabel = Static(QStringLiteral("Crystal &temperature:"), this);
    temperatureLabel->setBuddy(temperatureBox_);

    auto* sourceGrid = new QGridLayout;
    sourceGrid->setHorizontalSpacing(6);
    sourceGrid->addWidget(wavelengthLabel, 0, 0);
    sourceGrid->addWidget(wavelengthBox_, 0, 1);
    sourceGrid->addWidget(Unit(QStringLiteral(u"Å"), this), 0, 2);
    sourceGrid->setColumnMinimumWidth(3, 16);
    sourceGrid->addWidget(energyLabel, 0, 4);
    sourceGrid->addWidget(energyBox_, 0, 5);
    sourceGrid->addWidget(Unit(QStringLiteral("keV"), this), 0, 6);
    auto* radios = new QHBoxLayout;
    radios->addWidget(wavelengthRadio);
    radios->addSpacing(12);
    radios->addWidget(energyRadio);
    radios->addStretch(1);
    sourceGrid->addLayout(radios, 1, 0, 1, 3);
    sourceGrid->addWidget(temperatureLabel, 1, 4);
    sourceGrid->addWidget(temperatureBox_, 1, 5);
    sourceGrid->addWidget(Unit(QStringLiteral("K"), this), 1, 6);
    sourceGrid->setColumnStretch(7, 1);

    // Row 4: polarization and the reflection.
    auto* polarizationFrame = EtchedFrame(this);
    auto* sigmaRadio = new QRadioButton(QStringLiteral(u"σ"), polarizationFrame);
    sigmaRadio->setObjectName(QStringLiteral("sigmaRadio"));
    auto* piRadio = new QRadioButton(QStringLiteral(u"π"), polarizationFrame);
    piRadio->setObjectName(QStringLiteral("piRadio"));
    for (QRadioButton* radio : {sigmaRadio, piRadio}) {
        QFont symbol = radio->font();
        symbol.setPointSizeF(symbol.pointSizeF() * 1.2);
        symbol.setItalic(true);
        radio->setFont(symbol);
    }
    polarizationGroup_ = new QButtonGroup(this);
    polarizationGroup_->addButton(sigmaRadio, 0);
    polarizationGroup_->addButton(piRadio, 1);
    auto* polarizationRow = new QHBoxLayout(polarizationFrame);
    polarizationRow->addWidget(Static(QStringLiteral("Polarization:"), polarizationFrame));
    polarizationRow->addSpacing(8);
    polarizationRow->addWidget(sigmaRadio);
    polarizationRow->addSpacing(8);
    polarizationRow->addWidget(piRadio);

    auto* reflectionFrame = EtchedFrame(this);
    auto* reflectionRow = new QHBoxLayout(reflectionFrame);
    const char* const hklNames[] = {"hEdit", "kEdit", "lEdit"};
    const char* const hklLabels[] = {"&h:", "&k:", "&l:"};
    for (int axis = 0; axis < 3; ++axis) {
        hkl_[axis] = new CSpinEdit(reflectionFrame);
        hkl_[axis]->setObjectName(QLatin1String(hklNames[axis]));
        auto* label = Static(QLatin1String(hklLabels[axis]), reflectionFrame);
        label->setBuddy(hkl_[axis]);
        if (axis > 0) reflectionRow->addSpacing(10);
        reflectionRow->addWidget(label);
        reflectionRow->addWidget(hkl_[axis]);
    }
    // The source of f' and f'' for every result, in the room the row leaves.
    auto* anomalousFrame = EtchedFrame(this);
    anomalousBox_ = new QComboBox(anomalousFrame);
    anomalousBox_->setObjectName(QStringLiteral("anomalousBox"));
    for (const AnomalousSource source : {AnomalousSource::CromerLiberman, AnomalousSource::Chantler})
        anomalousBox_->addItem(AnomalousSourceText(source), static_cast<int>(source));
    anomalousBox_->setToolTip(QStringLiteral(u"Where f′ and f″ come from: the Cromer–Liberman calculation or the "
                                             u"Chantler (NIST) tables"));
    auto* anomalousLabel = Static(QStringLiteral(u"f′, f″:"), anomalousFrame);
    auto* anomalousRow = new QHBoxLayout(anomalousFrame);
    anomalousRow->addWidget(anomalousLabel);
    anomalousRow->addWidget(anomalousBox_);

    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(polarizationFrame);
    inputRow->addSpacing(6);
    inputRow->addWidget(reflectionFrame);
    inputRow->addSpacing(6);
    inputRow->addWidget(anomalousFrame);
    inputRow->addStretch(1);

    // Rows 5 to 11: the results, with the picture along the left edge.
    for (int field = 0; field < RESULT_FIELD_COUNT; ++field) {
        results_[field] = new CColorEdit(this);
        results_[field]->setObjectName(QStringLiteral("result%1").arg(RESULT_FIELD_IDS[field]));
    }
    calculateButton_ = Button(QStringLiteral("Calculate &!"), "calculateButton", this);
    calculateButton_->setDefault(true);
    auto* loopButton = Button(QStringLiteral("L&oop..."), "loopButton", this);

    const QString degree = QStringLiteral(u"°");
    const QString perMillion = QStringLiteral(u"×10⁻⁶");
    const QString phase = QStringLiteral("Phase =");
    const QString plusI = QStringLiteral("+ <i>i</i>");
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(5);
    auto addRow = [&](int row, QWidget* caption, const QString& symbol, ResultField a, const QString& unitA,
                      const QString& middle, ResultField b, const QString& unitB) {
        if (caption) grid->addWidget(caption, row, 1);
        grid->addWidget(Formula(symbol, this), row, 2);
        grid->addWidget(results_[a], row, 3);
        if (!unitA.isEmpty()) grid->addWidget(Unit(unitA, this), row, 4);
        grid->addWidget(middle == plusI ? Formula(middle, this) : Static(middle, this), row, 5);
        grid->addWidget(results_[b], row, 6);
        if (!unitB.isEmpty()) grid->addWidget(Unit(unitB, this), row, 7);
    };
    // The spacing and angle rows begin at the window's edge, above the picture; Calculate
    // and Loop stand beside them in the column of the second fields.
    auto captionAndSymbol = [&](const QString& caption, const QString& symbol) {
        auto* pair = new QHBoxLayout;
        pair->addStretch(1);
        pair->addWidget(Static(caption, this));
        pair->addSpacing(4);
        pair->addWidget(Formula(symbol, this));
        return pair;
    };
    grid->addLayout(captionAndSymbol(QStringLiteral("Spacing:"), QStringLiteral("<i>d</i><sub>hkl</sub> =")), 0, 0, 1, 3);
    grid->addWidget(results_[SPACING_FIELD], 0, 3);
    grid->addWidget(Unit(QStringLiteral(u"Å"), this), 0, 4);
    grid->addWidget(calculateButton_, 0, 6);
    grid->addLayout(captionAndSymbol(QStringLiteral("Bragg angle:"), QStringLiteral(u"<i>θ</i><sub>B</sub> =")), 1, 0, 1, 3);
    grid->addWidget(results_[BRAGG_ANGLE_FIELD], 1, 3);
    grid->addWidget(Unit(degree, this), 1, 4);
    grid->addWidget(loopButton, 1, 6);

    addRow(2, Static(QStringLiteral("Structure Factor:"), this), QStringLiteral("<i>F</i><sub>hkl</sub> ="),
           REAL_F_FIELD, {}, plusI, IMAG_F_FIELD, {});
    addRow(3, nullptr, QStringLiteral("|<i>F</i><sub>hkl</sub>| ="), ABS_F_FIELD, {}, phase, PHASE_F_FIELD, degree);
    addRow(4, nullptr, QStringLiteral(u"<i>χ</i><sub>hkl</sub> ="), REAL_CHI_FIELD, {}, plusI, IMAG_CHI_FIELD,
           perMillion);
    auto* rule = new QFrame(this);
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    grid->addWidget(rule, 5, 1, 1, 7);
    addRow(6, nullptr, QStringLiteral(u"|<i>χ</i><sup>R</sup><sub>hkl</sub>| ="), ABS_CHI_R_FIELD, perMillion,
           phase, PHASE_CHI_R_FIELD, degree);
    addRow(7, nullptr, QStringLiteral(u"|<i>χ</i><sup>I</sup><sub>hkl</sub>| ="), ABS_CHI_I_FIELD, perMillion,
           phase, PHASE_CHI_I_FIELD, degree);
    addRow(8, Static(QStringLiteral("Linear absorption coefficient:"), this), QStringLiteral(u"<i>μ</i> ="),
           ABSORPTION_FIELD, QStringLiteral(u"μm⁻¹"), QStringLiteral("Density ="), DENSITY_FIELD,
           QStringLiteral(u"g/cm³"));

    auto* pictureColumn = new QVBoxLayout;
    pictureColumn->addWidget(new CLatticePicture(this), 1);
    auto* productName = new QLabel(QStringLiteral("<b>Velarix</b>"), this);
    productName->setAlignment(Qt::AlignHCenter);
    pictureColumn->addWidget(productName);
    grid->addLayout(pictureColumn, 2, 0, 7, 1);
    grid->setColumnMinimumWidth(1, 4);

    // Row 12: what the program does not offer, and Exit.
    auto* formFactorButton = Button(QStringLiteral("For&m Factor..."), "formFactorButton", this);
    auto* rockingCurveButton = Button(QStringLiteral("Rocki&ng curve..."), "rockingCurveButton", this);
    auto* otherFunctionButton = Button(QStringLiteral("Other &Function..."), "otherFunctionButton", this, false);
    exitButton_ = Button(QStringLiteral("Exit"), "exitButton", this);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(formFactorButton);
    buttonRow->addWidget(rockingCurveButton);
    buttonRow->addWidget(otherFunctionButton);
    buttonRow->addStretch(1);
    buttonRow->addWidget(exitButton_);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addLayout(structureRow);
    layout->addLayout(sourceGrid);
    layout->addLayout(inputRow);
    layout->addSpacing(2);
    layout->addLayout(grid);
    layout->addSpacing(2);
    layout->addLayout(buttonRow);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Tab order follows the rows, as the controls were laid out.
    QWidget* const order[] = {structureButton_, helpButton_,   aboutButton_, wavelengthBox_,    energyBox_,
                              wavelengthRadio,  energyRadio,   temperatureBox_, sigmaRadio,     piRadio,
                              hkl_[0],          hkl_[1],       hkl_[2],       anomalousBox_,    calculateButton_, loopButton,
                              formFactorButton, rockingCurveButton, otherFunctionButton, exitButton_};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    connect(structureButton_, &QPushButton::clicked, this, &CMainDlg::OnCrystalStructure);
    connect(helpButton_, &QPushButton::clicked, this, &CMainDlg::OnHelp);
    connect(aboutButton_, &QPushButton::clicked, this, &CMainDlg::OnAbout);
    connect(calculateButton_, &QPushButton::clicked, this, &CMainDlg::OnCalculate);
    connect(loopButton, &QPushButton::clicked, this, [this] { ShowLoopWindow(this); });
    connect(formFactorButton, &QPushButton::clicked, this, [this] { ShowFormFactorWindow(*this); });
    connect(rockingCurveButton, &QPushButton::clicked, this, &CMainDlg::OnRockingCurve);
    connect(exitButton_, &QPushButton::clicked, this, &CMainDlg::accept);
    connect(inputModeGroup_, &QButtonGroup::idClicked, this, &CMainDlg::OnInputMode);
    connect(polarizationGroup_, &QButtonGroup::idClicked, this, &CMainDlg::OnPolarization);
    connect(anomalousBox_, &QComboBox::activated, this, [this](int index) {
        SetAnomalous(static_cast<AnomalousSource>(anomalousBox_->itemData(index).toInt()));
    });
    for (CSpinEdit* edit : hkl_) connect(edit, &CSpinEdit::command, this, &CMainDlg::OnCommand);
    for (CSourceCombo* box : std::initializer_list<CSourceCombo*>{wavelengthBox_, energyBox_, temperatureBox_})
        connect(box, &CSourceCombo::command, this, &CMainDlg::OnCommand);

    // F1 with Shift, Ctrl or Alt held is another key sequence and opens nothing.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &CMainDlg::OnHelp);
    InstallEditorHelpKey();

    structureButton_->setFocus();
}

bool CMainDlg::LoadData() {
    // The window is not shown yet: start-up messages stand on their own.
    MessageBoxReporter reporter(nullptr);
    tables_ = LoadElementData(moduleDirectory_, reporter);
    if (!tables_) return false;
    if (!LoadSettings(settingsDirectory_, settings_, reporter)) {
        tables_.reset();
        return false;
    }
    inputMode_ = settings_.InputMode == 0 ? 0 : 1;

    // The program runs without the Chantler tables; their absence matters, and is told, only
    // when they are chosen.
    RecordingReporter chantlerProblem;
    chantler_ = LoadChantlerData(moduleDirectory_, chantlerProblem);
    if (settings_.AnomalousScattering == static_cast<int>(AnomalousSource::Chantler)) {
        if (chantler_)
            anomalous_ = AnomalousSource::Chantler;
        else
            for (const Message& message : chantlerProblem.Messages) reporter.Report(message);
    }
    return true;
}

bool CMainDlg::SetAnomalous(AnomalousSource source) {
    MessageBoxReporter reporter(this);
    if (source == AnomalousSource::Chantler && !chantler_) chantler_ = LoadChantlerData(moduleDirectory_, reporter);
    const bool available = source != AnomalousSource::Chantler || chantler_ != nullptr;
    if (available && source != anomalous_) {
        anomalous_ = source;
        SaveAnomalousScattering(settingsDirectory_, static_cast<int>(source), reporter);
        OnClearResults();
    }
    anomalousBox_->setCurrentIndex(anomalousBox_->findData(static_cast<int>(anomalous_)));
    return available;
}

void CMainDlg::InitDialog() {
    inputModeGroup_->button(inputMode_)->setChecked(true);
    polarizationGroup_->button(polarization_)->setChecked(true);
    anomalousBox_->setCurrentIndex(anomalousBox_->findData(static_cast<int>(anomalous_)));

    hkl_[0]->Init(&h_, -MILLER_INDEX_LIMIT, MILLER_INDEX_LIMIT, 1, true);
    hkl_[1]->Init(&k_, -MILLER_INDEX_LIMIT, MILLER_INDEX_LIMIT, 1, true);
    hkl_[2]->Init(&l_, -MILLER_INDEX_LIMIT, MILLER_INDEX_LIMIT, 1, true);
    wavelengthBox_->SetPartner(energyBox_);
    energyBox_->SetPartner(wavelengthBox_);

    for (const std::string& item : settings_.WavelengthList) wavelengthBox_->addItem(FromFileText(item));
    for (const std::string& item : settings_.EnergyList) energyBox_->addItem(FromFileText(item));
    for (const std::string& item : settings_.TemperatureList) temperatureBox_->addItem(FromFileText(item));
    settings_.TemperatureList = {};

    // A box shows its own initial value; its partner shows the conversion, or nothing when
    // the initial value is not a positive number and has no conversion.
    if (inputMode_ == 0) {
        wavelengthBox_->ShowText(QString::fromStdString(FormatNumber(settings_.InitialWavelength)));
        energyBox_->ShowText(ConvertedText(settings_.InitialWavelength));
    } else {
        energyBox_->ShowText(QString::fromStdString(FormatNumber(settings_.InitialEnergy)));
        energyBox_->setEnabled(true);
        wavelengthBox_->ShowText(ConvertedText(settings_.InitialEnergy));
        wavelengthBox_->setEnabled(false);
    }
    temperatureBox_->ShowText(QString::fromStdString(FormatNumber(settings_.InitialTemperature)));
}

void CMainDlg::SetStructure(CrystalStructure structure) {
    structure_ = std::move(structure);
    OnStructureReplaced();
}

void CMainDlg::OnCrystalStructure() {
    if (EditCrystalStructure(this, structure_, settingsDirectory_, moduleDirectory_)) OnStructureReplaced();
}

void CMainDlg::OnStructureReplaced() {
    structureName_->setText(QStringLiteral(" ") + FromFileText(structure_.CrystalName));
    OnClearResults();
}

void CMainDlg::OnCalculate() {
    // Enter runs this with the focus still in an input, whose text would otherwise not be
    // what the calculation uses: commit and tidy as leaving the field would.
    for (CSpinEdit* edit : hkl_) edit->Commit();
    temperatureBox_->Tidy();

    const std::string energy = ToFileText(energyBox_->currentText());
    const std::string temperature = ToFileText(temperatureBox_->currentText());
    CalculationInput input;
    input.Structure = &structure_;
    input.EnergyText = energy;
    input.TemperatureText = temperature;
    input.H = h_;
    input.K = k_;
    input.L = l_;
    input.Polarization = polarization_;

    MessageBoxReporter reporter(this);
    const CalculationResult result = RunCalculation(*tables_, input, reporter, {anomalous_, chantler_.get()});
    ShowResults(result);
    switch (result.Outcome) {
        case CalculationOutcome::NoStructure:
            structureButton_->setFocus(Qt::OtherFocusReason);
            break;
        case CalculationOutcome::NoEnergy:
            (inputMode_ == 0 ? wavelengthBox_ : energyBox_)->setFocus(Qt::OtherFocusReason);
            break;
        default:
            break;
    }
}

void CMainDlg::ShowResults(const CalculationResult& result) {
    for (int field = 0; field < RESULT_FIELD_COUNT; ++field) {
        if (!result.Fields[field]) continue;
        results_[field]->setText(FromFileText(*result.Fields[field]));
        results_[field]->setCursorPosition(0);
        resultsCleared_ = false;
    }
}

void CMainDlg::OnCommand(int id) {
    if (id == ID_CLEAR_RESULTS) OnClearResults();
}

// One Rocking Curve window at a time; the button brings it back to the front.
void CMainDlg::OnRockingCurve() {
    // Closed, it is only hidden: opened again, it stands where it stood with the plate and
    // scan it had.
    if (!rockingCurve_) rockingCurve_ = new CRockingCurveDlg(this);
    ShowToolWindow(*rockingCurve_, *this);
}

MainWindowInputs CMainDlg::CurrentInputs() const {
    MainWindowInputs inputs;
    inputs.Tables = tables_.get();
    inputs.Structure = &structure_;
    inputs.EnergyText = ToFileText(energyBox_->currentText());
    inputs.TemperatureText = ToFileText(temperatureBox_->currentText());
    // What Calculate would take: it commits h, k and l first, and InputsChanged comes with
    // every keystroke, before the typed index is committed.
    inputs.H = hkl_[0]->PendingValue();
    inputs.K = hkl_[1]->PendingValue();
    inputs.L = hkl_[2]->PendingValue();
    inputs.Polarization = polarization_;
    inputs.Anomalous = {anomalous_, chantler_.get()};
    return inputs;
}

void CMainDlg::OnClearResults() {
    emit InputsChanged();
    if (resultsCleared_) return;
    for (CColorEdit* field : results_) field->clear();
    resultsCleared_ = true;
}

void CMainDlg::OnInputMode(int mode) {
    if (mode == inputMode_) return;
    // Both boxes already hold a matching pair: nothing is converted and the results stay.
    wavelengthBox_->setEnabled(mode == 0);
    energyBox_->setEnabled(mode == 1);
    inputMode_ = mode;
}

void CMainDlg::OnPolarization(int flag) {
    if (flag == polarization_) return;
    polarization_ = flag;
    OnClearResults();
}

void CMainDlg::OnAbout() { ShowAbout(this); }

void CMainDlg::OnHelp() { OpenHelp(this); }

void CMainDlg::accept() { QDialog::accept(); }

void CMainDlg::reject() {}

void CMainDlg::closeEvent(QCloseEvent* event) {
    accept();
    event->accept();
}

std::unique_ptr<QMenu> CMainDlg::CreateSystemMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction(QStringLiteral("&Size"))->setEnabled(false);
    menu->addAction(QStringLiteral("Mi&nimize"), this, &QWidget::showMinimized);
    menu->addAction(QStringLiteral("Ma&ximize"))->setEnabled(false);
    menu->addSeparator();
    menu->addAction(QStringLiteral("&Close\tAlt+F4"), this, &QWidget::close);
    menu->addSeparator();
    menu->addAction(QStringLiteral("&About Velarix..."), this, &CMainDlg::OnAbout);
    return menu;
}

void CMainDlg::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu = CreateSystemMenu();
    menu->exec(event->globalPos());
}

}  // namespace velarix::ui
