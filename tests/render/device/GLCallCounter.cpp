/*
 * Counts GL calls and finds the redundant ones on their way to the real functions. Loader stores
 * the real address and hands out a wrapper, which passes its name and arguments to Observe and
 * then forwards the call. Observe sorts calls by name and gives state calls a key and a value; Set
 * compares these with g_shadow. Reset clears the counts but keeps the shadow, while Forget does
 * the opposite, so a caller can let one frame fill the shadow, call Reset and measure the next.
 * All of it is global and unlocked.
 */
#include "render/device/GLCallCounter.h"

#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/os/OsGLWindow.h"
#include "render/device/RenderGL.h"

namespace glcount {
namespace {

Counts g_counts;
std::vector<Draw> g_draws;
// State key -> the values last set for it.
std::map<std::string, std::vector<uint64_t>> g_shadow;
std::map<std::string, int64_t> g_redundantByKey;
// These three start at GL's initial values. They choose the key under which later calls are filed.
uint64_t g_activeUnit = GL_TEXTURE0;
uint64_t g_clientUnit = GL_TEXTURE0;
uint64_t g_matrixMode = GL_MODELVIEW;

// Packs an argument into 64 bits for comparison. Floating-point values keep their bit pattern,
// since a cast would make 0.25 and 0.5 both 0; it also means that 0.0 and -0.0 differ.
template <class T>
uint64_t Word(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<uintptr_t>(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    double d = static_cast<double>(value);
    uint64_t w;
    std::memcpy(&w, &d, sizeof w);
    return w;
  } else {
    return static_cast<uint64_t>(value);
  }
}

// A key not seen before counts as a change, because GL's value is not known. So does a key with an
// empty value, which the pointer calls below can leave behind.
void Set(const std::string& key, std::vector<uint64_t> value) {
  auto it = g_shadow.find(key);
  if (it != g_shadow.end() && it->second == value) {
    ++g_counts.redundant;
    ++g_redundantByKey[key];
    return;
  }
  ++g_counts.states;
  g_shadow[key] = std::move(value);
}

std::string Key(const char* name, uint64_t a) {
  return std::string(name) + ":" + std::to_string(a);
}

// GL keeps these two switches for each texture unit, so their keys carry the active unit; other
// capabilities are filed under 0.
bool UnitCap(uint64_t cap) { return cap == GL_TEXTURE_2D || cap == GL_TEXTURE_CUBE_MAP; }

// The current matrix: the texture matrix is the active unit's.
std::string MatrixKey() {
  const uint64_t unit = g_matrixMode == GL_TEXTURE ? g_activeUnit : 0;
  return Key("matrix", g_matrixMode) + "/" + std::to_string(unit);
}

// Compares the 16 numbers, not the address, as a caller may refill the same array.
void MatrixValue(const float* m) {
  std::vector<uint64_t> v(16);
  for (int i = 0; i < 16; ++i) {
    v[size_t(i)] = Word(m[i]);
  }
  Set(MatrixKey(), std::move(v));
}

// Calls that set one state: the key it is kept under and its new value.
void Observe(const char* name, const std::vector<uint64_t>& a) {
  ++g_counts.calls;
  const std::string n = name;
  if (n == "glDrawArrays" || n == "glDrawElements" || n == "glDrawRangeElements") {
    ++g_counts.draws;
    // The count is the third argument of glDrawArrays, the second of glDrawElements and the fourth
    // of glDrawRangeElements.
    const size_t countArg = n == "glDrawArrays" ? 2 : n == "glDrawElements" ? 1 : 3;
    // Must be spelled like the key that glBindTexture sets below, here for the first unit
    // whichever one is active.
    const auto bound =
        g_shadow.find(Key("texture", GL_TEXTURE_2D) + "/" + std::to_string(uint64_t(GL_TEXTURE0)));
    g_draws.push_back({a[0], int64_t(a[countArg]),
                       bound != g_shadow.end() && !bound->second.empty() ? bound->second[0] : 0});
    // A draw with the colour array on leaves the current colour undefined.
    const auto colourArray = g_shadow.find(Key("array", GL_COLOR_ARRAY) + "/0");
    // An array whose state was never seen is taken as on: forgetting the colour costs one counted
    // change, while keeping it could report a needed call as redundant.
    if (colourArray == g_shadow.end() || colourArray->second[0] != 0) {
      g_shadow.erase("glColor4f");
    }
  } else if (n == "glEnable" || n == "glDisable") {
    const uint64_t unit = UnitCap(a[0]) ? g_activeUnit : 0;
    Set(Key("cap", a[0]) + "/" + std::to_string(unit), {n == "glEnable" ? 1u : 0u});
  } else if (n == "glEnableClientState" || n == "glDisableClientState") {
    // Texture coordinate arrays follow glClientActiveTexture, not glActiveTexture.
    const uint64_t unit = a[0] == GL_TEXTURE_COORD_ARRAY ? g_clientUnit : 0;
    Set(Key("array", a[0]) + "/" + std::to_string(unit), {n == "glEnableClientState" ? 1u : 0u});
  } else if (n == "glActiveTexture") {
    Set("activeTexture", {a[0]});
    g_activeUnit = a[0];
  } else if (n == "glClientActiveTexture") {
    Set("clientActiveTexture", {a[0]});
    g_clientUnit = a[0];
  } else if (n == "glBindTexture") {
    Set(Key("texture", a[0]) + "/" + std::to_string(g_activeUnit), {a[1]});
  } else if (n == "glDeleteTextures" || n == "glDeleteBuffers") {
    // Deleting a bound object leaves its bindings at 0: forget them all.
    const std::string prefix = n == "glDeleteTextures" ? "texture:" : "buffer:";
    for (auto it = g_shadow.begin(); it != g_shadow.end();) {
      // The prefix test also removes bindings of other objects; their next bind then counts as a
      // change. erase returns the next entry, which keeps the loop valid.
      it = it->first.rfind(prefix, 0) == 0 ? g_shadow.erase(it) : std::next(it);
    }
  } else if (n == "glBindBuffer") {
    Set(Key("buffer", a[0]), {a[1]});
  } else if (n == "glMatrixMode") {
    Set("matrixMode", {a[0]});
    g_matrixMode = a[0];
  } else if (n == "glLoadMatrixf") {
    // The pointer is still good here, because the wrapper observes a call before it forwards it.
    MatrixValue(reinterpret_cast<const float*>(a[0]));
  } else if (n == "glLoadIdentity") {
    // Filed under the same key as a loaded matrix, so loading an identity by hand right after
    // glLoadIdentity is redundant.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    MatrixValue(identity);
  } else if (n == "glTranslatef" || n == "glRotatef" || n == "glScalef") {
    // The product is not worked out, so the matrix is forgotten and the next load counts as a
    // change. The call skips Set and has to be counted here.
    g_shadow.erase(MatrixKey());
    ++g_counts.states;
  } else if (n == "glVertexPointer" || n == "glColorPointer" || n == "glNormalPointer") {
    std::vector<uint64_t> v = a;
    // The pointer is an offset into the bound array buffer, so the buffer's name becomes part of
    // the value: the same offset into another buffer is a change. No known binding reads as 0.
    v.push_back(g_shadow[Key("buffer", GL_ARRAY_BUFFER)].empty()
                    ? 0
                    : g_shadow[Key("buffer", GL_ARRAY_BUFFER)][0]);
    Set(n, std::move(v));
  } else if (n == "glTexCoordPointer") {
    std::vector<uint64_t> v = a;
    v.push_back(g_shadow[Key("buffer", GL_ARRAY_BUFFER)].empty()
                    ? 0
                    : g_shadow[Key("buffer", GL_ARRAY_BUFFER)][0]);
    Set(n + "/" + std::to_string(g_clientUnit), std::move(v));
  } else if (n == "glBlendFunc" || n == "glBlendEquationEXT" || n == "glDepthMask" ||
             n == "glDepthFunc" || n == "glAlphaFunc" || n == "glFrontFace" || n == "glCullFace" ||
             n == "glPolygonMode" || n == "glColor4f" || n == "glUseProgram" || n == "glViewport" ||
             n == "glScissor" || n == "glClearColor" || n == "glClearDepth") {
    Set(n, a);
  } else if (n == "glPixelStorei" || n == "glHint" || n == "glFogi" || n == "glFogf") {
    // The first argument names the parameter and joins the key, so setting one parameter does not
    // hide another.
    Set(Key(name, a[0]), a);
  }
}

// Carries the name to Note, because the macro's argument list comes with its own parentheses and
// cannot take one more.
const char* g_name = "";

template <class... A>
void Note(A... args) {
  // A call without arguments gives an empty list, so Observe may index it only for names known to
  // take some.
  Observe(g_name, std::vector<uint64_t>{Word(args)...});
}

// Makes a pointer to the real function and a wrapper for each entry point. params and args bring
// their own parentheses, which turns "Note args" into a call.
#define GLCOUNT_THUNK(ret, name, params, args)    \
  decltype(PGLTable::name) real_##name = nullptr; \
  ret GLAPIENTRY count_##name params {            \
    g_name = #name;                               \
    Note args;                                    \
    return real_##name args;                      \
  }
KORVANTA_GL_ALL(GLCOUNT_THUNK)
#undef GLCOUNT_THUNK

}  // namespace

void* Loader(const char* name) {
#define GLCOUNT_ROW(ret, fn, params, args)                                        \
  if (std::strcmp(name, #fn) == 0) {                                              \
    real_##fn = reinterpret_cast<decltype(real_##fn)>(OsGLGetProcAddress(name));  \
    return real_##fn != nullptr ? reinterpret_cast<void*>(&count_##fn) : nullptr; \
  }
  KORVANTA_GL_ALL(GLCOUNT_ROW)
#undef GLCOUNT_ROW
  return OsGLGetProcAddress(name);
}

void Reset() {
  g_counts = Counts{};
  g_redundantByKey.clear();
  g_draws.clear();
}

void Forget() {
  g_shadow.clear();
  g_activeUnit = g_clientUnit = GL_TEXTURE0;
  g_matrixMode = GL_MODELVIEW;
}

const std::map<std::string, int64_t>& RedundantByState() { return g_redundantByKey; }

const Counts& Get() { return g_counts; }

const std::vector<Draw>& Draws() { return g_draws; }

}  // namespace glcount
