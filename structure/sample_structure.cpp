#include "structure/sample_structure.h"

#include "base/file_replace.h"
#include "base/module_directory.h"

namespace velarix {

std::string_view SampleStructureText() {
    static constexpr std::string_view TEXT =
        "! Text format Crystal Structure file\n"
        "! Text starting from ! or # to end of line are comments\n"
        "# You can insert blank or comment lines anywhere\n"
        "\n"
        "Silicon\t\t\t! Crystal Name\n"
        "5.4305\t5.4305\t5.4305\t! Lattice constants a, b, c (\xC5)\n"
        "90\t90\t90\t! alpha, beta, gamma (degree)\n"
        "\n"
        "8\t! Number of atoms in the unit cell\n"
        "\t! more accurately, the number of atoms listed below\n"
        "\n"
        "! Atom\tX\tY\tZ\tOccupancy fraction\n"
        "Si\t0\t0\t0\t1  ! Occupancy optional if 1\n"
        "Si\t0.5\t0.5\t0\t1\n"
        "Si\t0.5\t0\t0.5\t1\n"
        "Si\t0\t0.5\t0.5\t1\n"
        "Si\t0.25\t0.25\t0.25\t1\n"
        "Si\t0.75\t0.75\t0.25\t1\n"
        "Si\t0.75\t0.25\t0.75\t1\n"
        "Si\t0.25\t0.75\t0.75\t1\n"
        "\n"
        "! Other optional parameters\n"
        "\n"
        "532\t! Debye characteristic temperature (K)\n"
        "2.56\t! Thermal expansion coefficient (10^-6 /K)\n"
        "\n"
        "! End of structure";
    return TEXT;
}

void EnsureSampleStructureFile(const std::string& moduleDirectory) {
    const std::string path = PathBesideExecutable(moduleDirectory, SAMPLE_STRUCTURE_FILE_NAME);
    // Whatever is there, even a file that cannot be read, belongs to the user.
    if (PathExists(path)) return;
    ReplaceFileContents(path, SampleStructureText());
}

}  // namespace velarix
