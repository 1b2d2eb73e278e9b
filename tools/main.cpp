// velarix-databuild OUTPUT [--cldata DIR] [--atomsf FILE] [--elements FILE]
//
// Builds Velarix.Data from the tables of the ifeffit, libccp4-data, bodr and libxrl
// packages. The file is replaced as a whole, so a failed run leaves no partial file.

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "tools/data_source_error.h"
#include "tools/element_data_builder.h"
#include "core/element_data_file.h"
#include "base/file_replace.h"

namespace {

constexpr const char* PROGRAM = "velarix-databuild";
constexpr int EXIT_USAGE = 2;

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, message.c_str());
    return 1;
}

int Usage() {
    std::fprintf(stderr, "usage: %s OUTPUT [--cldata DIR] [--atomsf FILE] [--elements FILE]\n", PROGRAM);
    return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velarix;
    databuild::DataSources sources;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        std::string* option = argument == "--cldata"     ? &sources.CromerLibermanDirectory
                              : argument == "--atomsf"   ? &sources.FormFactorLibrary
                              : argument == "--elements" ? &sources.AtomicMasses
                                                         : nullptr;
        if (option != nullptr) {
            if (++i == argc) return Usage();
            *option = argv[i];
        } else if (output.empty() && !argument.starts_with("--")) {
            output = argument;
        } else {
            return Usage();
        }
    }
    if (output.empty()) return Usage();

    try {
        const auto tables = databuild::BuildElementTables(sources);
        switch (ReplaceFileContents(output, SerializeElementData(*tables))) {
            case FileWriteResult::Written:
                return 0;
            case FileWriteResult::CannotCreate:
                return Fail(output + ": cannot create the file");
            case FileWriteResult::WriteError:
                return Fail(output + ": cannot write the file");
        }
        return Fail(output + ": cannot write the file");
    } catch (const databuild::DataSourceError& error) {
        return Fail(error.what());
    } catch (const std::exception& error) {
        return Fail(std::string("cannot build the element data: ") + error.what());
    }
}
