#pragma once
#include <cstddef>

#include "core/CLinkList.h"

// An INI text in memory: the lines in file order, so that values can be read, changed, added
// and deleted and the file written back with its order and comments intact. A line [name]
// starts a section; key=value lines belong to the section above them; any other line is kept
// but matches no key. In values '|' stands for a line break. A key line may carry a numeric
// prefix (12_Speed=3), which the prefix-ignoring lookups skip. Lines hold at most 1023
// characters. Main thread only: lookups share the table's text buffer and section cache.
class CIniFile {
 public:
  static constexpr int kTextChars = 1024;
  static constexpr int kNameChars = 255;          // name length of the prefix-ignoring lookups
  static constexpr int kMaxFileBytes = 64 << 20;  // a larger file is refused

  CIniFile();
  explicit CIniFile(const char* path);
  ~CIniFile();
  CIniFile(const CIniFile&) = delete;
  CIniFile& operator=(const CIniFile&) = delete;

  // Frees every line and both character maps; forgets the current section.
  void Clear();
  // Appends the file's lines (read through the file functions); false when it cannot be
  // opened or read, the table then unchanged.
  bool Load(const char* path);
  // Appends the lines of a text as Load does with a file's bytes: a line runs to the next CR
  // or LF, empty lines are dropped, longer lines are cut at 1023 characters. Returns the
  // number of lines cut.
  int LoadText(const char* text, size_t length);
  // Writes every line and CR LF, with an empty line before each section header but one on the
  // first line. The file is written under a temporary name and renamed into place; false when
  // it could not be written.
  bool Save(const char* path) const;

  // The header line of the section, or null.
  const char* FindSection(const char* section);
  // The first line of the section that begins with key (letter case ignored) followed by '='.
  const char* FindKey(const char* section, const char* key);
  // The first line of the section whose name (before '=', numeric prefix removed) is key.
  const char* FindKeyIgnoringPrefix(const char* section, const char* key);
  // The index-th line after the section's header, or null past the section's end.
  const char* GetLineByIndex(const char* section, int index);

  int GetInt(const char* section, const char* key, int defaultValue);
  // Copies the value ('|' as a line break), or the default when the key is missing, into
  // target: at most size characters with the terminator. Returns the characters delivered.
  int GetString(const char* section, const char* key, const char* defaultValue, char* target,
                int size);
  int GetStringMapped(const char* section, const char* key, const char* defaultValue, char* target,
                      int size);
  int GetStringIgnoringPrefix(const char* section, const char* key, const char* defaultValue,
                              char* target, int size);
  // The index-th line of the section: its key (before '='; keyTarget zeroed first, at most
  // keySize - 1 characters) and its value as GetString gives it; the default without the line.
  int GetEntryByIndex(const char* section, int index, char* keyTarget, int keySize,
                      const char* defaultValue, char* target, int size);

  // key null: deletes the section; value null: deletes the key. An existing key's line is
  // replaced; a new key goes directly after its section's header; a new section is appended
  // at the end with its key. Line breaks in the line are stored as '|'.
  void SetValue(const char* section, const char* key, const char* value);
  void SetInt(const char* section, const char* key, int value);
  // As SetValue, but a new key goes to the end of its section.
  void AppendValue(const char* section, const char* key, const char* value);
  void DeleteSection(const char* section);
  void DeleteKey(const char* section, const char* key);

  // Character maps: the value of "Table" (map 1) or "Table2" (map 2) in the section, read as
  // pairs of characters. Returns the pair count.
  int LoadCharacterMap(const char* section);
  int LoadCharacterMap2(const char* section);
  // In place: each character equal to the first of a pair becomes its second (first pair wins).
  void MapCharacters(char* text) const;
  void MapCharacters2(char* text) const;
  // In place: map 2 backwards, second characters to first ones.
  void UnmapCharacters2(char* text) const;

  // Calls fn with every line in file order (section headers included) until it returns false.
  void ForEachLine(bool (*fn)(const char* line, void* user), void* user) const;

  int GetLineCount() const { return m_lines.GetCount(); }
  int GetSectionCount() const { return m_sections.GetCount(); }

 private:
  struct CharMap {
    char* pairs = nullptr;
    int count = 0;
  };

  // Appends a header line to the sections (with checkOthers, noting when a lookup could
  // match it and an earlier one); false when out of memory.
  bool AddSection(CLinkNode* header, bool checkOthers);
  // Notes whether any section lookup could match two headers.
  void CheckAmbiguity();
  CLinkNode* FindSectionEntry(const char* section);
  CLinkNode* FindKeyLine(const char* section, const char* key);
  // The first line after the entry's section, null at the end of the file.
  CLinkNode* SectionEnd(CLinkNode* entry) const;
  CLinkNode* NewLineBefore(CLinkNode* before, const char* text);
  void Store(const char* section, const char* key, const char* value, bool atSectionEnd);
  int LoadMap(CharMap& map, const char* section, const char* key);
  static void MapWith(const CharMap& map, char* text, int from, int to);
  static void FreeMap(CharMap& map);
  static int CopyValue(const char* value, char* target, int size);

  CLinkList m_lines;               // data: the line's text, a heap 0 block
  CLinkList m_sections;            // data: the CLinkNode of the header line in m_lines
  CLinkNode* m_current = nullptr;  // the entry of the last section found
  bool m_ambiguous = false;        // a lookup could match two headers: no cache
  CharMap m_map1;
  CharMap m_map2;
  char m_text[kTextChars];
};
