#include "render/device/GLStateShadow.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "render/device/RenderGL.h"

namespace {

// The entry points the shadow forwards to: the rows as they were fetched.
PGLTable g_next;

constexpr int kUnits = 16;  // texture units whose state is shadowed
constexpr int kWords = 5;   // the largest value: a pointer's size, type, stride, address, buffer
constexpr int kKeyedSlots = 128;

// The value GL holds for one state, when the shadow knows it.
struct Slot {
  bool known = false;
  std::array<uint64_t, kWords> words{};
};

// True when the call must be issued because the slot did not hold these words; it holds them
// afterwards.
bool Changes(Slot& slot, std::initializer_list<uint64_t> words) {
  std::array<uint64_t, kWords> value{};
  std::copy(words.begin(), words.end(), value.begin());
  if (slot.known && slot.words == value) {
    return false;
  }
  slot.known = true;
  slot.words = value;
  return true;
}

uint64_t Bits(float value) {
  uint32_t word;
  std::memcpy(&word, &value, sizeof word);
  return word;
}
uint64_t Bits(double value) {
  uint64_t word;
  std::memcpy(&word, &value, sizeof word);
  return word;
}
uint64_t Word(GLint value) { return static_cast<uint32_t>(value); }
uint64_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Slots found by a key: capabilities, client arrays, hints, fog and pixel-store parameters. A key
// that finds no room is not shadowed: its calls are always issued.
struct KeyedSlots {
  struct Entry {
    uint64_t key = 0;
    Slot slot;
  };
  std::array<Entry, kKeyedSlots> entries;
  int count = 0;

  Slot* Find(uint64_t key) {
    for (int i = 0; i < count; ++i) {
      if (entries[size_t(i)].key == key) {
        return &entries[size_t(i)].slot;
      }
    }
    if (count == kKeyedSlots) {
      return nullptr;
    }
    entries[size_t(count)].key = key;
    return &entries[size_t(count++)].slot;
  }
  // Forgets every slot whose key has these low 32 bits (a per-unit state on every unit).
  void ForgetAllUnits(uint32_t low) {
    for (int i = 0; i < count; ++i) {
      if (static_cast<uint32_t>(entries[size_t(i)].key) == low) {
        entries[size_t(i)].slot.known = false;
      }
    }
  }
  // Whether the state may be on: unknown, or known and non-zero.
  bool MaybeOn(uint64_t key) {
    const Slot* s = Find(key);
    return s == nullptr || !s->known || s->words[0] != 0;
  }
};

struct Matrix {
  bool known = false;
  float m[16] = {};
};

enum TextureTarget { kTex1D, kTex2D, kTex3D, kTexCube, kTexRect, kTextureTargets };

int TargetIndex(GLenum target) {
  switch (target) {
    case GL_TEXTURE_1D:
      return kTex1D;
    case GL_TEXTURE_2D:
      return kTex2D;
    case GL_TEXTURE_3D:
      return kTex3D;
    case GL_TEXTURE_CUBE_MAP:
      return kTexCube;
    case GL_TEXTURE_RECTANGLE:
      return kTexRect;
    default:
      return -1;
  }
}

// Capabilities that belong to the active texture unit.
bool UnitCap(GLenum cap) {
  return TargetIndex(cap) >= 0 || cap == GL_TEXTURE_GEN_S || cap == GL_TEXTURE_GEN_T ||
         cap == GL_TEXTURE_GEN_R || cap == GL_TEXTURE_GEN_Q;
}

uint64_t UnitKey(uint32_t low, int unit) { return uint64_t(unit + 1) << 32 | low; }

// Keys of the parameter slots: the call's kind in the high word.
enum ParameterKind : uint64_t { kHint = 1, kFog = 2, kPixelStore = 3 };
uint64_t ParameterKey(ParameterKind kind, GLenum pname) { return kind << 32 | pname; }
// Tags of the fog value, so that a parameter set through another call is issued again.
enum FogTag : uint64_t { kFogInt = 1, kFogFloat = 2, kFogVector = 3 };

struct Shadow {
  Slot blendFunc, blendEquation, depthMask, depthFunc, alphaFunc, frontFace, cullFace;
  Slot polygonMode[2];  // front, back
  Slot polygonOffset, viewport, scissor, clearColour, clearDepth;
  Slot activeTexture, clientActiveTexture, matrixMode, colour;
  Slot vertexArray;  // the bound vertex array object
  Slot arrayBuffer, elementBuffer;
  Slot vertexPointer, normalPointer, colourPointer;
  Slot texCoordPointer[kUnits];
  Slot texture[kUnits][kTextureTargets];
  Matrix modelview, projection, textureMatrix[kUnits];
  KeyedSlots caps, clientArrays, parameters;
};
Shadow g_shadow;

// The unit a selector slot names, or -1 when it is unknown or past the shadowed units.
int UnitOf(const Slot& selector) {
  if (!selector.known) {
    return -1;
  }
  const uint64_t unit = selector.words[0] - GL_TEXTURE0;
  return unit < kUnits ? static_cast<int>(unit) : -1;
}
int ActiveUnit() { return UnitOf(g_shadow.activeTexture); }
int ClientUnit() { return UnitOf(g_shadow.clientActiveTexture); }

void ForgetPointers() {
  Shadow& s = g_shadow;
  s.vertexPointer.known = s.normalPointer.known = s.colourPointer.known = false;
  for (Slot& p : s.texCoordPointer) {
    p.known = false;
  }
}

void ForgetMatrices() {
  Shadow& s = g_shadow;
  s.modelview.known = s.projection.known = false;
  for (Matrix& m : s.textureMatrix) {
    m.known = false;
  }
}

// The current matrix; null when the mode or the unit is unknown, or the mode is not shadowed.
Matrix* CurrentMatrix() {
  Shadow& s = g_shadow;
  if (!s.matrixMode.known) {
    return nullptr;
  }
  switch (s.matrixMode.words[0]) {
    case GL_MODELVIEW:
      return &s.modelview;
    case GL_PROJECTION:
      return &s.projection;
    case GL_TEXTURE: {
      const int unit = ActiveUnit();
      return unit >= 0 ? &s.textureMatrix[unit] : nullptr;
    }
    default:
      return nullptr;
  }
}

// True when loading m must be issued; the current matrix holds m afterwards.
bool MatrixChanges(const float* m) {
  Matrix* current = CurrentMatrix();
  if (current == nullptr) {
    ForgetMatrices();
    return true;
  }
  if (current->known && std::memcmp(current->m, m, sizeof current->m) == 0) {
    return false;
  }
  current->known = true;
  std::memcpy(current->m, m, sizeof current->m);
  return true;
}

// A matrix operation that changes the current matrix by what it held.
void MatrixMultiplied() {
  Matrix* current = CurrentMatrix();
  if (current != nullptr) {
    current->known = false;
  } else {
    ForgetMatrices();
  }
}

// The array buffer an unknown binding stands for: it stays the same buffer until a bind or a
// delete, and a delete forgets the pointers too.
constexpr uint64_t kUnknownBuffer = ~uint64_t(0);

// True when a pointer call must be issued: the pointer's state includes the bound array buffer.
bool PointerChanges(Slot& slot, GLint size, GLenum type, GLsizei stride, const void* p) {
  const Slot& buffer = g_shadow.arrayBuffer;
  return Changes(slot, {Word(size), type, Word(stride), Address(p),
                        buffer.known ? buffer.words[0] : kUnknownBuffer});
}

// Whether colour material is on; asked of GL once when the shadow does not know, since the device
// sets it only at start-up.
bool ColourMaterialOn() {
  Slot* slot = g_shadow.caps.Find(GL_COLOR_MATERIAL);
  if (slot == nullptr) {
    return true;
  }
  if (!slot->known && g_next.glIsEnabled != nullptr) {
    Changes(*slot, {g_next.glIsEnabled(GL_COLOR_MATERIAL) ? 1u : 0u});
  }
  return !slot->known || slot->words[0] != 0;
}

// ---------------------------------------------------------------------------------------------
// Shadowed rows

// The slot of an on/off state, per unit when it belongs to one; null when it is not shadowed
// (no room, or a per-unit state while the unit is unknown, which then is forgotten on every unit).
Slot* SwitchSlot(KeyedSlots& slots, GLenum state, bool perUnit, int unit) {
  if (!perUnit) {
    return slots.Find(state);
  }
  if (unit >= 0) {
    return slots.Find(UnitKey(state, unit));
  }
  slots.ForgetAllUnits(state);
  return nullptr;
}

void Cap(GLenum cap, bool on) {
  Slot* slot = SwitchSlot(g_shadow.caps, cap, UnitCap(cap), ActiveUnit());
  if (slot == nullptr || Changes(*slot, {on ? 1u : 0u})) {
    on ? g_next.glEnable(cap) : g_next.glDisable(cap);
  }
}
void GLAPIENTRY Enable(GLenum cap) { Cap(cap, true); }
void GLAPIENTRY Disable(GLenum cap) { Cap(cap, false); }

void ClientArray(GLenum array, bool on) {
  Slot* slot =
      SwitchSlot(g_shadow.clientArrays, array, array == GL_TEXTURE_COORD_ARRAY, ClientUnit());
  if (slot == nullptr || Changes(*slot, {on ? 1u : 0u})) {
    on ? g_next.glEnableClientState(array) : g_next.glDisableClientState(array);
  }
}
void GLAPIENTRY EnableClientState(GLenum array) { ClientArray(array, true); }
void GLAPIENTRY DisableClientState(GLenum array) { ClientArray(array, false); }

// Rows whose whole state is one slot of their arguments.
#define KORVANTA_GL_SHADOW_SLOT(row, slot, params, args, ...) \
  void GLAPIENTRY Shadow_##row params {                       \
    if (Changes(g_shadow.slot, {__VA_ARGS__})) {              \
      g_next.row args;                                        \
    }                                                         \
  }
KORVANTA_GL_SHADOW_SLOT(glActiveTexture, activeTexture, (GLenum unit), (unit), unit)
KORVANTA_GL_SHADOW_SLOT(glClientActiveTexture, clientActiveTexture, (GLenum unit), (unit), unit)
KORVANTA_GL_SHADOW_SLOT(glBlendFunc, blendFunc, (GLenum source, GLenum destination),
                        (source, destination), source, destination)
KORVANTA_GL_SHADOW_SLOT(glBlendEquationEXT, blendEquation, (GLenum mode), (mode), mode)
KORVANTA_GL_SHADOW_SLOT(glDepthMask, depthMask, (GLboolean flag), (flag), flag)
KORVANTA_GL_SHADOW_SLOT(glDepthFunc, depthFunc, (GLenum func), (func), func)
KORVANTA_GL_SHADOW_SLOT(glAlphaFunc, alphaFunc, (GLenum func, GLclampf reference),
                        (func, reference), func, Bits(reference))
KORVANTA_GL_SHADOW_SLOT(glFrontFace, frontFace, (GLenum mode), (mode), mode)
KORVANTA_GL_SHADOW_SLOT(glCullFace, cullFace, (GLenum mode), (mode), mode)
KORVANTA_GL_SHADOW_SLOT(glPolygonOffset, polygonOffset, (GLfloat factor, GLfloat units),
                        (factor, units), Bits(factor), Bits(units))
KORVANTA_GL_SHADOW_SLOT(glViewport, viewport, (GLint x, GLint y, GLsizei w, GLsizei h),
                        (x, y, w, h), Word(x), Word(y), Word(w), Word(h))
KORVANTA_GL_SHADOW_SLOT(glScissor, scissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h),
                        Word(x), Word(y), Word(w), Word(h))
KORVANTA_GL_SHADOW_SLOT(glClearColor, clearColour, (GLclampf r, GLclampf g, GLclampf b, GLclampf a),
                        (r, g, b, a), Bits(r), Bits(g), Bits(b), Bits(a))
KORVANTA_GL_SHADOW_SLOT(glClearDepth, clearDepth, (GLclampd depth), (depth), Bits(depth))
KORVANTA_GL_SHADOW_SLOT(glMatrixMode, matrixMode, (GLenum mode), (mode), mode)
#undef KORVANTA_GL_SHADOW_SLOT

void GLAPIENTRY BindTexture(GLenum target, GLuint name) {
  Shadow& s = g_shadow;
  const int t = TargetIndex(target);
  const int unit = ActiveUnit();
  if (t >= 0 && unit < 0) {
    for (auto& targets : s.texture) {
      targets[t].known = false;
    }
  }
  if (t < 0 || unit < 0 || Changes(s.texture[unit][t], {name})) {
    g_next.glBindTexture(target, name);
  }
}

// A deleted texture that was bound leaves its bindings at 0.
void GLAPIENTRY DeleteTextures(GLsizei n, const GLuint* names) {
  g_next.glDeleteTextures(n, names);
  for (auto& targets : g_shadow.texture) {
    for (Slot& slot : targets) {
      if (slot.known && names != nullptr &&
          std::find(names, names + n, slot.words[0]) != names + n) {
        slot.known = false;
      }
    }
  }
}

void GLAPIENTRY BindBuffer(GLenum target, GLuint name) {
  Shadow& s = g_shadow;
  Slot* slot = target == GL_ARRAY_BUFFER           ? &s.arrayBuffer
               : target == GL_ELEMENT_ARRAY_BUFFER ? &s.elementBuffer
                                                   : nullptr;
  if (slot == nullptr || Changes(*slot, {name})) {
    g_next.glBindBuffer(target, name);
  }
}

// A deleted buffer leaves its bindings, and the array pointers into it, at 0.
void GLAPIENTRY DeleteBuffers(GLsizei n, const GLuint* names) {
  g_next.glDeleteBuffers(n, names);
  g_shadow.arrayBuffer.known = g_shadow.elementBuffer.known = false;
  ForgetPointers();
}

// The client arrays, their pointers and the element buffer belong to the vertex array object.
void GLAPIENTRY BindVertexArray(GLuint name) {
  Shadow& s = g_shadow;
  if (!Changes(s.vertexArray, {name})) {
    return;
  }
  g_next.glBindVertexArrayOES(name);
  const KeyedSlots none;
  s.clientArrays = none;
  s.elementBuffer.known = false;
  ForgetPointers();
}

void GLAPIENTRY VertexPointer(GLint size, GLenum type, GLsizei stride, const void* p) {
  if (PointerChanges(g_shadow.vertexPointer, size, type, stride, p)) {
    g_next.glVertexPointer(size, type, stride, p);
  }
}

void GLAPIENTRY NormalPointer(GLenum type, GLsizei stride, const void* p) {
  if (PointerChanges(g_shadow.normalPointer, 3, type, stride, p)) {
    g_next.glNormalPointer(type, stride, p);
  }
}

void GLAPIENTRY ColorPointer(GLint size, GLenum type, GLsizei stride, const void* p) {
  if (PointerChanges(g_shadow.colourPointer, size, type, stride, p)) {
    g_next.glColorPointer(size, type, stride, p);
  }
}

void GLAPIENTRY TexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* p) {
  const int unit = ClientUnit();
  if (unit < 0) {
    for (Slot& slot : g_shadow.texCoordPointer) {
      slot.known = false;
    }
  }
  if (unit < 0 || PointerChanges(g_shadow.texCoordPointer[unit], size, type, stride, p)) {
    g_next.glTexCoordPointer(size, type, stride, p);
  }
}

void GLAPIENTRY PolygonMode(GLenum face, GLenum mode) {
  Slot* modes = g_shadow.polygonMode;
  bool issue = true;
  if (face == GL_FRONT_AND_BACK) {
    const bool front = Changes(modes[0], {mode});
    const bool back = Changes(modes[1], {mode});
    issue = front || back;
  } else if (face == GL_FRONT || face == GL_BACK) {
    issue = Changes(modes[face == GL_FRONT ? 0 : 1], {mode});
  } else {
    modes[0].known = modes[1].known = false;
  }
  if (issue) {
    g_next.glPolygonMode(face, mode);
  }
}

void GLAPIENTRY LoadMatrix(const GLfloat* m) {
  if (m == nullptr || MatrixChanges(m)) {
    g_next.glLoadMatrixf(m);
  }
}

void GLAPIENTRY LoadIdentity() {
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  if (MatrixChanges(kIdentity)) {
    g_next.glLoadIdentity();
  }
}

void GLAPIENTRY Translate(GLfloat x, GLfloat y, GLfloat z) {
  MatrixMultiplied();
  g_next.glTranslatef(x, y, z);
}
void GLAPIENTRY Rotate(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  MatrixMultiplied();
  g_next.glRotatef(angle, x, y, z);
}
void GLAPIENTRY Scale(GLfloat x, GLfloat y, GLfloat z) {
  MatrixMultiplied();
  g_next.glScalef(x, y, z);
}

// The current colour. With colour material possibly on, setting it also sets the material, which
// the shadow does not follow, so the call is always issued.
void GLAPIENTRY Color(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  Shadow& s = g_shadow;
  if (ColourMaterialOn()) {
    s.colour.known = false;
    g_next.glColor4f(r, g, b, a);
    return;
  }
  if (Changes(s.colour, {Bits(r), Bits(g), Bits(b), Bits(a)})) {
    g_next.glColor4f(r, g, b, a);
  }
}

// True when a parameter call must be issued.
bool ParameterChanges(ParameterKind kind, GLenum pname, std::initializer_list<uint64_t> words) {
  Slot* slot = g_shadow.parameters.Find(ParameterKey(kind, pname));
  return slot == nullptr || Changes(*slot, words);
}

void GLAPIENTRY Hint(GLenum target, GLenum mode) {
  if (ParameterChanges(kHint, target, {mode})) {
    g_next.glHint(target, mode);
  }
}

void GLAPIENTRY Fogi(GLenum pname, GLint param) {
  if (ParameterChanges(kFog, pname, {kFogInt, Word(param)})) {
    g_next.glFogi(pname, param);
  }
}

void GLAPIENTRY Fogf(GLenum pname, GLfloat param) {
  if (ParameterChanges(kFog, pname, {kFogFloat, Bits(param)})) {
    g_next.glFogf(pname, param);
  }
}

// The fog colour has four components, every other parameter one.
void GLAPIENTRY Fogfv(GLenum pname, const GLfloat* params) {
  const bool issue =
      params == nullptr ||
      (pname == GL_FOG_COLOR ? ParameterChanges(kFog, pname,
                                                {kFogVector, Bits(params[0]), Bits(params[1]),
                                                 Bits(params[2]), Bits(params[3])})
                             : ParameterChanges(kFog, pname, {kFogVector, Bits(params[0])}));
  if (issue) {
    g_next.glFogfv(pname, params);
  }
}

void GLAPIENTRY PixelStore(GLenum pname, GLint param) {
  if (ParameterChanges(kPixelStore, pname, {Word(param)})) {
    g_next.glPixelStorei(pname, param);
  }
}

// ---------------------------------------------------------------------------------------------
// Every other row: passed through, passed through after a draw's effect, or forgetting all

// A draw with the colour array on leaves the current colour undefined.
void AfterDraw() {
  if (g_shadow.colour.known && g_shadow.clientArrays.MaybeOn(GL_COLOR_ARRAY)) {
    g_shadow.colour.known = false;
  }
}

#define KORVANTA_GL_SHADOW_ROUTES(ret, name, params, args) \
  ret GLAPIENTRY Draw_##name params {                      \
    AfterDraw();                                           \
    return g_next.name args;                               \
  }                                                        \
  ret GLAPIENTRY Forget_##name params {                    \
    InvalidateGLState();                                   \
    return g_next.name args;                               \
  }
KORVANTA_GL_ALL(KORVANTA_GL_SHADOW_ROUTES)
#undef KORVANTA_GL_SHADOW_ROUTES

// Rows that change none of the shadowed states: queries, object creation and uploads, lights
// and materials, framebuffers, syncs, and the shader runtime's own state.
constexpr std::string_view kPassThrough[] = {
    "glGet",
    "glIs",
    "glGen",
    "glCreate",
    "glTexImage",
    "glTexSubImage",
    "glCompressedTex",
    "glCopyTex",
    "glTexParameter",
    "glTexGen",
    "glTexEnv",
    "glUniform",
    "glProgram",
    "glShader",
    "glCompileShader",
    "glLinkProgram",
    "glAttachShader",
    "glDetachShader",
    "glDeleteShader",
    "glDeleteProgram",
    "glUseProgram",
    "glBindAttribLocation",
    "glEnableVertexAttribArray",
    "glDisableVertexAttribArray",
    "glVertexAttribPointer",
    "glBufferData",
    "glBufferSubData",
    "glClear",
    "glReadPixels",
    "glFlush",
    "glFinish",
    "glFenceSync",
    "glClientWaitSync",
    "glDeleteSync",
    "glLight",
    "glMaterial",
    "glColorMaterial",
    "glMultiTexCoord",
    "glFramebuffer",
    "glRenderbuffer",
    "glBindFramebuffer",
    "glBindRenderbuffer",
    "glDeleteFramebuffers",
    "glDeleteRenderbuffers",
    "glCheckFramebufferStatus",
    "glGenerateMipmap",
    "glBlitFramebuffer",
    "glDrawBuffers",
};

enum class Route { kPass, kDraw, kForget };

Route RouteOf(std::string_view name) {
  for (std::string_view prefix : kPassThrough) {
    if (name.substr(0, prefix.size()) == prefix) {
      return Route::kPass;
    }
  }
  if (name.substr(0, 6) == "glDraw" || name.substr(0, 11) == "glMultiDraw") {
    return Route::kDraw;
  }
  return Route::kForget;
}

template <class Fn>
void Place(Fn& row, Fn draw, Fn forget, std::string_view name) {
  if (row == nullptr) {
    return;
  }
  switch (RouteOf(name)) {
    case Route::kPass:
      return;
    case Route::kDraw:
      row = draw;
      return;
    case Route::kForget:
      row = forget;
      return;
  }
}

template <class Fn>
void Shadowed(Fn& row, Fn shadow) {
  if (row != nullptr) {
    row = shadow;
  }
}

}  // namespace

void WrapGLStateShadow(PGLTable& table) {
  g_next = table;
  InvalidateGLState();
#define KORVANTA_GL_SHADOW_PLACE(ret, name, params, args) \
  Place(table.name, &Draw_##name, &Forget_##name, #name);
  KORVANTA_GL_ALL(KORVANTA_GL_SHADOW_PLACE)
#undef KORVANTA_GL_SHADOW_PLACE
  Shadowed(table.glEnable, &Enable);
  Shadowed(table.glDisable, &Disable);
  Shadowed(table.glEnableClientState, &EnableClientState);
  Shadowed(table.glDisableClientState, &DisableClientState);
  Shadowed(table.glActiveTexture, &Shadow_glActiveTexture);
  Shadowed(table.glClientActiveTexture, &Shadow_glClientActiveTexture);
  Shadowed(table.glBindTexture, &BindTexture);
  Shadowed(table.glDeleteTextures, &DeleteTextures);
  Shadowed(table.glBindBuffer, &BindBuffer);
  Shadowed(table.glDeleteBuffers, &DeleteBuffers);
  Shadowed(table.glBindVertexArrayOES, &BindVertexArray);
  Shadowed(table.glVertexPointer, &VertexPointer);
  Shadowed(table.glNormalPointer, &NormalPointer);
  Shadowed(table.glColorPointer, &ColorPointer);
  Shadowed(table.glTexCoordPointer, &TexCoordPointer);
  Shadowed(table.glBlendFunc, &Shadow_glBlendFunc);
  Shadowed(table.glBlendEquationEXT, &Shadow_glBlendEquationEXT);
  Shadowed(table.glDepthMask, &Shadow_glDepthMask);
  Shadowed(table.glDepthFunc, &Shadow_glDepthFunc);
  Shadowed(table.glAlphaFunc, &Shadow_glAlphaFunc);
  Shadowed(table.glFrontFace, &Shadow_glFrontFace);
  Shadowed(table.glCullFace, &Shadow_glCullFace);
  Shadowed(table.glPolygonMode, &PolygonMode);
  Shadowed(table.glPolygonOffset, &Shadow_glPolygonOffset);
  Shadowed(table.glViewport, &Shadow_glViewport);
  Shadowed(table.glScissor, &Shadow_glScissor);
  Shadowed(table.glClearColor, &Shadow_glClearColor);
  Shadowed(table.glClearDepth, &Shadow_glClearDepth);
  Shadowed(table.glMatrixMode, &Shadow_glMatrixMode);
  Shadowed(table.glLoadMatrixf, &LoadMatrix);
  Shadowed(table.glLoadIdentity, &LoadIdentity);
  Shadowed(table.glTranslatef, &Translate);
  Shadowed(table.glRotatef, &Rotate);
  Shadowed(table.glScalef, &Scale);
  Shadowed(table.glColor4f, &Color);
  Shadowed(table.glHint, &Hint);
  Shadowed(table.glFogi, &Fogi);
  Shadowed(table.glFogf, &Fogf);
  Shadowed(table.glFogfv, &Fogfv);
  Shadowed(table.glPixelStorei, &PixelStore);
}

void InvalidateGLState() { g_shadow = Shadow{}; }
