#include "gui/color_controls.h"

#include <QPalette>

namespace velarix::ui {

CColorEdit::CColorEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    // Results can be selected and copied with the mouse, but Tab moves between inputs only.
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, FIELD_COLOUR);
    colours.setColor(QPalette::Window, FIELD_COLOUR);
    setPalette(colours);
}

QSize CColorEdit::sizeHint() const {
    const QSize hint = QLineEdit::sizeHint();
    return {fontMetrics().horizontalAdvance(QStringLiteral("Only for hkl = 000")) + 16, hint.height()};
}

CColorStatic::CColorStatic(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, FIELD_COLOUR);
    setPalette(colours);
}

}  // namespace velarix::ui
