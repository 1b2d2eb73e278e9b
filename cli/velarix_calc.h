#pragma once
// velarix-calc as a library: the program's main() and the tests run the same function.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "structure/crystal_structure.h"
#include "base/reporter.h"

namespace velarix::cli {

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_FAILED = 1;  // a file could not be read, or a result could not be calculated
inline constexpr int EXIT_USAGE = 2;

// Standard output of the program, or a string for tests. Rows are built in memory and written
// out whenever 16 KiB have gathered (the threshold in velarix_calc.cpp): one buffer reused
// instead of a table-sized one, whose fresh pages cost more than the writes (26 ms against
// 18 ms for a 3.4 MB table), and few system calls. A block of rows handed over whole (Append)
// goes to the stream as it is, without a copy into the buffer.
class Output {
public:
    explicit Output(std::FILE* stream = nullptr) : stream_(stream) {}
    ~Output() { Flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    std::string& Text() { return text_; }
    // Room for about this many more bytes, within the flushing threshold, so that a big
    // table is not copied again and again as it grows.
    void Expect(std::size_t bytes);
    // Writes the text out once it has grown past a large threshold; nothing without a stream.
    void FlushIfLarge();
    // The same as adding more to Text() and then FlushIfLarge().
    void Append(std::string_view more);
    // Writes everything held; false if the stream refused any of the output so far.
    bool Flush();

private:
    std::FILE* stream_;
    std::string text_;
    bool failed_ = false;
};

// A message as velarix-calc prints it: "velarix-calc: " first (unless it has it already:
// the messages of the calculation are the window's texts, which do not name the program),
// no blanks at the ends of its lines.
std::string TerminalMessage(std::string_view text);

// Each message on its own line(s), as TerminalMessage makes it, on the stream (standard error).
class StreamReporter final : public Reporter {
public:
    explicit StreamReporter(std::FILE* stream) : stream_(stream) {}
    void Report(const Message& message) override;

private:
    std::FILE* stream_;
};

// Writes out what the command left in out: status as it is, or EXIT_FAILED (with a message)
// when standard output refused it.
int FinishOutput(Output& out, Reporter& messages, int status);

// Runs the command given by args (without the program name); Velarix.Data is read from
// moduleDirectory. Returns the exit status.
// The problem, the usage lines and the pointer to --help, as one message; returns EXIT_USAGE.
int ReportUsageError(const std::string& problem, Reporter& messages);

int RunVelarixCalc(std::span<const std::string_view> args, const std::string& moduleDirectory, Output& out,
                   Reporter& messages);

}  // namespace velarix::cli
