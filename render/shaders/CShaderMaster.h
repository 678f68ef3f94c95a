#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "render/shaders/CShader.h"
#include "render/shaders/ShaderFeatures.h"

class CIniFile;
struct tagXFCACHE;

// One row of the built-in list.
struct ShaderLibraryEntry {
  CShader* shader;
  int type;
  uint32_t word;
  char name[kShaderNameChars];
};
constexpr int kShaderLibraryEntries = 31;
extern const ShaderLibraryEntry g_ShaderBuiltins[kShaderLibraryEntries];

constexpr int kShaderStackSlots = 8;
constexpr int kShaderEffectFailed = static_cast<int>(0x80004005u);

// The one owner of every shader object: turns feature words into variants kept in a hash
// table, creates shaders by type, compiles their programs (sources under "Data/Shaders", the
// built-ins and every variant of the cache file at start) and binds programs through one
// eight-slot stack per stage. Main thread only.
class CShaderMaster {
 public:
  CShaderMaster();
  ~CShaderMaster();
  CShaderMaster(const CShaderMaster&) = delete;
  CShaderMaster& operator=(const CShaderMaster&) = delete;

  static const char* BuildDefines(uint32_t word) { return BuildShaderDefines(word); }
  static const char* FeatureLabel(uint32_t word) { return ShaderFeatureLabel(word); }

  // Start-up: context, base sources, profiles, the cache file, the library, the defaults.
  // Returns the initialised switch.
  int Init();
  void BuildLibrary();
  void Shutdown();
  // Shutdown, then every table and shader object freed; the library as constructed.
  void Clear();
  bool IsInitialised() const { return m_initialised != 0; }
  // The programs no draw has bound yet give up their GL objects until their first bind (most
  // built-in and cached variants are never drawn with); the application calls it after each
  // frame. Returns how many were parked.
  int ParkUnboundPrograms();

  CShader* CreateShader(int type, uint32_t word, const char* name, const char* extraDefines);
  CShader* CreateProgram(uint32_t word, const char* name, const char* extraDefines);
  CShader* CreateVariant(uint32_t word);
  CShader* FindShaderByWord(uint32_t word);
  CShader* FindShader(uint32_t word, const char* name);

  void BindProgram(CShader* shader, tagSHADERPROGRAM* record);
  void UnbindProgram(int kind);
  // One record's program bound to its stage (nothing for an empty record) and its unbinding,
  // outside the binding stacks. A parked program whose binary the driver refuses at its bind
  // is compiled again from its source, and the error is logged with owner's name.
  void BindRecord(const tagSHADERPROGRAM* record, const CShader* owner);
  void UnbindRecord(const tagSHADERPROGRAM* record);
  void ResetBindStacks();
  int StackTop(int kind) const { return kind == kProgramVertex ? m_vertexTop : m_pixelTop; }

  void ReloadShaders();
  void UpdateFeatures(uint32_t mask);

  void BindMaterialShader(CShader* shader);
  void UnbindMaterialShader();
  CShader* MaterialShader() const { return m_materialShader; }
  // Material-effect calls of custom materials: they do nothing and fail.
  int SetEffectTexture(int slot, tagITEXINFO* texture);
  int SetEffectMatrix(const char* name, const float* matrix);
  int SetEffectVector(const char* name, const float* vector, int components);
  int CommitEffect();

  bool LoadProgram(CShader* shader, tagSHADERPROGRAM* record, uint32_t word, const char* name,
                   const char* defines, bool withBasic);
  bool CompileProgram(CShader* shader, tagSHADERPROGRAM* record, uint32_t word, const char* name,
                      const char* defines, bool withBasic);
  bool LoadBinaryProgram(CShader* shader, tagSHADERPROGRAM* record, uint32_t word,
                         const char* name);

  // The folder of the cache file and the kept program binaries ('/' at the end); by default
  // the user's cache folder. Set before Init.
  void SetCacheFolder(const char* folder);
  const std::string& CacheFolder() const { return m_cacheFolder; }
  const std::string& CachePath() const { return m_cachePath; }
  CIniFile* CacheTable() const { return m_cache; }

  const std::vector<CShader*>& Shaders() const { return m_shaders; }
  const std::vector<CShader*>& VertexShaders() const { return m_vertexShaders; }
  const ShaderLibraryEntry* Library() const { return m_library; }
  int CountVariants(uint32_t word) const;

  // Compilations from source and programs taken from kept binaries since Init.
  int m_compiled = 0;
  int m_fromBinary = 0;

  int m_stacked = 1;
  uint32_t m_shadowMask = kShaderShadowMask;
  int m_entryCount = kShaderLibraryEntries;
  int m_precompiled = 0;
  int m_dumpSources = 0;

 private:
  struct Entry {
    uint32_t hash;
    uint32_t bucket;
    uint32_t word;
    CShader* shader;
    Entry* prev;
    Entry* next;
  };
  struct Slot {
    tagSHADERPROGRAM* record;
    CShader* shader;
  };

  void InsertEntry(uint32_t word, CShader* shader);
  void RemoveEntry(CShader* shader);
  void DestroyShader(CShader* shader);
  uint32_t NormaliseWord(uint32_t word) const;
  void ReadBaseSources();
  void ReleaseBaseSources();
  std::string BinaryPath(const char* name, uint32_t word) const;
  bool KeepBinary(const std::string& path, uint64_t key, CGprogram program);
  // The kept object of the text of key in the file at path, made a program that keeps text as
  // its source; null when the file holds none or the driver refuses it.
  CGprogram LoadKeptBinary(const std::string& path, uint64_t key, CGprofile profile,
                           const std::string& text);
  void RecordVariant(const char* name, uint32_t word);
  // One stage's binding stack, its top, its current shader and its default shader.
  struct Stage {
    Slot* stack = nullptr;
    int* top = nullptr;
    CShader** current = nullptr;
    CShader** fallback = nullptr;
  };
  Stage StageOf(int kind);
  // Kind and latest profile by the ".vpo" or ".fpo" of the name; false for any other.
  static bool StageOfName(tagSHADERPROGRAM* record, const char* name);
  static void LogCompileFailure(const char* path, uint32_t word);

  int m_initialised = 0;
  std::vector<CShader*> m_shaders;
  std::vector<CShader*> m_vertexShaders;
  Entry* m_buckets[kShaderBuckets] = {};
  Entry* m_cursor = nullptr;
  CIniFile* m_cache = nullptr;
  Slot m_vertexStack[kShaderStackSlots] = {};
  Slot m_pixelStack[kShaderStackSlots] = {};
  int m_vertexTop = 0;
  int m_pixelTop = 0;
  CShader* m_materialShader = nullptr;
  tagXFCACHE* m_basic = nullptr;
  tagXFCACHE* m_basicVS = nullptr;
  tagXFCACHE* m_basicPS = nullptr;
  char m_platformHeader[40] = {};
  ShaderLibraryEntry m_library[kShaderLibraryEntries] = {};
  std::string m_cacheFolder;
  std::string m_cachePath;
};

extern CShaderMaster g_ShaderMaster;

// Runtime state beside the library.
extern CGcontext g_ShaderContext;
extern int g_ShaderLimited;       // "-limited" or a first-generation profile
extern int g_ShaderLanguageMode;  // 0 the shading-language runtime, 1 fixed-function only
extern CShader* g_pDefaultVertexShader;
extern CShader* g_pDefaultPixelShader;
extern uint32_t g_ShaderShadowBit;
extern int g_ShaderMaterialDetail;
extern CShader* g_pCurrentVertexShader;
extern CShader* g_pCurrentPixelShader;

// Maps the shadow-quality setting (1, 2, 3) to the current shadow bit; 0 otherwise.
void UpdateShadowShaderFlags();

// The library as the render device's shader hooks (installed before the device starts).
class IShaderLibrary;
IShaderLibrary& ShaderLibraryProvider();
