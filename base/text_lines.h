#pragma once
// The line routines shared by the structure-file and settings-file readers.

#include <string>
#include <string_view>

namespace velarix {

// Commas and TABs become blanks, leading white space goes; if the line holds "!" or "#",
// everything from the first of them on is cut, with the trailing white space before it.
void NormalizeLine(std::string& line);

// Splits the line at runs of blanks into count fields; surplus words stay in the last
// field, missing fields are empty. The line is used as working storage and changed.
void SplitFields(std::string& line, int count, std::string* fields);

// Names and other text read from a file reach terminals, message boxes and other files, where
// a control character acts instead of showing (an ESC sequence recolours a terminal, a NUL
// cuts a name short): the C0 controls (NUL to US, line ends among them) and DEL become blanks.
std::string BlankControlCharacters(std::string_view text);

// The text without a UTF-8 byte-order mark at its start: editors on some systems put one
// before the first line, and it is no part of that line.
std::string_view WithoutByteOrderMark(std::string_view text);

// One line of the text as it stands, without its line end (LF, CR LF or CR); what was read is
// removed from the front of text.
std::string_view TakeRawLine(std::string_view& text);

// The text without the blanks and TABs at its ends.
std::string_view TrimBlanks(std::string_view text);

// The next line of text that is not blank after NormalizeLine, normalized; empty when the
// text ends first. A line ends at LF, at CR LF or at a CR alone, so files from any system
// read alike. What was read is removed from the front of text.
std::string NextValueLine(std::string_view& text);

// NextValueLine over a whole text, counting lines so that a reader can say where it found
// what it did not expect. A byte-order mark at the start is skipped.
class ValueLineReader {
public:
    explicit ValueLineReader(std::string_view text) : rest_(WithoutByteOrderMark(text)) {}
    std::string Next();
    // The number (from 1) of the line Next() returned last; after an empty result, the
    // number of the last line of the text.
    int LineNumber() const { return lineNumber_; }
    // What is left of the text, in bytes.
    std::size_t RemainingBytes() const { return rest_.size(); }

private:
    std::string_view rest_;
    int lineNumber_ = 0;
};

}  // namespace velarix
