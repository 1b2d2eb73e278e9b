#pragma once
// The decorative picture at the left edge of the main window: Bragg reflection from a
// stack of lattice planes.

#include <QWidget>

namespace velarix::ui {

class CLatticePicture : public QWidget {
    Q_OBJECT
public:
    explicit CLatticePicture(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {84, 150}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velarix::ui
