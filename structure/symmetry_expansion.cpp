#include "structure/symmetry_expansion.h"

#include <charconv>
#include <cmath>


namespace velarix {
namespace {

constexpr double DEGREE = 3.14159265358979323846 / 180;

// Longer number texts are no part of a symmetry operation; the bound also keeps every
// factor far from overflow.
constexpr std::size_t MAX_NUMBER_CHARACTERS = 12;
constexpr double MAX_ROTATION_ENTRY = 3;

int AxisIndex(char c) {
    switch (c) {
    case 'x': case 'X': return 0;
    case 'y': case 'Y': return 1;
    case 'z': case 'Z': return 2;
    default: return -1;
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class PartReader {
public:
    explicit PartReader(std::string_view text) : text_(text) {}

    // One part of the triplet: the row of the rotation and the translation.
    bool Read(std::array<double, 3>& row, double& translation) {
        row = {0, 0, 0};
        translation = 0;
        bool first = true;
        SkipBlanks();
        if (AtEnd()) return false;
        while (!AtEnd()) {
            double sign = 1;
            bool signed_ = false;
            while (!AtEnd() && (Peek() == '+' || Peek() == '-')) {
                if (signed_) return false;  // "+-x" is a typing error, not an operation
                sign = Peek() == '-' ? -1 : 1;
                signed_ = true;
                ++position_;
                SkipBlanks();
            }
            if (!first && !signed_) return false;
            first = false;
            if (AtEnd()) return false;

            if (const int axis = AxisIndex(Peek()); axis >= 0) {
                ++position_;
                row[static_cast<std::size_t>(axis)] += sign;
            } else {
                const std::optional<double> number = ReadNumber();
                if (!number) return false;
                SkipBlanks();
                if (!AtEnd() && Peek() == '*') {
                    ++position_;
                    SkipBlanks();
                }
                if (!AtEnd() && AxisIndex(Peek()) >= 0) {
                    row[static_cast<std::size_t>(AxisIndex(Peek()))] += sign * *number;
                    ++position_;
                } else {
                    translation += sign * *number;
                }
            }
            SkipBlanks();
        }
        return true;
    }

private:
    bool AtEnd() const { return position_ >= text_.size(); }
    char Peek() const { return text_[position_]; }
    void SkipBlanks() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t')) ++position_;
    }

    // A decimal (0.5, .25, 2) or a fraction of whole numbers (1/3).
    std::optional<double> ReadNumber() {
        const std::size_t start = position_;
        while (!AtEnd() && (IsDigit(Peek()) || Peek() == '.')) ++position_;
        const std::optional<double> numerator = Convert(start, position_);
        if (!numerator) return std::nullopt;
        SkipBlanks();
        if (AtEnd() || Peek() != '/') return numerator;
        ++position_;
        SkipBlanks();
        const std::size_t denominatorStart = position_;
        while (!AtEnd() && IsDigit(Peek())) ++position_;
        const std::optional<double> denominator = Convert(denominatorStart, position_);
        if (!denominator || *denominator == 0) return std::nullopt;
        return *numerator / *denominator;
    }

    std::optional<double> Convert(std::size_t start, std::size_t end) const {
        if (end == start || end - start > MAX_NUMBER_CHARACTERS) return std::nullopt;
        double value = 0;
        const char* first = text_.data() + start;
        const char* last = text_.data() + end;
        const auto [stop, error] = std::from_chars(first, last, value);
        if (error != std::errc() || stop != last) return std::nullopt;
        return value;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

double Determinant(const std::array<std::array<double, 3>, 3>& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Into [0, 1). Positions a rounding error below a cell edge belong to the edge.
double Wrap(double value) {
    double wrapped = value - std::floor(value);
    if (wrapped > 1 - 1e-9) wrapped = 0;
    return wrapped;
}

// Squared distances from fractional differences, with the metric of the cell.
class Metric {
public:
    explicit Metric(const CellParameters& cell) {
        const double ca = std::cos(cell.Alpha * DEGREE), cb = std::cos(cell.Beta * DEGREE),
                     cg = std::cos(cell.Gamma * DEGREE);
        g_ = {{{cell.A * cell.A, cell.A * cell.B * cg, cell.A * cell.C * cb},
               {cell.A * cell.B * cg, cell.B * cell.B, cell.B * cell.C * ca},
               {cell.A * cell.C * cb, cell.B * cell.C * ca, cell.C * cell.C}}};
    }

    // Between the nearest periodic images of the two positions.
    double DistanceSquared(const AtomSite& p, const AtomSite& q) const {
        std::array<double, 3> d = {p.X - q.X, p.Y - q.Y, p.Z - q.Z};
        for (double& component : d) component -= std::round(component);
        double sum = 0;
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) sum += g_[i][j] * d[i] * d[j];
        return sum;
    }

private:
    std::array<std::array<double, 3>, 3> g_{};
};

}  // namespace

SymmetryOperation SymmetryOperation::Identity() {
    SymmetryOperation identity;
    for (std::size_t i = 0; i < 3; ++i) identity.Rotation[i][i] = 1;
    return identity;
}

std::optional<SymmetryOperation> ParseSymmetryOperation(std::string_view text) {
    SymmetryOperation operation;
    for (std::size_t row = 0; row < 3; ++row) {
        const std::size_t comma = text.find(',');
        if ((row < 2) == (comma == std::string_view::npos)) return std::nullopt;
        PartReader part(text.substr(0, comma));
        if (!part.Read(operation.Rotation[row], operation.Translation[row])) return std::nullopt;
        text = row < 2 ? text.substr(comma + 1) : std::string_view();
    }
    for (const auto& row : operation.Rotation)
        for (const double entry : row)
            if (entry != std::round(entry) || std::abs(entry) > MAX_ROTATION_ENTRY) return std::nullopt;
    if (std::abs(Determinant(operation.Rotation)) != 1) return std::nullopt;
    for (double& translation : operation.Translation) translation = Wrap(translation);
    return operation;
}

ExpansionResult ExpandAsymmetricUnit(const CellParameters& cell, const std::vector<SymmetryOperation>& operations,
                                     const std::vector<AtomSite>& sites, std::size_t maxAtoms,
                                     std::vector<AtomSite>& atoms) {
    const Metric metric(cell);
    const double tolerance = SPECIAL_POSITION_TOLERANCE * SPECIAL_POSITION_TOLERANCE;
    atoms.clear();
    for (const AtomSite& site : sites) {
        const std::size_t first = atoms.size();
        const std::array<double, 3> position = {site.X, site.Y, site.Z};
        for (const SymmetryOperation& operation : operations) {
            std::array<double, 3> image{};
            for (std::size_t i = 0; i < 3; ++i) {
                double sum = operation.Translation[i];
                for (std::size_t j = 0; j < 3; ++j) sum += operation.Rotation[i][j] * position[j];
                image[i] = Wrap(sum);
            }
            AtomSite candidate = site;
            candidate.X = image[0], candidate.Y = image[1], candidate.Z = image[2];
            bool seen = false;
            for (std::size_t kept = first; kept < atoms.size() && !seen; ++kept)
                seen = metric.DistanceSquared(atoms[kept], candidate) < tolerance;
            if (seen) continue;
            if (atoms.size() >= maxAtoms) return ExpansionResult::TooManyAtoms;
            atoms.push_back(candidate);
        }
    }
    return ExpansionResult::Expanded;
}

}  // namespace velarix
