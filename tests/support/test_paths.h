#pragma once
// Where tests find the generated data file, their fixtures, and a fresh temporary folder.

#include <filesystem>
#include <string>

namespace velarix::test {

inline std::string BinDir() { return VELARIX_BIN_DIR; }
inline std::string FixtureDir() { return VELARIX_TEST_DATA_DIR; }
inline std::string FixturePath(const std::string& name) { return FixtureDir() + "/" + name; }
inline std::string SourceDir() { return VELARIX_SOURCE_DIR; }

// A new empty folder, removed with everything in it when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;

private:
    std::string path_;
};

}  // namespace velarix::test
