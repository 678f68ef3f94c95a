#pragma once
#include "core/PRefCount.h"
#include "platform/px/PxFoundation.h"
#include "platform/px/PxPhysics.h"

// The adapters between the physics SDK and the engine: its allocator, its error reports,
// the visual-debugger connection handler and the memory stream of cooked meshes.

// Every block of the physics SDK: 16-byte aligned, from the engine's physics heap.
class PPxAllocator : public PxAllocatorCallback {
 public:
  void* allocate(std::size_t size, const char* typeName, const char* filename, int line) override;
  void deallocate(void* ptr) override;
};

// The SDK's reports as lines of the engine log (level 3); dropped while a level-editor level
// is played.
class PPxg_PxErrorCallback : public PxErrorCallback {
 public:
  void reportError(PxErrorCode::Enum code, const char* message, const char* file,
                   int line) override;
  // "info", "warning", "invalid parameter", "invalid operation", "out of memory", else
  // "unknown error".
  static const char* GetTypeText(int code);
};

// The process-wide instances handed to PxCreateFoundation.
PPxAllocator& GetPxAllocator();
PPxg_PxErrorCallback& GetPxErrorCallback();

// The level physics' visual-debugger connection handler: a disconnection switches the
// debugger's constraint view and contact transmission off; nothing else is done.
class PPxPvdConnectionHandler : public PvdConnectionHandler {
 public:
  void onPvdSendClassDescriptions(PvdConnection&) override {}
  void onPvdConnected(PvdConnection&) override {}
  void onPvdDisconnected(PvdConnection&) override;
};

// A fixed-size byte buffer from the physics heap read and written through one cursor; it
// never grows.
class PPxMemoryStream : public PxInputStream, public PxOutputStream, public PRefCount {
 public:
  // size zero-filled bytes; position 0.
  explicit PPxMemoryStream(PxU32 size);
  ~PPxMemoryStream() override;

  // min(count, capacity - position) bytes from the position; the position moves past them.
  PxU32 read(void* dest, PxU32 count) override;
  // min(count, capacity - position) bytes at the position; the position moves past them.
  PxU32 write(const void* src, PxU32 count) override;
  void Rewind() { m_position = 0; }
  // Frees the buffer; capacity and position become 0.
  void ReleaseBuffer();

  PxU8* GetBuffer() { return m_buffer; }
  PxU32 GetCapacity() const { return m_capacity; }
  PxU32 GetPosition() const { return m_position; }

 private:
  PxU8* m_buffer = nullptr;
  PxU32 m_capacity = 0;
  PxU32 m_position = 0;
};
