#pragma once
// The two line routines shared by the structure-file and settings-file readers.

#include <string>
#include <string_view>

namespace velarix {

// Commas and TABs become blanks, leading white space goes; if the line holds "!" or "#",
// everything from the first of them on is cut, with the trailing white space before it.
void NormalizeLine(std::string& line);

// Splits the line at runs of blanks into count fields; surplus words stay in the last
// field, missing fields are empty. The line is used as working storage and changed.
void SplitFields(std::string& line, int count, std::string* fields);

// The next line of text that is not blank after NormalizeLine, normalized; empty when the
// text ends first. Lines end at LF, and a CR before the LF (or ending the text) is dropped,
// so files with either line end read alike. What was read is removed from the front of text.
std::string NextValueLine(std::string_view& text);

}  // namespace velarix
