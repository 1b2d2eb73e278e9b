#include "gui/structure_editor/crystal_library_dlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/number_format.h"

namespace velarix::ui {
namespace {

QString Utf8(const std::string& text) { return QString::fromStdString(text); }
QString Number(double value) { return value == 0 ? QString() : QString::fromStdString(FormatNumber(value)); }

// "what: reference" on a line of its own, when the file names a reference.
void AddLine(QString& text, const QString& what, const std::string& reference) {
    if (reference.empty()) return;
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += what + QStringLiteral(": ") + Utf8(reference);
}

}  // namespace

CCrystalLibraryDlg::CCrystalLibraryDlg(std::vector<LibraryCrystal> crystals, QWidget* parent)
    : QDialog(parent),
      crystals_(std::move(crystals)),
      filter_(new QLineEdit(this)),
      list_(new QTableWidget(this)),
      reference_(new QPlainTextEdit(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setWindowTitle(QStringLiteral("Velarix - Crystal Library"));

    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    filterLabel->setBuddy(filter_);
    filter_->setObjectName(QStringLiteral("filterEdit"));
    filter_->setPlaceholderText(QStringLiteral("part of a name or formula, e.g. GaAs or Al2O3"));
    filter_->setClearButtonEnabled(true);

    auto* listLabel = new QLabel(QStringLiteral("&Crystals:"), this);
    listLabel->setBuddy(list_);
    list_->setObjectName(QStringLiteral("crystalList"));
    list_->setColumnCount(COLUMN_COUNT);
    list_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Formula"), QStringLiteral("Space group"),
                                      QStringLiteral(u"a (Å)"), QStringLiteral(u"b (Å)"), QStringLiteral(u"c (Å)"),
                                      QStringLiteral(u"Density (g/cm³)")});
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setTabKeyNavigation(false);
    list_->setWordWrap(false);
    list_->setRowCount(static_cast<int>(crystals_.size()));
    for (int row = 0; row < list_->rowCount(); ++row) {
        const LibraryCrystal& c = crystals_[static_cast<std::size_t>(row)];
        const QString cells[COLUMN_COUNT] = {Utf8(c.Name),  Utf8(c.Formula), Utf8(c.SpaceGroup),          Number(c.A),
                                             Number(c.B),   Number(c.C),     Number(c.PublishedDensity)};
        for (int column = 0; column < COLUMN_COUNT; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column >= A) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            list_->setItem(row, column, item);
        }
    }
    list_->resizeColumnsToContents();
    list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->horizontalHeader()->setStretchLastSection(true);
    int width = 2 * list_->frameWidth() + list_->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < COLUMN_COUNT; ++column) width += list_->columnWidth(column);
    list_->setMinimumWidth(width);
    list_->setMinimumHeight(10 * list_->verticalHeader()->defaultSectionSize());

    // The references, wrapped within the list's width; a box of fixed height, so that the
    // list does not jump as the selection moves, and one that can be read on and copied from.
    auto* referenceLabel = new QLabel(QStringLiteral("&References:"), this);
    referenceLabel->setBuddy(reference_);
    reference_->setObjectName(QStringLiteral("referenceText"));
    reference_->setReadOnly(true);
    reference_->setTabChangesFocus(true);
    reference_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    reference_->setFixedHeight(7 * reference_->fontMetrics().lineSpacing() + 2 * reference_->frameWidth() +
                               2 * static_cast<int>(reference_->document()->documentMargin()));

    auto* layout = new QVBoxLayout(this);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filter_, 1);
    layout->addLayout(filterRow);
    layout->addWidget(listLabel);
    layout->addWidget(list_, 1);
    layout->addWidget(referenceLabel);
    layout->addWidget(reference_);
    layout->addWidget(buttons_);

    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(filter_, &QLineEdit::textChanged, this, &CCrystalLibraryDlg::ApplyFilter);
    connect(list_, &QTableWidget::currentCellChanged, this, &CCrystalLibraryDlg::ShowSelected);
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this] {
        if (Selected() != nullptr) accept();
    });
    filter_->installEventFilter(this);
    list_->installEventFilter(this);

    setTabOrder(filter_, list_);
    setTabOrder(list_, reference_);
    setTabOrder(reference_, buttons_);
    filter_->setFocus();
    ApplyFilter();
}

const LibraryCrystal* CCrystalLibraryDlg::Selected() const {
    const int row = list_->currentRow();
    if (row < 0 || list_->isRowHidden(row) || !list_->selectionModel()->isRowSelected(row, {})) return nullptr;
    return &crystals_[static_cast<std::size_t>(row)];
}

bool CCrystalLibraryDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == filter_ && (key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown)) {
        // From the filter into the list, on the selected crystal or the first shown.
        if (FirstShownRow() < 0) return true;
        if (Selected() == nullptr) list_->setCurrentCell(FirstShownRow(), NAME);
        list_->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (watched == list_) {
        if (key->key() == Qt::Key_Up && list_->currentRow() == FirstShownRow()) {
            filter_->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        // Typing in the list goes on in the filter, instead of the list's jump to a first letter.
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const QString text = key->text();
        if (!command && key->key() == Qt::Key_Backspace) {
            filter_->setFocus(Qt::OtherFocusReason);
            filter_->backspace();
            return true;
        }
        if (!command && !text.isEmpty() && text.at(0).isPrint()) {
            filter_->setFocus(Qt::OtherFocusReason);
            filter_->insert(text);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CCrystalLibraryDlg::ApplyFilter() {
    const std::string wanted = filter_->text().toStdString();
    for (int row = 0; row < list_->rowCount(); ++row)
        list_->setRowHidden(row, !CrystalMatchesFilter(crystals_[static_cast<std::size_t>(row)], wanted));
    // The selection stays on a crystal that is still shown, else moves to the first shown, so
    // that Enter always takes what the list shows selected.
    if (Selected() == nullptr) {
        const int first = FirstShownRow();
        if (first >= 0) {
            list_->setCurrentCell(first, NAME);
        } else {
            list_->clearSelection();
            list_->setCurrentCell(-1, -1);
        }
    }
    if (const int row = list_->currentRow(); row >= 0) list_->scrollToItem(list_->item(row, NAME));
    ShowSelected();
}

void CCrystalLibraryDlg::ShowSelected() {
    const LibraryCrystal* crystal = Selected();
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(crystal != nullptr);
    if (crystal == nullptr) {
        reference_->setPlainText(crystals_.empty() ? QStringLiteral("The library holds no crystals.")
                                                   : QStringLiteral("No crystal matches the filter."));
        return;
    }
    const LibraryCrystal& c = *crystal;
    QString text;
    AddLine(text, QStringLiteral("Structure"), c.Reference);
    AddLine(text, QStringLiteral(u"Density %1 g/cm³").arg(Number(c.PublishedDensity)), c.DensityReference);
    AddLine(text, QStringLiteral("Debye temperature %1 K").arg(Number(c.DebyeTemperature)),
            c.DebyeTemperatureReference);
    if (!c.DisplacementReference.empty())
        AddLine(text, QStringLiteral("Temperature factors B of the atoms (they replace the Debye temperature)"),
                c.DisplacementReference);
    AddLine(text, QStringLiteral(u"Expansion %1 ×10⁻⁶/K").arg(QString::fromStdString(FormatNumber(c.ExpansionCoefficient))),
            c.ExpansionReference);
    if (c.Elastic.Any()) AddLine(text, QStringLiteral("Elastic constants"), c.ElasticReference);
    reference_->setPlainText(text);
}

int CCrystalLibraryDlg::FirstShownRow() const {
    for (int row = 0; row < list_->rowCount(); ++row)
        if (!list_->isRowHidden(row)) return row;
    return -1;
}

}  // namespace velarix::ui
