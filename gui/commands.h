#pragma once
// Command ids that the main window's own controls send to it.

namespace velarix::ui {

// "An input has changed": the main window empties its fourteen result fields, so results
// never stand beside inputs they were not computed from.
inline constexpr int ID_CLEAR_RESULTS = 32776;

}  // namespace velarix::ui
