#include "gui/color_controls.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QToolTip>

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

QRect CColorStatic::TextArea() const {
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // As QLabel places text in a frame: half an "x" in from the edge it starts at.
    if (indent() < 0 && frameWidth() > 0) {
        const int inset = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
        if (alignment() & Qt::AlignRight)
            area.setRight(area.right() - inset);
        else
            area.setLeft(area.left() + inset);
    } else if (indent() > 0) {
        area.setLeft(area.left() + indent());
    }
    return area;
}

QString CColorStatic::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, TextArea().width());
}

bool CColorStatic::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (Elided())
            QToolTip::showText(help->globalPos(), text().trimmed(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void CColorStatic::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, TextArea(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

}  // namespace velarix::ui
