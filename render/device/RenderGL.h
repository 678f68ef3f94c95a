/*
 * Declares, from macro lists with one row per GL function, a table of function pointers and the
 * means to fill it. Each list takes a macro X and applies it to its rows, so the same row yields
 * the table's member here and its lookup in LoadGLEntryPoints, and the two cannot drift apart. The
 * loader must be chosen before LoadGLEntryPoints runs, and that must run with the GL context in
 * place before any call through g_GL. Its result tells which groups came back whole; callers
 * consult it before using anything beyond the core.
 */
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>

// The render device's table of GL entry points. Every GL call of the engine goes through
// g_GL, filled at device start-up from the GL proc loader, so a test can install a loader that
// hands out recording wrappers. Each row: result type, name, parameter list, argument list.

// Core and compatibility entry points.
#define KORVANTA_GL_CORE(X)                                                                        \
  X(void, glEnable, (GLenum cap), (cap))                                                           \
  X(void, glDisable, (GLenum cap), (cap))                                                          \
  X(GLboolean, glIsEnabled, (GLenum cap), (cap))                                                   \
  X(GLenum, glGetError, (), ())                                                                    \
  X(const GLubyte*, glGetString, (GLenum name), (name))                                            \
  X(void, glGetIntegerv, (GLenum pname, GLint * data), (pname, data))                              \
  X(void, glGetFloatv, (GLenum pname, GLfloat * data), (pname, data))                              \
  X(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                       \
  X(void, glBlendEquationEXT, (GLenum mode), (mode))                                               \
  X(void, glDepthMask, (GLboolean flag), (flag))                                                   \
  X(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))         \
  X(void, glDepthFunc, (GLenum func), (func))                                                      \
  X(void, glAlphaFunc, (GLenum func, GLclampf ref), (func, ref))                                   \
  X(void, glFrontFace, (GLenum mode), (mode))                                                      \
  X(void, glCullFace, (GLenum mode), (mode))                                                       \
  X(void, glPolygonMode, (GLenum face, GLenum mode), (face, mode))                                 \
  X(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))                       \
  X(void, glFogi, (GLenum pname, GLint param), (pname, param))                                     \
  X(void, glFogf, (GLenum pname, GLfloat param), (pname, param))                                   \
  X(void, glFogfv, (GLenum pname, const GLfloat* params), (pname, params))                         \
  X(void, glHint, (GLenum target, GLenum mode), (target, mode))                                    \
  X(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))            \
  X(void, glClearDepth, (GLclampd depth), (depth))                                                 \
  X(void, glClear, (GLbitfield mask), (mask))                                                      \
  X(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                      \
  X(void, glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                       \
  X(void, glMatrixMode, (GLenum mode), (mode))                                                     \
  X(void, glLoadMatrixf, (const GLfloat* m), (m))                                                  \
  X(void, glLoadIdentity, (), ())                                                                  \
  X(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                              \
  X(void, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))           \
  X(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                  \
  X(void, glTexGeni, (GLenum coord, GLenum pname, GLint param), (coord, pname, param))             \
  X(void, glTexGenfv, (GLenum coord, GLenum pname, const GLfloat* params), (coord, pname, params)) \
  X(void, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                   \
  X(void, glLightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params))  \
  X(void, glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param))            \
  X(void, glMaterialfv, (GLenum face, GLenum pname, const GLfloat* params), (face, pname, params)) \
  X(void, glMaterialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param))           \
  X(void, glColorMaterial, (GLenum face, GLenum mode), (face, mode))                               \
  X(void, glLightModelfv, (GLenum pname, const GLfloat* params), (pname, params))                  \
  X(void, glEnableClientState, (GLenum array), (array))                                            \
  X(void, glDisableClientState, (GLenum array), (array))                                           \
  X(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* p),               \
    (size, type, stride, p))                                                                       \
  X(void, glNormalPointer, (GLenum type, GLsizei stride, const void* p), (type, stride, p))        \
  X(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const void* p),                \
    (size, type, stride, p))                                                                       \
  X(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* p),             \
    (size, type, stride, p))                                                                       \
  X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))           \
  X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),          \
    (mode, count, type, indices))                                                                  \
  X(void, glDrawRangeElements,                                                                     \
    (GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices),      \
    (mode, start, end, count, type, indices))                                                      \
  X(void, glReadPixels,                                                                            \
    (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels),            \
    (x, y, w, h, format, type, pixels))                                                            \
  X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))                              \
  X(void, glFlush, (), ())                                                                         \
  X(void, glFinish, (), ())                                                                        \
  X(void, glGenTextures, (GLsizei n, GLuint * textures), (n, textures))                            \
  X(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))                    \
  X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))                       \
  X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))     \
  X(void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))   \
  X(void, glTexParameterfv, (GLenum target, GLenum pname, const GLfloat* params),                  \
    (target, pname, params))                                                                       \
  X(void, glTexImage2D,                                                                            \
    (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,               \
     GLenum format, GLenum type, const void* pixels),                                              \
    (target, level, internal, w, h, border, format, type, pixels))                                 \
  X(void, glTexSubImage2D,                                                                         \
    (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,            \
     GLenum type, const void* pixels),                                                             \
    (target, level, x, y, w, h, format, type, pixels))                                             \
  X(void, glCopyTexImage2D,                                                                        \
    (GLenum target, GLint level, GLenum internal, GLint x, GLint y, GLsizei w, GLsizei h,          \
     GLint border),                                                                                \
    (target, level, internal, x, y, w, h, border))                                                 \
  X(void, glCopyTexSubImage2D,                                                                     \
    (GLenum target, GLint level, GLint xoff, GLint yoff, GLint x, GLint y, GLsizei w, GLsizei h),  \
    (target, level, xoff, yoff, x, y, w, h))                                                       \
  X(void, glActiveTexture, (GLenum unit), (unit))                                                  \
  X(void, glClientActiveTexture, (GLenum unit), (unit))                                            \
  X(void, glMultiTexCoord4f, (GLenum unit, GLfloat s, GLfloat t, GLfloat r, GLfloat q),            \
    (unit, s, t, r, q))                                                                            \
  X(void, glCompressedTexImage2D,                                                                  \
    (GLenum target, GLint level, GLenum internal, GLsizei w, GLsizei h, GLint border,              \
     GLsizei size, const void* data),                                                              \
    (target, level, internal, w, h, border, size, data))                                           \
  X(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))                          \
  X(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),          \
    (target, size, data, usage))                                                                   \
  X(void, glGenBuffers, (GLsizei n, GLuint * buffers), (n, buffers))                               \
  X(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),    \
    (target, offset, size, data))                                                                  \
  X(void, glDeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))                       \
  X(void, glClipPlane, (GLenum plane, const GLdouble* equation), (plane, equation))                \
  X(void, glPushMatrix, (), ())                                                                    \
  X(void, glPopMatrix, (), ())

// Framebuffer objects: all of these must be found for them to be usable.
#define KORVANTA_GL_FBO(X)                                                                  \
  X(void, glGenFramebuffersEXT, (GLsizei n, GLuint * fbs), (n, fbs))                        \
  X(void, glDeleteFramebuffersEXT, (GLsizei n, const GLuint* fbs), (n, fbs))                \
  X(void, glBindFramebufferEXT, (GLenum target, GLuint fb), (target, fb))                   \
  X(GLenum, glCheckFramebufferStatusEXT, (GLenum target), (target))                         \
  X(void, glGetFramebufferAttachmentParameterivEXT,                                         \
    (GLenum target, GLenum attachment, GLenum pname, GLint * params),                       \
    (target, attachment, pname, params))                                                    \
  X(void, glGenerateMipmapEXT, (GLenum target), (target))                                   \
  X(void, glFramebufferTexture2DEXT,                                                        \
    (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level),      \
    (target, attachment, textarget, texture, level))                                        \
  X(void, glFramebufferRenderbufferEXT,                                                     \
    (GLenum target, GLenum attachment, GLenum rbtarget, GLuint rb),                         \
    (target, attachment, rbtarget, rb))                                                     \
  X(void, glGenRenderbuffersEXT, (GLsizei n, GLuint * rbs), (n, rbs))                       \
  X(void, glDeleteRenderbuffersEXT, (GLsizei n, const GLuint* rbs), (n, rbs))               \
  X(void, glBindRenderbufferEXT, (GLenum target, GLuint rb), (target, rb))                  \
  X(void, glRenderbufferStorageEXT, (GLenum target, GLenum internal, GLsizei w, GLsizei h), \
    (target, internal, w, h))                                                               \
  X(void, glGetRenderbufferParameterivEXT, (GLenum target, GLenum pname, GLint * params),   \
    (target, pname, params))                                                                \
  X(GLboolean, glIsRenderbufferEXT, (GLuint rb), (rb))                                      \
  X(void, glDrawBuffersARB, (GLsizei n, const GLenum* bufs), (n, bufs))

// Framebuffer entry points that may be missing without making framebuffers unusable.
#define KORVANTA_GL_FBO_OPTIONAL(X)                                                          \
  X(void, glRenderbufferStorageMultisampleEXT,                                               \
    (GLenum target, GLsizei samples, GLenum internal, GLsizei w, GLsizei h),                 \
    (target, samples, internal, w, h))                                                       \
  X(void, glBlitFramebufferEXT,                                                              \
    (GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1, \
     GLbitfield mask, GLenum filter),                                                        \
    (sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter))

// Vertex array objects (fetched; the device's switch for them is off).
#define KORVANTA_GL_VAO(X)                                                         \
  X(void, glBindVertexArrayOES, (GLuint array), (array))                           \
  X(void, glDeleteVertexArraysOES, (GLsizei n, const GLuint* arrays), (n, arrays)) \
  X(void, glGenVertexArraysOES, (GLsizei n, GLuint * arrays), (n, arrays))         \
  X(GLboolean, glIsVertexArrayOES, (GLuint array), (array))

// The shader entry points: GLSL is usable when all are found.
#define KORVANTA_GL_SHADER(X)                                                                     \
  X(GLuint, glCreateShader, (GLenum type), (type))                                                \
  X(void, glDeleteShader, (GLuint shader), (shader))                                              \
  X(void, glShaderSource,                                                                         \
    (GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths),           \
    (shader, count, strings, lengths))                                                            \
  X(void, glCompileShader, (GLuint shader), (shader))                                             \
  X(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint * params), (shader, pname, params))  \
  X(void, glGetShaderInfoLog, (GLuint shader, GLsizei size, GLsizei * length, GLchar * log),      \
    (shader, size, length, log))                                                                  \
  X(GLuint, glCreateProgram, (), ())                                                              \
  X(void, glDeleteProgram, (GLuint program), (program))                                           \
  X(void, glAttachShader, (GLuint program, GLuint shader), (program, shader))                     \
  X(void, glDetachShader, (GLuint program, GLuint shader), (program, shader))                     \
  X(void, glLinkProgram, (GLuint program), (program))                                             \
  X(void, glUseProgram, (GLuint program), (program))                                              \
  X(void, glGetProgramiv, (GLuint program, GLenum pname, GLint * params),                         \
    (program, pname, params))                                                                     \
  X(void, glGetProgramInfoLog, (GLuint program, GLsizei size, GLsizei * length, GLchar * log),    \
    (program, size, length, log))                                                                 \
  X(GLint, glGetUniformLocation, (GLuint program, const GLchar* name), (program, name))           \
  X(GLint, glGetAttribLocation, (GLuint program, const GLchar* name), (program, name))            \
  X(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name),               \
    (program, index, name))                                                                       \
  X(void, glEnableVertexAttribArray, (GLuint index), (index))                                     \
  X(void, glDisableVertexAttribArray, (GLuint index), (index))                                    \
  X(void, glVertexAttribPointer,                                                                  \
    (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* p), \
    (index, size, type, normalized, stride, p))                                                   \
  X(void, glUniform1f, (GLint location, GLfloat v0), (location, v0))                              \
  X(void, glUniform1fv, (GLint location, GLsizei count, const GLfloat* v), (location, count, v))  \
  X(void, glUniform1i, (GLint location, GLint v0), (location, v0))                                \
  X(void, glUniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3),          \
    (location, v0, v1, v2, v3))                                                                   \
  X(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat* v), (location, count, v))  \
  X(void, glUniformMatrix4fv,                                                                     \
    (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v),                       \
    (location, count, transpose, v))

// Sync objects: the presented frame's fence.
#define KORVANTA_GL_SYNC(X)                                                        \
  X(GLsync, glFenceSync, (GLenum condition, GLbitfield flags), (condition, flags)) \
  X(GLenum, glClientWaitSync, (GLsync sync, GLbitfield flags, GLuint64 timeout),   \
    (sync, flags, timeout))                                                        \
  X(void, glDeleteSync, (GLsync sync), (sync))

// Chains the groups so that one expansion reaches every row. The groups need no separator between
// them, because X supplies the semicolon that ends each row. A new group has to be added here to
// get its members, and also needs its own fetch in LoadGLEntryPoints, which walks the groups one
// at a time to report them separately; without that fetch its pointers would stay null. A function
// may stand in one group only, since a second row with the same name would declare the same member
// twice and fail to compile.
#define KORVANTA_GL_ALL(X) \
  KORVANTA_GL_CORE(X)      \
  KORVANTA_GL_FBO(X)       \
  KORVANTA_GL_FBO_OPTIONAL(X) KORVANTA_GL_VAO(X) KORVANTA_GL_SHADER(X) KORVANTA_GL_SYNC(X)

// One pointer per row, null until LoadGLEntryPoints finds it. An entry the loader does not know is
// stored as null, and calling through it is undefined behaviour, so code that uses an extension
// group checks that group's flag, or the pointer itself, first. The members carry the names of the
// GL functions, yet g_GL.glClear and the global glClear from gl.h do not clash, as the member
// lives in the struct's scope. The default initialisers are also what lets ClearGLEntryPoints
// empty the table by assigning PGLTable{}.
struct PGLTable {
// Turns a row into a member: X(void, glClear, (GLbitfield mask), (mask)) becomes void(GLAPIENTRY*
// glClear)(GLbitfield mask) = nullptr. The parameter list brings its own parentheses, which also
// keep its commas from splitting it into several macro arguments. GLAPIENTRY must stay: it gives
// the pointer GL's calling convention, which on 32-bit Windows differs from the compiler's
// default, and a mismatch there would upset the stack. The argument list goes unused here; it
// holds the bare names that a wrapper with the same signature needs to pass the call on.
#define KORVANTA_GL_MEMBER(ret, name, params, args) ret(GLAPIENTRY* name) params = nullptr;
  // Members are laid out in the order of the groups and of the rows within them. Code names them
  // and does not index them, so rows can be moved within a group freely. Adding or removing one
  // changes the size of the table, so every source file that includes this header has to be
  // rebuilt together.
  KORVANTA_GL_ALL(KORVANTA_GL_MEMBER)
#undef KORVANTA_GL_MEMBER
};

// The single table shared by the whole renderer. It is null throughout before the first load and
// again after ClearGLEntryPoints. The pointers belong with the context that was there when they
// were fetched: on some platforms, Windows among them, an extension's address may differ from one
// context to another, so a new context calls for a new load. Once the load is done the entries
// lead through the state shadow, and a GL call made around the table would change state without
// the shadow knowing.
extern PGLTable g_GL;

// Which groups of the table were found by the last LoadGLEntryPoints.
struct PGLGroupsFound {
  // One missing row is enough to make this false: with only glBlendEquationEXT absent, the other
  // core pointers are still filled in and callable. The group reaches past the oldest GL, taking
  // in buffer objects, multitexture and compressed texture uploads, so it asks for more than a
  // bare GL 1.1 library exports.
  bool core = false;     // every core entry point
  // Covers glGenerateMipmapEXT and glDrawBuffersARB as well, so a driver with plain framebuffer
  // objects but without one of these two reports false. True says nothing about
  // glRenderbufferStorageMultisampleEXT and glBlitFramebufferEXT: code that wants multisampled
  // targets must test those two pointers for null itself.
  bool fbo = false;      // every framebuffer entry point but the optional two
  // The lookup uses the OES names, which come from the OpenGL ES extension. A desktop driver that
  // offers vertex array objects only under the unsuffixed names, such as glBindVertexArray,
  // therefore gives false here even though it has the feature.
  bool vao = false;      // the four vertex-array-object entry points
  // Takes in the whole path from compiling and linking to setting uniforms and vertex attributes,
  // so a true flag means a program can be both built and fed. Only the uniform setters with a row
  // can be called: there is none for glUniform3f, for example. Adding such a row makes this flag
  // stricter too, since the new function must then be found as well.
  bool shaders = false;  // the 26 shader entry points
  // The three are of use only together: a fence that is created must be waited on and then
  // deleted, or it would be leaked. When this is false, fences must not be used at all.
  // glClientWaitSync counts its timeout in nanoseconds, so a wait of one second is 1000000000.
  bool sync = false;     // the three sync-object entry points
};

// Looks a GL entry point up by name; null when unknown.
using GLProcLoader = void* (*)(const char* name);

// The loader the device fetches its entry points with (the window's own by default); a null
// loader restores the default.
void SetGLProcLoader(GLProcLoader loader);
// Does not return null: with no loader set, it gives the window's own. A caller can thus keep the
// result, install a wrapper that forwards to it, and hand the kept value back to SetGLProcLoader
// afterwards. Reading or changing the loader leaves g_GL untouched; the entries already fetched
// stay in use until LoadGLEntryPoints runs again.
GLProcLoader GetGLProcLoader();

// Fills g_GL through the current loader, with the state shadow in front of it (a new context
// may lie behind the loader, so the shadow starts empty), and reports which groups were complete.
PGLGroupsFound LoadGLEntryPoints();
// Empties g_GL (after the context is gone).
void ClearGLEntryPoints();
