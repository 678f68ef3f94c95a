/*
 * Fills and empties the shared table of GL entry points by looking each one up by name through a
 * replaceable loader. Loading goes group by group, so a missing extension lowers one flag and
 * leaves the rest of the table usable. A loader set here takes effect only at the next load.
 */
#include "render/device/RenderGL.h"

#include "platform/os/OsGLWindow.h"
#include "render/device/GLStateShadow.h"

PGLTable g_GL;

namespace {
// Null stands for the window's own lookup; GetGLProcLoader turns it into that function, so the
// null is not seen by callers.
GLProcLoader g_loader = nullptr;
}

void SetGLProcLoader(GLProcLoader loader) { g_loader = loader; }

GLProcLoader GetGLProcLoader() { return g_loader != nullptr ? g_loader : &OsGLGetProcAddress; }

// The flag `all` is reused: it is set to true before each group whose result is reported, and one
// null pointer turns it false for the rest of that group. No miss ends the load early.
PGLGroupsFound LoadGLEntryPoints() {
  const GLProcLoader load = GetGLProcLoader();
  PGLGroupsFound found;
  bool all = true;
// The row's name serves twice, as the member to fill and, through #name, as the string to look up.
// The cast takes its type from the member itself, so the signature is written only in the header's
// row.
#define KORVANTA_GL_FETCH(ret, name, params, args)                \
  g_GL.name = reinterpret_cast<decltype(g_GL.name)>(load(#name)); \
  all = all && g_GL.name != nullptr;
  KORVANTA_GL_CORE(KORVANTA_GL_FETCH)
  found.core = all;
  all = true;
  KORVANTA_GL_FBO(KORVANTA_GL_FETCH)
  found.fbo = all;
  // found.fbo is already stored, so a miss here, say of glBlitFramebufferEXT, leaves it true. The
  // miss still clears `all`, which is why the reset below must come before the next group.
  KORVANTA_GL_FBO_OPTIONAL(KORVANTA_GL_FETCH)
  all = true;
  KORVANTA_GL_VAO(KORVANTA_GL_FETCH)
  found.vao = all;
  all = true;
  KORVANTA_GL_SHADER(KORVANTA_GL_FETCH)
  found.shaders = all;
  all = true;
  KORVANTA_GL_SYNC(KORVANTA_GL_FETCH)
  found.sync = all;
#undef KORVANTA_GL_FETCH
  // This has to follow the last fetch: a fetch after it would overwrite table entries with the
  // loader's plain pointers. The flags in `found` were settled before it and describe what the
  // loader returned.
  WrapGLStateShadow(g_GL);
  return found;
}

void ClearGLEntryPoints() {
  // Assigning a fresh table sets each pointer back to null through the member initialisers.
  g_GL = PGLTable{};
  InvalidateGLState();
}
