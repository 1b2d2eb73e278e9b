#include "gui/structure_editor/atom_list_ctrl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include "gui/structure_editor/atom_dialog.h"
#include "core/element_symbols.h"
#include "gui/structure_editor/modal_run.h"
#include "base/number_format.h"
#include "base/number_parse.h"

namespace velarix::ui {
namespace {

enum Column { NUMBER_COLUMN, SYMBOL_COLUMN, X_COLUMN, Y_COLUMN, Z_COLUMN, OCCUPANCY_COLUMN, COLUMN_COUNT };

QString SymbolText(int atomicNumber) {
    const std::string_view symbol = ElementSymbols[atomicNumber];
    return QString::fromLatin1(symbol.data(), static_cast<int>(symbol.size()));
}

QString NumberText(double value) { return QString::fromStdString(FormatNumber(value)); }

double ParseText(const QString& text) { return ParseNumber(text.toLatin1().constData()); }

// An atom's own temperature factor rides with its symbol cell; the grid does not show it.
constexpr int DISPLACEMENT_B_ROLE = Qt::UserRole;
constexpr int DISPLACEMENT_TEMPERATURE_ROLE = Qt::UserRole + 1;

}  // namespace

CAtomListCtrl::CAtomListCtrl(QWidget* parent) : QTableWidget(0, COLUMN_COUNT, parent) {
    setHorizontalHeaderLabels({"0", "1", "2", "3", "4", "5"});
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int column = 0; column < COLUMN_COUNT; ++column) setColumnWidth(column, COLUMN_WIDTHS[column]);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // Tab leaves the list for the next control, as in any dialog.
    setTabKeyNavigation(false);
    // The menu opens on the right button's press (see mousePressEvent), not on Qt's event.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int columnWidth : COLUMN_WIDTHS) width += columnWidth;
    setFixedWidth(width);

    connect(this, &QAbstractItemView::doubleClicked, this, [this] { EditSelectedRow(); });

    InsertEmptyRow(0);
}

void CAtomListCtrl::SetAtoms(const std::vector<AtomSite>& atoms) {
    setRowCount(0);
    for (const AtomSite& atom : atoms) {
        const int row = rowCount();
        InsertEmptyRow(row);
        WriteAtom(row, atom);
    }
    InsertEmptyRow(rowCount());
}

std::vector<AtomSite> CAtomListCtrl::Atoms() const {
    std::vector<AtomSite> atoms;
    atoms.reserve(static_cast<std::size_t>(AtomCount()));
    for (int row = 0; row < AtomCount(); ++row) atoms.push_back(RowAtom(row));
    return atoms;
}

AtomSite CAtomListCtrl::RowAtom(int row) const {
    AtomSite atom{LookupElementSymbol(Text(row, SYMBOL_COLUMN).toStdString()), ParseText(Text(row, X_COLUMN)),
                  ParseText(Text(row, Y_COLUMN)), ParseText(Text(row, Z_COLUMN)), ParseText(Text(row, OCCUPANCY_COLUMN))};
    if (const QTableWidgetItem* cell = item(row, SYMBOL_COLUMN)) {
        atom.DisplacementB = cell->data(DISPLACEMENT_B_ROLE).toDouble();
        atom.DisplacementTemperature = cell->data(DISPLACEMENT_TEMPERATURE_ROLE).toDouble();
    }
    return atom;
}

void CAtomListCtrl::ClearTemperatureFactors() {
    for (int row = 0; row < AtomCount(); ++row) {
        AtomSite atom = RowAtom(row);
        atom.DisplacementB = atom.DisplacementTemperature = 0;
        WriteAtom(row, atom);
    }
}

int CAtomListCtrl::SelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CAtomListCtrl::SelectRow(int row) {
    setCurrentCell(row, NUMBER_COLUMN, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CAtomListCtrl::EditSelectedRow() {
    const int row = SelectedRow();
    if (row < 0) return;
    scrollToItem(item(row, NUMBER_COLUMN));

    const bool adding = IsEmptyRow(row);
    const QString oldSymbol = Text(row, SYMBOL_COLUMN);
    const AtomSite shown = RowAtom(row);
    // A new atom starts at the origin with full occupancy, whatever the empty row holds.
    AtomSite start;
    start.AtomicNumber = shown.AtomicNumber;
    if (!adding) start = shown;

    CAtomDlg dialog(start, this);
    if (RunDialog(dialog) != QDialog::Accepted) return;
    AtomSite atom = dialog.Atom();
    // A measured factor belongs to its element.
    if (atom.AtomicNumber != shown.AtomicNumber) atom.DisplacementB = atom.DisplacementTemperature = 0;
    WriteAtom(row, atom);

    if (adding) {
        InsertEmptyRow(row + 1);
        emit AtomsChanged();
    } else if (atom.X != shown.X || atom.Y != shown.Y || atom.Z != shown.Z || atom.Occupancy != shown.Occupancy ||
               SymbolText(atom.AtomicNumber) != oldSymbol) {
        emit AtomsChanged();
    }
}

void CAtomListCtrl::DeleteSelectedRow() {
    const int row = SelectedRow();
    if (row < 0 || IsEmptyRow(row)) return;
    scrollToItem(item(row, NUMBER_COLUMN));
    removeRow(row);
    emit AtomsChanged();
    Renumber();
    // The row that moved up takes the selection, so Delete can be pressed again.
    SelectRow(row);
}

void CAtomListCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        DeleteSelectedRow();
    } else if (event->key() == Qt::Key_E && !(event->modifiers() & (Qt::AltModifier | Qt::MetaModifier))) {
        EditSelectedRow();
        // Not passed on: the grid's type-ahead search would then move the selection away
        // from the row just edited, to one whose text starts with "E" (Er, Eu).
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void CAtomListCtrl::mousePressEvent(QMouseEvent* event) {
    // The normal handling first: it selects the row under the pointer.
    QTableWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton) ShowContextMenu(event->globalPosition().toPoint());
}

void CAtomListCtrl::ShowContextMenu(const QPoint& globalPosition) {
    if (SelectedRow() < 0) return;
    QMenu menu(this);
    QAction* edit = menu.addAction(QStringLiteral("&Edit\t^E/ Dblclk"));
    QAction* remove = menu.addAction(QStringLiteral("&Delete\tDel"));
    remove->setEnabled(!IsEmptyRow(SelectedRow()));
    QAction* chosen = menu.exec(globalPosition);
    if (chosen == edit) EditSelectedRow();
    else if (chosen == remove) DeleteSelectedRow();
}

QString CAtomListCtrl::Text(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell != nullptr ? cell->text() : QString();
}

void CAtomListCtrl::SetText(int row, int column, const QString& text) {
    if (QTableWidgetItem* cell = item(row, column)) {
        cell->setText(text);
        return;
    }
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    setItem(row, column, cell);
}

void CAtomListCtrl::WriteAtom(int row, const AtomSite& atom) {
    SetText(row, SYMBOL_COLUMN, SymbolText(atom.AtomicNumber));
    SetText(row, X_COLUMN, NumberText(atom.X));
    SetText(row, Y_COLUMN, NumberText(atom.Y));
    SetText(row, Z_COLUMN, NumberText(atom.Z));
    SetText(row, OCCUPANCY_COLUMN, NumberText(atom.Occupancy));
    const QString tip = atom.DisplacementB > 0
                            ? QStringLiteral("Own temperature factor: B = %1 \u00C5\u00B2 measured at %2 K")
                                  .arg(NumberText(atom.DisplacementB), NumberText(atom.DisplacementTemperature))
                            : QString();
    for (int column = 0; column < COLUMN_COUNT; ++column)
        if (QTableWidgetItem* cell = item(row, column)) cell->setToolTip(tip);
    QTableWidgetItem* symbol = item(row, SYMBOL_COLUMN);
    symbol->setData(DISPLACEMENT_B_ROLE, atom.DisplacementB);
    symbol->setData(DISPLACEMENT_TEMPERATURE_ROLE, atom.DisplacementTemperature);
}

void CAtomListCtrl::InsertEmptyRow(int row) {
    insertRow(row);
    for (int column = 0; column < COLUMN_COUNT; ++column) SetText(row, column, QString());
    SetText(row, NUMBER_COLUMN, QString::number(row + 1));
}

void CAtomListCtrl::Renumber() {
    for (int row = 0; row < rowCount(); ++row) SetText(row, NUMBER_COLUMN, QString::number(row + 1));
}

}  // namespace velarix::ui
