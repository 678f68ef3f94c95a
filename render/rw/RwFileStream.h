#pragma once
#include <cstdint>

#include "core/PFileWriteBuffer.h"
#include "render/rw/RwStream.h"

struct tagXF;

// A file read or written through the engine's file functions. Its object name is the file
// name it was opened with; destruction closes the file. Writes are gathered into one write
// of the file functions per PFileWriteBuffer::kSize bytes, the rest at Flush or destruction.
class RwFileStream : public RwStream {
 public:
  // Mode 1 "rb", 2 "wb", 3 "wb+" (an existing file, appended to); any other mode opens
  // nothing. GetFile() is null when the open failed.
  RwFileStream(const char* name, int mode);
  ~RwFileStream() override;

  std::uint32_t Write(const void* buffer, std::uint32_t length) override;
  bool Flush() override;
  std::uint32_t Read(void* buffer, std::uint32_t length) override;
  // Seeks forward from the current position.
  bool Skip(std::uint32_t count) override;
  std::uint32_t BytesLeft() const override;
  void* GetTarget() const override { return m_file; }

  tagXF* GetFile() const { return m_file; }
  int GetMode() const { return m_mode; }

 private:
  tagXF* m_file = nullptr;
  int m_mode;
  // Read streams: the file's size at open and the read position.
  std::uint32_t m_size = 0;
  std::uint32_t m_position = 0;
  PFileWriteBuffer m_writes;
};
