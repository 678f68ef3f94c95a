/*
 * Runs a Cg-style shader interface on OpenGL separable program objects, one per shader stage,
 * joined in a program pipeline owned by the context. A context has to be created first, because
 * that is where the GL entry points are loaded; programs are then compiled from GLSL text or
 * loaded from a stored binary, and parameter handles are looked up in them by name. Binding a
 * program or switching a profile only changes the context's record, and ApplyStage carries the
 * difference over to the pipeline. A program that has not been bound can be parked: its GL object
 * is dropped while its binary and uniform values stay in memory, and binding it or looking up a
 * new parameter brings it back. Setters write straight to a live program and to the kept values of
 * one without a GL object. Failures are left in one shared error slot that cgGetError reads and
 * clears.
 */
#include "platform/shader/ShaderRuntime.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/os/OsGLWindow.h"

// The GL entry points of the runtime: result type, name, parameter list.
#define CG_GL_ENTRIES(X)                                                                     \
  X(GLenum, glGetError, ())                                                                  \
  X(void, glGetIntegerv, (GLenum, GLint*))                                                   \
  X(GLuint, glCreateShader, (GLenum))                                                        \
  X(void, glDeleteShader, (GLuint))                                                          \
  X(void, glShaderSource, (GLuint, GLsizei, const GLchar* const*, const GLint*))             \
  X(void, glCompileShader, (GLuint))                                                         \
  X(void, glGetShaderiv, (GLuint, GLenum, GLint*))                                           \
  X(void, glGetShaderInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                          \
  X(GLuint, glCreateProgram, ())                                                             \
  X(void, glDeleteProgram, (GLuint))                                                         \
  X(void, glAttachShader, (GLuint, GLuint))                                                  \
  X(void, glDetachShader, (GLuint, GLuint))                                                  \
  X(void, glLinkProgram, (GLuint))                                                           \
  X(void, glProgramParameteri, (GLuint, GLenum, GLint))                                      \
  X(void, glGetProgramiv, (GLuint, GLenum, GLint*))                                          \
  X(void, glGetProgramInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                         \
  X(void, glGetProgramBinary, (GLuint, GLsizei, GLsizei*, GLenum*, void*))                   \
  X(void, glProgramBinary, (GLuint, GLenum, const void*, GLsizei))                           \
  X(GLint, glGetUniformLocation, (GLuint, const GLchar*))                                    \
  X(void, glGetUniformfv, (GLuint, GLint, GLfloat*))                                         \
  X(void, glGetUniformiv, (GLuint, GLint, GLint*))                                           \
  X(GLint, glGetAttribLocation, (GLuint, const GLchar*))                                     \
  X(void, glGetActiveUniform, (GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*)) \
  X(void, glGenProgramPipelines, (GLsizei, GLuint*))                                         \
  X(void, glDeleteProgramPipelines, (GLsizei, const GLuint*))                                \
  X(void, glBindProgramPipeline, (GLuint))                                                   \
  X(void, glUseProgramStages, (GLuint, GLbitfield, GLuint))                                  \
  X(void, glUseProgram, (GLuint))                                                            \
  X(void, glProgramUniform1f, (GLuint, GLint, GLfloat))                                      \
  X(void, glProgramUniform1i, (GLuint, GLint, GLint))                                        \
  X(void, glProgramUniform1fv, (GLuint, GLint, GLsizei, const GLfloat*))                     \
  X(void, glProgramUniform2fv, (GLuint, GLint, GLsizei, const GLfloat*))                     \
  X(void, glProgramUniform3fv, (GLuint, GLint, GLsizei, const GLfloat*))                     \
  X(void, glProgramUniform1iv, (GLuint, GLint, GLsizei, const GLint*))                       \
  X(void, glProgramUniformMatrix3fv, (GLuint, GLint, GLsizei, GLboolean, const GLfloat*))    \
  X(void, glProgramUniform4f, (GLuint, GLint, GLfloat, GLfloat, GLfloat, GLfloat))           \
  X(void, glProgramUniform4fv, (GLuint, GLint, GLsizei, const GLfloat*))                     \
  X(void, glProgramUniformMatrix4fv, (GLuint, GLint, GLsizei, GLboolean, const GLfloat*))    \
  X(void, glEnableVertexAttribArray, (GLuint))                                               \
  X(void, glDisableVertexAttribArray, (GLuint))                                              \
  X(void, glVertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*))

namespace {

// One function pointer per row of the table above, under the GL name itself, so calls read as
// g_gl.glName(...). A new entry point needs just a new row, since the members and the loading both
// expand from it.
struct CgGL {
#define CG_GL_MEMBER(ret, name, params) ret(GLAPIENTRY* name) params = nullptr;
  CG_GL_ENTRIES(CG_GL_MEMBER)
#undef CG_GL_MEMBER
};

// Shared by all contexts and filled again by each cgCreateContext; the pointers are null before
// the first one.
CgGL g_gl;
// Null selects DefaultLoader.
CgGLProcLoader g_loader = nullptr;
// Holds the latest error alone: a second failure before cgGetError overwrites the first.
CGerror g_error = CG_NO_ERROR;
CGcontext g_current = nullptr;  // the context binding acts on: the last one created

void* DefaultLoader(const char* name) { return OsGLGetProcAddress(name); }

// Fetches the whole table even after a miss, because the assignment comes before the test in each
// expansion. One missing entry makes the result false, and cgCreateContext then refuses to make a
// context.
bool LoadEntryPoints() {
  const CgGLProcLoader load = g_loader != nullptr ? g_loader : &DefaultLoader;
  bool all = true;
// #name turns the member's name into the string asked for, so pointer and lookup name cannot drift
// apart.
#define CG_GL_FETCH(ret, name, params)                                \
  g_gl.name = reinterpret_cast<ret(GLAPIENTRY*) params>(load(#name)); \
  all = all && g_gl.name != nullptr;
  CG_GL_ENTRIES(CG_GL_FETCH)
#undef CG_GL_FETCH
  return all;
}

// The header the runtime puts before every source: the language version comes first.
constexpr const char kVersionLine[] = "#version 450 compatibility\n";
// The magic word of a compiled object.
constexpr uint32_t kObjectMagic = 0x4250534bu;  // "KSPB"
// Compared for equality when an object is loaded, so a change to the layout of ObjectHeader needs
// a new number here to turn older objects away.
constexpr uint32_t kObjectVersion = 1;

// Stands in front of the driver's binary in a stored object: five 32-bit fields, 20 bytes, copied
// with memcpy in the machine's own byte order. A binary of 1000 bytes gives an object of 1020
// bytes with length 1000.
struct ObjectHeader {
  uint32_t magic;
  uint32_t version;
  uint32_t kind;  // 8 or 9
  // The driver's own format token, handed back unchanged to glProgramBinary.
  uint32_t format;
  uint32_t length;
};

// The ARB and GLSL profiles of a stage are treated alike: both take the same GLSL text and share
// one pipeline stage.
bool IsVertexProfile(CGprofile p) { return p == CG_PROFILE_GLSLV || p == CG_PROFILE_ARBVP1; }
bool IsFragmentProfile(CGprofile p) { return p == CG_PROFILE_GLSLF || p == CG_PROFILE_ARBFP1; }

// Gives the type reported to callers, which is narrower than what parking keeps: a mat3 or bool
// uniform is CG_UNKNOWN_TYPE here, yet FloatsOfGL accepts it and its value survives parking.
CGtype TypeOfGL(GLenum type) {
  switch (type) {
    case GL_FLOAT:
      return CG_FLOAT;
    case GL_FLOAT_VEC2:
      return CG_FLOAT2;
    case GL_FLOAT_VEC3:
      return CG_FLOAT3;
    case GL_FLOAT_VEC4:
      return CG_FLOAT4;
    case GL_FLOAT_MAT4:
      return CG_FLOAT4x4;
    case GL_INT:
      return CG_INT;
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
      return CG_SAMPLER2D;
    case GL_SAMPLER_CUBE:
      return CG_SAMPLERCUBE;
    default:
      return CG_UNKNOWN_TYPE;
  }
}

// Uniform vectors one active uniform takes.
int VectorsOfGL(GLenum type, int size) {
  // A matrix takes one vector per row and anything else a whole vector, even a lone float. So a
  // mat4 array of 10 counts 4 * 10 = 40, and a float array of 8 counts 8.
  const int rows = type == GL_FLOAT_MAT4 ? 4 : (type == GL_FLOAT_MAT3 ? 3 : 1);
  return rows * (size > 0 ? size : 1);
}

// The floats one value of a float uniform type holds; 0 for the integer and sampler types, -1
// for a type the runtime does not keep.
int FloatsOfGL(GLenum type) {
  // LoadKeptValue picks the GL call from this number alone, so each count above zero must stay
  // unique to one type: 9 means mat3 and 16 means mat4.
  switch (type) {
    case GL_FLOAT:
      return 1;
    case GL_FLOAT_VEC2:
      return 2;
    case GL_FLOAT_VEC3:
      return 3;
    case GL_FLOAT_VEC4:
      return 4;
    case GL_FLOAT_MAT3:
      return 9;
    case GL_FLOAT_MAT4:
      return 16;
    case GL_INT:
    case GL_BOOL:
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
    case GL_SAMPLER_CUBE:
      return 0;
    default:
      return -1;
  }
}

// One uniform location's value while its program is parked, in the uniform's GL type.
struct KeptValue {
  // Zero is no uniform type: FloatsOfGL gives -1 for it and LoadKeptValue then loads nothing.
  GLenum type = 0;
  GLint integer = 0;
  // Sized for a mat4, the largest type kept; smaller types use the front.
  float floats[16] = {};
};

}  // namespace

// What a CGparameter handle points to. The program owns the record through its parameters vector,
// so a handle is good until the program is destroyed, and it stays good across parking.
struct CgParameterRec {
  CgProgramRec* program = nullptr;
  std::string name;
  // Unpark rewrites this for uniforms, as the new GL object may number them differently; -1 means
  // the uniform was not found there.
  GLint location = -1;
  int attribute = 0;  // a vertex attribute, location is its index
  CGtype type = CG_UNKNOWN_TYPE;
  GLenum glType = 0;                  // the uniform's GL type (of one element)
  // Zero for a plain uniform, and also for an array declared with a single element, which is
  // treated as a plain one.
  int arraySize = 0;                  // elements of an array parameter
  // Borrowed pointers: the element records are owned by the program like any other parameter.
  std::vector<CGparameter> elements;  // an array's elements, made on demand
  // Filled in by ListParameters; null until the list has been made.
  CGparameter next = nullptr;         // the program's parameter list
};

// Has three states: live (id set), parked (id 0 with bytes in parked), and without an object (id 0
// and parked empty), which is where a failed Unpark ends.
struct CgProgramRec {
  CgContextRec* context = nullptr;
  GLuint id = 0;
  CGprofile profile = CG_PROFILE_UNKNOWN;
  int kind = 0;  // 8 vertex, 9 fragment
  // Held by pointer so that the handles given out stay valid when the vector grows.
  std::vector<std::unique_ptr<CgParameterRec>> parameters;
  std::unordered_map<std::string, CGparameter> byName;  // null: known to be missing
  CGparameter first = nullptr;                          // list of the active uniforms
  bool listed = false;
  // The active uniforms by name ("name[0]" for arrays): GL type and size, read once.
  std::unordered_map<std::string, std::pair<GLenum, GLint>> active;
  bool activeRead = false;
  // Set by the first bind and not cleared by an unbind; cgParkUnboundPrograms passes over such
  // programs.
  bool everBound = false;
  bool parkRefused = false;  // the driver gave no binary: the program stays as it is
  bool refusal = false;      // the driver refused the parked binary (cgTakeProgramRefusal)
  // The text the program was compiled from (as cgCreateProgram took it): kept only with
  // program binaries, to compile a parked program again should its binary be refused.
  std::string source;
  // Parked (id 0): the program binary and its format, and the uniform values by location,
  // loaded again at the next bind.
  std::vector<uint8_t> parked;
  GLenum parkedFormat = 0;
  // The keys are locations in the program object that was given up, so they have to be matched
  // with the parameters before those take their new locations.
  std::unordered_map<GLint, KeptValue> kept;
};

// The state of one pipeline. In the arrays of two, index 0 is the vertex stage and 1 the fragment
// stage, as StageIndex gives them.
struct CgContextRec {
  GLuint pipeline = 0;
  // Compile and link reports pile up here. Both ways of creating a program clear it first, while a
  // recompile in Unpark adds to what is there.
  std::string listing;
  std::vector<std::unique_ptr<CgProgramRec>> programs;
  // What the caller asked for; enabled decides whether it reaches GL, and applied records what
  // did.
  CGprogram bound[2] = {nullptr, nullptr};  // vertex, fragment
  bool enabled[2] = {false, false};
  GLuint applied[2] = {0, 0};  // the programs the pipeline holds now
  bool pipelineBound = false;  // GL draws through the pipeline (it holds a program)
  // With 0 formats the driver offers no binaries: no source text is kept, nothing is parked and no
  // object is handed out.
  int binaryFormats = 0;
};

namespace {

void SetError(CGerror e) { g_error = e; }

// Gives -1 for a profile of neither stage; callers must test for it before indexing the context's
// arrays.
int StageIndex(CGprofile p) { return IsVertexProfile(p) ? 0 : (IsFragmentProfile(p) ? 1 : -1); }

// Brings the pipeline's stage in line with the enable switch and the bound program.
void ApplyStage(CgContextRec* c, int stage) {
  // Zero when the stage is switched off, has no program, or its program has no GL object. With
  // program 7 bound, enabling the profile gives 7 and disabling it gives 0.
  const GLuint want = c->enabled[stage] && c->bound[stage] != nullptr ? c->bound[stage]->id : 0;
  // Skips the GL call when nothing changed. This relies on applied matching the pipeline, so
  // glUseProgramStages must not be called anywhere else.
  if (want == c->applied[stage]) {
    return;
  }
  c->applied[stage] = want;
  g_gl.glUseProgramStages(c->pipeline, stage == 0 ? GL_VERTEX_SHADER_BIT : GL_FRAGMENT_SHADER_BIT,
                          want);
  // An empty pipeline left bound makes every draw fail, fixed-function ones included: the
  // pipeline is bound only while a stage holds a program.
  const bool any = c->applied[0] != 0 || c->applied[1] != 0;
  // Touches the binding just when the pipeline turns from empty to filled or back. Going from
  // program 5 to 7 in one stage leaves it bound.
  if (any != c->pipelineBound) {
    c->pipelineBound = any;
    g_gl.glBindProgramPipeline(any ? c->pipeline : 0);
  }
}

// Makes the record and hands it to the program, but does not enter it in byName;
// cgGetNamedParameter does that for hits and misses alike.
CgParameterRec* NewParameter(CgProgramRec* p, const std::string& name, GLint location, CGtype type,
                             int arraySize, GLenum glType = 0) {
  auto rec = std::make_unique<CgParameterRec>();
  rec->program = p;
  rec->name = name;
  rec->location = location;
  rec->type = type;
  rec->glType = glType;
  rec->arraySize = arraySize;
  // Taken before the move, after which rec is empty.
  CgParameterRec* raw = rec.get();
  p->parameters.push_back(std::move(rec));
  return raw;
}

// Declared early because the listing below has to unpark a program, and unparking may have to link
// the source again.
bool Unpark(CgProgramRec* p);
GLuint LinkSource(CgContextRec* c, int kind, const char* text);

// The active uniforms, as the parameter list: arrays ("name[0]" of size n) become one array
// parameter named without the index.
void ListParameters(CgProgramRec* p) {
  if (p->listed) {
    return;
  }
  // The uniforms can be queried only on a live object, so a parked program comes back here.
  Unpark(p);
  p->listed = true;
  GLint count = 0;
  g_gl.glGetProgramiv(p->id, GL_ACTIVE_UNIFORMS, &count);
  // Points at the link to fill next: first to begin with, then the next field of the last
  // parameter. This appends in GL's order without a special case for an empty list.
  CGparameter* tail = &p->first;
  for (GLint i = 0; i < count; ++i) {
    char name[256];
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    g_gl.glGetActiveUniform(p->id, static_cast<GLuint>(i), sizeof name, &length, &size, &type,
                            name);
    std::string text(name, static_cast<size_t>(length > 0 ? length : 0));
    // Longer than 3, so that something is left in front of the index: "mBones[0]" becomes
    // "mBones".
    const bool array = text.size() > 3 && text.compare(text.size() - 3, 3, "[0]") == 0;
    if (array) {
      text.resize(text.size() - 3);
    }
    // Going through the named lookup makes the list and a lookup by name share one record, and
    // therefore one handle.
    CGparameter param = cgGetNamedParameter(p, text.c_str());
    // Some active uniforms have no location, such as the gl_ built-ins of the compatibility
    // profile or the members of a uniform block. They cannot be set this way and are left out.
    if (param == nullptr) {
      continue;
    }
    *tail = param;
    tail = &param->next;
  }
}

// A separable program object loaded from a program binary; 0 (CG_BAD_OBJECT_ERROR) when the
// driver refuses it.
GLuint ProgramFromBinary(GLenum format, const void* data, GLsizei length) {
  const GLuint program = g_gl.glCreateProgram();
  // Set before the load, because glUseProgramStages takes only separable programs.
  g_gl.glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
  g_gl.glProgramBinary(program, format, data, length);
  GLint ok = 0;
  g_gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
  // An unusable format raises a GL error besides the failed link status. The queue is drained so
  // that the caller's next glGetError does not find it; errors pending from before go with it.
  while (g_gl.glGetError() != GL_NO_ERROR) {}
  if (!ok) {
    // A refused program object still exists and would leak without this.
    g_gl.glDeleteProgram(program);
    SetError(CG_BAD_OBJECT_ERROR);
    return 0;
  }
  return program;
}

// The uniform locations a parameter covers: its own, and one more for each further element.
int LocationsOf(const CgParameterRec& p) { return p.arraySize > 0 ? p.arraySize : 1; }

// Writes one element with the call its type needs. A type that is not kept has -1 floats and
// matches no branch.
void LoadKeptValue(GLuint program, GLint location, const KeptValue& v) {
  const int floats = FloatsOfGL(v.type);
  // Integers, bools and samplers all take the integer call; for a sampler the value is its texture
  // unit.
  if (floats == 0) {
    g_gl.glProgramUniform1iv(program, location, 1, &v.integer);
  } else if (floats == 9) {
    // Not transposed: glGetUniformfv returned the matrix column by column and it goes back in the
    // same order.
    g_gl.glProgramUniformMatrix3fv(program, location, 1, GL_FALSE, v.floats);
  } else if (floats == 16) {
    g_gl.glProgramUniformMatrix4fv(program, location, 1, GL_FALSE, v.floats);
  } else if (floats > 0) {
    // Indexed by the float count less one: a vec3 has 3 floats and takes entry 2,
    // glProgramUniform3fv.
    const decltype(g_gl.glProgramUniform1fv) vectors[4] = {
        g_gl.glProgramUniform1fv, g_gl.glProgramUniform2fv, g_gl.glProgramUniform3fv,
        g_gl.glProgramUniform4fv};
    vectors[floats - 1](program, location, 1, v.floats);
  }
}

// A value set on a parked program's uniform, kept for its next bind.
void KeepValue(CgProgramRec* p, GLint location, GLenum type, const float* floats, GLint integer) {
  // Creates the entry if the location has none, otherwise replaces it, so the last value set
  // before the bind wins.
  KeptValue& v = p->kept[location];
  // The type is that of the setter, not of the parameter, so the later load makes the same kind of
  // GL call the setter would have made on a live program.
  v.type = type;
  v.integer = integer;
  // Zero for an integer, which is why a caller may pass null floats with one.
  const int n = FloatsOfGL(type);
  for (int i = 0; i < n; ++i) {
    v.floats[i] = floats[i];
  }
}

// Gives up the GL program object, keeping its binary and the current values of every uniform a
// parameter names. False (and nothing changes) when the driver gives no binary.
bool Park(CgProgramRec* p) {
  // The source must be at hand, since it is the way back if the driver later refuses its own
  // binary.
  if (p->id == 0 || p->parkRefused || p->source.empty() || p->context->binaryFormats <= 0) {
    return false;
  }
  // Set ahead so that each failing return below leaves it set and the program is not tried again;
  // it is cleared once the binary has been fetched.
  p->parkRefused = true;
  GLint length = 0;
  g_gl.glGetProgramiv(p->id, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) {
    return false;
  }
  std::vector<uint8_t> binary(static_cast<size_t>(length));
  GLsizei written = 0;
  GLenum format = 0;
  g_gl.glGetProgramBinary(p->id, length, &written, &format, binary.data());
  if (written <= 0) {
    while (g_gl.glGetError() != GL_NO_ERROR) {}
    return false;
  }
  // The driver may write less than it announced, and Unpark passes this size on as the binary's
  // length.
  binary.resize(static_cast<size_t>(written));
  p->parkRefused = false;
  // Only uniforms with a record need saving: without a handle the setters cannot have changed a
  // uniform, and it starts from its initial value again.
  for (const auto& param : p->parameters) {
    if (param->attribute || param->location < 0 || FloatsOfGL(param->glType) < 0) {
      continue;
    }
    // An array's elements lie at consecutive locations and are read one by one: an array of 3 at
    // location 5 fills the entries 5, 6 and 7.
    for (int e = 0; e < LocationsOf(*param); ++e) {
      KeptValue& v = p->kept[param->location + e];
      v.type = param->glType;
      if (FloatsOfGL(v.type) == 0) {
        g_gl.glGetUniformiv(p->id, param->location + e, &v.integer);
      } else {
        g_gl.glGetUniformfv(p->id, param->location + e, v.floats);
      }
    }
  }
  // Has to follow the reads above, as the uniform values go with the object. The one caller parks
  // programs that were never bound, so no pipeline stage holds this id.
  g_gl.glDeleteProgram(p->id);
  p->id = 0;
  p->parked = std::move(binary);
  p->parkedFormat = format;
  return true;
}

// Makes a parked program's GL object again from its binary, or from its source when the driver
// refuses the binary (noted for cgTakeProgramRefusal, with CG_BAD_OBJECT_ERROR), and loads the
// kept values; the parameters follow the uniforms' locations in the new object. True when the
// program has one.
bool Unpark(CgProgramRec* p) {
  // Cheap to call on a live program, which returns true at once. With neither an object nor a
  // binary there is nothing to rebuild from and the answer is false.
  if (p->id != 0 || p->parked.empty()) {
    return p->id != 0;
  }
  GLuint program =
      ProgramFromBinary(p->parkedFormat, p->parked.data(), static_cast<GLsizei>(p->parked.size()));
  if (program == 0) {
    // Noted even when the source then links, so that a caller can learn that the binary was no
    // good although the program works.
    p->refusal = true;
    program = LinkSource(p->context, p->kind, p->source.c_str());
    SetError(CG_BAD_OBJECT_ERROR);
  }
  if (program == 0) {
    // Neither gives an object: the program stays without one, and is not tried again.
    p->kept.clear();
    // Swapping with an empty vector gives the memory back, where clear() would hold on to the
    // capacity. An empty parked also stops the next call from trying again.
    std::vector<uint8_t>().swap(p->parked);
    return false;
  }
  p->id = program;
  for (const auto& param : p->parameters) {
    if (param->attribute || param->location < 0) {
      continue;
    }
    // Asked by name, since a location is fixed only within one linked object.
    const GLint location = g_gl.glGetUniformLocation(program, param->name.c_str());
    // Reads at the old location and writes at the new: with an array moved from 5 to 9, the value
    // kept under 7 goes to 11. If the name is gone the loop does not run and its values are
    // dropped.
    for (int e = 0; location >= 0 && e < LocationsOf(*param); ++e) {
      auto kept = p->kept.find(param->location + e);
      if (kept != p->kept.end()) {
        LoadKeptValue(program, location + e, kept->second);
      }
    }
    // Must come after the loop, which still needs the old location to find the kept values.
    param->location = location;
  }
  // Cleared after all parameters are done, not entry by entry: an array and a separate parameter
  // for one of its elements read the same entry.
  p->kept.clear();
  std::vector<uint8_t>().swap(p->parked);
  return true;
}

// Compiles the text behind the version line and returns the shader, or 0 with the driver's report
// in the listing. The caller deletes a shader it gets.
GLuint CompileStage(CgContextRec* c, int kind, const char* text) {
  const GLuint shader = g_gl.glCreateShader(kind == 8 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
  // The #line directive makes the driver count from the first line of the caller's text, so the
  // numbers in its reports fit the source. The version line stays in front because GLSL wants it
  // before anything else.
  const GLchar* parts[3] = {kVersionLine, "#line 1 0\n", text};
  g_gl.glShaderSource(shader, 3, parts, nullptr);
  g_gl.glCompileShader(shader);
  GLint ok = 0;
  g_gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  GLint logLength = 0;
  g_gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
  // The length includes the terminating null, so 1 means an empty log. Warnings from a successful
  // compile are kept too.
  if (logLength > 1) {
    std::string log(static_cast<size_t>(logLength), '\0');
    g_gl.glGetShaderInfoLog(shader, logLength, nullptr, log.data());
    // Cuts the log at its null, so that the next report appended follows on directly.
    log.resize(std::strlen(log.c_str()));
    c->listing += log;
  }
  if (!ok) {
    // After the log has been read, which is lost with the shader.
    g_gl.glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Unlike a compile, a link adds its log to the listing only when it fails.
bool LinkStatus(CgContextRec* c, GLuint program) {
  GLint ok = 0;
  g_gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
  GLint logLength = 0;
  g_gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
  if (!ok && logLength > 1) {
    std::string log(static_cast<size_t>(logLength), '\0');
    g_gl.glGetProgramInfoLog(program, logLength, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    c->listing += log;
  }
  return ok != 0;
}

// A separable program linked from one stage's source text; 0 on failure (the reports in the
// listing).
GLuint LinkSource(CgContextRec* c, int kind, const char* text) {
  const GLuint shader = CompileStage(c, kind, text);
  if (shader == 0) {
    return 0;
  }
  const GLuint program = g_gl.glCreateProgram();
  g_gl.glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
  // Has to be set before the link, as it asks the driver to link in a way that lets the binary be
  // fetched afterwards.
  if (c->binaryFormats > 0) {
    g_gl.glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  }
  g_gl.glAttachShader(program, shader);
  g_gl.glLinkProgram(program);
  // The linked program no longer needs the shader. Detaching it first lets the delete free it at
  // once instead of when the program goes.
  g_gl.glDetachShader(program, shader);
  g_gl.glDeleteShader(shader);
  if (!LinkStatus(c, program)) {
    g_gl.glDeleteProgram(program);
    return 0;
  }
  return program;
}

// The uniform vectors the program's active uniforms take.
int UniformVectors(GLuint program) {
  GLint count = 0;
  g_gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  int vectors = 0;
  for (GLint i = 0; i < count; ++i) {
    // The name is not used; GL cuts it to the buffer, so a short one will do.
    char name[8];
    GLint size = 0;
    GLenum type = 0;
    g_gl.glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type,
                            name);
    // Samplers take a texture unit and no uniform vector; the other types count, integers
    // included.
    if (type != GL_SAMPLER_2D && type != GL_SAMPLER_CUBE && type != GL_SAMPLER_2D_SHADOW) {
      vectors += VectorsOfGL(type, size);
    }
  }
  return vectors;
}

// "MaxLocalParams=<n>" gives n; -1 without it; -2 for an option not understood.
int ParseOptions(const char** options) {
  int bound = -1;
  // Takes a null list or one ended by a null pointer. If the option is given twice the last one
  // holds.
  for (const char** o = options; o != nullptr && *o != nullptr; ++o) {
    static constexpr char kKey[] = "MaxLocalParams=";
    if (std::strncmp(*o, kKey, sizeof kKey - 1) != 0) {
      return -2;
    }
    char* end = nullptr;
    const long n = std::strtol(*o + sizeof kKey - 1, &end, 10);
    // Refuses a missing number, trailing characters and values outside 0 to 65536:
    // "MaxLocalParams=96" gives 96, "MaxLocalParams=96x" gives -2. A number too big for strtol
    // comes back as the largest long and fails the range test.
    if (end == *o + sizeof kKey - 1 || *end != '\0' || n < 0 || n > 65536) {
      return -2;
    }
    bound = static_cast<int>(n);
  }
  return bound;
}

// Takes over the GL program id and returns a handle owned by the context.
CGprogram AddProgram(CgContextRec* c, GLuint id, CGprofile profile, const char* source) {
  auto rec = std::make_unique<CgProgramRec>();
  rec->context = c;
  rec->id = id;
  rec->profile = profile;
  rec->kind = cgGetProfileKind(profile);
  // Without a source text the program still works, but Park leaves it alone.
  if (c->binaryFormats > 0 && source != nullptr) {
    rec->source = source;
  }
  CGprogram raw = rec.get();
  c->programs.push_back(std::move(rec));
  return raw;
}

}  // namespace

// Takes effect at the next cgCreateContext; pointers already loaded stay as they are.
void cgGLSetProcLoader(CgGLProcLoader loader) { g_loader = loader; }

// Needs a current GL context on the calling thread, since it makes GL calls at once.
CGcontext cgCreateContext() {
  if (!LoadEntryPoints()) {
    SetError(CG_NO_GL_ERROR);
    return nullptr;
  }
  auto* c = new CgContextRec();
  g_gl.glGenProgramPipelines(1, &c->pipeline);
  // A program set with glUseProgram takes precedence over a bound pipeline, so one left active
  // would hide every stage set here.
  g_gl.glUseProgram(0);
  // The first bind makes the object; the pipeline stays unbound while it is empty.
  g_gl.glBindProgramPipeline(c->pipeline);
  g_gl.glBindProgramPipeline(0);
  GLint formats = 0;
  g_gl.glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  c->binaryFormats = formats;
  // The profile calls take no context and act on this one, so creating a second context redirects
  // them to it.
  g_current = c;
  return c;
}

void cgDestroyContext(CGcontext context) {
  if (context == nullptr) {
    return;
  }
  // A parked program has id 0, which glDeleteProgram ignores.
  for (auto& p : context->programs) {
    g_gl.glDeleteProgram(p->id);
  }
  g_gl.glBindProgramPipeline(0);
  g_gl.glDeleteProgramPipelines(1, &context->pipeline);
  // Leaves the profile calls without a context: they report an error until another is created,
  // even if older ones still exist.
  if (g_current == context) {
    g_current = nullptr;
  }
  // Frees the program and parameter records with it, so all handles from this context end here.
  delete context;
}

void cgGLSetDebugMode(int) {}

CGprofile cgGLGetLatestProfile(int kind) {
  if (kind == CG_GL_VERTEX) {
    return CG_PROFILE_GLSLV;
  }
  if (kind == CG_GL_FRAGMENT) {
    return CG_PROFILE_GLSLF;
  }
  SetError(CG_INVALID_ENUMERANT_ERROR);
  return CG_PROFILE_UNKNOWN;
}

const char* cgGetProfileString(CGprofile profile) {
  switch (profile) {
    case CG_PROFILE_ARBVP1:
      return "arbvp1";
    case CG_PROFILE_ARBFP1:
      return "arbfp1";
    case CG_PROFILE_GLSLV:
      return "glslv";
    case CG_PROFILE_GLSLF:
      return "glslf";
    default:
      return "unknown";
  }
}

// Zero stands for a profile of neither stage. The result becomes the program's kind, which
// CompileStage compares with 8, so CG_GL_VERTEX has to keep that value.
int cgGetProfileKind(CGprofile profile) {
  return IsVertexProfile(profile) ? CG_GL_VERTEX
                                  : (IsFragmentProfile(profile) ? CG_GL_FRAGMENT : 0);
}

// Reading clears the slot: a second call straight after gives CG_NO_ERROR.
CGerror cgGetError() {
  const CGerror e = g_error;
  g_error = CG_NO_ERROR;
  return e;
}

const char* cgGetErrorString(CGerror error) {
  switch (error) {
    case CG_NO_ERROR:
      return "CG_NO_ERROR";
    case CG_COMPILER_ERROR:
      return "The compile returned an error.";
    case CG_INVALID_PARAMETER_ERROR:
      return "The parameter used is invalid.";
    case CG_INVALID_PROFILE_ERROR:
      return "The profile is not supported.";
    case CG_INVALID_ENUMERANT_ERROR:
      return "Invalid enumerant parameter.";
    case CG_INVALID_CONTEXT_HANDLE_ERROR:
      return "Invalid context handle.";
    case CG_INVALID_PROGRAM_HANDLE_ERROR:
      return "Invalid program handle.";
    case CG_NO_GL_ERROR:
      return "The GL context lacks separable programs.";
    case CG_BAD_OBJECT_ERROR:
      return "The compiled object is damaged or not this driver's.";
    default:
      return "Unknown error.";
  }
}

// The pointer goes into the context's own string and may dangle once another program is created or
// a parked one is recompiled; copy the text to keep it.
const char* cgGetLastListing(CGcontext context) {
  return context != nullptr ? context->listing.c_str() : "";
}

// Compiles, links and checks the program before any record is made, so a failure leaves only the
// error and the listing behind. The profile does no more than choose the stage.
CGprogram cgCreateProgram(CGcontext context, int kind, const char* text, CGprofile profile,
                          const char* entry, const char** options) {
  if (context == nullptr) {
    SetError(CG_INVALID_CONTEXT_HANDLE_ERROR);
    return nullptr;
  }
  context->listing.clear();
  const int stage = cgGetProfileKind(profile);
  if (stage == 0) {
    SetError(CG_INVALID_PROFILE_ERROR);
    return nullptr;
  }
  const int bound = ParseOptions(options);
  // GLSL starts at main, so an entry name is accepted only if it is that or null.
  if (kind != CG_SOURCE || text == nullptr || bound == -2 ||
      (entry != nullptr && std::strcmp(entry, "main") != 0)) {
    SetError(CG_INVALID_ENUMERANT_ERROR);
    return nullptr;
  }
  const GLuint program = LinkSource(context, stage, text);
  if (program == 0) {
    SetError(CG_COMPILER_ERROR);
    return nullptr;
  }
  // Checked after the link, because only then is it known which uniforms are active. With a bound
  // of 96, a mat4 array of 20 and 16 vec4 give 80 + 16 = 96 and pass; one more vector fails.
  // Without the option bound is -1 and the check is skipped.
  if (bound >= 0 && UniformVectors(program) > bound) {
    context->listing +=
        "error: the program needs more than " + std::to_string(bound) + " local parameters\n";
    g_gl.glDeleteProgram(program);
    SetError(CG_COMPILER_ERROR);
    return nullptr;
  }
  return AddProgram(context, program, profile, text);
}

CGprogram cgCreateProgramFromObject(CGcontext context, const void* data, int length,
                                    CGprofile profile, const char* source) {
  if (context == nullptr) {
    SetError(CG_INVALID_CONTEXT_HANDLE_ERROR);
    return nullptr;
  }
  context->listing.clear();
  ObjectHeader h{};
  // This test comes first: it also catches negative lengths and keeps the subtraction below from
  // wrapping around.
  if (data == nullptr || length < static_cast<int>(sizeof h)) {
    SetError(CG_BAD_OBJECT_ERROR);
    return nullptr;
  }
  // Copied out because the caller's bytes need not be aligned for the struct.
  std::memcpy(&h, data, sizeof h);
  // The header's length must match exactly, so a cut or padded object is refused. The test for
  // kind 0 is needed because an unknown profile also gives 0 and would otherwise match it.
  if (h.magic != kObjectMagic || h.version != kObjectVersion ||
      h.length != static_cast<uint32_t>(length) - sizeof h ||
      static_cast<int>(h.kind) != cgGetProfileKind(profile) || h.kind == 0) {
    SetError(CG_BAD_OBJECT_ERROR);
    return nullptr;
  }
  const GLuint program = ProgramFromBinary(h.format, static_cast<const uint8_t*>(data) + sizeof h,
                                           static_cast<GLsizei>(h.length));
  // The error is already set when the driver refused the binary. A null source is allowed, but
  // such a program cannot be parked.
  return program != 0 ? AddProgram(context, program, profile, source) : nullptr;
}

// Gives the bytes that cgCreateProgramFromObject takes: the header, then the driver's binary.
bool cgGetProgramObject(CGprogram program, std::vector<uint8_t>* out) {
  if (program == nullptr || out == nullptr || program->context->binaryFormats <= 0) {
    return false;
  }
  // A parked program already has its binary in memory, so the object is put together without
  // waking it.
  if (program->id == 0 && !program->parked.empty()) {
    ObjectHeader h{kObjectMagic, kObjectVersion, static_cast<uint32_t>(program->kind),
                   program->parkedFormat, static_cast<uint32_t>(program->parked.size())};
    out->assign(sizeof h + program->parked.size(), 0);
    std::memcpy(out->data(), &h, sizeof h);
    std::memcpy(out->data() + sizeof h, program->parked.data(), program->parked.size());
    return true;
  }
  GLint length = 0;
  g_gl.glGetProgramiv(program->id, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) {
    return false;
  }
  ObjectHeader h{kObjectMagic, kObjectVersion, static_cast<uint32_t>(program->kind), 0,
                 static_cast<uint32_t>(length)};
  // Sized for the announced length and cut below to what was written, so the driver can write
  // directly behind the header.
  out->assign(sizeof h + static_cast<size_t>(length), 0);
  GLsizei written = 0;
  GLenum format = 0;
  g_gl.glGetProgramBinary(program->id, length, &written, &format, out->data() + sizeof h);
  if (written <= 0) {
    out->clear();
    return false;
  }
  // The format and the true length are known only after the fetch, so the header goes in last.
  h.format = format;
  h.length = static_cast<uint32_t>(written);
  out->resize(sizeof h + static_cast<size_t>(written));
  std::memcpy(out->data(), &h, sizeof h);
  return true;
}

bool cgHasProgramObjects(CGcontext context) {
  return context != nullptr && context->binaryFormats > 0;
}

// Just checks the handle: a program is already linked when it is created.
void cgGLLoadProgram(CGprogram program) {
  if (program == nullptr) {
    SetError(CG_INVALID_PROGRAM_HANDLE_ERROR);
  }
}

void cgDestroyProgram(CGprogram program) {
  if (program == nullptr) {
    return;
  }
  CgContextRec* c = program->context;
  // The stages let go of the program before its object is deleted. The pointer is cleared before
  // ApplyStage so that the stage is set to 0, and the pipeline is unbound if both are then empty.
  for (int stage = 0; stage < 2; ++stage) {
    if (c->bound[stage] == program) {
      c->bound[stage] = nullptr;
      ApplyStage(c, stage);
    }
  }
  g_gl.glDeleteProgram(program->id);
  for (auto it = c->programs.begin(); it != c->programs.end(); ++it) {
    if (it->get() == program) {
      // Destroys the record together with its parameters, so their handles end here too.
      c->programs.erase(it);
      break;
    }
  }
}

CGprofile cgGetProgramProfile(CGprogram program) {
  return program != nullptr ? program->profile : CG_PROFILE_UNKNOWN;
}

// Also 0 while the program is parked, and a different id may appear after it is bound again.
unsigned cgGLGetProgramID(CGprogram program) { return program != nullptr ? program->id : 0; }

// Returns how many programs gave up their GL object in this call; those already parked or refused
// are not counted.
int cgParkUnboundPrograms(CGcontext context) {
  int parked = 0;
  if (context == nullptr) {
    return parked;
  }
  for (auto& p : context->programs) {
    if (!p->everBound && Park(p.get())) {
      ++parked;
    }
  }
  return parked;
}

// Answers true once per refusal, as reading it clears the flag.
bool cgTakeProgramRefusal(CGprogram program) {
  if (program == nullptr || !program->refusal) {
    return false;
  }
  program->refusal = false;
  return true;
}

// Switches a whole stage of the current context, so enabling either vertex profile has the same
// effect.
void cgGLEnableProfile(CGprofile profile) {
  const int stage = StageIndex(profile);
  if (g_current == nullptr || stage < 0) {
    SetError(CG_INVALID_PROFILE_ERROR);
    return;
  }
  g_current->enabled[stage] = true;
  ApplyStage(g_current, stage);
}

void cgGLDisableProfile(CGprofile profile) {
  const int stage = StageIndex(profile);
  if (g_current == nullptr || stage < 0) {
    SetError(CG_INVALID_PROFILE_ERROR);
    return;
  }
  // The bound program is remembered, so enabling the profile again brings it back without a new
  // bind.
  g_current->enabled[stage] = false;
  ApplyStage(g_current, stage);
}

// Acts on the program's own context, which need not be the current one. With the profile disabled
// the program is only recorded and reaches the pipeline when the profile is enabled.
void cgGLBindProgram(CGprogram program) {
  if (program == nullptr) {
    SetError(CG_INVALID_PROGRAM_HANDLE_ERROR);
    return;
  }
  CgContextRec* c = program->context;
  const int stage = program->kind == CG_GL_VERTEX ? 0 : 1;
  program->everBound = true;
  // Must come before ApplyStage, which reads the id. If the program cannot be rebuilt the id stays
  // 0 and the stage is left empty.
  Unpark(program);
  c->bound[stage] = program;
  ApplyStage(c, stage);
}

void cgGLUnbindProgram(CGprofile profile) {
  const int stage = StageIndex(profile);
  if (g_current == nullptr || stage < 0) {
    SetError(CG_INVALID_PROFILE_ERROR);
    return;
  }
  g_current->bound[stage] = nullptr;
  ApplyStage(g_current, stage);
}

// Gives null while the profile is disabled, even though a program is recorded for the stage.
CGprogram cgGLGetBoundProgram(CGprofile profile) {
  const int stage = StageIndex(profile);
  if (g_current == nullptr || stage < 0 || !g_current->enabled[stage]) {
    return nullptr;
  }
  return g_current->bound[stage];
}

// Looks the name up once and remembers the answer, so repeated calls return the same handle. A
// name not found gives null without setting an error.
CGparameter cgGetNamedParameter(CGprogram program, const char* name) {
  if (program == nullptr || name == nullptr) {
    SetError(program == nullptr ? CG_INVALID_PROGRAM_HANDLE_ERROR : CG_INVALID_PARAMETER_ERROR);
    return nullptr;
  }
  const std::string key(name);
  auto found = program->byName.find(key);
  if (found != program->byName.end()) {
    return found->second;
  }
  CGparameter result = nullptr;
  // Reached on a first lookup only: a name asked before is answered from byName and leaves a
  // parked program parked.
  Unpark(program);
  const GLint location = g_gl.glGetUniformLocation(program->id, name);
  if (location >= 0) {
    // The uniform's type and size: the active uniform of that name, or of "name[0]".
    if (!program->activeRead) {
      // The table is read once per program and serves all later lookups, which avoids walking the
      // uniforms for each name.
      program->activeRead = true;
      GLint count = 0;
      g_gl.glGetProgramiv(program->id, GL_ACTIVE_UNIFORMS, &count);
      for (GLint i = 0; i < count; ++i) {
        char text[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum glType = 0;
        g_gl.glGetActiveUniform(program->id, static_cast<GLuint>(i), sizeof text, &length, &size,
                                &glType, text);
        program->active[std::string(text, static_cast<size_t>(length > 0 ? length : 0))] = {glType,
                                                                                            size};
      }
    }
    CGtype type = CG_UNKNOWN_TYPE;
    GLenum glType = 0;
    int arraySize = 0;
    auto plain = program->active.find(key);
    auto indexed = program->active.find(key + "[0]");
    // Asking for "mBones[0]" also ends here and gives a parameter for that one element, as the
    // size is not looked at.
    if (plain != program->active.end()) {
      glType = plain->second.first;
      type = TypeOfGL(glType);
    } else if (indexed != program->active.end()) {
      glType = indexed->second.first;
      type = TypeOfGL(glType);
      // An array of one element stays a plain parameter with arraySize 0.
      if (indexed->second.second > 1) {
        arraySize = indexed->second.second;
        type = CG_ARRAY;
      }
    } else {
      // An element of an array ("mBones[3]", "LightInfo[2].Position" is listed as it stands):
      // the type of the array's first element.
      const size_t open = key.rfind('[');
      auto first = open != std::string::npos && key.back() == ']'
                       ? program->active.find(key.substr(0, open) + "[0]")
                       : program->active.end();
      if (first != program->active.end()) {
        glType = first->second.first;
        type = TypeOfGL(glType);
      }
    }
    result = NewParameter(program, key, location, type, arraySize, glType);
  } else if (program->kind == CG_GL_VERTEX && key.find('.') != std::string::npos) {
    // GLSL names cannot hold a dot, so a Cg-style input such as "IN.position" is looked up as the
    // attribute "IN_position". This is tried only when no uniform has the name.
    std::string attribute = key;
    for (char& ch : attribute) {
      ch = ch == '.' ? '_' : ch;
    }
    const GLint index = g_gl.glGetAttribLocation(program->id, attribute.c_str());
    if (index >= 0) {
      // Reported as float4 whatever the shader declares; location holds the attribute index here.
      result = NewParameter(program, key, index, CG_FLOAT4, 0);
      result->attribute = 1;
    }
  }
  // Misses are stored as null, so that they are not asked of GL again.
  program->byName.emplace(key, result);
  return result;
}

CGparameter cgGetFirstParameter(CGprogram program) {
  if (program == nullptr) {
    SetError(CG_INVALID_PROGRAM_HANDLE_ERROR);
    return nullptr;
  }
  ListParameters(program);
  return program->first;
}

// The links exist once cgGetFirstParameter has been called for the program; before that the result
// is null.
CGparameter cgGetNextParameter(CGparameter parameter) {
  return parameter != nullptr ? parameter->next : nullptr;
}

// Uniforms are listed flat: a structure's members are parameters of their own.
CGparameter cgGetFirstStructParameter(CGparameter) { return nullptr; }

CGtype cgGetParameterType(CGparameter parameter) {
  return parameter != nullptr ? parameter->type : CG_UNKNOWN_TYPE;
}

// Arrays have one dimension here, so any other than 0 gives 0.
int cgGetArraySize(CGparameter parameter, int dimension) {
  return parameter != nullptr && dimension == 0 ? parameter->arraySize : 0;
}

CGparameter cgGetArrayParameter(CGparameter parameter, int index) {
  // A parameter that is not an array has size 0, so this turns away every index for it.
  if (parameter == nullptr || index < 0 || index >= parameter->arraySize) {
    SetError(CG_INVALID_PARAMETER_ERROR);
    return nullptr;
  }
  if (parameter->elements.empty()) {
    // The slots are made at the first request, all null, and each is filled when its element is
    // asked for.
    parameter->elements.assign(static_cast<size_t>(parameter->arraySize), nullptr);
  }
  CGparameter& element = parameter->elements[static_cast<size_t>(index)];
  if (element == nullptr) {
    // Goes through the name, as in "mBones[3]", so the handle is the same one a direct lookup of
    // that name gives.
    const std::string name = parameter->name + "[" + std::to_string(index) + "]";
    element = cgGetNamedParameter(parameter->program, name.c_str());
  }
  return element;
}

// Points into the parameter's record, so it lasts as long as the program.
const char* cgGetParameterName(CGparameter parameter) {
  return parameter != nullptr ? parameter->name.c_str() : nullptr;
}

const char* cgGetParameterSemantic(CGparameter parameter) {
  return parameter != nullptr ? "" : nullptr;
}

const char* cgGetTypeString(CGtype type) {
  switch (type) {
    case CG_STRUCT:
      return "struct";
    case CG_ARRAY:
      return "array";
    case CG_FLOAT:
      return "float";
    case CG_FLOAT2:
      return "float2";
    case CG_FLOAT3:
      return "float3";
    case CG_FLOAT4:
      return "float4";
    case CG_FLOAT4x4:
      return "float4x4";
    case CG_INT:
      return "int";
    case CG_SAMPLER2D:
      return "sampler2D";
    case CG_SAMPLERCUBE:
      return "samplerCUBE";
    default:
      return "unknown";
  }
}

namespace {

// The setters' gate: it sets the error itself, so they can simply return. It also keeps attribute
// indexes from being used as uniform locations.
bool IsUniform(CGparameter p) {
  if (p == nullptr || p->attribute) {
    SetError(CG_INVALID_PARAMETER_ERROR);
    return false;
  }
  return true;
}

// The counterpart for the vertex array calls, refusing uniforms.
bool IsAttribute(CGparameter p) {
  if (p == nullptr || !p->attribute) {
    SetError(CG_INVALID_PARAMETER_ERROR);
    return false;
  }
  return true;
}

}  // namespace

void cgGLSetParameter1f(CGparameter parameter, float x) {
  if (!IsUniform(parameter)) {
    return;
  }
  // Setting a value does not wake a parked program; it is filed under the location where Unpark
  // will look for it.
  if (parameter->program->id == 0) {
    KeepValue(parameter->program, parameter->location, GL_FLOAT, &x, 0);
    return;
  }
  g_gl.glProgramUniform1f(parameter->program->id, parameter->location, x);
}

void cgGLSetParameter4f(CGparameter parameter, float x, float y, float z, float w) {
  if (!IsUniform(parameter)) {
    return;
  }
  if (parameter->program->id == 0) {
    const float v[4] = {x, y, z, w};
    KeepValue(parameter->program, parameter->location, GL_FLOAT_VEC4, v, 0);
    return;
  }
  g_gl.glProgramUniform4f(parameter->program->id, parameter->location, x, y, z, w);
}

void cgGLSetParameter4fv(CGparameter parameter, const float* v) {
  // A null pointer is ignored without an error, while a wrong parameter sets one.
  if (!IsUniform(parameter) || v == nullptr) {
    return;
  }
  if (parameter->program->id == 0) {
    KeepValue(parameter->program, parameter->location, GL_FLOAT_VEC4, v, 0);
    return;
  }
  g_gl.glProgramUniform4fv(parameter->program->id, parameter->location, 1, v);
}

namespace {

// The elements offset .. offset + count of an array parameter that it has.
bool ArrayRange(CGparameter parameter, int offset, int* count) {
  // A parameter that is not an array counts as one element, so offset 0 is the only one it
  // accepts.
  const int size = parameter->arraySize > 0 ? parameter->arraySize : 1;
  // A range that starts inside but runs past the end is shortened, not refused: with 10 elements,
  // offset 8 and count 5 leave a count of 2.
  if (offset < 0 || *count <= 0 || offset >= size) {
    SetError(CG_INVALID_PARAMETER_ERROR);
    return false;
  }
  *count = *count < size - offset ? *count : size - offset;
  return true;
}

}  // namespace

// The offset counts elements of the array, not floats to skip in v: v[0] goes to element offset.
void cgGLSetParameterArray1f(CGparameter parameter, int offset, int count, const float* v) {
  if (!IsUniform(parameter) || v == nullptr || !ArrayRange(parameter, offset, &count)) {
    return;
  }
  if (parameter->program->id == 0) {
    // Kept one entry per element, because that is how Unpark loads them.
    for (int i = 0; i < count; ++i) {
      KeepValue(parameter->program, parameter->location + offset + i, GL_FLOAT, v + i, 0);
    }
    return;
  }
  g_gl.glProgramUniform1fv(parameter->program->id, parameter->location + offset, count, v);
}

void cgGLSetParameterArray4f(CGparameter parameter, int offset, int count, const float* v) {
  if (!IsUniform(parameter) || v == nullptr || !ArrayRange(parameter, offset, &count)) {
    return;
  }
  if (parameter->program->id == 0) {
    for (int i = 0; i < count; ++i) {
      // Four floats per element: for i = 2 the values start at v + 8.
      KeepValue(parameter->program, parameter->location + offset + i, GL_FLOAT_VEC4, v + 4 * i, 0);
    }
    return;
  }
  g_gl.glProgramUniform4fv(parameter->program->id, parameter->location + offset, count, v);
}

void cgGLSetMatrixParameterfr(CGparameter parameter, const float* m) {
  if (!IsUniform(parameter) || m == nullptr) {
    return;
  }
  if (parameter->program->id == 0) {
    KeepValue(parameter->program, parameter->location, GL_FLOAT_MAT4, m, 0);
    return;
  }
  // Passed without transposing, so GL takes m[0] to m[3] as the first column of the GLSL matrix.
  g_gl.glProgramUniformMatrix4fv(parameter->program->id, parameter->location, 1, GL_FALSE, m);
}

// Also the way to give a sampler its texture unit, which GL sets through the same integer call.
void cgGLSetParameter1i(CGparameter parameter, int value) {
  if (!IsUniform(parameter)) {
    return;
  }
  if (parameter->program->id == 0) {
    KeepValue(parameter->program, parameter->location, GL_INT, nullptr, value);
    return;
  }
  g_gl.glProgramUniform1i(parameter->program->id, parameter->location, value);
}

// Vertex arrays are GL state outside the program, so this acts on the attribute index whichever
// program is bound.
void cgGLEnableClientState(CGparameter parameter) {
  if (IsAttribute(parameter)) {
    g_gl.glEnableVertexAttribArray(static_cast<GLuint>(parameter->location));
  }
}

void cgGLDisableClientState(CGparameter parameter) {
  if (IsAttribute(parameter)) {
    g_gl.glDisableVertexAttribArray(static_cast<GLuint>(parameter->location));
  }
}

void cgGLSetParameterPointer(CGparameter parameter, int components, unsigned type, int stride,
                             const void* pointer) {
  if (IsAttribute(parameter)) {
    // Not normalized: integer data reaches the shader at face value, a byte of 255 as 255.0. With
    // a buffer bound to GL_ARRAY_BUFFER the pointer is an offset into it.
    g_gl.glVertexAttribPointer(static_cast<GLuint>(parameter->location), components, type, GL_FALSE,
                               stride, pointer);
  }
}
