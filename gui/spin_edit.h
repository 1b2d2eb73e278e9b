#pragma once
// A number field with an up/down arrow pair, bound to a double that its dialog owns.
//
// Typing never changes the bound value: only losing the focus, Commit() and the arrows do,
// and each of them leaves the value rounded (if asked), inside its range and shown as "%g".
// Every edit by the user and every arrow step sends ID_CLEAR_RESULTS to whoever listens.

#include <QLineEdit>

class QToolButton;

namespace velarix::ui {

class CSpinEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CSpinEdit(QWidget* parent = nullptr);

    // Binds the field to *value (which must outlive it) and shows the value.
    void Init(double* value, double minimum, double maximum, double step, bool wholeNumbers);

    // Rounds, clamps and shows the bound value; sends nothing.
    void Refresh();
    // Takes the typed text as the value, as losing the focus does.
    void Commit();
    // The value Commit() would store for the text as it stands, the bound value unchanged.
    double PendingValue() const;
    // One arrow click: up is the upper arrow.
    void Step(bool up);

    QToolButton* UpArrow() const { return up_; }
    QToolButton* DownArrow() const { return down_; }

    QSize sizeHint() const override;

signals:
    void command(int id);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Rounded (if asked) and inside the range; NaN becomes the minimum.
    double Tidied(double x) const;

private:
    void OnTextEdited(const QString& text);

    double* value_ = nullptr;
    double minimum_ = 0;
    double maximum_ = 0;
    double step_ = 1;
    bool wholeNumbers_ = false;
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace velarix::ui
