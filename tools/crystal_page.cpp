#include "tools/crystal_page.h"

#include <cstdint>

#include "base/number_format.h"

namespace velarix {
namespace {

// Text of the files (UTF-8) as HTML: markup characters escaped, everything beyond ASCII as a
// numeric reference, which reads the same in the CHM viewer and in a browser.
std::string Html(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '<') {
            out += "&lt;";
        } else if (byte == '>') {
            out += "&gt;";
        } else if (byte == '&') {
            out += "&amp;";
        } else if (byte == '"') {
            out += "&quot;";
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else {
            const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            std::uint32_t code = length == 1 ? 0xFFFD : byte & (0x7F >> length);
            for (int k = 1; k < length; ++k) {
                if (i + 1 >= text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80) {
                    code = 0xFFFD;
                    break;
                }
                code = (code << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
            }
            out += "&#" + std::to_string(code) + ";";
        }
    }
    return out;
}

std::string Number(double value) { return value == 0 ? std::string() : FormatNumber(value); }

void AddReference(std::string& out, const char* what, const std::string& reference) {
    if (reference.empty()) return;
    out += "<br>" + std::string(what) + ": " + Html(reference);
}

}  // namespace

std::string CrystalLibraryPage(const std::vector<LibraryCrystal>& library) {
    std::string page = R"(<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">
<title>The crystal library</title>
<link rel="stylesheet" href="style.css">
</head>
<body>
<h1>The crystal library</h1>

<p>Velarix comes with the standard crystals of X-ray optics and diffraction: monochromator and
analyser crystals, common substrates and calibration standards, one CIF file each. In the
structure editor, <b>Library...</b> (Alt+L) opens the list: type part of a name or formula
(<code>gaas</code>, <code>Al2O3</code>) to narrow it, move with the arrow keys, and Enter or OK
loads the crystal like an import, with its Debye temperature and expansion coefficient filled
in. On the command line, <code>velarix-calc crystals</code> lists the library and
<code>--crystal NAME</code> (the name in any case) stands in place of a structure file, for
example <code>velarix-calc reflections --crystal GaAs --hkl 0 0 4 --energy 8.048</code>.</p>

<p>The files lie in the folder <code>crystals</code> beside the programs of a build, and in
<code>/usr/share/velarix/crystals</code> (<code>PREFIX/share/velarix/crystals</code>) when
installed; the environment variable <code>VELARIX_CRYSTALS</code> may name another folder. Each
is an ordinary CIF that any program of the field reads, and <b>Import...</b> reads it too.
Besides the cell, the space group with its setting and the atom sites it holds the published
density and Velarix's own items, with the prefix <code>_velarix_</code>:</p>
<table>
<tr><th>Item</th><th>Meaning</th></tr>
<tr><td><code>_velarix_name</code></td><td>the name in the list and for <code>--crystal</code>; the file is NAME.cif</td></tr>
<tr><td><code>_velarix_structure_type</code></td><td>diamond, zincblende, wurtzite, rocksalt, ...</td></tr>
<tr><td><code>_velarix_debye_temperature</code></td><td>the Debye temperature in K, for the temperature factor</td></tr>
<tr><td><code>_velarix_thermal_expansion</code></td><td>the linear thermal expansion coefficient near room temperature, in 10<sup>-6</sup>/K; every lattice constant is scaled by it</td></tr>
<tr><td><code>_velarix_elastic_C11</code>, <code>_C12</code>, <code>_C13</code>, <code>_C33</code>, <code>_C44</code></td><td>elastic stiffness constants in GPa, Voigt notation (cubic crystals C11, C12, C44; hexagonal ones also C13, C33)</td></tr>
<tr><td><code>..._reference</code></td><td>the publication of each value; <code>_velarix_density_reference</code> that of <code>_exptl_crystal_density_meas</code></td></tr>
</table>

<p>The lattice constants are those at room temperature; the density is the published one, in
g/cm<sup>3</sup>, which the cell and its atoms reproduce within 0.5 %.</p>

<h2>The crystals</h2>
)";
    if (library.empty()) {
        page += "<p>This build holds no crystals.</p>\n</body>\n</html>\n";
        return page;
    }
    page += "<table>\n<tr><th>Name</th><th>Formula</th><th>Type</th><th>Space group</th><th>a (&Aring;)</th>"
            "<th>b (&Aring;)</th><th>c (&Aring;)</th><th>&alpha;, &beta;, &gamma; (&deg;)</th><th>Z</th>"
            "<th>Density (g/cm<sup>3</sup>)</th><th>Debye temperature (K)</th>"
            "<th>Expansion (10<sup>-6</sup>/K)</th></tr>\n";
    for (const LibraryCrystal& c : library) {
        page += "<tr><td><a href=\"#" + Html(c.Name) + "\">" + Html(c.Name) + "</a></td><td>" + Html(c.Formula) +
                "</td><td>" + Html(c.StructureType) + "</td><td>" + Html(c.SpaceGroup) + "</td><td>" + Number(c.A) +
                "</td><td>" + Number(c.B) + "</td><td>" + Number(c.C) + "</td><td>" + FormatNumber(c.Alpha) + ", " +
                FormatNumber(c.Beta) + ", " + FormatNumber(c.Gamma) + "</td><td>" + Number(c.FormulaUnits) +
                "</td><td>" + Number(c.PublishedDensity) + "</td><td>" + Number(c.DebyeTemperature) + "</td><td>" +
                FormatNumber(c.ExpansionCoefficient) + "</td></tr>\n";
    }
    page += "</table>\n\n<h2>References</h2>\n";
    for (const LibraryCrystal& c : library) {
        page += "<p><a name=\"" + Html(c.Name) + "\"></a><b>" + Html(c.Name) + "</b> (" +
                Html(c.Path.filename().string()) + ")";
        AddReference(page, "Structure", c.Reference);
        AddReference(page, "Density", c.DensityReference);
        AddReference(page, "Debye temperature", c.DebyeTemperatureReference);
        if (!c.DisplacementReference.empty())
            AddReference(page, "Temperature factors of the atoms", c.DisplacementReference);
        AddReference(page, "Thermal expansion", c.ExpansionReference);
        if (c.Elastic.Any()) {
            std::string constants;
            const std::pair<const char*, double> values[] = {{"C11", c.Elastic.C11}, {"C12", c.Elastic.C12},
                                                             {"C13", c.Elastic.C13}, {"C33", c.Elastic.C33},
                                                             {"C44", c.Elastic.C44}};
            for (const auto& [name, value] : values)
                if (value != 0) constants += (constants.empty() ? "" : ", ") + std::string(name) + " = " + FormatNumber(value);
            page += "<br>Elastic constants (GPa): " + constants;
            AddReference(page, "Elastic constants", c.ElasticReference);
        }
        page += "</p>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace velarix
