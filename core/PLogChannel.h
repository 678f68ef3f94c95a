#pragma once
#include "core/PString.h"

// One destination of the log master. The master formats each line once and hands it to the
// Write of every enabled channel. The base class's Init, Write and clean-up do nothing.
class PLogChannel {
 public:
  PLogChannel() = default;
  virtual ~PLogChannel() = default;
  PLogChannel(const PLogChannel&) = delete;
  PLogChannel& operator=(const PLogChannel&) = delete;

  // Final clean-up before the channel is removed or deleted.
  virtual void FinalCleanup() {}
  virtual void Init() {}
  virtual void Write(const char* text) {}

  bool IsEnabled() const { return m_enabled; }
  void SetEnabled(bool on) { m_enabled = on; }
  // The line begins with the source file and line.
  bool GetShowSourcePosition() const { return m_showSource; }
  void SetShowSourcePosition(bool on) { m_showSource = on; }
  // The line carries the time stamp.
  bool GetShowTime() const { return m_showTime; }
  void SetShowTime(bool on) { m_showTime = on; }

  const PString& GetName() const { return m_name; }
  void SetName(const char* name) { m_name = name; }

 private:
  PString m_name;
  bool m_enabled = true;
  bool m_showSource = false;
  bool m_showTime = false;
};

// The debugger output (stderr). Source position and time on.
class POutputChannel : public PLogChannel {
 public:
  POutputChannel();
  void FinalCleanup() override;
  void Init() override;
  // A text of 1024 characters or more is cut to its first 1020.
  void Write(const char* text) override;
};

// The script console's output (IConsoleOutput, installed by the script host). Time on.
class PConsoleChannel : public PLogChannel {
 public:
  PConsoleChannel();
  void Init() override;
  void Write(const char* text) override;
};

// A channel that writes its lines to a file of the per-user log folder.
class PLogStreamChannel : public PLogChannel {
 public:
  ~PLogStreamChannel() override;
  // The text's bytes, when the file is open.
  void Write(const char* text) override;
  bool IsStreamOpen() const { return m_fd >= 0; }

 protected:
  // Opens path (never through a link at its name) with the open flags; closes an open one.
  void OpenStream(const char* path, int flags);
  void CloseStream();

 private:
  int m_fd = -1;
};

// The application's log file ("Torva.log" in the per-user log folder). Source position and
// time on. Lines are appended, so the application log's own lines stay.
class PFileChannel : public PLogStreamChannel {
 public:
  PFileChannel();
  void FinalCleanup() override;
  void Init() override;
};

// A memory log ("memory.txt" in the per-user log folder), written only when that file exists
// at Init. Named "channelMemory"; source position and time off.
class PMemoryChannel : public PLogStreamChannel {
 public:
  PMemoryChannel();
  void FinalCleanup() override;
  void Init() override;
};
