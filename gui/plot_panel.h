#pragma once
// The plot and table panel that the tool windows (Form Factor, Loop, Rocking Curve) share:
// a QCustomPlot with axis titles, a legend when there is more than one series, vertical
// markers, a readout line with the values under the cursor, and the buttons "&Copy table",
// "Save &table..." and "Save &picture...". The panel computes nothing: its window hands it
// the rows that the matching velarix-calc command prints (header and cells as texts) and the
// series to draw.

#include <string>

#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QCPGraph;
class QCPItemText;
class QCPTextElement;
class QCustomPlot;
class QLabel;
class QProgressBar;
class QPushButton;

namespace velarix::ui {

class CPlotPanel : public QWidget {
    Q_OBJECT
public:
    explicit CPlotPanel(QWidget* parent = nullptr);
    ~CPlotPanel() override;

    // Removes every series, marker, table row and the title; the axis titles stay.
    void Clear();

    // A line over the plot that says which inputs the curves belong to ("InP 0 0 4, 8.048 keV,
    // 293 K"); saved pictures carry it. Empty: none.
    void SetTitle(const QString& title);
    QString Title() const;

    // While the curves shown no longer belong to the inputs (new ones are being worked out):
    // they are drawn grey, and the table and the picture can be neither copied nor saved.
    // Clear() ends it.
    void SetStale(bool stale);
    bool Stale() const { return stale_; }
    // The line "Computing…" with a progress bar (percent from 0 to 100) and Cancel, beside the
    // panel's buttons; a negative percent hides it. Cancel emits CancelRequested.
    void ShowProgress(int percent);
    bool ShowsProgress() const;

    // Call before adding series. Axis titles carry their units, e.g. "Photon energy (keV)"; a logarithmic axis takes
    // only positive values (others are left out of the drawing, not of the table).
    void SetAxes(const QString& xTitle, const QString& yTitle, bool logX = false, bool logY = false);
    // How the readout names the values under the cursor: "E = 10.832 keV   f′ = −1.23 e" for
    // xName "E", xUnit "keV" and yUnit "e" (series are named by their legend names). Without
    // it the readout takes the x title's first word and shows no units.
    void SetReadout(const QString& xName, const QString& xUnit, const QString& yUnit);

    // One curve; colours follow a fixed palette in the order of adding. Points whose y is not
    // a finite number break the line there. dashed: for a second family (e.g. pi beside sigma).
    // pointNames, when given, one per point: shown first in the readout for the point nearest
    // the cursor ("h k l = 2 2 0").
    QCPGraph* AddSeries(const QString& name, const QVector<double>& x, const QVector<double>& y,
                        bool dashed = false, const QStringList& pointNames = {});

    // A vertical line at x with its label at the top (absorption edges, the current energy).
    // Labels that would overlap go a line lower; where three lines do not hold them, the less
    // important ones are left out (their lines stay) until the user zooms in.
    void AddMarker(double x, const QString& label, bool important = false);

    // The table behind the plot: the same header and cells as the command line prints. Copy
    // and Save table are enabled while it has rows.
    void SetTable(const QStringList& header, const QVector<QStringList>& rows);
    // Header line and rows, tab-separated, each line ending in '\n' (also while stale: what
    // the buttons would give once the curves are current again).
    QString TableText() const;

    // Rescales the axes to the series (markers do not widen them) and redraws.
    void Replot();

    // Without dialogs (the buttons ask for the path first): true when written. Pictures are
    // PNG or PDF by the file name's extension; the table is written as TableText() (UTF-8)
    // through the same safe replacement as every other file the program writes. Both are
    // refused while the curves are stale.
    bool SaveTable(const QString& path) const;
    bool SavePicture(const QString& path);
    // Why the last save failed, as the system says it ("No space left on device"); empty
    // when it gave no reason.
    std::string SaveFailureReason() const;

    QCustomPlot* Plot() const { return plot_; }
    // The readout line: the x value and each visible series' value nearest the cursor, named
    // and with units; empty when the cursor is outside the plot.
    QString CursorText() const;
    // The label items of the markers, for checking that they stay legible.
    std::vector<QCPItemText*> MarkerLabels() const;

signals:
    void CancelRequested();

public slots:
    void CopyTable() const;
    void SaveTableAs();
    void SavePictureAs();

private:
    struct Marker {
        double X = 0;
        QCPItemText* Text = nullptr;
        bool Important = false;
    };

    void ShowValuesAt(const QPointF& pixel);
    void UpdateButtons();
    // After each layout of the plot, when the axes' pixels are known.
    void ArrangeLegend();
    void ArrangeMarkerLabels();

    QCustomPlot* plot_ = nullptr;
    QLabel* cursorLabel_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* saveTableButton_ = nullptr;
    QPushButton* savePictureButton_ = nullptr;
    QWidget* progressRow_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QCPTextElement* title_ = nullptr;
    bool stale_ = false;
    QStringList header_;
    QVector<QStringList> rows_;
    std::vector<Marker> markers_;
    QHash<const QCPGraph*, QStringList> pointNames_;
    QString readoutX_, readoutXUnit_, readoutYUnit_;
    QString cursorText_;
    int legendCovers_ = 0;  // what the legend hides where it stands
    bool logX_ = false;
    bool logY_ = false;
    mutable int saveError_ = 0;  // errno of the last failed save, 0 for none
};

// The folder the next save dialog of a tool window starts in: the folder of the last file
// saved through one in this run, at first the current folder.
QString LastSaveFolder();

}  // namespace velarix::ui
