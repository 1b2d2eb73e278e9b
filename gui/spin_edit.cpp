#include "gui/spin_edit.h"

#include <cmath>

#include <QFocusEvent>
#include <QToolButton>

#include "gui/commands.h"
#include "base/number_format.h"
#include "base/number_parse.h"

namespace velarix::ui {
namespace {

// Tolerances of the grid test: a value typed as 2.9999999 still counts as the grid point 3.
constexpr double GRID_SNAP = 5e-7;
constexpr double GRID_TOLERANCE = 1e-6;

double RoundHalfAwayFromZero(double x) {
    // Adding +0 turns the -0 that trunc gives for -0.5 < x < 0 into 0, so the field never shows "-0".
    return x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5) + 0.0;
}

}  // namespace

CSpinEdit::CSpinEdit(QWidget* parent)
    : QLineEdit(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    for (QToolButton* arrow : {up_, down_}) {
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
        arrow->setCursor(Qt::ArrowCursor);
        arrow->setAutoRaise(false);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] { Step(true); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(false); });
    connect(this, &QLineEdit::textEdited, this, &CSpinEdit::OnTextEdited);
}

void CSpinEdit::Init(double* value, double minimum, double maximum, double step, bool wholeNumbers) {
    value_ = value;
    minimum_ = minimum;
    maximum_ = maximum;
    step_ = step;
    wholeNumbers_ = wholeNumbers;
    Refresh();
}

double CSpinEdit::Tidied(double x) const {
    if (wholeNumbers_) x = RoundHalfAwayFromZero(x);
    if (!(x >= minimum_))  // NaN lands on the minimum too
        return minimum_;
    return x > maximum_ ? maximum_ : x;
}

void CSpinEdit::Refresh() {
    if (!value_) return;
    const double x = Tidied(*value_);
    *value_ = x;
    setText(QString::fromStdString(FormatG(x)));
}

double CSpinEdit::PendingValue() const {
    if (!value_) return 0;
    return Tidied(ParseNumber(text().toStdString().c_str()));
}

void CSpinEdit::Commit() {
    if (!value_) return;
    *value_ = ParseNumber(text().toStdString().c_str());
    Refresh();
}

void CSpinEdit::Step(bool up) {
    if (!value_) return;
    // A value typed but not yet committed takes part in the step.
    *value_ = ParseNumber(text().toStdString().c_str());
    const double d = *value_ / step_;
    const double e = std::trunc(d >= 0 ? d + GRID_SNAP : d - GRID_SNAP);
    const bool onGrid = d - e > -GRID_TOLERANCE && d - e < GRID_TOLERANCE;
    // Between two grid points the arrow goes to the nearer one in its direction.
    double index;
    if (up)
        index = onGrid || d > 0 ? e + 1 : e;
    else
        index = onGrid || d < 0 ? e - 1 : e;
    *value_ = step_ * index;
    Refresh();
    setFocus(Qt::OtherFocusReason);
    selectAll();
    emit command(ID_CLEAR_RESULTS);
}

void CSpinEdit::OnTextEdited(const QString& text) {
    // Pasted line breaks would leave a number the field cannot show on one line.
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (oneLine != text) {
        const int cursor = cursorPosition();
        setText(oneLine);
        setCursorPosition(cursor);
    }
    emit command(ID_CLEAR_RESULTS);
}

void CSpinEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The list of a combo box or a context menu taking the keyboard is not leaving the field.
    if (event->reason() == Qt::PopupFocusReason) return;
    Commit();
}

QSize CSpinEdit::sizeHint() const {
    const QSize hint = QLineEdit::sizeHint();
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("-9999")) + hint.height() + 12;
    return {width, hint.height()};
}

void CSpinEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    const int frame = 1;
    const int arrowWidth = qMax(12, (height() - 2 * frame) * 3 / 4);
    const int half = (height() - 2 * frame) / 2;
    const int x = width() - frame - arrowWidth;
    up_->setGeometry(x, frame, arrowWidth, half);
    down_->setGeometry(x, frame + half, arrowWidth, height() - 2 * frame - half);
    setTextMargins(0, 0, arrowWidth, 0);
}

}  // namespace velarix::ui
