#include "calculation/loop_table.h"

#include <cmath>
#include <limits>

#include "base/number_format.h"

namespace velarix {
namespace {

constexpr double NONE = std::numeric_limits<double>::quiet_NaN();

struct Cell {
    std::string Text;
    double Value = NONE;
};

Cell Number(double value) { return {FormatNumber(value), value}; }

// A result field as the window shows it: its text, and its number when it is one.
Cell Field(const ReflectionResult& result, ResultField field) {
    Cell cell;
    if (!AppendFieldText(cell.Text, result, field)) return cell;
    const bool number = !(field == SPACING_FIELD && !(result.Values[SPACING_FIELD] > 0)) &&
                        !(field == BRAGG_ANGLE_FIELD && result.Outcome == CalculationOutcome::NoDiffraction) &&
                        !(field == ABSORPTION_FIELD && !result.ForwardScattering);
    if (number) cell.Value = result.Values[field];
    return cell;
}

Cell AbsChi(const ReflectionResult& result) {
    if (result.WrittenFields <= IMAG_CHI_FIELD) return {};
    return Number(std::hypot(result.Values[REAL_CHI_FIELD], result.Values[IMAG_CHI_FIELD]));
}

Cell Integer(int value) { return {std::to_string(value), static_cast<double>(value)}; }

void AddRow(LoopTable& table, const std::vector<Cell>& cells) {
    std::vector<std::string>& texts = table.Texts.emplace_back();
    std::vector<double>& values = table.Values.emplace_back();
    texts.reserve(cells.size());
    values.reserve(cells.size());
    for (const Cell& cell : cells) {
        texts.push_back(cell.Text);
        values.push_back(cell.Value);
    }
}

}  // namespace

std::string ReflectionListHeader(bool sets) {
    std::string header(REFLECTION_HEADER);
    if (sets) header += "\t" + std::string(MULTIPLICITY_COLUMN);
    return header;
}

std::string ScanHeader(ScanVariable variable) {
    return (variable == ScanVariable::Energy ? "energy\t" : "temperature\t") + std::string(REFLECTION_HEADER);
}

void AppendReflectionListRow(std::string& out, const ReflectionListRow& row, bool sets) {
    AppendReflectionRow(out, row.Hkl, row.Result);
    if (!sets) return;
    out += '\t';
    out += std::to_string(row.Multiplicity);
}

void AppendScanRow(std::string& out, const ScanRequest& request, const ScanPoint& point) {
    AppendFormattedNumber(out, point.Value);
    out += '\t';
    AppendReflectionRow(out, request.Hkl, point.Result);
}

LoopTable MakeReflectionListTable(const std::vector<ReflectionListRow>& rows, bool sets) {
    LoopTable table;
    table.Columns = {LoopColumn::H,      LoopColumn::K,      LoopColumn::L,      LoopColumn::Spacing,
                     LoopColumn::BraggAngle, LoopColumn::AbsF, LoopColumn::PhaseF, LoopColumn::AbsChi};
    if (sets) table.Columns.push_back(LoopColumn::Multiplicity);
    table.TableText = ReflectionListHeader(sets) + "\n";
    for (const ReflectionListRow& row : rows) {
        const ReflectionResult& r = row.Result;
        std::vector<Cell> cells = {Integer(row.Hkl[0]),          Integer(row.Hkl[1]),      Integer(row.Hkl[2]),
                                   Field(r, SPACING_FIELD),      Field(r, BRAGG_ANGLE_FIELD), Field(r, ABS_F_FIELD),
                                   Field(r, PHASE_F_FIELD),      AbsChi(r)};
        if (sets) cells.push_back(Integer(row.Multiplicity));
        AddRow(table, cells);
        AppendReflectionListRow(table.TableText, row, sets);
        table.TableText += '\n';
    }
    return table;
}

LoopTable MakeScanTable(const ScanRequest& request, const std::vector<ScanPoint>& points) {
    const bool energy = request.Variable == ScanVariable::Energy;
    LoopTable table;
    table.Columns = {energy ? LoopColumn::Energy : LoopColumn::Temperature,
                     LoopColumn::Spacing, LoopColumn::BraggAngle, LoopColumn::RealF, LoopColumn::ImagF,
                     LoopColumn::AbsF,    LoopColumn::PhaseF,     LoopColumn::AbsChi};
    if (energy) table.Columns.push_back(LoopColumn::Absorption);
    table.TableText = ScanHeader(request.Variable) + "\n";
    for (const ScanPoint& point : points) {
        const ReflectionResult& r = point.Result;
        std::vector<Cell> cells = {Number(point.Value),      Field(r, SPACING_FIELD), Field(r, BRAGG_ANGLE_FIELD),
                                   Field(r, REAL_F_FIELD),   Field(r, IMAG_F_FIELD),  Field(r, ABS_F_FIELD),
                                   Field(r, PHASE_F_FIELD),  AbsChi(r)};
        if (energy) cells.push_back(point.ForwardAbsorption ? Number(*point.ForwardAbsorption) : Cell{});
        AddRow(table, cells);
        AppendScanRow(table.TableText, request, point);
        table.TableText += '\n';
    }
    return table;
}

}  // namespace velarix
