/*
 * Keeps an INI text as two linked lists: one holds the stored lines in file order, the other
 * points at the header nodes inside the first, in the same order. A section runs from its header
 * node to the next header's node, and lookups, changes and saving rely on that. Loading splits
 * text into heap blocks that the table must free itself, because the lists never free their data.
 * Getters find a line and copy out its value; setters replace or insert whole lines. One member
 * buffer serves loading, section lookups and setters, so its content does not survive a lookup.
 */
#include "core/CIniFile.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/MemMgr/MemMgr.h"
#include "core/CLogFile.h"
#include "core/PFileUtils.h"
#include "core/SFileFunctions.h"

namespace {

constexpr int kLineChars = CIniFile::kTextChars - 1;

const char* Text(const CLinkNode* node) { return static_cast<const char*>(node->data); }

// The last character must be ']': "[a] " with a trailing space is an ordinary line, while "[a] x]"
// counts as a header.
bool IsHeader(const char* text, size_t length) {
  return length >= 1 && text[0] == '[' && text[length - 1] == ']';
}

// The value of a key line: the text after its first '='; null when it has none.
const char* ValueOf(const char* line) {
  const char* eq = std::strchr(line, '=');
  return eq ? eq + 1 : nullptr;
}

// Copies at most size - 1 characters of text and a terminator; with lineBreaks each '|'
// becomes a line feed. Returns the characters delivered.
int CopyText(const char* text, char* target, int size, bool lineBreaks) {
  // Nothing is written here, not even a terminator, so a result of 0 does not prove that target
  // holds an empty string.
  if (target == nullptr || size <= 0) {
    return 0;
  }
  if (text == nullptr) {
    text = "";
  }
  int n = 0;
  // Stops one short of size so that the terminator fits: with size 4 and lineBreaks, "ab|cd"
  // delivers 'a', 'b' and a line feed and returns 3.
  for (; n < size - 1 && text[n] != '\0'; ++n) {
    target[n] = lineBreaks && text[n] == '|' ? '\n' : text[n];
  }
  target[n] = '\0';
  return n;
}

// A line break inside a stored line would split it in two when the file is read back: each
// CR, LF or CR LF becomes '|', which readers deliver as a line break.
void FoldLineBreaks(char* text) {
  // Folding in place works because out never gets ahead of p: each step reads one or two
  // characters and writes one.
  char* out = text;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\r' || *p == '\n') {
      if (p[0] == '\r' && p[1] == '\n') {
        ++p;
      }
      *out++ = '|';
    } else {
      *out++ = *p;
    }
  }
  *out = '\0';
}

// True when a and b begin with the same "[...]" (letter case ignored), so that a section
// lookup can match both.
bool ShareLookupPrefix(const char* a, const char* b) {
  // The end of b needs no test of its own, since its terminator differs from the nonzero a[i].
  // "[a]" and "[A] x]" agree through the first ']' and give true; "[a]" and "[ab]" part at index
  // 2.
  for (size_t i = 0; a[i] != '\0' && std::tolower(static_cast<unsigned char>(a[i])) ==
                                         std::tolower(static_cast<unsigned char>(b[i]));
       ++i) {
    if (i > 0 && a[i] == ']') {
      return true;
    }
  }
  return false;
}

}  // namespace

CIniFile::CIniFile() { m_text[0] = '\0'; }

// The result of Load is not kept: after a failed load the table is simply empty.
CIniFile::CIniFile(const char* path) : CIniFile() { Load(path); }

CIniFile::~CIniFile() { Clear(); }

void CIniFile::Clear() {
  // The texts go first, because RemoveAll deletes only the nodes and with them the last pointers
  // to these blocks.
  for (CLinkNode* node = m_lines.GetHead(); node != nullptr; node = node->next) {
    PHeapManager::Free(node->data);
  }
  m_lines.RemoveAll();
  m_sections.RemoveAll();
  m_current = nullptr;
  m_ambiguous = false;
  FreeMap(m_map1);
  FreeMap(m_map2);
}

// Stores its own copy of text, so callers may pass m_text. A null before appends. The block then
// belongs to the line's node; when no node can be made, it is freed here and the list stays
// unchanged.
CLinkNode* CIniFile::NewLineBefore(CLinkNode* before, const char* text) {
  size_t length = strnlen(text, kLineChars);
  char* block = static_cast<char*>(PHeapManager::Alloc(length + 1, PHEAP_GENERIC));
  if (block == nullptr) {
    return nullptr;
  }
  std::memcpy(block, text, length);
  block[length] = '\0';
  CLinkNode* node = m_lines.InsertBefore(before, block);
  if (node == nullptr) {
    PHeapManager::Free(block);
  }
  return node;
}

int CIniFile::LoadText(const char* text, size_t length) {
  int cut = 0;
  size_t i = 0;
  while (i < length) {
    size_t end = i;
    while (end < length && text[end] != '\r' && text[end] != '\n') {
      ++end;
    }
    if (end > i) {
      size_t n = end - i;
      if (n > size_t(kLineChars)) {
        // The rest of a long line is dropped and does not become a line of its own, because i
        // continues from end.
        n = kLineChars;
        ++cut;
      }
      // A zero byte ends the stored text early: what was stored decides.
      n = strnlen(text + i, n);
      if (n > 0) {
        std::memcpy(m_text, text + i, n);
        m_text[n] = '\0';
        CLinkNode* line = NewLineBefore(nullptr, m_text);
        // The test sees the text as stored, after any cut. Sections are added unchecked because
        // CheckAmbiguity covers them all in one sorted pass after the loop, together with those of
        // earlier loads.
        if (line != nullptr && IsHeader(m_text, n)) {
          AddSection(line, false);
        }
      }
    }
    i = end;
    while (i < length && (text[i] == '\r' || text[i] == '\n')) {
      ++i;
    }
  }
  CheckAmbiguity();
  return cut;
}

// --- Lookups ---

bool CIniFile::AddSection(CLinkNode* header, bool checkOthers) {
  // This runs before the header joins the list; afterwards it would be compared with itself.
  if (checkOthers) {
    for (CLinkNode* entry = m_sections.GetHead(); entry != nullptr && !m_ambiguous;
         entry = entry->next) {
      m_ambiguous = ShareLookupPrefix(Text(header), Text(static_cast<CLinkNode*>(entry->data)));
    }
  }
  return m_sections.AddTail(header) != nullptr;
}

// The flag is raised here but not lowered; Clear resets it. Deleting one of two clashing sections
// therefore leaves the cache off, which costs speed but changes no result.
void CIniFile::CheckAmbiguity() {
  // Two headers that one lookup matches share a prefix "[...]"; so do all headers sorted
  // between them, so neighbours in letter-case-free order suffice.
  if (m_ambiguous || m_sections.GetCount() < 2) {
    return;
  }
  std::vector<const char*> headers;
  headers.reserve(size_t(m_sections.GetCount()));
  for (CLinkNode* entry = m_sections.GetHead(); entry != nullptr; entry = entry->next) {
    headers.push_back(Text(static_cast<CLinkNode*>(entry->data)));
  }
  std::sort(headers.begin(), headers.end(),
            [](const char* a, const char* b) { return strcasecmp(a, b) < 0; });
  for (size_t i = 1; i < headers.size() && !m_ambiguous; ++i) {
    m_ambiguous = ShareLookupPrefix(headers[i - 1], headers[i]);
  }
}

// Finds the entry whose header begins with "[section]", letter case ignored, and remembers it in
// m_current. It overwrites m_text, so callers must finish their lookups before they build a line
// there.
CLinkNode* CIniFile::FindSectionEntry(const char* section) {
  if (section == nullptr) {
    return nullptr;
  }
  std::snprintf(m_text, sizeof m_text, "[%s]", section);
  const size_t n = std::strlen(m_text);
  auto matches = [&](CLinkNode* entry) {
    return entry != nullptr &&
           strncasecmp(Text(static_cast<CLinkNode*>(entry->data)), m_text, n) == 0;
  };
  // Reading the sections in file order costs one comparison each.
  if (m_current != nullptr && !m_ambiguous) {
    // The cache may answer only while no two headers can match one name; otherwise it could return
    // a later duplicate where the scan from the head returns the first.
    if (matches(m_current)) {
      return m_current;
    }
    if (matches(m_current->next)) {
      return m_current = m_current->next;
    }
  }
  for (CLinkNode* entry = m_sections.GetHead(); entry != nullptr; entry = entry->next) {
    if (matches(entry)) {
      return m_current = entry;
    }
  }
  return nullptr;
}

// Null serves both as the loop bound at the end of the file and as an insertion point, which
// NewLineBefore takes as "append".
CLinkNode* CIniFile::SectionEnd(CLinkNode* entry) const {
  return entry->next != nullptr ? static_cast<CLinkNode*>(entry->next->data) : nullptr;
}

CLinkNode* CIniFile::FindKeyLine(const char* section, const char* key) {
  if (key == nullptr) {
    return nullptr;
  }
  CLinkNode* entry = FindSectionEntry(section);
  if (entry == nullptr) {
    return nullptr;
  }
  const size_t n = std::strlen(key);
  CLinkNode* end = SectionEnd(entry);
  for (CLinkNode* line = static_cast<CLinkNode*>(entry->data)->next; line != end;
       line = line->next) {
    const char* text = Text(line);
    // The '=' must follow at once: "Speed" finds "speed=3" but not "Speed2=3" or "Speed =3".
    // Reading text[n] stays within the line because its first n characters matched.
    if (strncasecmp(text, key, n) == 0 && text[n] == '=') {
      return line;
    }
  }
  return nullptr;
}

const char* CIniFile::FindSection(const char* section) {
  CLinkNode* entry = FindSectionEntry(section);
  return entry ? Text(static_cast<CLinkNode*>(entry->data)) : nullptr;
}

const char* CIniFile::FindKey(const char* section, const char* key) {
  CLinkNode* line = FindKeyLine(section, key);
  return line ? Text(line) : nullptr;
}

const char* CIniFile::FindKeyIgnoringPrefix(const char* section, const char* key) {
  if (key == nullptr) {
    return nullptr;
  }
  CLinkNode* entry = FindSectionEntry(section);
  if (entry == nullptr) {
    return nullptr;
  }
  CLinkNode* end = SectionEnd(entry);
  for (CLinkNode* line = static_cast<CLinkNode*>(entry->data)->next; line != end;
       line = line->next) {
    const char* text = Text(line);
    const char* eq = std::strchr(text, '=');
    if (eq == nullptr) {
      continue;
    }
    char name[kNameChars + 1];
    size_t n = size_t(eq - text) < size_t(kNameChars) ? size_t(eq - text) : size_t(kNameChars);
    std::memcpy(name, text, n);
    name[n] = '\0';
    const char* bare = name;
    // "12_Speed=3" is found as "Speed" and not as "12_Speed"; "3D=1" has no underscore and keeps
    // its name. The line returned still carries the prefix.
    if (std::isdigit(static_cast<unsigned char>(name[0]))) {
      if (const char* underscore = std::strchr(name, '_')) {
        bare = underscore + 1;
      }
    }
    if (strcasecmp(bare, key) == 0) {
      return text;
    }
  }
  return nullptr;
}

const char* CIniFile::GetLineByIndex(const char* section, int index) {
  if (index < 0) {
    return nullptr;
  }
  CLinkNode* entry = FindSectionEntry(section);
  if (entry == nullptr) {
    return nullptr;
  }
  CLinkNode* end = SectionEnd(entry);
  CLinkNode* line = static_cast<CLinkNode*>(entry->data)->next;
  // Lines without '=' count too. An index equal to the number of lines stops at end and gives
  // null.
  for (; line != end && index > 0; line = line->next) {
    --index;
  }
  return line != end ? Text(line) : nullptr;
}

// --- Getters ---

void CIniFile::ForEachLine(bool (*fn)(const char* line, void* user), void* user) const {
  // The next node is read after fn returns, so fn must not delete or replace the line it was
  // given.
  for (const CLinkNode* line = m_lines.GetHead(); line != nullptr; line = line->next) {
    if (!fn(Text(line), user)) {
      return;
    }
  }
}

int CIniFile::GetInt(const char* section, const char* key, int defaultValue) {
  const char* line = FindKey(section, key);
  int value = defaultValue;
  // Leading digits suffice: "12abc" gives 12, while "abc" or an empty value converts nothing and
  // gives the default. ValueOf is not null here, as FindKey returns only lines with '='.
  if (line != nullptr && std::sscanf(ValueOf(line), "%d", &value) != 1) {
    value = defaultValue;
  }
  return value;
}

// A line without '=' gives an empty string, not the default; GetEntryByIndex can reach such lines.
int CIniFile::CopyValue(const char* line, char* target, int size) {
  const char* value = ValueOf(line);
  return CopyText(value ? value : "", target, size, true);
}

int CIniFile::GetString(const char* section, const char* key, const char* defaultValue,
                        char* target, int size) {
  const char* line = FindKey(section, key);
  // Only stored values have '|' turned into line feeds; the default is copied as it stands.
  return line ? CopyValue(line, target, size) : CopyText(defaultValue, target, size, false);
}

int CIniFile::GetStringMapped(const char* section, const char* key, const char* defaultValue,
                              char* target, int size) {
  int n = GetString(section, key, defaultValue, target, size);
  // Map 1 is applied to a default as well. A positive count also means that target is not null and
  // is terminated.
  if (n > 0) {
    MapCharacters(target);
  }
  return n;
}

int CIniFile::GetStringIgnoringPrefix(const char* section, const char* key,
                                      const char* defaultValue, char* target, int size) {
  const char* line = FindKeyIgnoringPrefix(section, key);
  return line ? CopyValue(line, target, size) : CopyText(defaultValue, target, size, false);
}

int CIniFile::GetEntryByIndex(const char* section, int index, char* keyTarget, int keySize,
                              const char* defaultValue, char* target, int size) {
  if (keyTarget != nullptr && keySize > 0) {
    // Zeroing the whole buffer supplies the terminator for the key copied below, and leaves an
    // empty key when the line is missing.
    std::memset(keyTarget, 0, size_t(keySize));
  }
  const char* line = GetLineByIndex(section, index);
  if (line == nullptr) {
    return CopyText(defaultValue, target, size, false);
  }
  if (keyTarget != nullptr && keySize > 0) {
    const char* eq = std::strchr(line, '=');
    // A numeric prefix stays in the key. With keySize 4, "Speed=3" gives "Spe".
    size_t n = eq ? size_t(eq - line) : std::strlen(line);
    if (n > size_t(keySize - 1)) {
      n = size_t(keySize - 1);
    }
    std::memcpy(keyTarget, line, n);
  }
  return CopyValue(line, target, size);
}

// --- Changes ---

void CIniFile::Store(const char* section, const char* key, const char* value, bool atSectionEnd) {
  if (section == nullptr) {
    return;
  }
  if (key == nullptr) {
    DeleteSection(section);
    return;
  }
  if (value == nullptr) {
    DeleteKey(section, key);
    return;
  }
  // Both lookups come first because FindSectionEntry overwrites m_text, where the new line is
  // built next.
  CLinkNode* existing = FindKeyLine(section, key);
  CLinkNode* entry = existing ? nullptr : FindSectionEntry(section);
  std::snprintf(m_text, sizeof m_text, "%s=%s", key, value);
  FoldLineBreaks(m_text);
  if (existing != nullptr) {
    // The new line goes in before the old one is freed, so running out of memory keeps the old
    // value.
    CLinkNode* replacement = NewLineBefore(existing, m_text);
    if (replacement == nullptr) {
      return;
    }
    PHeapManager::Free(existing->data);
    m_lines.Remove(existing);
  } else if (entry != nullptr) {
    CLinkNode* header = static_cast<CLinkNode*>(entry->data);
    // Directly after the header, later keys precede earlier ones: setting new keys A, then B,
    // leaves B above A. When the header is the last line, header->next is null and the line is
    // appended.
    NewLineBefore(atSectionEnd ? SectionEnd(entry) : header->next, m_text);
  } else {
    char line[kTextChars];
    // The key line moves to a local buffer because m_text is needed for the header.
    std::memcpy(line, m_text, sizeof line);
    std::snprintf(m_text, sizeof m_text, "[%s]", section);
    FoldLineBreaks(m_text);
    CLinkNode* header = NewLineBefore(nullptr, m_text);
    if (header == nullptr) {
      return;
    }
    // Without a section entry no lookup could find the new header, so its line is taken out again.
    if (!AddSection(header, true)) {
      PHeapManager::Free(header->data);
      m_lines.Remove(header);
      return;
    }
    NewLineBefore(nullptr, line);
  }
}

void CIniFile::SetValue(const char* section, const char* key, const char* value) {
  Store(section, key, value, false);
}

void CIniFile::SetInt(const char* section, const char* key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  SetValue(section, key, text);
}

void CIniFile::AppendValue(const char* section, const char* key, const char* value) {
  Store(section, key, value, true);
}

void CIniFile::DeleteSection(const char* section) {
  CLinkNode* entry = FindSectionEntry(section);
  if (entry == nullptr) {
    return;
  }
  // The end is fixed before any node is freed. Where several headers match, only the first section
  // goes.
  CLinkNode* end = SectionEnd(entry);
  for (CLinkNode* line = static_cast<CLinkNode*>(entry->data); line != end;) {
    PHeapManager::Free(line->data);
    line = m_lines.Remove(line);
  }
  m_sections.Remove(entry);
  // FindSectionEntry left m_current on the entry just deleted.
  m_current = nullptr;
}

void CIniFile::DeleteKey(const char* section, const char* key) {
  // Only the first matching line goes, so a later line with the same key becomes the one found.
  CLinkNode* line = FindKeyLine(section, key);
  if (line == nullptr) {
    return;
  }
  PHeapManager::Free(line->data);
  m_lines.Remove(line);
}

// --- Character maps ---

void CIniFile::FreeMap(CharMap& map) {
  PHeapManager::Free(map.pairs);
  map.pairs = nullptr;
  map.count = 0;
}

int CIniFile::LoadMap(CharMap& map, const char* section, const char* key) {
  // The old map is dropped first, so a missing or too short value leaves an empty map, with which
  // mapping changes nothing.
  FreeMap(map);
  char pairs[kTextChars];
  int n = GetString(section, key, "", pairs, sizeof pairs);
  if (n < 2) {
    return 0;
  }
  map.pairs = static_cast<char*>(PHeapManager::Alloc(size_t(n), PHEAP_GENERIC));
  if (map.pairs == nullptr) {
    return 0;
  }
  // The copy has no terminator; count bounds it. An odd last character is ignored: 5 characters
  // make 2 pairs.
  std::memcpy(map.pairs, pairs, size_t(n));
  map.count = n / 2;
  return map.count;
}

int CIniFile::LoadCharacterMap(const char* section) { return LoadMap(m_map1, section, "Table"); }

int CIniFile::LoadCharacterMap2(const char* section) { return LoadMap(m_map2, section, "Table2"); }

// The arguments from and to pick the side of a pair, 0 for its first and 1 for its second
// character, so one loop maps both ways.
void CIniFile::MapWith(const CharMap& map, char* text, int from, int to) {
  if (text == nullptr || map.pairs == nullptr) {
    return;
  }
  for (char* p = text; *p != '\0'; ++p) {
    for (int i = 0; i < map.count; ++i) {
      if (map.pairs[2 * i + from] == *p) {
        *p = map.pairs[2 * i + to];
        // Stopping at the first match keeps a replaced character from being mapped again: with the
        // pairs "abbc", 'a' becomes 'b', not 'c'.
        break;
      }
    }
  }
}

void CIniFile::MapCharacters(char* text) const { MapWith(m_map1, text, 0, 1); }

void CIniFile::MapCharacters2(char* text) const { MapWith(m_map2, text, 0, 1); }

// Where pairs share a second character, the first pair decides: with "axbx", 'x' becomes 'a'.
void CIniFile::UnmapCharacters2(char* text) const { MapWith(m_map2, text, 1, 0); }

// --- Files ---

bool CIniFile::Load(const char* path) {
  SFileFunctions* files = GetFileFunctions();
  if (path == nullptr || files == nullptr) {
    return false;
  }
  tagXF* file = files->open(path, "rb");
  if (file == nullptr) {
    return false;
  }
  // The value returned by this seek is taken as the size; the second seek goes back to the start
  // for the read.
  const int size = files->seek(file, 0, 2);
  files->seek(file, 0, 0);
  if (size < 0 || size > kMaxFileBytes) {
    files->close(file);
    CLogFile::Printf(g_pLogFile, 0, "INI file %s: size %d refused", path, size);
    return false;
  }
  char* buffer = static_cast<char*>(PHeapManager::Alloc(size_t(size) + 1, PHEAP_GENERIC));
  if (buffer == nullptr) {
    files->close(file);
    return false;
  }
  int got = files->read(buffer, 1, size, file);
  files->close(file);
  // A count outside 0 to size is treated as nothing read, which keeps LoadText inside the buffer.
  if (got < 0 || got > size) {
    got = 0;
  }
  int cut = LoadText(buffer, size_t(got));
  PHeapManager::Free(buffer);
  if (cut > 0) {
    CLogFile::Printf(g_pLogFile, 1, "INI file %s: %d lines cut at 1023 characters", path, cut);
  }
  return true;
}

bool CIniFile::Save(const char* path) const {
  if (path == nullptr) {
    return false;
  }
  size_t total = 0;
  for (CLinkNode* line = m_lines.GetHead(); line != nullptr; line = line->next) {
    // The 4 covers a header with CR LF before and after it: "[a]" needs up to 3 + 4 = 7 bytes.
    // Other lines use only 2 of them.
    total += std::strlen(Text(line)) + 4;
  }
  char* out = static_cast<char*>(PHeapManager::Alloc(total + 1, PHEAP_GENERIC));
  if (out == nullptr) {
    return false;
  }
  size_t n = 0;
  CLinkNode* nextHeader =
      m_sections.GetHead() ? static_cast<CLinkNode*>(m_sections.GetHead()->data) : nullptr;
  CLinkNode* entry = m_sections.GetHead();
  for (CLinkNode* line = m_lines.GetHead(); line != nullptr; line = line->next) {
    // As both lists share one order, a single pointer to the next header finds them all in one
    // pass. LoadText drops empty lines, so those added here do not pile up over repeated loading
    // and saving.
    if (line == nextHeader) {
      if (line != m_lines.GetHead()) {
        out[n++] = '\r';
        out[n++] = '\n';
      }
      entry = entry->next;
      nextHeader = entry ? static_cast<CLinkNode*>(entry->data) : nullptr;
    }
    size_t length = std::strlen(Text(line));
    std::memcpy(out + n, Text(line), length);
    n += length;
    out[n++] = '\r';
    out[n++] = '\n';
  }
  // The length is checked before the narrowing cast; a text above INT_MAX bytes is not written and
  // gives false.
  bool written = n <= size_t(INT_MAX) && WriteWholeFile(path, out, static_cast<int>(n));
  PHeapManager::Free(out);
  return written;
}
