/*
 * Routes the physics SDK's memory, error reports and debugger disconnects into the engine, and
 * gives it a byte stream over one heap block. Blocks from the allocator and the stream alike carry
 * the physics heap's tag, which has to be the same at allocation and at release. The stream's
 * reads and writes share one cursor, so data just written is read back only after Rewind().
 */
#include "physics/PPxGlue.h"

#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "core/CLogFile.h"
#include "engine/game/PGameStateBase.h"
#include "engine/game/IMainGroupView.h"

void* PPxAllocator::allocate(std::size_t size, const char*, const char*, int) {
  return PHeapManager::AllocAligned(16, size, PHEAP_PHYSX);
}

void PPxAllocator::deallocate(void* ptr) { PHeapManager::Free(ptr, PHEAP_PHYSX); }

const char* PPxg_PxErrorCallback::GetTypeText(int code) {
  switch (code) {
    case PxErrorCode::eDEBUG_INFO:
      return "info";
    case PxErrorCode::eDEBUG_WARNING:
      return "warning";
    case PxErrorCode::eINVALID_PARAMETER:
      return "invalid parameter";
    case PxErrorCode::eINVALID_OPERATION:
      return "invalid operation";
    case PxErrorCode::eOUT_OF_MEMORY:
      return "out of memory";
    default:
      return "unknown error";
  }
}

void PPxg_PxErrorCallback::reportError(PxErrorCode::Enum code, const char* message,
                                       const char* file, int line) {
  PGameStateBase* state = GetMainGroupView().GetGameState();
  // Without a game state the report is still logged.
  if (state && state->GetPlayingCementLevel()) {
    return;
  }
  CLogFile::Printf(g_pLogFile, 3, "PhysX error: %s: %s\n%s: %d", GetTypeText(code),
                   message ? message : "", file ? file : "", line);
}

PPxAllocator& GetPxAllocator() {
  // Built on the first call and kept until the process ends, so the reference handed to the SDK
  // stays valid.
  static PPxAllocator allocator;
  return allocator;
}

PPxg_PxErrorCallback& GetPxErrorCallback() {
  static PPxg_PxErrorCallback callback;
  return callback;
}

void PPxPvdConnectionHandler::onPvdDisconnected(PvdConnection&) {
  // The disconnect can arrive when no physics object exists.
  PxPhysics* physics = PxGetPhysics();
  if (!physics) {
    return;
  }
  physics->getVisualDebugger()->setVisualizeConstraints(false);
  physics->getVisualDebugger()->setVisualDebuggerFlag(1, false);
}

PPxMemoryStream::PPxMemoryStream(PxU32 size) {
  if (size > 0) {
    m_buffer = static_cast<PxU8*>(PHeapManager::Alloc(size, PHEAP_PHYSX));
    if (m_buffer) {
      std::memset(m_buffer, 0, size);
      // Set only once the block exists: after a failed allocation the capacity stays 0 and every
      // read or write returns 0.
      m_capacity = size;
    }
  }
}

PPxMemoryStream::~PPxMemoryStream() { ReleaseBuffer(); }

PxU32 PPxMemoryStream::read(void* dest, PxU32 count) {
  // The position never passes the capacity, so the unsigned difference cannot wrap. With capacity
  // 10 and position 8, a request for 4 bytes moves 2.
  PxU32 n = count < m_capacity - m_position ? count : m_capacity - m_position;
  if (n > 0) {
    std::memcpy(dest, m_buffer + m_position, n);
    m_position += n;
  }
  return n;
}

PxU32 PPxMemoryStream::write(const void* src, PxU32 count) {
  PxU32 n = count < m_capacity - m_position ? count : m_capacity - m_position;
  if (n > 0) {
    std::memcpy(m_buffer + m_position, src, n);
    m_position += n;
  }
  return n;
}

void PPxMemoryStream::ReleaseBuffer() {
  if (m_buffer) {
    PHeapManager::Free(m_buffer, PHEAP_PHYSX);
  }
  // Clearing the pointer keeps the destructor from freeing the block again after an explicit
  // release.
  m_buffer = nullptr;
  m_capacity = 0;
  m_position = 0;
}
