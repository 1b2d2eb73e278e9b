#pragma once
// velarix-calc measured FILE [--scan N] [--axis 2theta|omega|offset]: the points a scan file
// holds, as the fit reads them (what to check first when a file looks wrong).

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/reporter.h"
#include "cli/velarix_calc.h"
#include "measured/measured_scan.h"

namespace velarix::cli {

// The options a scan file takes, shared by measured and fit.
struct ScanFileOptions {
    std::string Path;
    int ScanNumber = 1;              // --scan N, from 1
    std::optional<ScanAxis> Axis;    // --axis, for a plain text file
};

// Reads the file as the options say; nothing (reported, with velarix-calc's prefix) when it
// cannot be read, or when it is plain text that does not state its axis and --axis is missing.
std::optional<MeasuredScan> ReadMeasuredScan(const ScanFileOptions& options, Reporter& messages);

// Reads --scan N or --axis NAME at args[i] (advancing i past the value); nothing when args[i]
// is neither; an empty problem when read.
std::optional<std::string> ReadScanFileOption(std::span<const std::string_view> args, std::size_t& i,
                                              ScanFileOptions& options, bool* matched);

// The header of the points: "2theta_deg\tintensity_cps\terror_cps" (the error column only when
// the scan has errors).
std::string MeasuredHeader(const MeasuredScan& scan);

// args starts with the command's name. Returns the exit status.
int RunMeasuredCommand(std::span<const std::string_view> args, Output& out, Reporter& messages);

}  // namespace velarix::cli
