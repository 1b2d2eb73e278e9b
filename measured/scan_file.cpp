#include "measured/scan_file.h"

#include "base/file_replace.h"
#include "base/text_lines.h"
#include "measured/philips_rd_reader.h"
#include "measured/ras_reader.h"
#include "measured/rasx_reader.h"
#include "measured/text_scan_reader.h"
#include "measured/udf_reader.h"
#include "measured/uxd_reader.h"
#include "measured/xrdml_reader.h"

namespace velarix {
namespace {

bool LooksLikeXml(std::string_view bytes) {
    bytes = WithoutByteOrderMark(bytes);
    const std::size_t start = bytes.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && bytes[start] == '<';
}

}  // namespace

ScanReadResult ParseScanBytes(std::string_view bytes, const std::string& name, int scanIndex) {
    if (LooksLikePhilipsRd(bytes)) return ParsePhilipsRd(bytes, name, scanIndex);
    if (LooksLikeZip(bytes)) return ParseRasx(bytes, name, scanIndex);
    if (LooksLikeXml(bytes)) return ParseXrdml(bytes, name, scanIndex);
    if (LooksLikeRas(bytes)) return ParseRas(bytes, name, scanIndex);
    if (LooksLikeUxd(bytes)) return ParseUxd(bytes, name, scanIndex);
    if (LooksLikeUdf(bytes)) return ParseUdf(bytes, name, scanIndex);
    if (scanIndex != 0) return {std::nullopt, name + ": a text file holds one scan, not " + std::to_string(scanIndex + 1)};
    return ParseTextScan(bytes, name);
}

ScanReadResult ReadScanFile(const std::string& path, int scanIndex) {
    std::string bytes;
    switch (ReadWholeFile(path, bytes, MAX_SCAN_FILE_BYTES)) {
    case FileReadResult::Read:
        break;
    case FileReadResult::Missing:
        return {std::nullopt, path + ": no such file"};
    case FileReadResult::Folder:
        return {std::nullopt, path + ": a folder, not a scan file"};
    case FileReadResult::NotAFile:
        return {std::nullopt, path + ": not a regular file"};
    case FileReadResult::TooLarge:
        return {std::nullopt, path + ": larger than " + std::to_string(MAX_SCAN_FILE_BYTES >> 20) +
                                  " MiB, too large for a scan file"};
    case FileReadResult::CannotOpen:
    case FileReadResult::ReadError:
        return {std::nullopt, path + ": cannot be read"};
    }
    return ParseScanBytes(bytes, path, scanIndex);
}

ScanReadResult ReadScanFile(const std::string& path, int scanIndex, std::optional<ScanAxis> axis) {
    ScanReadResult read = ReadScanFile(path, scanIndex);
    if (!read.Scan) return read;
    MeasuredScan& scan = *read.Scan;
    if (!scan.AxisStated) {
        if (!axis)
            return {std::nullopt, path + ": the file does not say what its first column is: give --axis 2theta, "
                                         "omega or offset"};
        scan.Axis = *axis;
        scan.AxisUnit = scan.Axis == ScanAxis::Offset ? "arcsec" : "deg";
        scan.AxisStated = true;
    } else if (axis && *axis != scan.Axis) {
        return {std::nullopt, path + ": the file's points lie on " + ScanAxisKeyword(scan.Axis) + ", not on " +
                                  ScanAxisKeyword(*axis) + " as --axis says"};
    }
    return read;
}

}  // namespace velarix
