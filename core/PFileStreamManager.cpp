/*
 * Opens and closes the one capture file around a recording or replay, and restores the
 * file-function table at the end. Both kinds share Start and Stop, differing only in the open mode
 * and the flag they pass.
 */
#include "core/PFileStreamManager.h"

#include "core/CLogFile.h"
#include "core/SFileFunctions.h"

namespace {

// The table as it was at the start, and the open capture file.
SFileFunctions g_savedFunctions = {};
// Not null while a recording or replay is active, which is what makes Start refuse a second one.
tagXF* g_captureFile = nullptr;

}  // namespace

bool PFileStreamManager::Start(const char* name, const char* mode, bool& flag) {
  SFileFunctions* table = GetFileFunctions();
  if (table == nullptr || name == nullptr) {
    return false;
  }
  if (g_captureFile != nullptr) {
    CLogFile::Printf(g_pLogFile, 1, "File stream %s not started: %s is still open", name,
                     m_fileName.c_str());
    return false;
  }
  g_savedFunctions = *table;
  if (g_savedFunctions.open == nullptr) {
    return false;
  }
  tagXF* file = g_savedFunctions.open(name, mode);
  if (file == nullptr) {
    CLogFile::Printf(g_pLogFile, 1, "File stream %s cannot be opened", name);
    return false;
  }
  g_captureFile = file;
  m_fileName = name;
  flag = true;
  return true;
}

bool PFileStreamManager::Stop(bool& flag) {
  // The flag keeps StopReplaying from ending a recording, as both use the same capture file.
  if (!flag || g_captureFile == nullptr) {
    return false;
  }
  // The live table may have been redirected since Start, so the close goes through the saved copy.
  if (g_savedFunctions.close != nullptr) {
    g_savedFunctions.close(g_captureFile);
  }
  g_captureFile = nullptr;
  if (SFileFunctions* table = GetFileFunctions()) {
    *table = g_savedFunctions;
  }
  flag = false;
  return true;
}

bool PFileStreamManager::StartRecording(const char* name) { return Start(name, "wb", m_recording); }

bool PFileStreamManager::StopRecording() { return Stop(m_recording); }

bool PFileStreamManager::StartReplaying(const char* name) { return Start(name, "rb", m_replaying); }

bool PFileStreamManager::StopReplaying() { return Stop(m_replaying); }

PFileStreamManager* GetFileStreamManager() {
  static PFileStreamManager manager;
  return &manager;
}
