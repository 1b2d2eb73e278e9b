#pragma once
// The "Form Factor" window: one element's atomic scattering factors, f0 against
// sin(theta)/lambda and f' and f'' against the photon energy, with the element's absorption
// edges. Modeless; it follows the main window's structure, energy and reflection.

#include <vector>

#include <QDialog>

#include "core/absorption_edges.h"
#include "gui/main_dlg.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

namespace velarix::ui {

class CPlotPanel;

inline constexpr char FORM_FACTOR_TITLE[] = "Form Factor";

class CFormFactorDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFormFactorDlg(CMainDlg& mainWindow);

    int Element() const { return element_; }
    // Z = 1..92; redraws. Other values are ignored.
    void SetElement(int z);
    // keV; redraws when fromKev > 0 and toKev > fromKev, else leaves everything as it was.
    void SetEnergyRange(double fromKev, double toKev);
    CPlotPanel* FormFactorPanel() const { return formFactorPanel_; }
    CPlotPanel* EnergyPanel() const { return energyPanel_; }

public slots:
    // Reads the main window's inputs again and redraws.
    void OnInputsChanged();

private:
    void OnElementEntered();
    void OnRangeEntered();
    void FillElementList();
    void Redraw();
    void DrawFormFactor(const MainWindowInputs& inputs, double energyKev, double reflectionS);
    void DrawEnergies(const MainWindowInputs& inputs, double energyKev, double reflectionQ);

    CMainDlg& mainWindow_;
    int element_ = 14;
    double fromKev_ = 1, toKev_ = 100;
    std::vector<int> structureElements_;

    QComboBox* elementBox_ = nullptr;
    QLineEdit* fromEdit_ = nullptr;
    QLineEdit* toEdit_ = nullptr;
    QCheckBox* logAxisBox_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    CPlotPanel* formFactorPanel_ = nullptr;
    CPlotPanel* energyPanel_ = nullptr;
};

// The main window's "For&m Factor..." button: shows its one Form Factor window, made at the
// first press, and brings it to the front.
CFormFactorDlg* ShowFormFactorWindow(CMainDlg& mainWindow);

}  // namespace velarix::ui
