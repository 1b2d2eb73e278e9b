#pragma once
// The help command: Velarix.chm from the current directory in a CHM viewer of the machine.

#include <functional>

#include <QString>

namespace velarix::ui {

inline constexpr char HELP_FILE_NAME[] = "Velarix.chm";

// The help file as the viewer is given it: in the current directory. It is the one file of
// the program not looked for beside the executable; scripts/run starts the program in build/bin,
// where the build puts it.
QString HelpFilePath();

// Starts the first viewer found (xchm, kchmviewer) on HelpFilePath(), detached. With no
// viewer on the machine nothing happens and nothing is reported.
void OpenHelp();

// Tests: the hook receives the help file path instead of a viewer being started. An empty
// hook restores the viewer.
void SetHelpHook(std::function<void(const QString& helpFile)> hook);

}  // namespace velarix::ui
