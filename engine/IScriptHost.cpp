/*
 * Provides the stream form of compiled code for a host without scripts, and the process-wide flag
 * for script loading. WriteCompiled writes a bare zero count, so CompiledSize answers the four
 * bytes of that int32.
 */
#include "engine/IScriptHost.h"

#include "render/stream/PStream.h"
#include "engine/PEngineLog.h"

namespace {
bool g_trusted = true;
}  // namespace

int IScriptHost::CompiledSize(PScriptObject*) { return 4; }

void IScriptHost::WriteCompiled(PScriptObject*, PStream* stream) { stream->WriteInt(0); }

PScriptObject* IScriptHost::ReadCompiled(PStream* stream) {
  SkipCompiledScript(stream);
  return nullptr;
}

bool SkipCompiledScript(PStream* stream) {
  std::int32_t size = 0;
  if (!stream->ReadCount(size, 1)) {
    return false;
  }
  // Reads the data away in pieces: 600 bytes go as 256, 256 and 88, and a short read gives false.
  while (size > 0) {
    char buffer[256];
    int n = size < int(sizeof buffer) ? size : int(sizeof buffer);
    if (stream->Read(buffer, n) != n) {
      return false;
    }
    size -= n;
  }
  return true;
}

void SetScriptTrustedLoad(bool trusted) { g_trusted = trusted; }

bool IsScriptTrustedLoad() { return g_trusted; }

bool RefuseUntrustedScript(const char* what, const char* name) {
  if (g_trusted) {
    return false;
  }
  PENGINE_WARNING("%s of '%s' comes from untrusted content and is ignored", what,
                  name != nullptr ? name : "");
  return true;
}
