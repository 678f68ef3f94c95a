/*
 * The log's destinations: debugger output, script console and two files. Each channel's Write
 * receives finished text and passes it on unchanged, apart from the length cut for the debugger.
 * The file channels share one descriptor scheme, in which Init opens the stream, FinalCleanup
 * closes it and -1 means closed.
 */
#include "core/PLogChannel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "core/IConsoleOutput.h"
#include "core/PLogOutput.h"

// --- Debugger output ---

POutputChannel::POutputChannel() {
  SetShowSourcePosition(true);
  SetShowTime(true);
}

// Calls Write directly, so this line carries no time stamp or source position.
void POutputChannel::Init() { Write("log output channel inited\n"); }

void POutputChannel::FinalCleanup() { Write("log output channel cleanup\n"); }

void POutputChannel::Write(const char* text) {
  if (text == nullptr) {
    return;
  }
  constexpr size_t kLimit = 1024;
  constexpr size_t kCut = 1020;
  // The scan stops at 1024, so a huge text is not measured in full. 1023 characters pass whole;
  // 1024 are cut to 1020.
  size_t n = strnlen(text, kLimit);
  if (n < kLimit) {
    OutputDebugText(text);
    return;
  }
  char cut[kCut + 1];
  std::memcpy(cut, text, kCut);
  cut[kCut] = '\0';
  OutputDebugText(cut);
}

// --- Script console ---

PConsoleChannel::PConsoleChannel() { SetShowTime(true); }

void PConsoleChannel::Init() { Write("log console channel inited\n"); }

void PConsoleChannel::Write(const char* text) {
  if (text != nullptr) {
    ConsoleOutput().Print(text);
  }
}

// --- Files of the log folder ---

PLogStreamChannel::~PLogStreamChannel() { CloseStream(); }

void PLogStreamChannel::Write(const char* text) {
  // Text for a closed stream is dropped, so Init may write its greeting without testing whether
  // the open worked.
  if (m_fd >= 0 && text != nullptr) {
    WriteLogBytes(m_fd, text, std::strlen(text));
  }
}

void PLogStreamChannel::OpenStream(const char* path, int flags) {
  CloseStream();
  m_fd = OpenLogFile(path, flags);
}

void PLogStreamChannel::CloseStream() {
  if (m_fd >= 0) {
    close(m_fd);
  }
  // Forgetting the number keeps a second call from closing a descriptor that has since been
  // reused.
  m_fd = -1;
}

// --- Log file ---

PFileChannel::PFileChannel() {
  SetShowSourcePosition(true);
  SetShowTime(true);
}

void PFileChannel::Init() {
  OpenStream(GetLogFilePath().c_str(), O_RDWR | O_CREAT | O_APPEND);
  Write("log file channel inited\n");
  Write("Memory>>>>???\n");
}

void PFileChannel::FinalCleanup() {
  Write("log file channel cleanup\n");
  CloseStream();
}

// --- Memory log ---

PMemoryChannel::PMemoryChannel() { SetName("channelMemory"); }

void PMemoryChannel::Init() {
  // A repeated Init must not keep the old stream when the file has gone.
  CloseStream();
  PString path = GetMemoryLogPath();
  if (path.IsEmpty() || !IsRegularLogFile(path.c_str())) {
    return;
  }
  // Without O_CREAT the open cannot create the file; existing content is discarded.
  OpenStream(path.c_str(), O_WRONLY | O_TRUNC);
  Write("Log Memory Channel Initiated\n\n");
  Write("Memory>>>>???\n\n");
}

void PMemoryChannel::FinalCleanup() {
  Write("Log Memory Channel Cleanup\n\n");
  CloseStream();
}
