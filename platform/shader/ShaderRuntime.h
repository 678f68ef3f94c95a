#pragma once
#include <cstdint>
#include <vector>

// The shading-language runtime the shader library compiles and binds its programs through,
// over GLSL on the current GL context. A program is one stage (vertex or fragment) compiled and
// linked as its own separable GL program object; each context owns one program pipeline, so
// the two stages bind independently. Parameters are the program's uniforms under their GLSL
// names ("Material.Diffuse", "mBones[3]", "LightInfo[2].Position"); a name with a '.' that is no
// uniform names the vertex attribute with '_' for '.' ("I.BlendWeight" is the attribute
// "I_BlendWeight"). A handle of 0 answers a name the program does not use. Compiled objects are
// GL program binaries. Main thread only; the context must be current.

struct CgContextRec;
struct CgProgramRec;
struct CgParameterRec;
using CGcontext = CgContextRec*;
using CGprogram = CgProgramRec*;
using CGparameter = CgParameterRec*;
using CGprofile = int;
using CGerror = int;
using CGtype = int;

// Program kinds of cgGLGetLatestProfile.
constexpr int CG_GL_VERTEX = 8;
constexpr int CG_GL_FRAGMENT = 9;

// Program text kinds of cgCreateProgram.
constexpr int CG_SOURCE = 4112;
constexpr int CG_OBJECT = 4113;

// Profiles: none, the first-generation limited pair and the GLSL pair the runtime offers.
constexpr CGprofile CG_PROFILE_UNKNOWN = 6145;
constexpr CGprofile CG_PROFILE_ARBVP1 = 6150;
constexpr CGprofile CG_PROFILE_ARBFP1 = 7000;
constexpr CGprofile CG_PROFILE_GLSLV = 7007;
constexpr CGprofile CG_PROFILE_GLSLF = 7008;

// Parameter types.
constexpr CGtype CG_UNKNOWN_TYPE = 0;
constexpr CGtype CG_STRUCT = 1;
constexpr CGtype CG_ARRAY = 2;
constexpr CGtype CG_FLOAT = 1045;
constexpr CGtype CG_FLOAT2 = 1046;
constexpr CGtype CG_FLOAT3 = 1047;
constexpr CGtype CG_FLOAT4 = 1048;
constexpr CGtype CG_FLOAT4x4 = 1064;
constexpr CGtype CG_INT = 1093;
constexpr CGtype CG_SAMPLER2D = 1066;
constexpr CGtype CG_SAMPLERCUBE = 1069;

// Errors.
constexpr CGerror CG_NO_ERROR = 0;
constexpr CGerror CG_COMPILER_ERROR = 1;
constexpr CGerror CG_INVALID_PROFILE_ERROR = 3;
constexpr CGerror CG_INVALID_CONTEXT_HANDLE_ERROR = 16;
constexpr CGerror CG_INVALID_PROGRAM_HANDLE_ERROR = 17;
constexpr CGerror CG_INVALID_PARAMETER_ERROR = 2;
constexpr CGerror CG_INVALID_ENUMERANT_ERROR = 10;
constexpr CGerror CG_NO_GL_ERROR = 30;  // the context's GL entry points are missing
constexpr CGerror CG_BAD_OBJECT_ERROR = 31;

// GL entry points: looked up through this loader (the window's own by default) when a context
// is created. A null loader restores the default.
using CgGLProcLoader = void* (*)(const char* name);
void cgGLSetProcLoader(CgGLProcLoader loader);

// Contexts. Creating one needs a current GL context with separable programs; null otherwise
// (cgGetError tells why).
CGcontext cgCreateContext();
void cgDestroyContext(CGcontext context);  // destroys its programs and its pipeline
void cgGLSetDebugMode(int on);

CGprofile cgGLGetLatestProfile(int kind);  // CG_GL_VERTEX or CG_GL_FRAGMENT
const char* cgGetProfileString(CGprofile profile);
// 8 for the vertex profiles, 9 for the fragment ones, 0 otherwise.
int cgGetProfileKind(CGprofile profile);

// The last error, cleared by reading it; its text; the compiler's and linker's report of the
// context's last compilation (empty after a success).
CGerror cgGetError();
const char* cgGetErrorString(CGerror error);
const char* cgGetLastListing(CGcontext context);

// Compiles source text (kind CG_SOURCE) for the stage of the profile; null on failure, with the
// error CG_COMPILER_ERROR and the report in cgGetLastListing. The entry name must be null or
// "main"; the only option understood is "MaxLocalParams=<n>", a bound on the uniform vectors
// of the program (a program that needs more fails to compile).
CGprogram cgCreateProgram(CGcontext context, int kind, const char* text, CGprofile profile,
                          const char* entry, const char** options);
// A program from a compiled object of cgGetProgramObject; null (CG_BAD_OBJECT_ERROR) when the
// object is damaged, of another stage or refused by the driver. source, when given, is the text
// the object was compiled from (as cgCreateProgram takes it): the program keeps it, as a program
// compiled from source does, and can then be parked.
CGprogram cgCreateProgramFromObject(CGcontext context, const void* data, int length,
                                    CGprofile profile, const char* source = nullptr);
// The compiled object of a program (a GL program binary with a small header); false when the
// driver offers none.
bool cgGetProgramObject(CGprogram program, std::vector<uint8_t>* out);
// Whether the driver offers program binaries at all.
bool cgHasProgramObjects(CGcontext context);
void cgGLLoadProgram(CGprogram program);
void cgDestroyProgram(CGprogram program);
CGprofile cgGetProgramProfile(CGprogram program);
// The GL program object (for tests and diagnostics); 0 while the program is parked.
unsigned cgGLGetProgramID(CGprogram program);
// Parks every program of the context that has never been bound: its GL program object is
// deleted (the driver's copies of the compiled stage go with it) and the program keeps its
// binary, its parameters and the values set on them, which the next bind loads again. Needs
// program binaries (nothing is parked without them), and parks only programs that know their
// source: should the driver refuse the binary later, the program is compiled again from it.
// Returns how many were parked.
int cgParkUnboundPrograms(CGcontext context);
// True once after the driver refused the program's parked binary (CG_BAD_OBJECT_ERROR); the
// program was then compiled again from its source, and cgGLGetProgramID is 0 only when that
// failed too.
bool cgTakeProgramRefusal(CGprogram program);

// Binding: a stage draws with its bound program while its profile is enabled; a disabled
// stage, or one without a program, is fixed-function.
void cgGLEnableProfile(CGprofile profile);
void cgGLDisableProfile(CGprofile profile);
void cgGLBindProgram(CGprogram program);
void cgGLUnbindProgram(CGprofile profile);
// The program the stage of the profile draws with now (null: fixed-function).
CGprogram cgGLGetBoundProgram(CGprofile profile);

// Parameters.
CGparameter cgGetNamedParameter(CGprogram program, const char* name);
CGparameter cgGetFirstParameter(CGprogram program);
CGparameter cgGetNextParameter(CGparameter parameter);
CGparameter cgGetFirstStructParameter(CGparameter parameter);
CGtype cgGetParameterType(CGparameter parameter);
int cgGetArraySize(CGparameter parameter, int dimension);
CGparameter cgGetArrayParameter(CGparameter parameter, int index);
const char* cgGetParameterName(CGparameter parameter);
const char* cgGetParameterSemantic(CGparameter parameter);
const char* cgGetTypeString(CGtype type);

void cgGLSetParameter1f(CGparameter parameter, float x);
void cgGLSetParameter4f(CGparameter parameter, float x, float y, float z, float w);
void cgGLSetParameter4fv(CGparameter parameter, const float* v);
void cgGLSetParameterArray1f(CGparameter parameter, int offset, int count, const float* v);
void cgGLSetParameterArray4f(CGparameter parameter, int offset, int count, const float* v);
// 16 floats as the GL matrix stack takes them (row vectors, rows right, up, at, position).
void cgGLSetMatrixParameterfr(CGparameter parameter, const float* m);
void cgGLSetParameter1i(CGparameter parameter, int value);

// Vertex attributes.
void cgGLEnableClientState(CGparameter parameter);
void cgGLDisableClientState(CGparameter parameter);
void cgGLSetParameterPointer(CGparameter parameter, int components, unsigned type, int stride,
                             const void* pointer);
