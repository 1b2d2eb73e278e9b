#pragma once
// The one way the builder gives up: a source table that is missing or not as expected.
// The message always names the source, so the user knows which package to look at.

#include <stdexcept>
#include <string>

namespace velarix::databuild {

class DataSourceError : public std::runtime_error {
public:
    DataSourceError(const std::string& source, const std::string& problem)
        : std::runtime_error(source + ": " + problem) {}
};

}  // namespace velarix::databuild
