#pragma once
// Output controls painted in the program's field colour, so results and the structure name
// stand apart from the inputs.

#include <QColor>
#include <QLabel>
#include <QLineEdit>

namespace velarix::ui {

inline const QColor FIELD_COLOUR(240, 255, 255);

// A read-only result field.
class CColorEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CColorEdit(QWidget* parent = nullptr);
    // Wide enough for the longest text a result field shows, "Only for hkl = 000".
    QSize sizeHint() const override;
};

// A one-line status text in a sunken frame (the structure name).
class CColorStatic : public QLabel {
    Q_OBJECT
public:
    explicit CColorStatic(const QString& text, QWidget* parent = nullptr);
};

}  // namespace velarix::ui
