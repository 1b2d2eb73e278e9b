#include "calculation/reflection_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/cell_geometry.h"
#include "base/number_format.h"
#include "core/physical_constants.h"

namespace velarix {
namespace {

char* WriteInteger(char* out, int value) {
    return std::to_chars(out, out + 11, value).ptr;  // "-2147483648" at most
}

double SpacingOf(const PreparedCalculation& prepared, int h, int k, int l) {
    return ComputeCellGeometry(prepared.Cell(), h, k, l).Spacing;
}

// What the d and |F| fields show, as numbers for ordering; rows that show the same texts
// compare equal. A row without |F| (beyond the Bragg limit) comes after those with one.
struct RowKey {
    std::string SpacingText, AbsFText;
    double Spacing = 0, AbsF = -1;
};

RowKey KeyOf(const ReflectionResult& result) {
    RowKey key;
    AppendFieldText(key.SpacingText, result, SPACING_FIELD);
    AppendFieldText(key.AbsFText, result, ABS_F_FIELD);
    key.Spacing = std::strtod(key.SpacingText.c_str(), nullptr);
    if (!key.AbsFText.empty()) key.AbsF = std::strtod(key.AbsFText.c_str(), nullptr);
    return key;
}

}  // namespace

namespace {

// "h\tk\tl" at out; returns its end.
char* WriteMillerIndices(char* out, const MillerIndices& hkl) {
    out = WriteInteger(out, hkl[0]);
    *out++ = '\t';
    out = WriteInteger(out, hkl[1]);
    *out++ = '\t';
    return WriteInteger(out, hkl[2]);
}

}  // namespace

void AppendMillerIndices(std::string& out, const MillerIndices& hkl) {
    char buffer[3 * 12];
    out.append(buffer, WriteMillerIndices(buffer, hkl));
}

// What follows d in a row beyond the Bragg limit: "No diffraction!" and the empty fields.
constexpr std::string_view NO_DIFFRACTION_ROW_TAIL = [] {
    static_assert(BRAGG_ANGLE_FIELD == SPACING_FIELD + 1 && SPACING_FIELD == 0);
    return "\tNo diffraction!\t\t\t\t\t\t\t\t\t\t\t\t";
}();
static_assert(NO_DIFFRACTION_ROW_TAIL.size() == 1 + NO_DIFFRACTION_TEXT.size() + RESULT_FIELD_COUNT - 2);

char* WriteReflectionRow(char* out, const MillerIndices& hkl, const ReflectionResult& result) {
    char* end = WriteMillerIndices(out, hkl);
    // Most rows of a large grid lie beyond the Bragg limit: their fixed part is copied whole.
    if (result.Outcome == CalculationOutcome::NoDiffraction && result.WrittenFields == BRAGG_ANGLE_FIELD + 1 &&
        result.Values[SPACING_FIELD] > 0) {
        *end++ = '\t';
        end = WriteFormattedNumber(end, result.Values[SPACING_FIELD]);
        std::memcpy(end, NO_DIFFRACTION_ROW_TAIL.data(), NO_DIFFRACTION_ROW_TAIL.size());  // a few moves
        return end + NO_DIFFRACTION_ROW_TAIL.size();
    }
    int field = 0;
    for (; field < std::min<int>(result.WrittenFields, RESULT_FIELD_COUNT); ++field) {
        *end++ = '\t';
        end = WriteFieldText(end, result, static_cast<ResultField>(field));
    }
    for (; field < RESULT_FIELD_COUNT; ++field) *end++ = '\t';  // the fields left empty
    return end;
}

void AppendReflectionRow(std::string& out, const MillerIndices& hkl, const ReflectionResult& result) {
    // The row is put together in a buffer of the longest row's size and appended at once.
    char buffer[MAX_REFLECTION_ROW_LENGTH];
    out.append(buffer, WriteReflectionRow(buffer, hkl, result));
}

std::vector<ReflectionRun> GridRuns(int maxIndex) {
    std::vector<ReflectionRun> runs;
    if (maxIndex < 0) return runs;
    for (int h = -maxIndex; h <= maxIndex; ++h)
        for (int k = -maxIndex; k <= maxIndex; ++k) runs.push_back({h, k, -maxIndex, 2 * maxIndex + 1});
    return runs;
}

std::vector<ReflectionRun> SpacingRuns(const PreparedCalculation& prepared, double minSpacing) {
    std::vector<ReflectionRun> runs;
    if (!(minSpacing > 0) || prepared.Outcome() != CalculationOutcome::Completed) return runs;
    // |h| = |d* . a| <= a/d for any reflection of spacing d, so the box below holds them all;
    // the lattice constants grow with the temperature, by much less than the margin of one.
    const CrystalStructure& s = prepared.Structure();
    const double growth =
        std::max(1.0, CellLengthScale(s.ThermalLaw, s.ExpansionCoefficient, prepared.Temperature()));
    const auto bound = [&](double length) {
        const double n = std::floor(length * growth / minSpacing) + 1;
        return static_cast<int>(std::min(n, static_cast<double>(MAX_MILLER_INDEX)));
    };
    const int maxH = bound(s.A), maxK = bound(s.B), maxL = bound(s.C);
    const auto inside = [&](int h, int k, int l) {
        if (h == 0 && k == 0 && l == 0) return false;
        return SpacingOf(prepared, h, k, l) >= minSpacing;
    };
    for (int h = -maxH; h <= maxH; ++h)
        for (int k = -maxK; k <= maxK; ++k) {
            // 1/d^2 is a convex quadratic in l, so the reflections of one h k that lie inside
            // form one interval (0 0 0 aside); its ends are estimated from three spacings and
            // then settled with the spacing itself.
            const auto inverseSquare = [&](int l) {
                const double d = SpacingOf(prepared, h, k, l);
                return d > 0 ? 1.0 / (d * d) : 0.0;
            };
            int low = 0, high = 0;
            const double limit = 1.0 / (minSpacing * minSpacing);
            const double q0 = inverseSquare(0), qPlus = inverseSquare(1), qMinus = inverseSquare(-1);
            const double a = (qPlus + qMinus) / 2 - q0, b = (qPlus - qMinus) / 2, c = q0;
            if (!(a > 0)) continue;
            const double discriminant = b * b - 4 * a * (c - limit);
            double centre = -b / (2 * a);
            // The ends are brought into the box while still floating point: for a tiny d min
            // they lie far beyond the range of an int.
            const auto toL = [&](double l, int lowest, int highest) {
                return static_cast<int>(std::clamp(l, static_cast<double>(lowest), static_cast<double>(highest)));
            };
            if (discriminant < 0) {
                low = toL(std::round(centre), -maxL, maxL), high = low - 1;  // try the nearest l alone
                if (inside(h, k, low)) high = low;
                else continue;
            } else {
                const double half = std::sqrt(discriminant) / (2 * a);
                low = toL(std::ceil(centre - half), -maxL, maxL + 1);
                high = toL(std::floor(centre + half), -maxL - 1, maxL);
            }
            const auto in = [&](int l) { return (h == 0 && k == 0 && l == 0) || inside(h, k, l); };
            while (low - 1 >= -maxL && in(low - 1)) --low;
            while (low <= high && !in(low)) ++low;
            while (high + 1 <= maxL && in(high + 1)) ++high;
            while (high >= low && !in(high)) --high;
            if (low > high) continue;
            if (h == 0 && k == 0 && low <= 0 && high >= 0) {
                if (low < 0) runs.push_back({h, k, low, -low});
                if (high > 0) runs.push_back({h, k, 1, high});
            } else {
                runs.push_back({h, k, low, high - low + 1});
            }
        }
    return runs;
}

std::vector<ReflectionListRow> MergeEqualRows(std::vector<ReflectionListRow> rows) {
    std::vector<ReflectionListRow> merged;
    std::map<std::pair<std::string, std::string>, std::size_t> setOf;
    for (ReflectionListRow& row : rows) {
        const RowKey key = KeyOf(row.Result);
        const auto [at, added] = setOf.try_emplace({key.SpacingText, key.AbsFText}, merged.size());
        if (added) {
            row.Members = {row.Hkl};
            row.Multiplicity = 1;
            merged.push_back(std::move(row));
            continue;
        }
        ReflectionListRow& set = merged[at->second];
        set.Members.push_back(row.Hkl);
        ++set.Multiplicity;
        if (row.Hkl > set.Hkl) {
            set.Hkl = row.Hkl;
            set.Result = row.Result;
        }
    }
    for (ReflectionListRow& set : merged) std::sort(set.Members.rbegin(), set.Members.rend());
    return merged;
}

std::string TooManyReflectionsMessage(std::size_t count) {
    return "The reflections down to d min are " + std::to_string(count) + ", more than " +
           std::to_string(MAX_LISTED_REFLECTIONS) + ": please choose a larger d min.   ";
}

namespace {

// The refusal, or nothing with the runs of the list in runs.
std::optional<std::string> RefuseOrLayOut(const PreparedCalculation& prepared, double minSpacing,
                                          std::vector<ReflectionRun>& runs) {
    runs.clear();
    if (!(minSpacing > 0) || prepared.Outcome() != CalculationOutcome::Completed) return std::nullopt;
    // The reciprocal lattice has one point per 1/V, so a sphere of radius 1/d min holds about
    // (4 pi / 3) V / d min^3 of them (within the box of indices up to MAX_MILLER_INDEX). Far
    // beyond the limit, that estimate answers at once: finding the exact number would take
    // minutes for a d min of 1e-9 Å.
    const double volume = ComputeCellGeometry(prepared.Cell(), 0, 0, 0).Volume;
    const double side = 2.0 * MAX_MILLER_INDEX + 1;
    const double estimate =
        std::min(4.0 / 3.0 * PI * volume / (minSpacing * minSpacing * minSpacing), side * side * side);
    if (!(estimate <= 2.0 * MAX_LISTED_REFLECTIONS))
        return "The reflections down to d min are about " + FormatG(estimate, 2) + ", more than " +
               std::to_string(MAX_LISTED_REFLECTIONS) + ": please choose a larger d min.   ";
    runs = SpacingRuns(prepared, minSpacing);
    if (const std::size_t count = CountReflections(runs); count > MAX_LISTED_REFLECTIONS) {
        runs.clear();
        return TooManyReflectionsMessage(count);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ReflectionListRefusal(const PreparedCalculation& prepared, double minSpacing) {
    std::vector<ReflectionRun> runs;
    return RefuseOrLayOut(prepared, minSpacing, runs);
}

std::vector<ReflectionListRow> ListReflections(PreparedCalculation& prepared, const ReflectionListOptions& options,
                                               Reporter& reporter, const TableControl& control) {
    std::vector<ReflectionRun> runs;
    if (const std::optional<std::string> refusal = RefuseOrLayOut(prepared, options.MinSpacing, runs)) {
        reporter.Warn(*refusal);
        return {};
    }
    std::vector<ReflectionListRow> rows(CountReflections(runs));
    const bool finished = EvaluateReflectionRuns(
        prepared, runs, reporter,
        [&](std::size_t first, std::span<const MillerIndices> indices, std::span<const ReflectionResult> chunk) {
            for (std::size_t i = 0; i < chunk.size(); ++i) rows[first + i] = {indices[i], chunk[i], 1, {}};
        },
        control);
    if (!finished) return {};

    if (options.ExtinctionFraction > 0) {
        SilentReporter silent;  // 0 0 0 was worked out with the same factors; nothing new to say
        const ReflectionResult forward = prepared.Evaluate(0, 0, 0, silent);
        const double threshold = options.ExtinctionFraction * std::fabs(forward.Values[ABS_F_FIELD]);
        std::erase_if(rows, [&](const ReflectionListRow& row) {
            return row.Result.WrittenFields > ABS_F_FIELD && row.Result.Values[ABS_F_FIELD] < threshold;
        });
    }

    std::vector<std::pair<RowKey, std::size_t>> order;
    order.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) order.emplace_back(KeyOf(rows[i].Result), i);
    std::sort(order.begin(), order.end(), [&](const auto& x, const auto& y) {
        if (x.first.Spacing != y.first.Spacing) return x.first.Spacing > y.first.Spacing;
        if (x.first.AbsF != y.first.AbsF) return x.first.AbsF > y.first.AbsF;
        return rows[x.second].Hkl > rows[y.second].Hkl;
    });
    std::vector<ReflectionListRow> sorted;
    sorted.reserve(rows.size());
    for (const auto& entry : order) sorted.push_back(std::move(rows[entry.second]));
    return options.Unique ? MergeEqualRows(std::move(sorted)) : sorted;
}

std::vector<double> StepRange(double start, double stop, double step, long long maxCount) {
    const double steps = std::floor((stop - start) / step + 1e-6);
    if (!(steps >= 0) || steps >= static_cast<double>(maxCount)) return {};
    const auto count = static_cast<long long>(steps) + 1;
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(count));
    for (long long i = 0; i < count; ++i) values.push_back(start + static_cast<double>(i) * step);
    return values;
}

std::vector<double> PointRange(double start, double stop, int count) {
    std::vector<double> values;
    if (count < 1) return values;
    values.reserve(static_cast<std::size_t>(count));
    if (count == 1) return {start};
    for (int i = 0; i < count; ++i) values.push_back(start + (stop - start) * i / (count - 1));
    return values;
}

std::vector<ScanPoint> ScanReflection(const ElementTables& tables, const ScanRequest& request, Reporter& reporter,
                                      const TableControl& control) {
    const std::size_t count = request.Values.size();
    std::vector<ScanPoint> points(count);
    std::vector<std::vector<Message>> messages(count);
    std::atomic<std::size_t> done{0};
    ParallelSlices(count, 4, control.Threads, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (control.Cancel != nullptr && control.Cancel->load(std::memory_order_relaxed)) return;
            const std::string value = FormatNumber(request.Values[i]);
            const bool energy = request.Variable == ScanVariable::Energy;
            RecordingReporter recorded;
            PreparedCalculation prepared(tables, request.Structure, energy ? value : request.EnergyText,
                                         energy ? request.TemperatureText : value, request.Polarization, recorded,
                                         request.Anomalous);
            ScanPoint& point = points[i];
            point.Value = request.Values[i];
            point.Result = prepared.Evaluate(request.Hkl[0], request.Hkl[1], request.Hkl[2], recorded);
            if (request.WithForwardAbsorption && prepared.Outcome() == CalculationOutcome::Completed) {
                SilentReporter silent;
                const ReflectionResult forward = prepared.Evaluate(0, 0, 0, silent);
                if (forward.WrittenFields == RESULT_FIELD_COUNT) point.ForwardAbsorption = forward.Values[ABSORPTION_FIELD];
            }
            messages[i] = std::move(recorded.Messages);
            const std::size_t now = done.fetch_add(1, std::memory_order_relaxed) + 1;
            if (control.Progress != nullptr)
                control.Progress->store(static_cast<double>(now) / static_cast<double>(count), std::memory_order_relaxed);
        }
    });
    if (control.Cancel != nullptr && control.Cancel->load()) return {};
    for (const std::vector<Message>& m : messages) {
        if (!m.empty() && control.BeforeItemMessages) control.BeforeItemMessages();
        for (const Message& message : m) reporter.Report(message);
    }
    return points;
}

}  // namespace velarix
