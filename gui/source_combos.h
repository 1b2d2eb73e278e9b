#pragma once
// The wavelength, energy and temperature boxes: editable drop-down lists whose value is
// always their text, read with ParseNumber when needed.
//
// They react only to what the user does (typing, choosing an item), never to text the
// program sets, so the wavelength and energy boxes cannot convert into each other forever.

#include <QComboBox>

namespace velarix::ui {

// Reads the leading number of a box text ("1.540562 (Cu-Ka1)" gives 1.540562).
double ParseBoxText(const QString& text);

// The shared behaviour of the three boxes: no item is ever added by typing, and the text
// is tidied when the keyboard focus leaves the box.
//
// The list's current item is the entry whose number the box shows, whatever put the text
// there (typing, a conversion, tidying): Up, Down and the wheel step from it and the opened
// list marks it. When the number matches no entry, no item is current. (QComboBox's own
// current index follows the last choice only and is not used.)
class CSourceCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CSourceCombo(QWidget* parent = nullptr);

    // What losing the focus does to the text; sends nothing.
    virtual void Tidy() = 0;

    // Text written by the program, shown from its beginning; sends nothing.
    void ShowText(const QString& text);

    // The first entry whose leading number is the number shown, or -1.
    int MatchingItem() const;

    // The list opens at least as wide as its widest entry.
    void showPopup() override;

signals:
    void command(int id);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool FocusGoesToList(const QFocusEvent& event) const;
    // Up (-1) or Down (+1) from the matching entry, as choosing that entry would.
    void StepItem(int direction);
};

// The wavelength box and the energy box. Editing the one that is enabled writes the
// converted value (12.3984244 keV*Å) into its partner, so the energy box always holds the
// photon energy the calculation uses.
class CWaveEnergyCombo : public CSourceCombo {
    Q_OBJECT
public:
    explicit CWaveEnergyCombo(QWidget* parent = nullptr);

    void SetPartner(CWaveEnergyCombo* partner) { partner_ = partner; }
    CWaveEnergyCombo* Partner() const { return partner_; }

    // Not a positive number: empty.
    void Tidy() override;

private:
    void OnEditChange(const QString& text);
    void OnSelectionChange(int index);
    void ConvertIntoPartner(const QString& text);

    CWaveEnergyCombo* partner_ = nullptr;
};

// The crystal temperature box.
class CTemperatureCombo : public CSourceCombo {
    Q_OBJECT
public:
    explicit CTemperatureCombo(QWidget* parent = nullptr);

    // Below the smallest temperature, or not a number: "1e-006".
    void Tidy() override;
};

// The partner's text for a value of this box, keV from Å or Å from keV (the one conversion
// serves both ways); empty when the value is not positive.
QString ConvertedText(double value);

}  // namespace velarix::ui
