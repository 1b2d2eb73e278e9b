#include "tools/cromer_liberman_file.h"

#include <cmath>
#include <cstdio>

#include "tools/data_source_error.h"
#include "tools/orbital_points.h"
#include "tools/packed_number.h"
#include "core/physical_constants.h"
#include "tools/text_fields.h"

namespace velarix::databuild {
namespace {

constexpr std::size_t NUMBERS_ON_FIRST_LINE = 10;
constexpr std::size_t NUMBERS_ON_SECOND_LINE = 9;
constexpr char ORBITAL_LINE_MARK = '!';
// From Z = 79 on, the K shell's quadrature points sit at B/sqrt(x) when it has ten points.
constexpr int FIRST_ELEMENT_WITH_ROOT_NODE_K_SHELL = 79;

std::string LineSource(const std::string& source, std::size_t index) {
    return source + ", line " + std::to_string(index + 1);
}

void AppendPackedNumbers(std::string_view line, std::size_t count, const std::string& where,
                         std::vector<double>& numbers) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() != ORBITAL_LINE_MARK || line.size() != 1 + count * PACKED_NUMBER_WIDTH)
        throw DataSourceError(where, "expected '!' and " + std::to_string(count) + " packed numbers");
    for (std::size_t i = 0; i < count; ++i) {
        const auto value = DecodePackedNumber(line.substr(1 + i * PACKED_NUMBER_WIDTH, PACKED_NUMBER_WIDTH));
        if (!value) throw DataSourceError(where, "packed number " + std::to_string(i + 1) + " is malformed");
        numbers.push_back(*value);
    }
}

CromerLibermanOrbital OrbitalFrom(const std::vector<double>& numbers, const std::string& where) {
    CromerLibermanOrbital orbital;
    const double count = std::round(numbers[0]);
    if (count != MAX_POINTS && count != MAX_POINTS - 1)
        throw DataSourceError(where, "an orbital must have 10 or 11 points");
    orbital.PointCount = static_cast<int>(count);
    orbital.BindingEnergyHartree = numbers[1];
    for (std::size_t i = 0; i < orbital.TabulatedEnergies.size(); ++i) orbital.TabulatedEnergies[i] = numbers[2 + i];
    for (std::size_t i = 0; i < orbital.CrossSections.size(); ++i) orbital.CrossSections[i] = numbers[8 + i];
    if (!(orbital.BindingEnergyHartree > 0)) throw DataSourceError(where, "binding energy is not positive");
    return orbital;
}

std::int8_t KindOf(int z, int orbital, int pointCount) {
    if (pointCount == MAX_POINTS) return static_cast<std::int8_t>(OrbitalKind::InverseNode);
    if (z >= FIRST_ELEMENT_WITH_ROOT_NODE_K_SHELL && orbital == 1)
        return static_cast<std::int8_t>(OrbitalKind::InverseRootNode);
    return static_cast<std::int8_t>(OrbitalKind::InverseSquareNode);
}

}  // namespace

std::string CromerLibermanPath(const std::string& directory, int z) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.dat", z);
    return directory + "/" + name;
}

CromerLibermanElement ReadCromerLibermanFile(const std::string& path, int z) {
    return ParseCromerLibermanText(ReadSourceFile(path), z, path);
}

CromerLibermanElement ParseCromerLibermanText(std::string_view text, int z, const std::string& source) {
    std::vector<std::string_view> lines = SplitLines(text);
    while (!lines.empty() && TrimBlanks(lines.back()).empty()) lines.pop_back();

    if (lines.empty() || lines[0].empty() || lines[0].front() != '#' || lines[0].find("PAD") == std::string_view::npos)
        throw DataSourceError(LineSource(source, 0), "expected the '#' comment naming the PAD format");
    if (lines.size() < 2) throw DataSourceError(source, "the file ends after its comment");

    const auto header = SplitWords(lines[1]);
    const std::string headerWhere = LineSource(source, 1);
    if (header.size() != 4) throw DataSourceError(headerWhere, "expected Z, orbital count, relcor and kpcor");
    const auto fileZ = ParseInteger(header[0]);
    const auto orbitals = ParseInteger(header[1]);
    const auto relcor = ParseReal(header[2]);
    const auto kpcor = ParseReal(header[3]);
    if (!fileZ || !orbitals || !relcor || !kpcor) throw DataSourceError(headerWhere, "a number is malformed");
    if (*fileZ != z) throw DataSourceError(headerWhere, "holds Z = " + std::to_string(*fileZ) + ", not " + std::to_string(z));
    if (*orbitals < 1 || *orbitals > MAX_ORBITALS)
        throw DataSourceError(headerWhere, "orbital count outside 1.." + std::to_string(MAX_ORBITALS));
    if (lines.size() != 2 + 2 * static_cast<std::size_t>(*orbitals))
        throw DataSourceError(source, "expected two lines for each of the " + std::to_string(*orbitals) + " orbitals");

    CromerLibermanElement element;
    element.AtomicNumber = z;
    element.RelativisticCorrection = *relcor;
    element.KissPrattCorrection = *kpcor;
    for (long k = 0; k < *orbitals; ++k) {
        const std::size_t first = 2 + 2 * static_cast<std::size_t>(k);
        std::vector<double> numbers;
        AppendPackedNumbers(lines[first], NUMBERS_ON_FIRST_LINE, LineSource(source, first), numbers);
        AppendPackedNumbers(lines[first + 1], NUMBERS_ON_SECOND_LINE, LineSource(source, first + 1), numbers);
        element.Orbitals.push_back(OrbitalFrom(numbers, LineSource(source, first)));
    }
    return element;
}

void StoreCromerLibermanElement(const CromerLibermanElement& element, ElementTables& tables) {
    const int z = element.AtomicNumber;
    const int orbitals = static_cast<int>(element.Orbitals.size());
    tables.OrbitalCount[z] = static_cast<std::int8_t>(orbitals);
    tables.FPrimeCorrection1[z] = element.RelativisticCorrection;
    tables.FPrimeCorrection2[z] = element.KissPrattCorrection;
    for (int k = 1; k <= orbitals; ++k) {
        const CromerLibermanOrbital& orbital = element.Orbitals[k - 1];
        tables.EdgeEnergy[z][k] = orbital.BindingEnergyHartree / HARTREE_PER_KEV;
        tables.PointCount[z][k] = static_cast<std::int8_t>(orbital.PointCount);
        tables.OrbitalKind[z][k] = KindOf(z, k, orbital.PointCount);
        for (std::size_t p = 0; p < FIXED_POINT_ENERGIES_KEV.size(); ++p)
            tables.PointEnergy[z][k][1 + p] = FIXED_POINT_ENERGIES_KEV[p];
        for (int p = FIRST_QUADRATURE_POINT; p <= orbital.PointCount; ++p)
            tables.PointEnergy[z][k][p] = orbital.TabulatedEnergies[p - FIRST_QUADRATURE_POINT];
        for (int p = 1; p <= orbital.PointCount; ++p) tables.PointCrossSection[z][k][p] = orbital.CrossSections[p - 1];
    }
}

}  // namespace velarix::databuild
