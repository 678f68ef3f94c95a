/*
 * Keeps a text log of GL calls for tests to search. Loader stores each real address and hands out
 * a wrapper, which formats the arguments, logs the call if recording is on, and forwards it in
 * either case. The log is global and grows until Clear.
 */
#include "render/device/GLRecorder.h"

#include <cstring>
#include <sstream>
#include <type_traits>

#include "platform/os/OsGLWindow.h"

namespace glrec {
namespace {

std::vector<std::string> g_calls;
bool g_recording = true;

// Pointers become "null" or "ptr", since addresses change from run to run. Enums appear as decimal
// numbers, and a float of 1 prints as "1".
template <class T>
void Put(std::ostringstream& out, T value) {
  if constexpr (std::is_pointer_v<T>) {
    out << (value == nullptr ? "null" : "ptr");
  } else if constexpr (std::is_floating_point_v<T>) {
    out << static_cast<double>(value);
  } else {
    out << static_cast<long long>(value);
  }
}

// The fold runs from left to right and i is 0 only for the first argument, so commas fall between
// values: "3553, 7". No arguments give an empty string.
template <class... A>
std::string Fmt(A... args) {
  std::ostringstream out;
  int i = 0;
  ((out << (i++ ? ", " : ""), Put(out, args)), ...);
  return out.str();
}

void Record(const char* name, const std::string& args) {
  if (g_recording) {
    g_calls.push_back(std::string(name) + "(" + args + ")");
  }
}

#define GLREC_THUNK(ret, name, params, args)      \
  decltype(PGLTable::name) real_##name = nullptr; \
  ret GLAPIENTRY rec_##name params {              \
    Record(#name, Fmt args);                      \
    return real_##name args;                      \
  }
KORVANTA_GL_ALL(GLREC_THUNK)
#undef GLREC_THUNK

}  // namespace

void* RealProc(const char* name) { return OsGLGetProcAddress(name); }

void* Loader(const char* name) {
#define GLREC_ROW(ret, fn, params, args)                                        \
  if (std::strcmp(name, #fn) == 0) {                                            \
    real_##fn = reinterpret_cast<decltype(real_##fn)>(RealProc(name));          \
    return real_##fn != nullptr ? reinterpret_cast<void*>(&rec_##fn) : nullptr; \
  }
  KORVANTA_GL_ALL(GLREC_ROW)
#undef GLREC_ROW
  return RealProc(name);
}

void Clear() { g_calls.clear(); }
void SetRecording(bool on) { g_recording = on; }
const std::vector<std::string>& Calls() { return g_calls; }

int Count(const char* name) {
  const size_t n = std::strlen(name);
  int count = 0;
  for (const std::string& c : g_calls) {
    // The bracket must follow at once, so "glFog" does not count "glFogf(...)". The size test
    // keeps c[n] inside the text.
    if (c.size() > n && c.compare(0, n, name) == 0 && c[n] == '(') {
      ++count;
    }
  }
  return count;
}

int CountText(const std::string& text) {
  int count = 0;
  for (const std::string& c : g_calls) {
    if (c == text) {
      ++count;
    }
  }
  return count;
}

std::string Dump() {
  std::string out;
  for (const std::string& c : g_calls) {
    out += c + "\n";
  }
  return out;
}

}  // namespace glrec
