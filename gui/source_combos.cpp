#include "gui/source_combos.h"

#include <algorithm>
#include <cmath>

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QWheelEvent>

#include "gui/commands.h"
#include "gui/qt_support/message_box.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "core/physical_constants.h"
#include "calculation/prepared_calculation.h"

namespace velarix::ui {

namespace {

// The widest box, in characters of the font.
constexpr int MAX_BOX_CHARACTERS = 32;

}  // namespace

double ParseBoxText(const QString& text) { return ParseNumber(ToFileText(text).c_str()); }

QString ConvertedText(double value) {
    const double converted = HC_KEV_ANGSTROM / value;
    return value > 0 && std::isfinite(value) && std::isfinite(converted)
               ? QString::fromStdString(FormatNumber(converted))
               : QString();
}

CSourceCombo::CSourceCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The wheel turning over a box on its way down the window must not change the source:
    // the wheel counts only in the box that has the keyboard (see wheelEvent).
    setFocusPolicy(Qt::StrongFocus);
    // Neither completed as one types nor added to by Enter: the text is exactly what was typed.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    // Leaving the box (or Enter) with the text of an item would otherwise count as choosing
    // that item, and clear results that belong to the inputs shown.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    // As wide as the longest item, so that a chosen item is read whole ("1.540562 (Cu-Ka1)"
    // cut to ".540562 (Cu-Ka1)" reads as 0.54 Å); a settings file with very long items still
    // cannot stretch the window beyond a sensible width, and an empty list keeps room for a
    // number.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setMinimumContentsLength(10);
    setMaximumWidth(fontMetrics().averageCharWidth() * MAX_BOX_CHARACTERS);
    setMaxVisibleItems(12);
    // The list shows whole item texts even when the box is narrower.
    view()->setTextElideMode(Qt::ElideNone);
    // A chosen item is read from its number: "1.540562 (Cu-Ka1)" scrolled to its end would
    // show ".540562 (Cu-Ka1)".
    connect(this, &QComboBox::activated, this, [this] { lineEdit()->setCursorPosition(0); });
}

void CSourceCombo::ShowText(const QString& text) {
    setEditText(text);
    lineEdit()->setCursorPosition(0);
}

int CSourceCombo::MatchingItem() const {
    const QString shown = currentText();
    if (shown.trimmed().isEmpty()) return -1;
    const double value = ParseBoxText(shown);
    // The lists hold at most eight significant digits, and a box that shows its partner's
    // conversion rounds to eight decimals: 8.04798794 is the entry "8.0479879 (Cu-Ka1)".
    constexpr double SAME_NUMBER = 1e-7;
    for (int i = 0; i < count(); ++i) {
        const double entry = ParseBoxText(itemText(i));
        if (std::abs(entry - value) <= SAME_NUMBER * std::max(std::abs(entry), std::abs(value))) return i;
    }
    return -1;
}

void CSourceCombo::showPopup() {
    // As wide as the widest entry plus the frame and a scroll bar, but never narrower than
    // the box (the style makes it at least that wide anyway).
    int width = view()->sizeHintForColumn(modelColumn()) + 2 * view()->frameWidth();
    if (count() > maxVisibleItems()) width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view());
    view()->setMinimumWidth(width);
    QComboBox::showPopup();
    // Marked is the entry the box shows, not the one chosen last.
    const int matching = MatchingItem();
    if (matching >= 0)
        view()->setCurrentIndex(model()->index(matching, modelColumn(), rootModelIndex()));
    else
        view()->selectionModel()->clear();
}

void CSourceCombo::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp)) {
        StepItem(-1);
        event->accept();
    } else if (plain && (event->key() == Qt::Key_Down || event->key() == Qt::Key_PageDown)) {
        StepItem(+1);
        event->accept();
    } else {
        QComboBox::keyPressEvent(event);
    }
}

void CSourceCombo::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (!hasFocus() || delta == 0) {
        event->ignore();  // to the window, which scrolls nothing
        return;
    }
    StepItem(delta > 0 ? -1 : +1);
    event->accept();
}

void CSourceCombo::StepItem(int direction) {
    if (count() == 0) return;
    const int matching = MatchingItem();
    // From no entry, Down goes to the first one and Up to the last.
    const int next = matching >= 0 ? matching + direction : (direction > 0 ? 0 : count() - 1);
    if (next < 0 || next >= count()) return;
    setCurrentIndex(next);
    lineEdit()->setText(itemText(next));  // also when the index was current already
    emit activated(next);
    emit textActivated(itemText(next));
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
    if (partner_) partner_->ShowText(ConvertedText(ParseBoxText(text)));
}

void CWaveEnergyCombo::Tidy() {
    const double x = ParseBoxText(currentText());
    // A number too large for a double ("1e999") is no wavelength or energy, as is one below 0.
    ShowText(x > 0 && std::isfinite(x) ? QString::fromStdString(FormatNumber(x)) : QString());
}

CTemperatureCombo::CTemperatureCombo(QWidget* parent) : CSourceCombo(parent) {
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { emit command(ID_CLEAR_RESULTS); });
    connect(this, &QComboBox::activated, this, [this] { emit command(ID_CLEAR_RESULTS); });
}

void CTemperatureCombo::Tidy() {
    const double x = ParseBoxText(currentText());
    ShowText(QString::fromStdString(FormatNumber(CrystalTemperatureOf(x))));
}

}  // namespace velarix::ui
