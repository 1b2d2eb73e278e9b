#include "unit_cell_picture.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace velarix::ui {
namespace {

// The cell in picture coordinates: the origin at the back, a towards the viewer, b to the
// right, c upwards and leaning a little, so that all three angles are visibly different.
constexpr QPointF ORIGIN{58, 86};
constexpr QPointF EDGE_A{-30, 26};
constexpr QPointF EDGE_B{96, 0};
constexpr QPointF EDGE_C{18, -66};

QPointF Unit(QPointF v) {
    const double length = std::hypot(v.x(), v.y());
    return v / length;
}

void DrawArrow(QPainter& painter, QPointF from, QPointF to) {
    painter.drawLine(from, to);
    const QPointF direction = Unit(to - from);
    const QPointF normal(-direction.y(), direction.x());
    const QPointF base = to - 7 * direction;
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(base + 3 * normal);
    head.lineTo(base - 3 * normal);
    head.closeSubpath();
    painter.fillPath(head, painter.pen().color());
}

// An arc around the origin from direction u to direction v (less than 180 degrees apart),
// with its label beyond the middle of the arc.
void DrawAngle(QPainter& painter, QPointF u, QPointF v, double radius, const QString& label) {
    const QPointF uHat = Unit(u), vHat = Unit(v);
    QPainterPath arc;
    for (int step = 0; step <= 24; ++step) {
        const double t = step / 24.0;
        const QPointF point = ORIGIN + radius * Unit((1 - t) * uHat + t * vHat);
        if (step == 0) arc.moveTo(point);
        else arc.lineTo(point);
    }
    painter.drawPath(arc);
    const QPointF middle = Unit(uHat + vHat);
    const QPointF centre = ORIGIN + (radius + 9) * middle;
    painter.drawText(QRectF(centre.x() - 8, centre.y() - 8, 16, 16), Qt::AlignCenter, label);
}

}  // namespace

CUnitCellPicture::CUnitCellPicture(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CUnitCellPicture::sizeHint() const { return {182, 122}; }

void CUnitCellPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QPointF o = ORIGIN, a = EDGE_A, b = EDGE_B, c = EDGE_C;
    const QColor edgeColour = palette().color(QPalette::WindowText);

    // The nine edges that do not meet at the origin.
    painter.setPen(QPen(edgeColour, 1.0));
    const QPointF corners[][2] = {{o + a, o + a + b}, {o + a, o + a + c}, {o + b, o + a + b}, {o + b, o + b + c},
                                  {o + c, o + a + c}, {o + c, o + b + c}, {o + a + b, o + a + b + c},
                                  {o + a + c, o + a + b + c}, {o + b + c, o + a + b + c}};
    for (const auto& edge : corners) painter.drawLine(edge[0], edge[1]);

    // The three axes a, b, c.
    const QColor axisColour(0, 64, 160);
    painter.setPen(QPen(axisColour, 1.6));
    DrawArrow(painter, o, o + a);
    DrawArrow(painter, o, o + b);
    DrawArrow(painter, o, o + c);

    QFont letters = font();
    letters.setItalic(true);
    letters.setBold(true);
    painter.setFont(letters);
    painter.drawText(QRectF(o.x() + a.x() - 16, o.y() + a.y() - 10, 12, 16), Qt::AlignCenter, QStringLiteral("a"));
    painter.drawText(QRectF(o.x() + b.x() - 6, o.y() + 2, 12, 16), Qt::AlignCenter, QStringLiteral("b"));
    painter.drawText(QRectF(o.x() + c.x() - 14, o.y() + c.y() - 6, 12, 16), Qt::AlignCenter, QStringLiteral("c"));

    const QColor angleColour(176, 32, 32);
    painter.setPen(QPen(angleColour, 1.2));
    QFont greek = font();
    greek.setItalic(true);
    painter.setFont(greek);
    DrawAngle(painter, b, c, 20, QString(QChar(0x03B1)));
    DrawAngle(painter, a, c, 14, QString(QChar(0x03B2)));
    DrawAngle(painter, a, b, 14, QString(QChar(0x03B3)));
}

}  // namespace velarix::ui
