#pragma once
// The tables of the Loop window: the columns it shows, as texts and as numbers for sorting
// and plotting, and beside them the table text that velarix-calc prints for the same rows
// (what "Copy table" and "Save table..." give).

#include <string>
#include <vector>

#include "calculation/reflection_rows.h"

namespace velarix {

enum class LoopColumn {
    H, K, L, Energy, Temperature, Spacing, BraggAngle, RealF, ImagF, AbsF, PhaseF,
    AbsChi,       // |chi_h| = |F| Gamma, in 10^-6
    Absorption,   // mu of 0 0 0 at the row's energy and temperature, 1/µm
    Multiplicity,
    DarwinWidth,  // thick crystal, symmetric Bragg case, µrad (added by dynamical/)
};

struct LoopTable {
    std::vector<LoopColumn> Columns;
    std::vector<std::vector<std::string>> Texts;  // per row, per column
    std::vector<std::vector<double>> Values;      // the same as numbers; NaN where a text is none
    std::string TableText;                        // header line and rows as velarix-calc prints them
};

// h k l, d, theta, |F|, phase, |chi_h|, and the multiplicity when the rows are sets.
LoopTable MakeReflectionListTable(const std::vector<ReflectionListRow>& rows, bool sets);

// The scanned value, d, theta, Re F, Im F, |F|, phase, |chi_h|, and for energy scans mu of 0 0 0.
LoopTable MakeScanTable(const ScanRequest& request, const std::vector<ScanPoint>& points);

// velarix-calc's row of a reflection list (with the multiplicity when the rows are sets) and
// of a scan, without the line end.
void AppendReflectionListRow(std::string& out, const ReflectionListRow& row, bool sets);
void AppendScanRow(std::string& out, const ScanRequest& request, const ScanPoint& point);
// The header lines, without the line end.
std::string ReflectionListHeader(bool sets);
std::string ScanHeader(ScanVariable variable);

}  // namespace velarix
