#include "gui/plot_panel.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include "base/file_replace.h"
#include "gui/qt_support/message_box.h"
#include "gui/structure_editor/modal_run.h"

namespace velarix::ui {
namespace {

// Distinct for the eye and in black-and-white print: blue, red, green, orange, purple, grey.
const QColor SERIES_COLORS[] = {QColor(31, 119, 180), QColor(214, 39, 40), QColor(44, 160, 44),
                                QColor(255, 127, 14), QColor(148, 103, 189), QColor(127, 127, 127)};

constexpr int MAX_LABEL_LINES = 3;  // marker labels: more lines hide the curves under them
constexpr int LABEL_GAP = 4;        // px between two labels on one line
constexpr int LEGEND_MARGIN = 6;    // px between the legend and the frame

// Six significant digits, with a true minus sign.
QString Number(double value) { return QString::number(value, 'g', 6).replace(QLatin1Char('-'), QChar(0x2212)); }

QString& LastFolder() {
    static QString folder;
    return folder;
}

// Tick labels with as many digits as the tick step needs: a scan over 1000-1001 keV whose
// values change in their sixth digit must not label every tick "154.997".
class CStepTicker final : public QCPAxisTicker {
protected:
    QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale& locale, QChar formatChar,
                                       int precision) override {
        int digits = precision;
        if (ticks.size() >= 2) {
            const double step = std::fabs(ticks[1] - ticks[0]);
            double largest = 0;
            for (const double tick : ticks) largest = std::max(largest, std::fabs(tick));
            if (step > 0 && largest > 0 && std::isfinite(largest)) {
                const int needed = static_cast<int>(std::floor(std::log10(largest))) -
                                   static_cast<int>(std::floor(std::log10(step))) + 1;
                digits = std::clamp(needed, precision, 15);
            }
        }
        return QCPAxisTicker::createLabelVector(ticks, locale, formatChar, digits);
    }
};

// The data point of a graph whose key lies nearest to x; false for an empty graph.
bool NearestByKey(const QCPGraph* graph, double x, int& index) {
    const auto data = graph->data();
    if (data->isEmpty()) return false;
    auto it = data->findBegin(x, false);
    if (it == data->constEnd()) it = data->constEnd() - 1;
    if (it != data->constBegin() && std::abs((it - 1)->key - x) < std::abs(it->key - x)) --it;
    index = static_cast<int>(it - data->constBegin());
    return true;
}

// The reason after a failed save's message, on a line of its own.
std::string Reason(const CPlotPanel& panel) {
    const std::string reason = panel.SaveFailureReason();
    return reason.empty() ? std::string() : "\n\n" + reason + ".";
}

// For points without lines (one per reflection): the point nearest on the screen.
bool NearestOnScreen(const QCPGraph* graph, const QPointF& pixel, int& index) {
    const auto data = graph->data();
    double best = std::numeric_limits<double>::infinity();
    for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
        if (!std::isfinite(it->value)) continue;
        const QPointF at = graph->coordsToPixels(it->key, it->value);
        const double distance = std::hypot(at.x() - pixel.x(), at.y() - pixel.y());
        if (distance < best) {
            best = distance;
            index = static_cast<int>(it - data->constBegin());
        }
    }
    return std::isfinite(best);
}

// The graphs as drawn: their points in pixels, and the lines between neighbours.
struct DrawnGraphs {
    std::vector<QPointF> Points;
    std::vector<QLineF> Lines;
};

DrawnGraphs Drawn(const QCustomPlot& plot) {
    DrawnGraphs drawn;
    for (int g = 0; g < plot.graphCount(); ++g) {
        const QCPGraph* graph = plot.graph(g);
        if (!graph->visible()) continue;
        const bool lines = graph->lineStyle() != QCPGraph::lsNone;
        bool hasPrevious = false;
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
            if (!std::isfinite(it->value)) {
                hasPrevious = false;
                continue;
            }
            const QPointF at = graph->coordsToPixels(it->key, it->value);
            if (lines && hasPrevious) drawn.Lines.emplace_back(drawn.Points.back(), at);
            drawn.Points.push_back(at);
            hasPrevious = true;
        }
    }
    return drawn;
}

// How much of the graphs a rectangle of the plot would hide: the points in it and the lines
// through it.
int CoveredBy(const DrawnGraphs& drawn, const QRectF& rect) {
    int covered = 0;
    for (const QPointF& point : drawn.Points)
        if (rect.contains(point)) ++covered;
    const QLineF edges[] = {{rect.topLeft(), rect.topRight()}, {rect.bottomLeft(), rect.bottomRight()},
                            {rect.topLeft(), rect.bottomLeft()}, {rect.topRight(), rect.bottomRight()}};
    for (const QLineF& line : drawn.Lines) {
        if (!QRectF(line.p1(), line.p2()).normalized().intersects(rect)) continue;
        for (const QLineF& edge : edges)
            if (line.intersects(edge, nullptr) == QLineF::BoundedIntersection) {
                ++covered;
                break;
            }
    }
    return covered;
}

QRectF ItemRect(const QCPItemText* text) {
    return QRectF(text->topLeft->pixelPosition(), text->bottomRight->pixelPosition()).normalized();
}

}  // namespace

QString LastSaveFolder() { return LastFolder().isEmpty() ? QDir::currentPath() : LastFolder(); }

CPlotPanel::CPlotPanel(QWidget* parent) : QWidget(parent) {
    plot_ = new QCustomPlot(this);
    plot_->setObjectName(QStringLiteral("plot"));
    plot_->setMinimumSize(420, 280);
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot_->legend->setVisible(false);
    plot_->legend->setBrush(QBrush(QColor(255, 255, 255, 220)));
    plot_->axisRect()->insetLayout()->setInsetPlacement(0, QCPLayoutInset::ipFree);
    // A frame on all four sides, with the numbers only on the left and at the bottom.
    plot_->xAxis2->setVisible(true);
    plot_->yAxis2->setVisible(true);
    plot_->xAxis2->setTickLabels(false);
    plot_->yAxis2->setTickLabels(false);
    connect(plot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot_->xAxis2,
            qOverload<const QCPRange&>(&QCPAxis::setRange));
    connect(plot_->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot_->yAxis2,
            qOverload<const QCPRange&>(&QCPAxis::setRange));
    connect(plot_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) { ShowValuesAt(event->position()); });
    connect(plot_, &QCustomPlot::afterLayout, this, [this] {
        ArrangeMarkerLabels();
        ArrangeLegend();
    });

    // A line of its own, as wide as the panel allows and never wider: what the cursor points
    // at must not move the window's layout.
    cursorLabel_ = new QLabel(this);
    cursorLabel_->setObjectName(QStringLiteral("cursorValues"));
    cursorLabel_->setTextFormat(Qt::PlainText);
    cursorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cursorLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    cursorLabel_->setFixedHeight(cursorLabel_->fontMetrics().height() + 4);

    copyButton_ = new QPushButton(QStringLiteral("&Copy table"), this);
    copyButton_->setObjectName(QStringLiteral("copyTableButton"));
    saveTableButton_ = new QPushButton(QStringLiteral("Save &table..."), this);
    saveTableButton_->setObjectName(QStringLiteral("saveTableButton"));
    savePictureButton_ = new QPushButton(QStringLiteral("Save &picture..."), this);
    savePictureButton_->setObjectName(QStringLiteral("savePictureButton"));
    for (QPushButton* button : {copyButton_, saveTableButton_, savePictureButton_}) button->setAutoDefault(false);
    connect(copyButton_, &QPushButton::clicked, this, &CPlotPanel::CopyTable);
    connect(saveTableButton_, &QPushButton::clicked, this, &CPlotPanel::SaveTableAs);
    connect(savePictureButton_, &QPushButton::clicked, this, &CPlotPanel::SavePictureAs);

    // Left of the buttons, where showing it moves nothing else.
    progressRow_ = new QWidget(this);
    progressRow_->setObjectName(QStringLiteral("progressRow"));
    auto* progressLayout = new QHBoxLayout(progressRow_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addWidget(new QLabel(QStringLiteral(u"Computing\u2026"), progressRow_));
    progress_ = new QProgressBar(progressRow_);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);  // narrow on a small screen; the bar says enough
    progress_->setMinimumWidth(40);
    progress_->setMaximumWidth(120);
    progressLayout->addWidget(progress_);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), progressRow_);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &CPlotPanel::CancelRequested);
    progressLayout->addWidget(cancel);
    progressRow_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(progressRow_);
    buttons->addStretch(1);
    buttons->addWidget(copyButton_);
    buttons->addWidget(saveTableButton_);
    buttons->addWidget(savePictureButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plot_, 1);
    layout->addWidget(cursorLabel_);
    layout->addLayout(buttons);
    UpdateButtons();
}

CPlotPanel::~CPlotPanel() = default;

void CPlotPanel::Clear() {
    plot_->clearGraphs();
    plot_->clearItems();
    plot_->legend->setVisible(false);
    markers_.clear();
    pointNames_.clear();
    header_.clear();
    rows_.clear();
    cursorText_.clear();
    cursorLabel_->clear();
    SetTitle(QString());
    stale_ = false;
    UpdateButtons();
}

void CPlotPanel::SetTitle(const QString& title) {
    if (title.isEmpty()) {
        if (title_ == nullptr) return;
        plot_->plotLayout()->remove(title_);
        plot_->plotLayout()->simplify();
        title_ = nullptr;
        return;
    }
    if (title_ == nullptr) {
        plot_->plotLayout()->insertRow(0);
        title_ = new QCPTextElement(plot_, title);
        title_->setMargins(QMargins(6, 4, 6, 0));
        plot_->plotLayout()->addElement(0, 0, title_);
    }
    title_->setText(title);
}

QString CPlotPanel::Title() const { return title_ != nullptr ? title_->text() : QString(); }

void CPlotPanel::SetStale(bool stale) {
    if (stale == stale_) return;
    stale_ = stale;
    // Grey with the pens' own styles: still recognisable, plainly not current.
    for (int i = 0; i < plot_->graphCount(); ++i) {
        QCPGraph* graph = plot_->graph(i);
        QPen pen = graph->pen();
        if (stale) {
            graph->setProperty("currentColor", pen.color());
            pen.setColor(QColor(190, 190, 190));
        } else {
            pen.setColor(graph->property("currentColor").value<QColor>());
        }
        graph->setPen(pen);
    }
    if (title_ != nullptr) title_->setTextColor(stale ? QColor(150, 150, 150) : QColor(0, 0, 0));
    UpdateButtons();
    plot_->replot();
}

void CPlotPanel::ShowProgress(int percent) {
    progressRow_->setVisible(percent >= 0);
    if (percent >= 0) progress_->setValue(std::min(percent, 100));
}

bool CPlotPanel::ShowsProgress() const { return !progressRow_->isHidden(); }

void CPlotPanel::SetAxes(const QString& xTitle, const QString& yTitle, bool logX, bool logY) {
    logX_ = logX;
    logY_ = logY;
    readoutX_ = xTitle.section(QLatin1Char(' '), 0, 0);
    readoutXUnit_.clear();
    readoutYUnit_.clear();
    auto setUp = [](QCPAxis* axis, QCPAxis* twin, const QString& title, bool log) {
        axis->setLabel(title);
        const auto scale = log ? QCPAxis::stLogarithmic : QCPAxis::stLinear;
        QSharedPointer<QCPAxisTicker> ticker =
            log ? QSharedPointer<QCPAxisTicker>(new QCPAxisTickerLog) : QSharedPointer<QCPAxisTicker>(new CStepTicker);
        for (QCPAxis* a : {axis, twin}) {
            a->setScaleType(scale);
            a->setTicker(ticker);
        }
    };
    setUp(plot_->xAxis, plot_->xAxis2, xTitle, logX);
    setUp(plot_->yAxis, plot_->yAxis2, yTitle, logY);
}

void CPlotPanel::SetReadout(const QString& xName, const QString& xUnit, const QString& yUnit) {
    readoutX_ = xName;
    readoutXUnit_ = xUnit;
    readoutYUnit_ = yUnit;
}

QCPGraph* CPlotPanel::AddSeries(const QString& name, const QVector<double>& x, const QVector<double>& y,
                                bool dashed, const QStringList& pointNames) {
    QCPGraph* graph = plot_->addGraph();
    graph->setName(name);
    const int index = plot_->graphCount() - 1;
    const int paletteSize = static_cast<int>(std::size(SERIES_COLORS));
    // A dashed series takes the colour of the solid one it pairs with (sigma and pi of one quantity).
    QPen pen(SERIES_COLORS[(dashed ? std::max(0, index - 1) : index) % paletteSize], 1.6);
    if (dashed) pen.setStyle(Qt::DashLine);
    graph->setPen(pen);

    // NaN makes a gap in the line; a logarithmic axis cannot show zero or negative values.
    // The graph holds its points sorted by x; their names go along.
    const double gap = std::numeric_limits<double>::quiet_NaN();
    const int n = static_cast<int>(std::min(x.size(), y.size()));
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        if (std::isfinite(x[i]) && !(logX_ && x[i] <= 0)) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return x[a] < x[b]; });
    QVector<double> keys, values;
    QStringList names;
    keys.reserve(static_cast<qsizetype>(order.size()));
    values.reserve(static_cast<qsizetype>(order.size()));
    for (const int i : order) {
        const bool drawable = std::isfinite(y[i]) && !(logY_ && y[i] <= 0);
        keys.push_back(x[i]);
        values.push_back(drawable ? y[i] : gap);
        if (pointNames.size() == n) names << pointNames[i];
    }
    graph->setData(keys, values, true);
    if (!names.isEmpty()) pointNames_.insert(graph, names);
    plot_->legend->setVisible(plot_->graphCount() > 1);
    UpdateButtons();
    return graph;
}

void CPlotPanel::AddMarker(double x, const QString& label, bool important) {
    auto* line = new QCPItemStraightLine(plot_);
    line->setPen(QPen(QColor(120, 120, 120), 1, Qt::DotLine));
    line->point1->setCoords(x, 0);
    line->point2->setCoords(x, 1);
    line->setClipToAxisRect(true);
    if (label.isEmpty()) return;
    auto* text = new QCPItemText(plot_);
    text->setText(label);
    text->setColor(important ? QColor(0, 0, 0) : QColor(80, 80, 80));
    text->setClipToAxisRect(true);
    text->position->setTypeX(QCPItemPosition::ptPlotCoords);
    text->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    text->position->setCoords(x, 0.01);
    text->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setPadding(QMargins(3, 1, 3, 1));
    markers_.push_back({x, text, important});
}

std::vector<QCPItemText*> CPlotPanel::MarkerLabels() const {
    std::vector<QCPItemText*> labels;
    for (const Marker& marker : markers_) labels.push_back(marker.Text);
    return labels;
}

void CPlotPanel::ArrangeMarkerLabels() {
    const QRect area = plot_->axisRect()->rect();
    if (markers_.empty() || area.height() <= 0) return;
    std::vector<const Marker*> order;
    for (const Marker& marker : markers_) order.push_back(&marker);
    // The important ones (the current energy) first, so that they always find room.
    std::stable_sort(order.begin(), order.end(), [](const Marker* a, const Marker* b) {
        if (a->Important != b->Important) return a->Important;
        return a->X < b->X;
    });
    std::vector<std::vector<std::pair<double, double>>> taken(MAX_LABEL_LINES);
    for (const Marker* marker : order) {
        QCPItemText* text = marker->Text;
        const double at = plot_->xAxis->coordToPixel(marker->X);
        if (!(at >= area.left() && at <= area.right())) {
            text->setVisible(false);
            continue;
        }
        const QFontMetrics metrics(text->font());
        const QMargins padding = text->padding();
        const double width = metrics.horizontalAdvance(text->text()) + padding.left() + padding.right();
        const double height = metrics.height() + padding.top() + padding.bottom();
        // Beside its line, on the side where the frame leaves room.
        const bool leftOfLine = at + width > area.right();
        const std::pair<double, double> span = leftOfLine ? std::pair(at - width, at) : std::pair(at, at + width);
        int line = 0;
        for (; line < MAX_LABEL_LINES; ++line) {
            const bool free = std::none_of(taken[line].begin(), taken[line].end(), [&](const auto& other) {
                return span.first < other.second + LABEL_GAP && other.first < span.second + LABEL_GAP;
            });
            if (free) break;
        }
        if (line == MAX_LABEL_LINES) {
            text->setVisible(false);
            continue;
        }
        taken[line].push_back(span);
        text->setVisible(true);
        text->setPositionAlignment((leftOfLine ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        text->position->setCoords(marker->X, (1 + line * height) / area.height());
    }
}

void CPlotPanel::ArrangeLegend() {
    QCPLegend* legend = plot_->legend;
    if (!legend->visible()) return;
    const QRect area = plot_->axisRect()->rect();
    const QSize size = legend->minimumOuterSizeHint();
    if (area.width() <= size.width() || area.height() <= size.height()) return;
    const int m = LEGEND_MARGIN;
    const int left = area.left() + m, right = area.right() - m - size.width();
    const int top = area.top() + m, bottom = area.bottom() - m - size.height();
    const int centreX = area.center().x() - size.width() / 2, centreY = area.center().y() - size.height() / 2;
    const QPoint corners[] = {{right, top},     {left, top},      {right, bottom}, {left, bottom},
                              {centreX, top},   {centreX, bottom}, {right, centreY}, {left, centreY}};
    std::vector<QRectF> labels;
    for (const Marker& marker : markers_)
        if (marker.Text->visible()) labels.push_back(ItemRect(marker.Text));
    const DrawnGraphs drawn = Drawn(*plot_);
    QRect best;
    int fewest = std::numeric_limits<int>::max();
    for (const QPoint& corner : corners) {
        const QRect rect(corner, size);
        int covered = CoveredBy(drawn, QRectF(rect).adjusted(-2, -2, 2, 2));
        for (const QRectF& label : labels)
            if (label.intersects(rect)) covered += 1000;  // a name hidden is worse than a few points
        if (covered < fewest) {
            fewest = covered;
            best = rect;
        }
        if (covered == 0) break;
    }
    legendCovers_ = fewest;
    legend->setOuterRect(best);
    legend->update(QCPLayoutElement::upLayout);  // its entries move with it
    const QRectF fraction((best.left() - area.left()) / double(area.width()), (best.top() - area.top()) / double(area.height()),
                          best.width() / double(area.width()), best.height() / double(area.height()));
    plot_->axisRect()->insetLayout()->setInsetRect(0, fraction);
}

void CPlotPanel::SetTable(const QStringList& header, const QVector<QStringList>& rows) {
    header_ = header;
    rows_ = rows;
    UpdateButtons();
}

QString CPlotPanel::TableText() const {
    QString text;
    if (header_.isEmpty() && rows_.isEmpty()) return text;
    text += header_.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const QStringList& row : rows_) text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    return text;
}

void CPlotPanel::UpdateButtons() {
    const bool hasTable = !rows_.isEmpty() && !stale_;
    bool hasCurve = false;
    for (int i = 0; i < plot_->graphCount() && !hasCurve; ++i) hasCurve = !plot_->graph(i)->data()->isEmpty();
    copyButton_->setEnabled(hasTable);
    saveTableButton_->setEnabled(hasTable);
    savePictureButton_->setEnabled(hasCurve && !stale_);
}

void CPlotPanel::Replot() {
    plot_->rescaleAxes();
    // A flat curve would leave an empty range; give it some room around its value.
    for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis}) {
        QCPRange range = axis->range();
        if (range.size() > 0) {
            if (axis == plot_->yAxis && axis->scaleType() == QCPAxis::stLinear) axis->scaleRange(1.05, range.center());
            continue;
        }
        const double v = range.center();
        const double pad = v == 0 ? 1 : std::abs(v) * 0.05;
        axis->setRange(axis->scaleType() == QCPAxis::stLogarithmic ? QCPRange(v / 1.1, v * 1.1)
                                                                    : QCPRange(v - pad, v + pad));
    }
    plot_->replot();
    // No place in the frame leaves the curves free: raise the top of the values axis until
    // the legend fits above them.
    if (plot_->legend->visible() && legendCovers_ > 0 && plot_->yAxis->scaleType() == QCPAxis::stLinear) {
        const double height = plot_->axisRect()->rect().height();
        const double needed = plot_->legend->minimumOuterSizeHint().height() + 2 * LEGEND_MARGIN;
        if (height > 2 * needed) {
            const QCPRange range = plot_->yAxis->range();
            plot_->yAxis->setRangeUpper(range.lower + range.size() * height / (height - needed));
            plot_->replot();
        }
    }
}

bool CPlotPanel::SaveTable(const QString& path) const {
    saveError_ = 0;
    if (stale_) return false;
    return ReplaceFileContents(path.toStdString(), TableText().toStdString(), &saveError_) == FileWriteResult::Written;
}

std::string CPlotPanel::SaveFailureReason() const {
    return saveError_ != 0 ? SystemErrorText(saveError_) : std::string();
}

bool CPlotPanel::SavePicture(const QString& path) {
    saveError_ = 0;
    if (stale_) return false;
    // Size the picture by the plot on screen, but never smaller than a readable figure.
    const int width = std::max(plot_->width(), 800);
    const int height = std::max(plot_->height(), 560);
    // QCustomPlot writes the target directly; a temporary beside it keeps a good file whole
    // when the writing fails.
    const QString temporary = path + QStringLiteral(".part");
    const bool pdf = path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
    errno = 0;
    const bool written = pdf ? plot_->savePdf(temporary, width, height) : plot_->savePng(temporary, width, height);
    if (!written) {
        // Qt keeps no reason, but the failed open or write left it in errno.
        saveError_ = errno;
        QFile::remove(temporary);
        return false;
    }
    std::string bytes;
    saveError_ = 0;
    const bool moved = ReadFileContents(temporary.toStdString(), bytes) &&
                       ReplaceFileContents(path.toStdString(), bytes, &saveError_) == FileWriteResult::Written;
    QFile::remove(temporary);
    return moved;
}

QString CPlotPanel::CursorText() const { return cursorText_; }

void CPlotPanel::CopyTable() const {
    if (rows_.isEmpty() || stale_) return;
    QApplication::clipboard()->setText(TableText());
}

namespace {

// The save dialog of the panels, started in the last folder used; empty when cancelled.
QString AskSavePath(QWidget* parent, const QString& title, const QString& filters, QString* chosenFilter) {
    QFileDialog dialog(parent, title, LastSaveFolder(), filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString path = dialog.selectedFiles().constFirst();
    LastFolder() = QFileInfo(path).absolutePath();
    if (chosenFilter != nullptr) *chosenFilter = dialog.selectedNameFilter();
    return path;
}

}  // namespace

void CPlotPanel::SaveTableAs() {
    if (rows_.isEmpty() || stale_) return;
    const QString path = AskSavePath(this, QStringLiteral("Save Table"),
                                     QStringLiteral("Tab-separated text (*.txt *.tsv);;All files (*)"), nullptr);
    if (path.isEmpty()) return;
    if (!SaveTable(path))
        ShowMessage(this, {"The table could not be written to \"" + path.toStdString() + "\"." + Reason(*this),
                           MessageIcon::Warning, std::string(PROGRAM_NAME)});
}

void CPlotPanel::SavePictureAs() {
    if (!savePictureButton_->isEnabled()) return;
    QString filter;
    QString path = AskSavePath(this, QStringLiteral("Save Picture"),
                               QStringLiteral("PNG picture (*.png);;PDF document (*.pdf)"), &filter);
    if (path.isEmpty()) return;
    const bool hasExtension = path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) ||
                              path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
    if (!hasExtension) path += filter.startsWith(QStringLiteral("PDF")) ? QStringLiteral(".pdf") : QStringLiteral(".png");
    if (!SavePicture(path))
        ShowMessage(this, {"The picture could not be written to \"" + path.toStdString() + "\"." + Reason(*this),
                           MessageIcon::Warning, std::string(PROGRAM_NAME)});
}

void CPlotPanel::ShowValuesAt(const QPointF& pixel) {
    if (plot_->graphCount() == 0 || !plot_->axisRect()->rect().contains(pixel.toPoint())) {
        cursorText_.clear();
        cursorLabel_->clear();
        return;
    }
    const auto withUnit = [](const QString& value, const QString& unit) {
        return unit.isEmpty() ? value : value + QLatin1Char(' ') + unit;
    };
    const double x = plot_->xAxis->pixelToCoord(pixel.x());
    QStringList parts;
    QString pointName;
    double shownKey = x;
    bool first = true;
    for (int i = 0; i < plot_->graphCount(); ++i) {
        const QCPGraph* graph = plot_->graph(i);
        int index = 0;
        if (!graph->visible()) continue;
        const bool points = graph->lineStyle() == QCPGraph::lsNone;
        if (!(points ? NearestOnScreen(graph, pixel, index) : NearestByKey(graph, x, index))) continue;
        const auto it = graph->data()->constBegin() + index;
        if (first) {
            shownKey = it->key;
            if (const auto names = pointNames_.constFind(graph); names != pointNames_.constEnd())
                pointName = names->value(index);
            first = false;
        }
        const QString shown = std::isnan(it->value) ? QStringLiteral("\u2014") : withUnit(Number(it->value), readoutYUnit_);
        parts << graph->name() + QStringLiteral(" = ") + shown;
    }
    QStringList line;
    if (!pointName.isEmpty()) line << pointName;
    line << readoutX_ + QStringLiteral(" = ") + withUnit(Number(shownKey), readoutXUnit_);
    line += parts;
    cursorText_ = line.join(QStringLiteral("    "));
    // What does not fit ends in an ellipsis rather than in half a letter.
    cursorLabel_->setText(cursorLabel_->fontMetrics().elidedText(cursorText_, Qt::ElideRight, cursorLabel_->width()));
    cursorLabel_->setToolTip(cursorText_);
}

}  // namespace velarix::ui
