#include "gui/source_combos.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>

#include "gui/commands.h"
#include "gui/qt_support/message_box.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "core/physical_constants.h"
#include "calculation/prepared_calculation.h"

namespace velarix::ui {

double ParseBoxText(const QString& text) { return ParseNumber(ToFileText(text).c_str()); }

QString ConvertedText(double value) {
    return value > 0 ? QString::fromStdString(FormatNumber(HC_KEV_ANGSTROM / value)) : QString();
}

CSourceCombo::CSourceCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // Neither completed as one types nor added to by Enter: the text is exactly what was typed.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    // Leaving the box (or Enter) with the text of an item would otherwise count as choosing
    // that item, and clear results that belong to the inputs shown.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(10);
    setMaxVisibleItems(12);
    // The list shows whole item texts even when the box is narrower.
    view()->setTextElideMode(Qt::ElideNone);
}

void CSourceCombo::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (!FocusGoesToList(*event)) Tidy();
}

// The drop-down list is a window of its own: opening it, moving in it and closing it take the
// focus from the box without the user leaving the box, and the chosen item must stay whole.
bool CSourceCombo::FocusGoesToList(const QFocusEvent& event) const {
    if (event.reason() == Qt::PopupFocusReason) return true;
    const QWidget* list = view()->window();
    const QWidget* focus = QApplication::focusWidget();
    return (focus != nullptr && list->isAncestorOf(focus)) || QApplication::activeWindow() == list;
}

CWaveEnergyCombo::CWaveEnergyCombo(QWidget* parent) : CSourceCombo(parent) {
    connect(lineEdit(), &QLineEdit::textEdited, this, &CWaveEnergyCombo::OnEditChange);
    connect(this, &QComboBox::activated, this, &CWaveEnergyCombo::OnSelectionChange);
}

void CWaveEnergyCombo::OnEditChange(const QString& text) {
    if (!isEnabled()) return;
    ConvertIntoPartner(text);
    emit command(ID_CLEAR_RESULTS);
}

void CWaveEnergyCombo::OnSelectionChange(int index) {
    if (index < 0) return;
    ConvertIntoPartner(itemText(index));
    emit command(ID_CLEAR_RESULTS);
}

void CWaveEnergyCombo::ConvertIntoPartner(const QString& text) {
    if (partner_) partner_->setEditText(ConvertedText(ParseBoxText(text)));
}

void CWaveEnergyCombo::Tidy() {
    const double x = ParseBoxText(currentText());
    setEditText(x > 0 ? QString::fromStdString(FormatNumber(x)) : QString());
}

CTemperatureCombo::CTemperatureCombo(QWidget* parent) : CSourceCombo(parent) {
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { emit command(ID_CLEAR_RESULTS); });
    connect(this, &QComboBox::activated, this, [this] { emit command(ID_CLEAR_RESULTS); });
}

void CTemperatureCombo::Tidy() {
    const double x = ParseBoxText(currentText());
    setEditText(QString::fromStdString(FormatNumber(x >= MIN_CRYSTAL_TEMPERATURE ? x : MIN_CRYSTAL_TEMPERATURE)));
}

}  // namespace velarix::ui
