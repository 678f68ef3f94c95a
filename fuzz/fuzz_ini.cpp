// INI text is outside input (settings, options, caches): any bytes must load, answer lookups
// and changes, and save to a text that reads back to the same table.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "core/CIniFile.h"

namespace {

std::string ReadFile(const char* path) {
  std::string text;
  if (FILE* f = std::fopen(path, "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
      text.append(buffer, n);
    }
    std::fclose(f);
  }
  return text;
}

std::string SavedText(const CIniFile& ini, const char* path) {
  if (!ini.Save(path)) {
    std::abort();
  }
  return ReadFile(path);
}

const char* SavePath() {
  static std::string path = [] {
    char folder[] = "/tmp/fuzz_ini.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
      std::abort();
    }
    return std::string(folder) + "/table.ini";
  }();
  return path.c_str();
}

// Every whole header line names a section that answers lookups of its lines.
void CheckSections(CIniFile& ini, const char* text, size_t size) {
  size_t i = 0;
  int sections = 0;
  while (i < size && sections < 16) {
    size_t end = i;
    while (end < size && text[end] != '\r' && text[end] != '\n') {
      ++end;
    }
    if (end - i >= 2 && end - i < 512 && text[i] == '[' && text[end - 1] == ']' &&
        std::memchr(text + i, '\0', end - i) == nullptr) {
      ++sections;
      std::string name(text + i + 1, end - i - 2);
      if (ini.FindSection(name.c_str()) == nullptr) {
        std::abort();
      }
      char key[CIniFile::kTextChars], value[CIniFile::kTextChars];
      for (int k = 0; k < 64; ++k) {
        const char* line = ini.GetLineByIndex(name.c_str(), k);
        int n = ini.GetEntryByIndex(name.c_str(), k, key, sizeof key, "", value, sizeof value);
        if (line == nullptr) {
          break;
        }
        if (n < 0 || n >= int(sizeof value) || key[sizeof key - 1] != '\0') {
          std::abort();
        }
        if (std::strchr(line, '=') != nullptr && ini.FindKey(name.c_str(), key) == nullptr) {
          std::abort();
        }
        ini.FindKeyIgnoringPrefix(name.c_str(), key);
      }
      ini.LoadCharacterMap(name.c_str());
      ini.LoadCharacterMap2(name.c_str());
    }
    i = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) {
    return 0;
  }
  const char* text = reinterpret_cast<const char*>(data);
  CIniFile ini;
  ini.LoadText(text, size);
  CheckSections(ini, text, size);

  // A change reads back as set, line breaks included.
  std::string value(text, std::min<size_t>(size, 64));
  value.resize(std::strlen(value.c_str()));
  std::string section;
  for (char c : value.substr(0, 8)) {
    if (c != '\r' && c != '\n') {
      section += c;
    }
  }
  ini.SetValue(section.c_str(), "FuzzKey", value.c_str());
  ini.AppendValue("Fuzz", "Appended", value.c_str());
  char got[CIniFile::kTextChars];
  ini.GetString(section.c_str(), "fuzzkey", "", got, sizeof got);
  std::string expected;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') {
      ++i;
    }
    expected += (c == '|' || c == '\r' || c == '\n') ? '\n' : c;
  }
  if (std::strcmp(got, expected.c_str()) != 0) {
    std::abort();
  }

  // The mapped form of the text stays within its buffer.
  std::string mapped = value;
  ini.MapCharacters(mapped.data());
  ini.MapCharacters2(mapped.data());
  ini.UnmapCharacters2(mapped.data());

  // Saving normalises once; after that the text reads back to itself.
  std::string saved = SavedText(ini, SavePath());
  CIniFile again;
  again.LoadText(saved.data(), saved.size());
  if (SavedText(again, SavePath()) != saved) {
    std::abort();
  }

  ini.DeleteKey(section.c_str(), "FuzzKey");
  ini.DeleteSection(section.c_str());
  ini.DeleteSection("Fuzz");
  return 0;
}
