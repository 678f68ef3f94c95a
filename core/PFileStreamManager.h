#pragma once
#include "core/PString.h"

struct tagXF;

// Brackets a recording (capture file written) or a replay (capture file read) of the
// engine's file traffic: keeps a copy of the file-function table while the capture file is
// open and puts it back when the recording or replay stops, undoing whatever entries were
// redirected in between. One capture file, so one recording or replay at a time.
class PFileStreamManager {
 public:
  PFileStreamManager() = default;
  virtual ~PFileStreamManager() = default;
  PFileStreamManager(const PFileStreamManager&) = delete;
  PFileStreamManager& operator=(const PFileStreamManager&) = delete;

  // Saves the table and opens name for writing ("wb") through the saved open entry. False
  // when the table is not available, a recording or replay is already active, or the file
  // cannot be opened.
  bool StartRecording(const char* name);
  // Closes the capture file through the saved close entry and puts the saved table back.
  // False (nothing done) unless a recording is active.
  bool StopRecording();
  // The same for reading ("rb").
  bool StartReplaying(const char* name);
  bool StopReplaying();

  bool IsRecording() const { return m_recording; }
  bool IsReplaying() const { return m_replaying; }
  const PString& GetFileName() const { return m_fileName; }

 private:
  bool Start(const char* name, const char* mode, bool& flag);
  bool Stop(bool& flag);

  PString m_fileName;
  bool m_recording = false;
  bool m_replaying = false;
};

// The process's manager.
PFileStreamManager* GetFileStreamManager();
