#pragma once
// The help command: Velarix.chm from the current directory in a CHM viewer of the machine.

#include <functional>

#include <QString>

namespace velarix::ui {

inline constexpr char HELP_FILE_NAME[] = "Velarix.chm";

// The help file as the viewer is given it: in the current directory, not beside the
// executable, so a user may keep a help file of their own language where they work.
QString HelpFilePath();

// Starts the first viewer found (xchm, kchmviewer) on HelpFilePath(), detached. With no
// viewer on the machine nothing happens and nothing is reported.
void OpenHelp();

// Tests: the hook receives the help file path instead of a viewer being started. An empty
// hook restores the viewer.
void SetHelpHook(std::function<void(const QString& helpFile)> hook);

}  // namespace velarix::ui
