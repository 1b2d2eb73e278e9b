#include "measured/rasx_reader.h"

#include <map>
#include <memory>
#include <pugixml.hpp>
#include <zip.h>

#include "base/text_lines.h"
#include "measured/ras_reader.h"

namespace velarix {
namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The unpacked bytes of one entry; empty text and a problem when it is missing, too large or
// damaged.
std::string ReadEntry(zip_t* archive, const std::string& entry, std::string& problem) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, entry.c_str(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        problem = "no entry " + entry;
        return {};
    }
    if (stat.size > MAX_SCAN_FILE_BYTES) {
        problem = "entry " + entry + ": larger than " + std::to_string(MAX_SCAN_FILE_BYTES >> 20) + " MiB unpacked";
        return {};
    }
    const std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen(archive, entry.c_str(), 0));
    if (!file) {
        problem = "entry " + entry + ": cannot be unpacked (" + ShownText(zip_strerror(archive)) + ")";
        return {};
    }
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const zip_int64_t read = zip_fread(file.get(), bytes.data() + done, bytes.size() - done);
        if (read <= 0) {
            problem = "entry " + entry + ": damaged (" + ShownText(zip_file_strerror(file.get())) + ")";
            return {};
        }
        done += static_cast<std::size_t>(read);
    }
    // The rest must be empty and the checksum right: reading past the stated size checks both.
    char extra;
    if (zip_fread(file.get(), &extra, 1) != 0) {
        problem = "entry " + entry + ": damaged (" + ShownText(zip_file_strerror(file.get())) + ")";
        return {};
    }
    return bytes;
}

}  // namespace

bool LooksLikeZip(std::string_view bytes) { return bytes.substr(0, 4) == std::string_view("PK\3\4", 4); }

ScanReadResult ParseRasx(std::string_view bytes, const std::string& name, int scanIndex) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return {std::nullopt, name + ": not a zip archive that can be read"};
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        zip_source_free(source);
        const std::string why = ShownText(zip_error_strerror(&error));
        zip_error_fini(&error);
        return {std::nullopt, name + ": not a readable zip archive (" + why + ")"};
    }
    zip_error_fini(&error);

    const std::string folder = "Data" + std::to_string(scanIndex) + "/";
    std::string problem;
    const std::string profile = ReadEntry(archive.get(), folder + "Profile0.txt", problem);
    if (!problem.empty()) {
        if (scanIndex > 0 && zip_name_locate(archive.get(), (folder + "Profile0.txt").c_str(), 0) < 0)
            return {std::nullopt, name + ": scan " + std::to_string(scanIndex + 1) + " asked for, the archive has no " + folder};
        return {std::nullopt, name + ": " + problem};
    }
    const std::string conditionsEntry = folder + "MesurementConditions0.xml";
    const std::string conditions = ReadEntry(archive.get(), conditionsEntry, problem);
    if (!problem.empty()) return {std::nullopt, name + ": " + problem};

    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(conditions.data(), conditions.size());
    if (!parsed)
        return {std::nullopt, name + ": entry " + conditionsEntry + ": byte " + std::to_string(parsed.offset) + ": " + parsed.description()};
    // The conditions as a RAS header names them.
    std::map<std::string, std::string> header;
    const pugi::xml_node scanInformation = document.select_node("//ScanInformation").node();
    auto take = [&](const char* element, const char* key) {
        const std::string value(TrimBlanks(scanInformation.child(element).text().as_string()));
        if (!value.empty()) header[key] = value;
    };
    take("AxisName", "*MEAS_SCAN_AXIS_X");
    take("Mode", "*MEAS_SCAN_MODE");
    take("Speed", "*MEAS_SCAN_SPEED");
    take("Step", "*MEAS_SCAN_STEP");
    take("Unit", "*MEAS_SCAN_UNIT_X");
    take("IntensityUnit", "*MEAS_SCAN_UNIT_Y");
    const pugi::xml_node wavelength = document.select_node("//WavelengthKalpha1").node();
    if (wavelength) header["*HW_XG_WAVE_LENGTH_ALPHA1"] = std::string(TrimBlanks(wavelength.text().as_string()));

    std::vector<double> x, y, factor;
    std::string_view rest = WithoutByteOrderMark(profile);
    int lineNumber = 0;
    while (!rest.empty()) {
        const std::string_view line = TrimBlanks(TakeRawLine(rest));
        ++lineNumber;
        if (line.empty()) continue;
        if (const std::string why = ReadRasPoint(line, x, y, factor); !why.empty())
            return {std::nullopt, name + ": entry " + folder + "Profile0.txt: line " + std::to_string(lineNumber) + ": " + why};
    }
    return RasScan(header, x, y, factor, name + ": scan " + std::to_string(scanIndex + 1));
}

}  // namespace velarix
