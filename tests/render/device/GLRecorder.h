#pragma once
#include <string>
#include <vector>

#include "render/device/RenderGL.h"

// Records the GL calls the device makes through its entry-point table: the device fetches its
// entry points through Loader, which hands out wrappers that log "name(arg, ...)" and forward to
// the real entry point.
namespace glrec {

void* Loader(const char* name);
// Looks an entry point up through the window, bypassing the recorder.
void* RealProc(const char* name);

void Clear();
void SetRecording(bool on);
const std::vector<std::string>& Calls();
// Calls whose name is exactly this.
int Count(const char* name);
// Calls whose text ("glEnable(3042)") is exactly this.
int CountText(const std::string& text);
// All calls, one a line (for failure messages).
std::string Dump();

}  // namespace glrec
