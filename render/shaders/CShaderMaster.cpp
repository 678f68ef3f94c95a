/*
 * Builds, finds, binds and frees the Cg vertex and pixel programs of the renderer, each variant
 * named by a word of feature bits. A request hashes the normalised word into a table of shaders.
 * On a miss the defines of the word and the sources are joined into one text, which is loaded from
 * a kept binary or compiled. Successful variants are noted in a cache file, which the next Init
 * reads to build them ahead of use. Init must come before drawing, while Shutdown frees the
 * programs before the context and Clear also drops the shader objects.
 */
#include "render/shaders/CShaderMaster.h"
#include "render/shaders/ShaderPasses.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/CIniFile.h"
#include "core/CLogFile.h"
#include "core/CResourcePack.h"
#include "core/PFileUtils.h"
#include "core/MemMgr/MemMgr.h"
#include "platform/os/OsShellFolders.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderShell.h"

CShaderMaster g_ShaderMaster;
// Null until Init creates it and again after Shutdown. CompileProgram and LoadBinaryProgram refuse
// to work while it is null.
CGcontext g_ShaderContext = nullptr;
// Init sets this to 1 when either stage offers just an ARB profile. CompileProgram then uses the
// ARB profiles for both stages and adds the _LIMITED define.
int g_ShaderLimited = 0;
// In mode 0 the "cg" sources are read and compiled. Mode 1 reads the "gl" sources, but LoadProgram
// does not compile in that mode and relies on precompiled binaries.
int g_ShaderLanguageMode = 0;
// The defaults stand in for a variant that cannot be made or is not loaded. They are null until
// Init has built the library, so callers of the Find methods may get null before that.
CShader* g_pDefaultVertexShader = nullptr;
CShader* g_pDefaultPixelShader = nullptr;
// The one shadow bit that replaces the shadow bits of a word in CreateShader and UpdateFeatures.
// At 0 those bits are simply removed.
uint32_t g_ShaderShadowBit = 0;
// While this is 0, NormaliseWord strips the normal map bit from requests. BuildLibrary sets it to
// 1 once the built-in entries exist.
int g_ShaderMaterialDetail = 0;
CShader* g_pCurrentVertexShader = nullptr;
CShader* g_pCurrentPixelShader = nullptr;

namespace {

constexpr uint32_t kBasicPSWords = SHADERF_PS | SHADERF_LIGHT5 | SHADERF_MATERIAL;

#define VS_ SHADERF_VS
#define PS_ SHADERF_PS
constexpr uint32_t L5M = SHADERF_LIGHT5 | SHADERF_MATERIAL;
constexpr uint32_t S2 = SHADERF_SHADOW2;
constexpr uint32_t SPEC = SHADERF_SPECULARMAP;
constexpr uint32_t ENV = SHADERF_ENVMAP;
constexpr uint32_t NRM = SHADERF_NORMALMAP;
constexpr uint32_t DIF = SHADERF_DIFFUSEMAP;
constexpr uint32_t DEP = SHADERF_DEPTHMAP;

const char kSection[] = "Shaders";
const char kCacheName[] = "Torva.shd";

// The length test comes first, because n - m is unsigned and would wrap for a text shorter than
// the ending.
bool EndsWithIgnoringCase(const char* text, const char* end) {
  const size_t n = std::strlen(text);
  const size_t m = std::strlen(end);
  return n >= m && strcasecmp(text + n - m, end) == 0;
}

// The name without its extension.
std::string BaseName(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr ? std::string(name, static_cast<size_t>(dot - name)) : std::string(name);
}

// The path of a file of the shader folder; false, path empty, when the name leaves that folder
// or the path does not fit.
bool ShaderFilePath(const char* file, char* path, size_t size) {
  // "Data/Shaders/" has 13 characters, so the 16 spare bytes hold it behind the longest data
  // folder. That folder must already end with a slash, as none is added here.
  char folder[sizeof g_RenderApp.dataFolder + 16];
  std::snprintf(folder, sizeof folder, "%sData/Shaders/", g_RenderApp.dataFolder);
  if (ResolveContentPath(folder, folder, file, true, path, size) >= 0) {
    return true;
  }
  CLogFile::Printf(g_pLogFile, 1, "shader file '%s' leaves the shader folder", file);
  return false;
}

// Hashes the bytes in order and mixes in the profile last, so the same text compiled for two
// profiles gets two keys. The key decides whether a kept binary may be used, so whatever changes
// the compiled result should be part of the text or the profile.
uint64_t TextKey(const std::string& text, CGprofile profile) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h = (h ^ c) * 1099511628211ull;
  }
  return (h ^ static_cast<uint64_t>(profile)) * 1099511628211ull;
}

// A cache line "<name>.vpo 1234abcd": a name of letters, digits and '_' with the vertex or
// pixel extension, one blank and eight hexadecimal digits.
bool ParseCacheLine(const char* text, std::string* name, uint32_t* word) {
  const char* blank = std::strchr(text, ' ');
  // A name of kShaderNameChars characters or more is refused, which leaves room for the terminator
  // in buffers of that size.
  if (blank == nullptr || blank == text || blank - text >= kShaderNameChars) {
    return false;
  }
  const std::string n(text, static_cast<size_t>(blank - text));
  // Five characters is the shortest name: one letter and the four of the extension.
  if (n.size() < 5 ||
      (!EndsWithIgnoringCase(n.c_str(), ".vpo") && !EndsWithIgnoringCase(n.c_str(), ".fpo"))) {
    return false;
  }
  // Only the part before the extension is checked. Slashes and further dots are refused there,
  // since the name later becomes part of file paths.
  for (size_t i = 0; i + 4 < n.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(n[i]);
    if (!std::isalnum(c) && c != '_') {
      return false;
    }
  }
  const char* hex = blank + 1;
  uint32_t w = 0;
  for (int i = 0; i < 8; ++i) {
    // A short line ends here too: its terminator is not a hexadecimal digit, so nothing is read
    // beyond it.
    const unsigned char c = static_cast<unsigned char>(hex[i]);
    if (!std::isxdigit(c)) {
      return false;
    }
    // Each digit shifts the word by four bits, so "0000002a" ends as 2 * 16 + 10 = 42. Capital
    // digits are accepted as well.
    w = (w << 4) | static_cast<uint32_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  if (hex[8] != '\0') {
    return false;
  }
  *name = n;
  *word = w;
  // The outputs are written only on success, so a refused line leaves the caller's values as they
  // were.
  return true;
}

// Reads a whole file without following a link in its last component; empty when missing.
bool ReadPrivateFile(const std::string& path, std::string* out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    return false;
  }
  out->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    out->append(buffer, static_cast<size_t>(got));
    // A file above 64 MiB (67108864 bytes) counts as unreadable: the text is emptied and the
    // result is false, as for an empty file.
    if (out->size() > (64u << 20)) {
      out->clear();
      break;
    }
  }
  ::close(fd);
  return !out->empty();
}

// Writes under a temporary name and renames into place.
bool WritePrivateFile(const std::string& path, const void* data, size_t size) {
  const std::string temp = path + ".tmp";
  // The temporary file lies beside the target, so the rename stays within one folder and a reader
  // finds either the old file or the complete new one. Mode 0600 limits a newly created file to
  // its user.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return false;
  }
  // A short write counts as a failure. The temporary file is then removed and the old target
  // stays.
  const bool ok = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// A kept-binary file holds the compiled object of every program that shares its name (one
// program name and word compiled from different texts, as a pass and a library variant of one
// program are), each under the key of its text: a magic word, then records of key, length and
// object, the most recently kept first.
constexpr uint32_t kKeptMagic = 0x3142504bu;  // "KPB1"
// The limit includes the record being added, so at most three older ones survive a call of
// KeepBinary.
constexpr size_t kKeptRecords = 4;

// The object pointer refers into the string that was parsed and owns nothing. That string must
// outlive the record and stay unchanged.
struct KeptRecord {
  uint64_t key = 0;
  const char* object = nullptr;
  uint32_t length = 0;
};

// The records of a kept-binary file, in their order; empty for a file of another form or a
// damaged one.
std::vector<KeptRecord> KeptRecords(const std::string& data) {
  std::vector<KeptRecord> records;
  uint32_t magic = 0;
  if (data.size() < sizeof magic) {
    return records;
  }
  std::memcpy(&magic, data.data(), sizeof magic);
  if (magic != kKeptMagic) {
    return records;
  }
  size_t at = sizeof magic;
  while (at < data.size()) {
    KeptRecord r;
    // The remaining size is tested before each read, and a bad record discards the whole list, not
    // just the tail, since the later positions depend on its length.
    if (data.size() - at < sizeof r.key + sizeof r.length) {
      return {};
    }
    // Records follow each other without padding, so the fields may be unaligned and are copied
    // out. With a first object of 100 bytes, the key starts at 4, the length at 12, the object at
    // 16 and the next record at 116.
    std::memcpy(&r.key, data.data() + at, sizeof r.key);
    std::memcpy(&r.length, data.data() + at + sizeof r.key, sizeof r.length);
    at += sizeof r.key + sizeof r.length;
    if (r.length == 0 || r.length > data.size() - at) {
      return {};
    }
    r.object = data.data() + at;
    at += r.length;
    records.push_back(r);
  }
  return records;
}

// Key and length are stored in the byte order of the machine and without padding, exactly as
// KeptRecords reads them.
void AppendKept(std::string* file, uint64_t key, const void* object, uint32_t length) {
  file->append(reinterpret_cast<const char*>(&key), sizeof key);
  file->append(reinterpret_cast<const char*>(&length), sizeof length);
  file->append(static_cast<const char*>(object), length);
}

// Gives an empty text for a source that was not read, so the caller can append it without a test.
// The text is used as a C string and ends at its first zero byte.
const char* SourceText(tagXFCACHE* entry) {
  return entry != nullptr && entry->data != nullptr ? static_cast<const char*>(entry->data) : "";
}

}  // namespace

// The order matters: Init takes entry 0 as the default vertex shader and entry 2 as the default
// pixel shader. The shader field is null here, and BuildLibrary fills it in its own copy.
const ShaderLibraryEntry g_ShaderBuiltins[kShaderLibraryEntries] = {
    {nullptr, 1, VS_ | SHADERF_INSTANCING, "BasicVS.vpo"},
    {nullptr, 1, SHADERF_VSSHADOW | SHADERF_INSTANCING, "BasicVS.vpo"},
    {nullptr, 2, PS_, "BasicPS.fpo"},
    {nullptr, 2, SHADERF_PSSHADOW, "BasicPS.fpo"},
    {nullptr, 1, VS_ | NRM | SHADERF_INSTANCING, "BasicVS.vpo"},
    {nullptr, 1, VS_ | SHADERF_SKINNINGINV, "BasicVS.vpo"},
    {nullptr, 1, VS_ | NRM | SHADERF_SKINNINGINV, "BasicVS.vpo"},
    {nullptr, 1, SHADERF_VSSHADOW | SHADERF_SKINNINGINV, "BasicVS.vpo"},
    {nullptr, 2, PS_ | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | SPEC | ENV | NRM | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | SPEC | ENV | NRM | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | S2 | SPEC | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | S2 | SPEC | NRM | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | S2, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | S2 | NRM | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | S2 | ENV | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | S2 | ENV | NRM | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | S2 | SPEC | ENV | NRM | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | NRM | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | SPEC | NRM | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | DEP | ENV | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | DEP | SPEC | ENV | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | S2 | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | S2 | NRM | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | S2 | SPEC | NRM | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | S2 | DEP | ENV | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | S2 | DEP | SPEC | ENV | DIF, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | S2 | ENV | NRM, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | S2 | SPEC | NRM, "BasicPS.fpo"},
    {nullptr, 2, PS_ | L5M | S2 | SPEC | ENV | DIF, "BasicPS.fpo"},
};
static_assert(kBasicPSWords == (PS_ | L5M));
#undef VS_
#undef PS_

// Changes just the bit used from now on. Shaders that already exist keep their words until
// UpdateFeatures runs with a mask that covers the shadow bits, so call this first.
void UpdateShadowShaderFlags() {
  switch (g_DeviceState.shadows) {
    case 1:
      g_ShaderShadowBit = SHADERF_SHADOW;
      break;
    case 2:
      g_ShaderShadowBit = SHADERF_SHADOW2;
      break;
    case 3:
      g_ShaderShadowBit = SHADERF_SHADOW3;
      break;
    default:
      g_ShaderShadowBit = 0;
      break;
  }
}

CShaderMaster::CShaderMaster() = default;

// The lists and the table share the same shader pointers. Ownership lies with m_shaders, so the
// entries are freed without touching their shaders.
CShaderMaster::~CShaderMaster() {
  for (CShader* shader : m_shaders) {
    delete shader;
  }
  for (Entry*& head : m_buckets) {
    while (head != nullptr) {
      Entry* next = head->next;
      delete head;
      head = next;
    }
  }
  delete m_cache;
}

// Null or an empty name leaves the folder unset, and Init then picks the user's cache folder. Init
// also derives the path of the cache file from it, so call this before Init.
void CShaderMaster::SetCacheFolder(const char* folder) {
  m_cacheFolder = folder != nullptr ? folder : "";
  if (!m_cacheFolder.empty() && m_cacheFolder.back() != '/') {
    m_cacheFolder += '/';
  }
}

// Table

void CShaderMaster::InsertEntry(uint32_t word, CShader* shader) {
  Entry* e = new Entry();
  e->hash = ShaderWordHash(word);
  e->bucket = ShaderWordBucket(e->hash);
  e->word = word;
  e->shader = shader;
  e->prev = nullptr;
  e->next = m_buckets[e->bucket];
  if (e->next != nullptr) {
    e->next->prev = e;
  }
  m_buckets[e->bucket] = e;
}

// Finds the chain through the shader's current m_word, so the word must not change between
// insertion and removal. A shader that is not in the table leaves it as it was.
void CShaderMaster::RemoveEntry(CShader* shader) {
  const uint32_t bucket = ShaderWordBucket(ShaderWordHash(shader->m_word));
  for (Entry* e = m_buckets[bucket]; e != nullptr; e = e->next) {
    if (e->shader != shader) {
      continue;
    }
    if (e->prev != nullptr) {
      e->prev->next = e->next;
    } else {
      m_buckets[bucket] = e->next;
    }
    if (e->next != nullptr) {
      e->next->prev = e->prev;
    }
    // The cursor remembers the last hit and must not go on pointing at a freed entry.
    if (m_cursor == e) {
      m_cursor = nullptr;
    }
    delete e;
    return;
  }
}

int CShaderMaster::CountVariants(uint32_t word) const {
  int count = 0;
  for (const Entry* e = m_buckets[ShaderWordBucket(ShaderWordHash(word))]; e != nullptr;
       e = e->next) {
    // Different words can share a bucket, so the chain length alone would count too many.
    count += e->word == word ? 1 : 0;
  }
  return count;
}

// Creation

CShader* CShaderMaster::CreateShader(int type, uint32_t word, const char* name,
                                     const char* extraDefines) {
  // The shadow bits of the request are replaced by the current setting before the defines are
  // built, so the defines, the shader and the table entry agree on one word. A word without shadow
  // bits gains none.
  if ((word & m_shadowMask) != 0) {
    word = (word & ~m_shadowMask) | g_ShaderShadowBit;
  }
  std::string defines = BuildDefines(word);
  if (extraDefines != nullptr && extraDefines[0] != '\0') {
    defines += extraDefines;
    defines += "\r\n\r\n";
  }
  CShader* shader = nullptr;
  switch (type) {
    case kShaderTypeShadow:
      shader = new CShaderShadow(0, word, name, defines.c_str());
      break;
    case kShaderTypeBloom:
      shader = new CShaderBloom(0, word, name, defines.c_str());
      break;
    case kShaderTypeBlur:
      shader = new CShaderBlur(0, word, name, defines.c_str());
      break;
    case kShaderTypeBW:
      shader = new CShaderBW(0, word, name, defines.c_str());
      break;
    case kShaderTypeFabric:
      shader = new CShaderFabric(0, word, name, defines.c_str());
      break;
    case kShaderTypeToon:
      shader = new CShaderToon(0, word, name, defines.c_str());
      break;
    case kShaderTypeToon2:
      shader = new CShaderToon2(0, word, name, defines.c_str());
      break;
    case kShaderTypePipeline:
      shader = new CShaderPipeline(0, word, name, defines.c_str());
      break;
    case kShaderTypeVertexProgram:
    case kShaderTypePixelProgram:
      shader = new CShaderMaterial(0, word, name, defines.c_str());
      break;
    case kShaderTypeMaterial:
      if (name == nullptr || name[0] == '\0') {
        return nullptr;
      }
      shader = new CShaderMaterial(0, word, name, defines.c_str());
      break;
    default:
      shader = new CShader(0, word, name, defines.c_str());
      break;
  }
  m_shaders.push_back(shader);
  // A pipeline shader joins the vertex list whatever its word says.
  if (IsVertexStageWord(word) || type == kShaderTypePipeline) {
    m_vertexShaders.push_back(shader);
  }
  InsertEntry(word, shader);
  return shader;
}

// Removal from the table has to precede the delete, because RemoveEntry reads the word of the
// shader.
void CShaderMaster::DestroyShader(CShader* shader) {
  for (auto* list : {&m_vertexShaders, &m_shaders}) {
    for (auto it = list->begin(); it != list->end(); ++it) {
      if (*it == shader) {
        list->erase(it);
        break;
      }
    }
  }
  RemoveEntry(shader);
  delete shader;
}

// The word, not the extension of the name, selects the type here. A shader that failed to load is
// destroyed again, so no dead entry stays in the table and the next request tries anew.
CShader* CShaderMaster::CreateProgram(uint32_t word, const char* name, const char* extraDefines) {
  CShader* shader =
      CreateShader(IsVertexStageWord(word) ? kShaderTypeVertexProgram : kShaderTypePixelProgram,
                   word, name, extraDefines);
  if (shader != nullptr && !shader->m_loaded) {
    DestroyShader(shader);
    return nullptr;
  }
  return shader;
}

CShader* CShaderMaster::CreateVariant(uint32_t word) {
  return CreateProgram(word, IsVertexStageWord(word) ? "BasicVS.vpo" : "BasicPS.fpo", nullptr);
}

// Both Find methods apply this before they search, so requests that differ only in bits without
// effect share one shader. A pixel shadow word loses its other bits, and the material bit falls
// away when detail is on and no light bit is set.
uint32_t CShaderMaster::NormaliseWord(uint32_t word) const {
  if ((word & SHADERF_PSSHADOW) != 0) {
    word = SHADERF_PSSHADOW;
  }
  if (!g_ShaderMaterialDetail) {
    word &= ~SHADERF_NORMALMAP;
  } else if ((word & kShaderLightMask) == 0) {
    word &= ~SHADERF_MATERIAL;
  }
  return word;
}

CShader* CShaderMaster::FindShaderByWord(uint32_t word) {
  word = NormaliseWord(word);
  for (Entry* e = m_buckets[ShaderWordBucket(ShaderWordHash(word))]; e != nullptr; e = e->next) {
    if (e->word == word) {
      m_cursor = e;
      return e->shader;
    }
  }
  // A failure is not remembered: the caller gets the default of the stage, and a later request
  // with the same word compiles again.
  CShader* shader = CreateVariant(word);
  if (shader == nullptr) {
    return IsVertexStageWord(word) ? g_pDefaultVertexShader : g_pDefaultPixelShader;
  }
  // Just a newly made vertex program gets the matrices here; a hit in the table returns without an
  // upload.
  if (IsVertexStageWord(word) && g_ShaderLanguageMode == 0) {
    UploadMatrices(shader);
  }
  return shader;
}

// Unlike FindShaderByWord, this also compares the name, with case, since several programs can
// share a word. A null name is compared as an empty one.
CShader* CShaderMaster::FindShader(uint32_t word, const char* name) {
  word = NormaliseWord(word);
  const char* wanted = name != nullptr ? name : "";
  for (Entry* e = m_buckets[ShaderWordBucket(ShaderWordHash(word))]; e != nullptr; e = e->next) {
    if (e->word == word && std::strcmp(e->shader->m_name, wanted) == 0) {
      m_cursor = e;
      return e->shader;
    }
  }
  CShader* shader = CreateProgram(word, name, nullptr);
  if (shader == nullptr) {
    return IsVertexStageWord(word) ? g_pDefaultVertexShader : g_pDefaultPixelShader;
  }
  return shader;
}

// Binding

void CShaderMaster::UnbindRecord(const tagSHADERPROGRAM* record) {
  if (record != nullptr && record->program != nullptr) {
    cgGLUnbindProgram(record->profile);
    cgGLDisableProfile(record->profile);
  }
}

void CShaderMaster::BindRecord(const tagSHADERPROGRAM* record, const CShader* owner) {
  if (record == nullptr || record->program == nullptr) {
    return;
  }
  cgGLEnableProfile(record->profile);
  cgGLBindProgram(record->program);
  if (cgTakeProgramRefusal(record->program)) {
    // Takes the pending error away so that it is not reported later for another call.
    cgGetError();
    const bool again = cgGLGetProgramID(record->program) != 0;
    CLogFile::Printf(g_pLogFile, 1,
                     "Shader %s: the driver refused the binary of its %s program %08x; %s",
                     owner != nullptr ? owner->m_name : "",
                     record->kind == kProgramVertex ? "vertex" : "pixel", record->word,
                     again ? "it was compiled again from its source"
                           : "compiling its source failed too, and the stage draws without it");
  }
}

// Gives the stack, top, current pointer and default of a stage, so that binding and unbinding need
// no code of their own per stage. Any other kind gives null pointers, which callers must test.
CShaderMaster::Stage CShaderMaster::StageOf(int kind) {
  if (kind == kProgramVertex) {
    return {m_vertexStack, &m_vertexTop, &g_pCurrentVertexShader, &g_pDefaultVertexShader};
  }
  if (kind == kProgramFragment) {
    return {m_pixelStack, &m_pixelTop, &g_pCurrentPixelShader, &g_pDefaultPixelShader};
  }
  return {};
}

// Puts a record on the stack of its stage and touches the driver only if it differs from the one
// on top. A shader that is null or not loaded is replaced by the default of the stage, together
// with its record. The state counter also rises when nothing is bound.
void CShaderMaster::BindProgram(CShader* shader, tagSHADERPROGRAM* record) {
  const int kind = record != nullptr ? record->kind : 0;
  const Stage st = StageOf(kind);
  if (st.stack != nullptr && (shader == nullptr || !shader->m_loaded)) {
    shader = *st.fallback;
    record = shader != nullptr ? &shader->m_program : nullptr;
  }
  if (st.stack == nullptr || record == nullptr) {
    ++g_DeviceState.stateChanges;
    return;
  }
  Slot* stack = st.stack;
  int* top = st.top;
  CShader** current = st.current;
  const tagSHADERPROGRAM* previous = stack[*top].record;
  if (m_stacked) {
    // Each push raises the top before it writes, and slot 0 is the empty base after a reset. A
    // stack of 8 slots would thus take 7 pushes; one more is logged and leaves the binding as it
    // is.
    if (*top >= kShaderStackSlots - 1) {
      CLogFile::Printf(g_pLogFile, 1, "BindProgram(%s): the %s binding stack is full",
                       shader->m_name, kind == kProgramVertex ? "vertex" : "pixel");
      return;
    }
    if (previous != nullptr && previous != record) {
      UnbindRecord(previous);
    }
    ++*top;
  }
  // Without stacking the top does not move, so the new record simply overwrites the slot.
  stack[*top].record = record;
  stack[*top].shader = shader;
  if (previous == nullptr || previous != record) {
    BindRecord(record, shader);
  }
  *current = stack[*top].shader;
  ++g_DeviceState.stateChanges;
}

void CShaderMaster::UnbindProgram(int kind) {
  const Stage st = StageOf(kind);
  if (st.stack == nullptr) {
    return;
  }
  Slot* stack = st.stack;
  int* top = st.top;
  CShader** current = st.current;
  // Kept before the slot is cleared, as it is needed below to decide what to unbind.
  const tagSHADERPROGRAM* popped = stack[*top].record;
  if (m_stacked) {
    if (*top <= 0) {
      CLogFile::Printf(g_pLogFile, 1, "UnbindProgram(%d): the %s binding stack is empty", kind,
                       kind == kProgramVertex ? "vertex" : "pixel");
      return;
    }
    stack[*top] = Slot{};
    --*top;
    const tagSHADERPROGRAM* now = stack[*top].record;
    // When the same record was pushed twice, it is still wanted after the first pop and stays
    // bound. Otherwise the old one is unbound first, since doing so disables its profile.
    if (now != popped) {
      UnbindRecord(popped);
      BindRecord(now, stack[*top].shader);
    }
  } else {
    stack[*top] = Slot{};
    UnbindRecord(popped);
  }
  *current = stack[*top].shader;
}

// Only forgets the bindings and makes no Cg call, so programs that are bound at that moment stay
// bound in the driver.
void CShaderMaster::ResetBindStacks() {
  for (int i = 0; i < kShaderStackSlots; ++i) {
    m_vertexStack[i] = Slot{};
    m_pixelStack[i] = Slot{};
  }
  m_vertexTop = 0;
  m_pixelTop = 0;
  g_pCurrentVertexShader = nullptr;
  g_pCurrentPixelShader = nullptr;
}

void CShaderMaster::BindMaterialShader(CShader* shader) {
  if (m_materialShader != nullptr && m_materialShader->m_loaded) {
    UnbindRecord(&m_materialShader->m_program);
  }
  // Null selects the first shader of the list, which Init makes the plain one. An empty list
  // leaves nothing bound.
  m_materialShader = shader != nullptr ? shader : (m_shaders.empty() ? nullptr : m_shaders[0]);
  if (m_materialShader != nullptr && m_materialShader->m_loaded) {
    BindRecord(&m_materialShader->m_program, m_materialShader);
  }
}

void CShaderMaster::UnbindMaterialShader() {
  if (m_materialShader != nullptr && m_materialShader->m_loaded) {
    UnbindRecord(&m_materialShader->m_program);
  }
  m_materialShader = nullptr;
}

// These four ignore their arguments and report failure.
int CShaderMaster::SetEffectTexture(int, tagITEXINFO*) { return kShaderEffectFailed; }
int CShaderMaster::SetEffectMatrix(const char*, const float*) { return kShaderEffectFailed; }
int CShaderMaster::SetEffectVector(const char*, const float*, int) { return kShaderEffectFailed; }
int CShaderMaster::CommitEffect() { return kShaderEffectFailed; }

// Reloading

void CShaderMaster::ReloadShaders() {
  // In any other mode ReadBaseSources would release the sources and read no new ones.
  if (g_ShaderLanguageMode == 0 || g_ShaderLanguageMode == 1) {
    ReadBaseSources();
  }
  // Has to come before the unloading, because a shader that is no longer loaded would not be
  // unbound.
  UnbindMaterialShader();
  for (CShader* shader : m_shaders) {
    if (shader->m_loaded && shader->m_active) {
      shader->Unload();
    }
  }
  for (CShader* shader : m_shaders) {
    shader->Reload(0);
  }
}

void CShaderMaster::UpdateFeatures(uint32_t mask) {
  UnbindMaterialShader();
  for (CShader* shader : m_shaders) {
    if (shader->m_loaded && shader->m_active) {
      shader->Unload();
    }
  }
  for (CShader* shader : m_shaders) {
    if ((shader->m_word & mask) == 0) {
      continue;
    }
    // The entry leaves the table while the shader still has its old word, which names the bucket.
    // It goes back in under the new word after the reload.
    RemoveEntry(shader);
    uint32_t word = shader->m_word;
    if ((mask & m_shadowMask) != 0) {
      // All the shadow bits give way to the current one, as in CreateShader. With a mask that has
      // no shadow bits the word stays the same and the shader is just reloaded.
      word = (word & ~m_shadowMask) | g_ShaderShadowBit;
    }
    shader->m_word = word;
    shader->SetDefines(BuildDefines(word));
    shader->Reload(0);
    InsertEntry(shader->m_word, shader);
  }
}

// Sources

void CShaderMaster::ReleaseBaseSources() {
  CResourcePack* pack = CResourcePack::GetGlobal();
  for (tagXFCACHE** source : {&m_basic, &m_basicVS, &m_basicPS}) {
    if (*source != nullptr && pack != nullptr) {
      pack->ReleaseCachedFile(*source);
    }
    *source = nullptr;
  }
}

void CShaderMaster::ReadBaseSources() {
  // The old files go back to the pack first, as their pointers are overwritten below.
  ReleaseBaseSources();
  const char* extension = nullptr;
  if (g_ShaderLanguageMode == 0) {
    std::snprintf(m_platformHeader, sizeof m_platformHeader,
                  "#define _WIN32\r\n#define _RUNTIME\r\n\r\n\r\n");
    extension = "cg";
  } else if (g_ShaderLanguageMode == 1) {
    std::snprintf(m_platformHeader, sizeof m_platformHeader,
                  "#define _GLSL\r\n#define _RUNTIME\r\n\r\n\r\n");
    extension = "gl";
  } else {
    return;
  }
  CResourcePack* pack = CResourcePack::GetGlobal();
  if (pack == nullptr) {
    return;
  }
  char path[kShaderNameChars * 2];
  tagXFCACHE** targets[3] = {&m_basic, &m_basicVS, &m_basicPS};
  const char* names[3] = {"Basic", "BasicVS", "BasicPS"};
  // A file that is missing or lies outside the shader folder may leave its pointer null.
  // CompileProgram then refuses a built-in program that needs it, while a missing shared source
  // counts as empty text.
  for (int i = 0; i < 3; ++i) {
    char file[32];
    std::snprintf(file, sizeof file, "%s.%s", names[i], extension);
    *targets[i] = ShaderFilePath(file, path, sizeof path) ? pack->CacheFile(path) : nullptr;
  }
}

// Compilation

std::string CShaderMaster::BinaryPath(const char* name, uint32_t word) const {
  const char* dot = std::strrchr(name, '.');
  char file[kShaderNameChars + 32];
  std::snprintf(file, sizeof file, "X%s%08xPC.%s", BaseName(name).c_str(), word,
                dot != nullptr ? dot + 1 : "");
  return m_cacheFolder + file;
}

// Writes the file anew with this object in front and older records behind it. With A, B, C, D in
// the file, keeping E gives E, A, B, C, and keeping C gives C, A, B, D. A missing or damaged old
// file yields no records and is just replaced.
bool CShaderMaster::KeepBinary(const std::string& path, uint64_t key, CGprogram program) {
  std::vector<uint8_t> object;
  if (!cgGetProgramObject(program, &object) || object.size() > UINT32_MAX) {
    return false;
  }
  std::string old;
  ReadPrivateFile(path, &old);
  std::string file(reinterpret_cast<const char*>(&kKeptMagic), sizeof kKeptMagic);
  AppendKept(&file, key, object.data(), static_cast<uint32_t>(object.size()));
  size_t kept = 1;
  for (const KeptRecord& r : KeptRecords(old)) {
    if (r.key != key && kept < kKeptRecords) {
      AppendKept(&file, r.key, r.object, r.length);
      ++kept;
    }
  }
  return WritePrivateFile(path, file.data(), file.size());
}

CGprogram CShaderMaster::LoadKeptBinary(const std::string& path, uint64_t key, CGprofile profile,
                                        const std::string& text) {
  std::string data;
  if (!ReadPrivateFile(path, &data)) {
    return nullptr;
  }
  for (const KeptRecord& r : KeptRecords(data)) {
    if (r.key != key) {
      continue;
    }
    CGprogram program = cgCreateProgramFromObject(
        g_ShaderContext, r.object, static_cast<int>(r.length), profile, text.c_str());
    if (program == nullptr) {
      // Reading the error also clears it, so a later LogCompileFailure does not report this one.
      cgGetError();  // a stale binary is compiled again
    }
    return program;
  }
  return nullptr;
}

// Writes the form that ParseCacheLine reads, such as "BasicVS.vpo 0000002a". Name, blank, eight
// digits and terminator need at most 9 characters more than the longest name.
void CShaderMaster::RecordVariant(const char* name, uint32_t word) {
  if (m_cache == nullptr) {
    m_cache = new CIniFile();
  }
  char line[kShaderNameChars + 16];
  std::snprintf(line, sizeof line, "%s %08x", name, word);
  m_cache->AppendValue(kSection, line, line);
}

// The extension alone decides the stage. The record is changed only when the extension is known.
bool CShaderMaster::StageOfName(tagSHADERPROGRAM* record, const char* name) {
  if (EndsWithIgnoringCase(name, ".vpo")) {
    record->kind = kProgramVertex;
    record->profile = cgGLGetLatestProfile(CG_GL_VERTEX);
    return true;
  }
  if (EndsWithIgnoringCase(name, ".fpo")) {
    record->kind = kProgramFragment;
    record->profile = cgGLGetLatestProfile(CG_GL_FRAGMENT);
    return true;
  }
  return false;
}

void CShaderMaster::LogCompileFailure(const char* path, uint32_t word) {
  // The error is cleared by reading it, so it is taken once here, before the listing is printed.
  CLogFile::Printf(g_pLogFile, 3, "cgCreateProgram(%s %s) returned %s", path, FeatureLabel(word),
                   cgGetErrorString(cgGetError()));
  CLogFile::Printf(g_pLogFile, 3, "%s", cgGetLastListing(g_ShaderContext));
}

bool CShaderMaster::LoadProgram(CShader* shader, tagSHADERPROGRAM* record, uint32_t word,
                                const char* name, const char* defines, bool withBasic) {
  // A precompiled binary has priority, and when it fails the source is tried. Both methods reset
  // the record's kind, program, profile and word first, so the second attempt does not see those
  // of the first.
  if (m_precompiled && LoadBinaryProgram(shader, record, word, name)) {
    return true;
  }
  if (g_ShaderLanguageMode == 0 && CompileProgram(shader, record, word, name, defines, withBasic)) {
    return true;
  }
  return false;
}

bool CShaderMaster::CompileProgram(CShader*, tagSHADERPROGRAM* record, uint32_t word,
                                   const char* name, const char* defines, bool withBasic) {
  record->kind = 0;
  record->program = nullptr;
  record->profile = CG_PROFILE_UNKNOWN;
  record->word = word;
  std::memset(record->params, 0, sizeof record->params);
  if (name == nullptr || g_ShaderContext == nullptr) {
    return false;
  }
  if (defines == nullptr) {
    defines = "";
  }
  if (!StageOfName(record, name)) {
    return false;
  }
  std::string stage;
  const bool vertex = record->kind == kProgramVertex;
  // The stage define is added only if the defines do not mention it already. Any place where "_VS"
  // or "_PS" occurs counts, even inside a longer name.
  if (std::strstr(defines, vertex ? "_VS" : "_PS") == nullptr) {
    stage = vertex ? "#define _VS\r\n\r\n\r\n" : "#define _PS\r\n\r\n\r\n";
  }
  if (g_ShaderLimited) {
    // Replaces the profile chosen by StageOfName. This must happen before the key is computed,
    // because the profile is part of it.
    record->profile = vertex ? CG_PROFILE_ARBVP1 : CG_PROFILE_ARBFP1;
  }
  if (g_ShaderLimited) {
    stage += "#define _LIMITED\r\n\r\n\r\n";
  }
  // The program's own source.
  const bool builtinVS = strcasecmp(name, "BasicVS.vpo") == 0;
  const bool builtinPS = strcasecmp(name, "BasicVS.fpo") == 0;
  char file[kShaderNameChars + 8];
  std::snprintf(file, sizeof file, "%s.cg", BaseName(name).c_str());
  char path[kShaderNameChars * 2];
  std::string source;
  if (builtinVS || builtinPS) {
    tagXFCACHE* cached = builtinVS ? m_basicVS : m_basicPS;
    if (cached == nullptr || cached->data == nullptr) {
      return false;
    }
    source.assign(static_cast<const char*>(cached->data), static_cast<size_t>(cached->dataLength));
  } else {
    if (!ShaderFilePath(file, path, sizeof path)) {
      return false;
    }
    CResourcePack* pack = CResourcePack::GetGlobal();
    int length = 0;
    void* data = pack != nullptr ? pack->ReadWholeFile(path, &length) : nullptr;
    if (data == nullptr) {
      return false;
    }
    source.assign(static_cast<const char*>(data), static_cast<size_t>(length));
    // The source has been copied, and the buffer from ReadWholeFile belongs to this method.
    PHeapManager::Free(data);
  }
  // The defines stand before the sources, since the preprocessor must know them when it reaches
  // the conditions there.
  std::string text = m_platformHeader;
  text += stage;
  text += defines;
  if (withBasic) {
    text += SourceText(m_basic);
    text += "\r\n\r\n";
  }
  text += source;

  const uint64_t key = TextKey(text, record->profile);
  // Binaries are kept only with a cache folder and a context that can hand out program objects.
  // Otherwise each load compiles.
  const bool keep = !m_cacheFolder.empty() && cgHasProgramObjects(g_ShaderContext);
  const std::string binary = keep ? BinaryPath(name, word) : std::string();
  CGprogram program = keep ? LoadKeptBinary(binary, key, record->profile, text) : nullptr;
  if (program != nullptr) {
    ++m_fromBinary;
  } else {
    // Cg expects the option list to end with a null pointer.
    static const char* kLimitedOptions[] = {"MaxLocalParams=256", nullptr};
    program = cgCreateProgram(g_ShaderContext, CG_SOURCE, text.c_str(), record->profile, nullptr,
                              g_ShaderLimited ? kLimitedOptions : nullptr);
    if (program != nullptr) {
      ++m_compiled;
      if (keep) {
        // The result is ignored, because a failed write merely means compiling again next time.
        KeepBinary(binary, key, program);
      }
    }
  }
  if (program == nullptr) {
    LogCompileFailure(path, word);
    return false;
  }
  cgGLLoadProgram(program);
  // Set only after success, so a failed record keeps a null program, which BindRecord and
  // UnbindRecord skip.
  record->program = program;
  // Variants that came from a kept binary are noted as well, so the cache file lists them either
  // way.
  RecordVariant(name, word);
  return true;
}

bool CShaderMaster::LoadBinaryProgram(CShader*, tagSHADERPROGRAM* record, uint32_t word,
                                      const char* name) {
  record->kind = 0;
  record->program = nullptr;
  record->profile = CG_PROFILE_UNKNOWN;
  record->word = word;
  if (name == nullptr || g_ShaderContext == nullptr) {
    return false;
  }
  if (!StageOfName(record, name)) {
    return false;
  }
  const char* dot = std::strrchr(name, '.');
  char file[kShaderNameChars + 32];
  // The same name pattern as BinaryPath, but looked up in the shader folder. StageOfName has
  // accepted the name, so it has a dot.
  std::snprintf(file, sizeof file, "X%s%08xPC.%s", BaseName(name).c_str(), word, dot + 1);
  char path[kShaderNameChars * 2];
  if (!ShaderFilePath(file, path, sizeof path)) {
    return false;
  }
  CResourcePack* pack = CResourcePack::GetGlobal();
  int length = 0;
  void* data = pack != nullptr ? pack->ReadWholeFile(path, &length) : nullptr;
  if (data == nullptr) {
    return false;
  }
  // No source text goes along here, unlike in LoadKeptBinary.
  CGprogram program = cgCreateProgramFromObject(g_ShaderContext, data, length, record->profile);
  PHeapManager::Free(data);
  if (program == nullptr) {
    LogCompileFailure(path, word);
    return false;
  }
  cgGLLoadProgram(program);
  record->program = program;
  return true;
}

// Start and end

int CShaderMaster::Init() {
  if (m_initialised) {
    return m_initialised;
  }
  ReadBaseSources();
  cgGLSetProcLoader(GetGLProcLoader());
  g_ShaderContext = cgCreateContext();
  if (g_ShaderContext == nullptr) {
    // Start-up goes on without a context. Compiling then fails and the shaders stay without
    // programs.
    CLogFile::Printf(g_pLogFile, 1, "cgCreateContext failed: %s", cgGetErrorString(cgGetError()));
  }
  cgGLSetDebugMode(0);
  const CGprofile vertex = cgGLGetLatestProfile(CG_GL_VERTEX);
  if (vertex == CG_PROFILE_ARBVP1) {
    g_ShaderLimited = 1;
  }
  CLogFile::Printf(g_pLogFile, 3, "CG_GL_VERTEX profile %s, limited: %s",
                   cgGetProfileString(vertex), g_ShaderLimited ? "yes" : "no");
  const CGprofile fragment = cgGLGetLatestProfile(CG_GL_FRAGMENT);
  if (fragment == CG_PROFILE_ARBFP1) {
    g_ShaderLimited = 1;
  }
  CLogFile::Printf(g_pLogFile, 3, "CG_GL_FRAGMENT profile %s, limited: %s",
                   cgGetProfileString(fragment), g_ShaderLimited ? "yes" : "no");

  // The cache file lives in the user's own cache folder.
  if (m_cacheFolder.empty()) {
    const std::string cache = OsGetCacheFolder();
    if (!cache.empty()) {
      SetCacheFolder((cache + "/Tesmaro/Korvanta/Shaders").c_str());
    }
  }
  if (!m_cacheFolder.empty() &&
      !OsCreateFolders(m_cacheFolder.substr(0, m_cacheFolder.size() - 1))) {
    CLogFile::Printf(g_pLogFile, 1, "Shader cache folder %s cannot be made", m_cacheFolder.c_str());
    m_cacheFolder.clear();
  }
  m_cachePath = m_cacheFolder.empty() ? std::string() : m_cacheFolder + kCacheName;
  if (m_cache == nullptr) {
    m_cache = new CIniFile();
  }
  std::string text;
  if (!m_cachePath.empty() && ReadPrivateFile(m_cachePath, &text)) {
    m_cache->LoadText(text.data(), text.size());
  }

  // After a Shutdown without Clear the shaders are still listed, so a second plain one is not
  // made.
  if (m_shaders.empty() || m_shaders[0]->m_type != kShaderTypePlain) {
    CShader* plain = CreateShader(kShaderTypePlain, 0, nullptr, nullptr);
    // The plain shader stands first: the fallback of BindMaterialShader.
    m_shaders.pop_back();
    m_shaders.insert(m_shaders.begin(), plain);
  }
  m_initialised = 1;
  BuildLibrary();
  g_pDefaultVertexShader = m_library[0].shader;
  g_pDefaultPixelShader = m_library[2].shader;
  return m_initialised;
}

void CShaderMaster::BuildLibrary() {
  std::memcpy(m_library, g_ShaderBuiltins, sizeof m_library);
  // Counted before any shader is made, because RecordVariant appends to the same cache while the
  // loops below run.
  const int lines = m_cache != nullptr ? m_cache->GetLineCount() : 0;
  CLogFile::Printf(g_pLogFile, 3, "Building shader library (%d entries)...",
                   kShaderLibraryEntries + lines);
  for (ShaderLibraryEntry& entry : m_library) {
    // Goes straight to CreateShader, so NormaliseWord does not strip the normal map bit while the
    // detail setting is still 0.
    entry.shader = CreateShader(entry.type, entry.word, entry.name, nullptr);
  }
  // Must be set before the cache lines are handled, or FindShader would drop their normal map
  // bits.
  g_ShaderMaterialDetail = 1;
  for (int i = 0; i < lines; ++i) {
    char key[CIniFile::kTextChars];
    char value[CIniFile::kTextChars];
    m_cache->GetEntryByIndex(kSection, i, key, sizeof key, "", value, sizeof value);
    if (value[0] == '\0') {
      continue;
    }
    std::string name;
    uint32_t word = 0;
    if (!ParseCacheLine(value, &name, &word)) {
      CLogFile::Printf(g_pLogFile, 1, "Shader cache %s: line \"%s\" skipped", m_cachePath.c_str(),
                       value);
      continue;
    }
    // When Init calls this after a fresh start or a Shutdown, the defaults are still null, so a
    // variant that fails to load gives null here. CreateShader below then registers it whether it
    // loads or not.
    if (FindShader(word, name.c_str()) != nullptr) {
      continue;
    }
    if (EndsWithIgnoringCase(name.c_str(), ".vpo")) {
      CreateShader(kShaderTypeVertexProgram, word, name.c_str(), nullptr);
    } else {
      CreateShader(kShaderTypePixelProgram, word, name.c_str(), nullptr);
    }
  }
}

int CShaderMaster::ParkUnboundPrograms() {
  return m_initialised ? cgParkUnboundPrograms(g_ShaderContext) : 0;
}

// Frees the programs but keeps the shader objects in m_shaders, so Init can follow. Without a
// previous Init it does nothing.
void CShaderMaster::Shutdown() {
  if (!m_initialised) {
    return;
  }
  if (m_cache != nullptr && !m_cachePath.empty() && !m_cache->Save(m_cachePath.c_str())) {
    CLogFile::Printf(g_pLogFile, 1, "Shader cache %s cannot be written", m_cachePath.c_str());
  }
  ResetBindStacks();
  // Needs the material shader still loaded, so it comes before the shaders are released.
  UnbindMaterialShader();
  ReleaseBaseSources();
  std::memset(m_library, 0, sizeof m_library);
  for (CShader* shader : m_shaders) {
    shader->Release();
  }
  m_vertexShaders.clear();
  // The shaders give up their programs above, while the context that holds those programs still
  // exists.
  cgDestroyContext(g_ShaderContext);
  g_ShaderContext = nullptr;
  g_pDefaultVertexShader = nullptr;
  g_pDefaultPixelShader = nullptr;
  m_initialised = 0;
}

void CShaderMaster::Clear() {
  // Runs first because it saves the cache and calls the shaders, both of which are deleted below.
  Shutdown();
  delete m_cache;
  m_cache = nullptr;
  for (Entry*& head : m_buckets) {
    while (head != nullptr) {
      Entry* next = head->next;
      delete head;
      head = next;
    }
  }
  m_cursor = nullptr;
  for (CShader* shader : m_shaders) {
    delete shader;
  }
  m_shaders.clear();
  m_vertexShaders.clear();
  m_compiled = 0;
  m_fromBinary = 0;
  g_ShaderMaterialDetail = 0;
}
