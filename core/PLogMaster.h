#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"

class PLogChannel;
class POutputChannel;
class PConsoleChannel;
class PFileChannel;
class PMemoryChannel;

// The engine's log hub: formats each message once for all its channels, with a type prefix,
// an optional time stamp and an optional source position. Owns its channels. Main thread
// only: the texts of Print are kept between calls, so it is not re-entrant.
class PLogMaster {
 public:
  enum Type { kError = 0, kAssert = 1, kWarning = 2 };
  static constexpr int kSwitchCount = 14;
  static constexpr int kSourceWidth = 71;
  // Messages other than errors and assertions pass only at this level.
  static constexpr int kPassLevel = 10;

  PLogMaster();
  virtual ~PLogMaster();
  PLogMaster(const PLogMaster&) = delete;
  PLogMaster& operator=(const PLogMaster&) = delete;

  // Appends the channel (null is ignored) and runs its Init.
  void AddChannel(PLogChannel* channel);
  // When the channel is listed: runs its clean-up and takes it out, the others keeping their
  // order. The caller owns it afterwards.
  void RemoveChannel(PLogChannel* channel);

  // One line for every enabled channel: [source position] [time] prefix + message. Errors and
  // assertions always pass, other types only at level 10; an empty message is dropped.
  void Print(int type, int level, const char* sourceFile, int line, const char* message);
  void PrintMessage(int type, int level, const char* message) {
    Print(type, level, nullptr, 0, message);
  }

  // Time stamps count from now.
  void ResetTime();
  float GetStartTime() const { return m_startTime; }

  // One of the 14 switches, all on after construction; an index outside 0-13 reads false
  // and sets nothing.
  void SetSwitch(int index, bool value);
  bool GetSwitch(int index) const;

  // Cleans up every channel in order, deletes each and empties the list.
  virtual void FinalCleanup();

  int GetChannelCount() const { return m_channels.GetCount(); }
  PLogChannel* GetChannel(int i) const { return m_channels.GetAt(i); }

 private:
  PBaseArray<PLogChannel> m_channels;
  bool m_switches[kSwitchCount];
  float m_startTime = 0.0f;
  // Built at most once per Print, for the first channel that needs each.
  PString m_messageText;
  PString m_timeText;
  PString m_sourceText;
  PString m_line;
};

// The process's log master.
PLogMaster* GetLogMaster();
// The log master's final clean-up.
void ShutdownLog();

// A channel of each kind with its flags, added to the log master.
POutputChannel* CreateOutputChannel();
PConsoleChannel* CreateConsoleChannel();
PFileChannel* CreateFileChannel();
PMemoryChannel* CreateMemoryChannel();
