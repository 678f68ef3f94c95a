/*
 * Print filters a message, assembles a line to suit each enabled channel's flags and hands it to
 * that channel's Write. The shared pieces (source, time, message) are built on first need and
 * reused for the remaining channels. Channels enter through AddChannel and are owned by the master
 * until RemoveChannel or FinalCleanup. GetLogMaster gives access to the single instance.
 */
#include "core/PLogMaster.h"

#include <new>

#include "core/PLogChannel.h"
#include "core/PSystem.h"

namespace {

const char* TypePrefix(int type) {
  switch (type) {
    case PLogMaster::kError:
      return "ERROR: ";
    case PLogMaster::kAssert:
      return "ASSERT: ";
    case PLogMaster::kWarning:
      return "WARNING: ";
    default:
      return "";
  }
}

template <class T>
T* CreateChannel() {
  T* channel = new (std::nothrow) T();
  if (channel != nullptr) {
    // AddChannel runs Init, so the channel is ready when returned. The master owns it, and the
    // caller must not delete it while it is listed.
    GetLogMaster()->AddChannel(channel);
  }
  return channel;
}

}  // namespace

PLogMaster::PLogMaster() {
  // The array has no initializer in the class, so this loop is what gives the switches a defined
  // value.
  for (bool& s : m_switches) {
    s = true;
  }
}

PLogMaster::~PLogMaster() {
  // Deletes without calling FinalCleanup on the channels; after the master's own FinalCleanup the
  // list is empty and nothing happens here.
  for (PLogChannel* channel : m_channels) {
    delete channel;
  }
}

void PLogMaster::AddChannel(PLogChannel* channel) {
  if (channel == nullptr) {
    return;
  }
  m_channels.Add(channel);
  channel->Init();
}

void PLogMaster::RemoveChannel(PLogChannel* channel) {
  int i = channel != nullptr ? m_channels.IndexOf(channel) : -1;
  if (i < 0) {
    return;
  }
  channel->FinalCleanup();
  m_channels.RemoveAt(i);
}

void PLogMaster::Print(int type, int level, const char* sourceFile, int line, const char* message) {
  // A warning at level 5 is dropped and one at level 10 passes; the test is for equality, so level
  // 11 is dropped too.
  if (type != kError && type != kAssert && level != kPassLevel) {
    return;
  }
  if (message == nullptr || message[0] == '\0') {
    return;
  }
  const float now = GetTimeSeconds();

  bool haveMessage = false, haveTime = false, haveSource = false;
  for (PLogChannel* channel : m_channels) {
    if (channel == nullptr || !channel->IsEnabled()) {
      continue;
    }
    // Restarted for each channel, since the flags may differ from one to the next.
    m_line = "";
    if (channel->GetShowSourcePosition() && sourceFile != nullptr) {
      if (!haveSource) {
        m_sourceText = sourceFile;
        m_sourceText.AppendFormat("(%i): ", line);
        // Pads with spaces so that what follows lines up: "a.cpp(12): " has 11 characters and gets
        // 60 spaces. A longer position is kept whole.
        for (int n = m_sourceText.GetLength(); n < kSourceWidth; ++n) {
          m_sourceText.AppendChar(' ');
        }
        haveSource = true;
      }
      m_line += m_sourceText;
    }
    if (channel->GetShowTime()) {
      if (!haveTime) {
        m_timeText = "";
        m_timeText.AppendFormat("%.4f  ", static_cast<double>(now - m_startTime));
        haveTime = true;
      }
      m_line += m_timeText;
    }
    if (!haveMessage) {
      m_messageText = TypePrefix(type);
      m_messageText += message;
      // Ensures one closing line break before the conversion, so an error "x" is sent as "ERROR:
      // x\r\n".
      if (!m_messageText.EndsWith("\n")) {
        m_messageText.AppendChar('\n');
      }
      m_messageText.ReplaceAll("\n", "\r\n");
      haveMessage = true;
    }
    m_line += m_messageText;
    channel->Write(m_line.c_str());
  }
  m_messageText = "";
  m_timeText = "";
  m_sourceText = "";
  m_line = "";
}

void PLogMaster::ResetTime() { m_startTime = GetTimeSeconds(); }

void PLogMaster::SetSwitch(int index, bool value) {
  if (index >= 0 && index < kSwitchCount) {
    m_switches[index] = value;
  }
}

bool PLogMaster::GetSwitch(int index) const {
  return index >= 0 && index < kSwitchCount && m_switches[index];
}

void PLogMaster::FinalCleanup() {
  for (PLogChannel* channel : m_channels) {
    if (channel == nullptr) {
      continue;
    }
    // The clean-up runs before the delete because channels write their last line and close their
    // file in it.
    channel->FinalCleanup();
    delete channel;
  }
  // Emptied so that the destructor does not delete the same channels again.
  m_channels.Clear();
}

PLogMaster* GetLogMaster() {
  // Built at the first call, so code that logs early still finds a constructed master.
  static PLogMaster master;
  return &master;
}

// The master itself stays alive; a later Print simply finds no channels.
void ShutdownLog() { GetLogMaster()->FinalCleanup(); }

POutputChannel* CreateOutputChannel() { return CreateChannel<POutputChannel>(); }
PConsoleChannel* CreateConsoleChannel() { return CreateChannel<PConsoleChannel>(); }
PFileChannel* CreateFileChannel() { return CreateChannel<PFileChannel>(); }
PMemoryChannel* CreateMemoryChannel() { return CreateChannel<PMemoryChannel>(); }
