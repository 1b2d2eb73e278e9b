#include "measured/xrdml_writer.h"

#include <pugixml.hpp>
#include <sstream>

#include "base/number_format.h"

namespace velarix {
namespace {

void Positions(pugi::xml_node dataPoints, const char* axis, double start, double end) {
    pugi::xml_node positions = dataPoints.append_child("positions");
    positions.append_attribute("axis") = axis;
    positions.append_attribute("unit") = "deg";
    positions.append_child("startPosition").text() = FormatNumber(start).c_str();
    positions.append_child("endPosition").text() = FormatNumber(end).c_str();
}

}  // namespace

std::string XrdmlText(const XrdmlScanRecord& scan) {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document.append_child("xrdMeasurements");
    root.append_attribute("xmlns") = "http://www.xrdml.com/XRDMeasurement/1.5";
    root.append_attribute("status") = "Completed";
    pugi::xml_node measurement = root.append_child("xrdMeasurement");
    measurement.append_attribute("measurementType") = "Scan";
    measurement.append_attribute("status") = "Completed";
    pugi::xml_node wavelength = measurement.append_child("usedWavelength");
    wavelength.append_attribute("intended") = "K-Alpha 1";
    pugi::xml_node alpha1 = wavelength.append_child("kAlpha1");
    alpha1.append_attribute("unit") = "Angstrom";
    alpha1.text() = FormatNumber(scan.WavelengthAngstrom).c_str();
    pugi::xml_node scanNode = measurement.append_child("scan");
    scanNode.append_attribute("appendNumber") = "0";
    scanNode.append_attribute("mode") = "Continuous";
    scanNode.append_attribute("scanAxis") = scan.ScanAxis.c_str();
    scanNode.append_attribute("status") = "Completed";
    pugi::xml_node dataPoints = scanNode.append_child("dataPoints");
    Positions(dataPoints, "2Theta", scan.TwoThetaStart, scan.TwoThetaEnd);
    Positions(dataPoints, "Omega", scan.OmegaStart, scan.OmegaEnd);
    pugi::xml_node time = dataPoints.append_child("commonCountingTime");
    time.append_attribute("unit") = "seconds";
    time.text() = FormatNumber(scan.CountingTime).c_str();
    std::string counts;
    for (const long c : scan.Counts) {
        if (!counts.empty()) counts += ' ';
        counts += std::to_string(c);
    }
    pugi::xml_node intensities = dataPoints.append_child("counts");
    intensities.append_attribute("unit") = "counts";
    intensities.text() = counts.c_str();
    std::ostringstream out;
    document.save(out, "  ");
    return out.str();
}

}  // namespace velarix
