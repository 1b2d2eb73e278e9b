#pragma once
// The "Reflectivity" window: two pages. Reflectivity: the specular X-ray reflectivity of films
// on a substrate (a table from the top film down to the substrate, loaded from and saved to
// stack files), at the main window's energy with its source of f' and f'', against 2theta,
// omega or q, with resolution and footprint; beside the curve the electron-density profile of
// the same optical constants. Transmission: the transmission of filters against energy, the
// absorption edges of their elements named. Every input is read as velarix-calc reflectivity
// and transmission read their options, with the same messages; the rows are those the command
// prints. A curve of the default 1,201 points with resolution takes a few milliseconds, so it
// is computed at once, without a worker.

#include <filesystem>
#include <vector>

#include <QDialog>
#include <QString>

#include "structure/crystal_library.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTabWidget;
class QTimer;

namespace velarix::ui {

class CMainDlg;
class CPlotPanel;

inline constexpr char REFLECTIVITY_TITLE[] = "Reflectivity";

// Columns of the film table and of the filter table.
enum FilmColumn { FILM_MATERIAL, FILM_DENSITY, FILM_THICKNESS, FILM_ROUGHNESS, FILM_COLUMN_COUNT };
enum FilterColumn { FILTER_MATERIAL, FILTER_DENSITY, FILTER_THICKNESS, FILTER_COLUMN_COUNT };

class CReflectivityDlg : public QDialog {
    Q_OBJECT
public:
    explicit CReflectivityDlg(CMainDlg& mainWindow);

    QTabWidget* Pages() const { return pages_; }
    // The film table: the top film first, the substrate in the last row.
    QTableWidget* Films() const { return films_; }
    QTableWidget* Filters() const { return filters_; }
    CPlotPanel* CurvePanel() const { return curvePanel_; }
    CPlotPanel* ProfilePanel() const { return profilePanel_; }
    CPlotPanel* TransmissionPanel() const { return transmissionPanel_; }
    // Why the page shows no curve; empty while it shows one.
    QString ReflectivityProblem() const;
    QString TransmissionProblem() const;

    // The films as a stack file's text; the table from a stack file (repeats written out).
    QString StackText(QString* problem) const;
    bool LoadStack(const QString& path, QString* problem);
    bool SaveStack(const QString& path, QString* problem) const;

public slots:
    // Reads the inputs (and the main window's) again and redraws both pages.
    void Recalculate();

private:
    void BuildReflectivityPage(QWidget* page);
    void BuildTransmissionPage(QWidget* page);
    void DrawReflectivity();
    void DrawTransmission();
    void SetFilmRows(const std::vector<QStringList>& rows);
    void LabelFilmRows();
    void OnLoad();
    void OnSave();
    const std::vector<LibraryCrystal>& Library();

    CMainDlg& mainWindow_;
    QTabWidget* pages_ = nullptr;
    QTableWidget* films_ = nullptr;
    QTableWidget* filters_ = nullptr;
    QLabel* energyLabel_ = nullptr;
    QComboBox* axis_ = nullptr;
    QLineEdit *range_ = nullptr, *resolution_ = nullptr, *footprint_ = nullptr, *energies_ = nullptr;
    QCheckBox* logTransmission_ = nullptr;
    QLabel *reflectivityProblem_ = nullptr, *transmissionProblem_ = nullptr;
    CPlotPanel *curvePanel_ = nullptr, *profilePanel_ = nullptr, *transmissionPanel_ = nullptr;
    QTimer* recalculation_ = nullptr;
    std::filesystem::path stackFolder_;  // where a loaded stack's structure files are found
    std::vector<LibraryCrystal> library_;
    bool libraryRead_ = false;
};

// The main window's "Re&flectivity..." button: shows its one window, made at the first press.
CReflectivityDlg* ShowReflectivityWindow(CMainDlg& mainWindow);

}  // namespace velarix::ui
