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

// A one-line status text in a sunken frame (the structure name). Text wider than the frame
// is drawn cut with "…", and then its tooltip is the whole text (without the blanks around
// it); text() is always whole.
class CColorStatic : public QLabel {
    Q_OBJECT
public:
    explicit CColorStatic(const QString& text, QWidget* parent = nullptr);

    // What the frame shows now: the text, or its beginning with "…".
    QString ShownText() const;
    bool Elided() const { return ShownText() != text(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextArea() const;
};

}  // namespace velarix::ui
