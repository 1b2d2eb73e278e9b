#pragma once
// The one channel through which code that draws nothing tells the user something.
//
// The desktop program shows each report in a message box, velarix-calc prints it to
// standard error, tests record it. Texts are UTF-8 (file paths as the system gives them);
// the fixed texts of the program are plain ASCII.

#include <string>
#include <string_view>
#include <vector>

namespace velarix {

inline constexpr std::string_view PROGRAM_NAME = "Velarix";

enum class MessageIcon {
    Warning,   // the program's standard box: OK button, exclamation icon
    Stop,      // fatal start-up errors and out-of-memory
    Question,  // Yes/No questions (user-interface code only)
};

struct Message {
    std::string Text;
    MessageIcon Icon = MessageIcon::Warning;
    std::string Caption = std::string(PROGRAM_NAME);
};

class Reporter {
public:
    virtual ~Reporter() = default;
    virtual void Report(const Message& message) = 0;

    void Warn(std::string text) { Report({std::move(text), MessageIcon::Warning, std::string(PROGRAM_NAME)}); }
    void Stop(std::string text) { Report({std::move(text), MessageIcon::Stop, std::string(PROGRAM_NAME)}); }
};

// Keeps every report; for tests and for callers that decide later what to show.
class RecordingReporter final : public Reporter {
public:
    void Report(const Message& message) override { Messages.push_back(message); }
    std::vector<Message> Messages;
};

// Drops every report (batch work that has already told the user once).
class SilentReporter final : public Reporter {
public:
    void Report(const Message&) override {}
};

}  // namespace velarix
