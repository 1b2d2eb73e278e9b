#pragma once
// The atoms of the unit cell as rows of a grid, one per atom, and one empty last row through
// which atoms are added. The rows hold display texts; the atoms handed out carry exactly the
// values shown.

#include <array>
#include <vector>

#include <QTableWidget>

#include "structure/crystal_structure.h"

namespace velarix::ui {

class CAtomListCtrl : public QTableWidget {
    Q_OBJECT

public:
    // Row number, symbol, x, y, z, occupancy. The editor aligns its column titles with them.
    static constexpr std::array<int, 6> COLUMN_WIDTHS{30, 40, 82, 82, 82, 71};

    explicit CAtomListCtrl(QWidget* parent = nullptr);

    // Replaces every row: one per atom, then the empty row.
    void SetAtoms(const std::vector<AtomSite>& atoms);
    // The atoms as the rows show them, the empty row left out, each with its own temperature
    // factor (shown as the row's tip, kept when the atom is edited and its element stays).
    std::vector<AtomSite> Atoms() const;
    // Every atom's own temperature factor is dropped: a Debye temperature now holds for all.
    void ClearTemperatureFactors();
    int AtomCount() const { return rowCount() - 1; }

    int SelectedRow() const;  // -1 when no row is selected
    void SelectRow(int row);

    // Opens "Add or Change Individual Atom" on the selected row; on the empty row a new atom
    // is added and a new empty row follows it.
    void EditSelectedRow();
    // Removes the selected atom; the empty row cannot be deleted.
    void DeleteSelectedRow();

signals:
    // Any change to the atoms (an added, deleted or actually changed row).
    void AtomsChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool IsEmptyRow(int row) const { return row == rowCount() - 1; }
    QString Text(int row, int column) const;
    AtomSite RowAtom(int row) const;
    void SetText(int row, int column, const QString& text);
    void WriteAtom(int row, const AtomSite& atom);
    void InsertEmptyRow(int row);
    void Renumber();
    void ShowContextMenu(const QPoint& globalPosition);
};

}  // namespace velarix::ui
