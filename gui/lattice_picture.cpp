#include "gui/lattice_picture.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace velarix::ui {

CLatticePicture::CLatticePicture(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setMinimumSize(sizeHint().width(), 100);
}

void CLatticePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(QColor(0x0d, 0x2a, 0x45), 1));
    painter.setBrush(QColor(0x1f, 0x4e, 0x79));
    painter.drawRoundedRect(area, 6, 6);

    // Lattice planes in the lower half, atoms on them.
    const double left = area.left() + 8, right = area.right() - 8;
    const double firstPlane = area.top() + area.height() * 0.55;
    const double planeGap = area.height() * 0.12;
    const int columns = 5;
    for (int plane = 0; plane < 3; ++plane) {
        const double y = firstPlane + plane * planeGap;
        painter.setPen(QPen(QColor(0x7f, 0xb3, 0xe0), 1));
        painter.drawLine(QPointF(left, y), QPointF(right, y));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xe8, 0xf4, 0xff));
        for (int column = 0; column < columns; ++column) {
            const double x = left + (column + 0.5 + (plane % 2) * 0.5) * (right - left) / (columns + 0.5);
            painter.drawEllipse(QPointF(x, y), 3.2, 3.2);
        }
    }

    // Incident and reflected beams meeting on the top plane at the Bragg angle.
    const QPointF hit(area.center().x(), firstPlane);
    const QPointF source(area.left() + 6, area.top() + 14);
    const QPointF exit(area.right() - 6, area.top() + 14);
    painter.setPen(QPen(QColor(0xff, 0xb0, 0x00), 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(source, hit);
    painter.drawLine(hit, exit);
    QPainterPath head;
    const QPointF direction = (exit - hit) / std::hypot((exit - hit).x(), (exit - hit).y());
    const QPointF normal(-direction.y(), direction.x());
    head.moveTo(exit);
    head.lineTo(exit - direction * 9 + normal * 4);
    head.lineTo(exit - direction * 9 - normal * 4);
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0xb0, 0x00));
    painter.drawPath(head);
}

}  // namespace velarix::ui
