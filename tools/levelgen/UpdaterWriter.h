#pragma once
// The content updater's level beside the test city's.
#include <string>

namespace citygen {

// The level "updater": a dark backdrop, its location in the layer "updater", and in its own
// "commonScreenLayer" the screen camera, the updater's text screen (a title, the build's
// version and kUpdaterRows rows of lines) and the dialogs of its questions.
inline constexpr const char* kUpdaterLevel = "updater";
inline constexpr const char* kUpdaterScreen = "updaterScreen";
inline constexpr int kUpdaterRows = 12;
bool WriteUpdaterLevel(const std::string& dataRoot);

}  // namespace citygen
