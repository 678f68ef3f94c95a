/*
 * Keeps registry-style values in INI files, one file per key path and one section per root key.
 * OsRegCreateKey turns a path into a folder and hands out a record holding only the file path and
 * section name; no file stays open. Each query loads the whole file again, and each store loads
 * it, changes one value in memory and saves everything back. ParseValue and FormatValue are the
 * two directions of the value syntax, so a change to one needs the matching change in the other.
 * g_fileLock guards the files and the sets of messages already printed.
 */
#include "platform/os/OsRegistry.h"

#include "platform/os/OsShellFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Stands outside the unnamed namespace because the header declares it as the target of OsRegKey.
// Created by OsRegCreateKey and deleted by OsRegCloseKey.
struct OsRegKeyRecord {
  std::string file;
  std::string section;
};

namespace {

// 8 MiB, or 8388608 bytes; Load refuses a larger file instead of reading a part of it.
constexpr size_t kMaxFileBytes = 8u << 20;

// A value, or (with `kept` set) a line of the file that is not a value: a comment, a blank line
// or a line that could not be read, written back exactly as it stood.
struct Value {
  std::string name;
  uint32_t type = OS_REG_NONE;
  std::vector<unsigned char> bytes;
  bool kept = false;
  std::string line;
};

// A section; the one with `headless` set holds the lines before the first section header.
struct Section {
  std::string name;
  std::vector<Value> values;
  bool headless = false;
};

// Serialises every read-modify-write of the files within the process.
std::mutex g_fileLock;

// Lines already reported, so that each unreadable line is reported once per process.
std::set<std::string> g_reportedLines;

constexpr const char* kExpectedForm =
    "expected [SECTION] or name=dword:NUMBER, name=sz:TEXT or name=hex(TYPE):HEXBYTES";

void ReportLineOnce(const std::string& file, int lineNo, const std::string& line) {
  // The line number is left out of the set's key, so a line that only moves within its file is not
  // reported again. Callers hold g_fileLock, since the set has no lock of its own.
  if (!g_reportedLines.insert(file + '\n' + line).second) {
    return;
  }
  std::string shown = line.size() > 80 ? line.substr(0, 80) + "..." : line;
  // Control characters become '?' so that a damaged line cannot upset the terminal or split the
  // message.
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = '?';
    }
  }
  std::fprintf(stderr, "registry: %s:%d: cannot read \"%s\" (%s); the line is kept as it is\n",
               file.c_str(), lineNo, shown.c_str(), kExpectedForm);
}

// A file that cannot be read, written or made is said once per process, however often the
// settings are read or stored (under g_fileLock).
std::set<std::string> g_reportedFailures;

void ReportFailureOnce(const std::string& what, const std::string& path, int error) {
  // The error text is part of what is remembered, so the same path failing for another cause is
  // reported again. An error of 0 adds no system text.
  const std::string line = "registry: " + what + " " + path +
                           (error != 0 ? std::string(": ") + std::strerror(error) : "");
  if (g_reportedFailures.insert(line).second) {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) {
    ++b;
  }
  while (e > b && IsBlank(text[e - 1])) {
    --e;
  }
  return text.substr(b, e - b);
}

const char* RootName(OsRegRoot root) {
  switch (root) {
    case OsRegRoot::ClassesRoot:
      return "HKEY_CLASSES_ROOT";
    case OsRegRoot::CurrentUser:
      return "HKEY_CURRENT_USER";
    case OsRegRoot::LocalMachine:
      return "HKEY_LOCAL_MACHINE";
    case OsRegRoot::Users:
      return "HKEY_USERS";
  }
  // Reached only by a number cast to OsRegRoot that is none of its names; OsRegCreateKey answers
  // it with OS_REG_INVALID_PARAMETER.
  return nullptr;
}

// Folds only A to Z, independent of the locale. Bytes of 0x80 and above must match exactly, so
// accented letters in UTF-8 stay case-sensitive.
bool SameName(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) {
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') {
      x = static_cast<unsigned char>(x - 'A' + 'a');
    }
    if (y >= 'A' && y <= 'Z') {
      y = static_cast<unsigned char>(y - 'A' + 'a');
    }
    if (x != y) {
      return false;
    }
  }
  return true;
}

// Accepts only names that Load can find again on a line: a leading '[', ';' or '#' would read back
// as a header or comment, '=' would end the name early, and a line end would split the entry in
// two.
bool ValidValueName(const char* name) {
  if (!name || !*name || *name == '[' || *name == ';' || *name == '#') {
    return false;
  }
  for (const char* p = name; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '=' || c < 0x20 || c == 0x7F) {
      return false;
    }
  }
  return true;
}

bool IsTextType(uint32_t type) { return type == OS_REG_SZ || type == OS_REG_EXPAND_SZ; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

bool ParseUnsigned(const std::string& text, uint64_t limit, uint64_t* out) {
  if (text.empty() || text.size() > 20) {
    return false;
  }
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    // The limit is checked after each digit, so v is at most limit before the next step. With the
    // 32-bit limits used here, ten times that plus nine fits easily in 64 bits.
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > limit) {
      return false;
    }
  }
  *out = v;
  return true;
}

// The inverse of Escape. Returns false for an unknown escape or one cut off by the end of the
// text, and out may then hold a partial result.
bool Unescape(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (++i >= text.size()) {
      return false;
    }
    switch (text[i]) {
      case '\\':
        out->push_back('\\');
        break;
      case 'n':
        out->push_back('\n');
        break;
      case 'r':
        out->push_back('\r');
        break;
      case 't':
        out->push_back('\t');
        break;
      case 'x': {
        // i stands on the 'x', so both digits exist only when i + 2 is still an index into the
        // text.
        if (i + 2 >= text.size()) {
          return false;
        }
        int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
        // \x00 is refused because a zero byte ends a stored text; zeros behind the text are
        // expressed by the size in "sz,260:" instead.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) {
          return false;
        }
        out->push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// Escapes the backslash and control characters so that a text stays on one line of the file; a
// byte of 0x01 becomes \x01. Bytes of 0x80 and above pass through, which keeps UTF-8 readable.
std::string Escape(const char* text, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// One "kind:payload" right-hand side; false for anything malformed.
bool ParseValue(const std::string& rhs, Value* value) {
  size_t colon = rhs.find(':');
  if (colon == std::string::npos) {
    return false;
  }
  std::string kind = Trimmed(rhs.substr(0, colon));
  std::string payload = rhs.substr(colon + 1);
  value->bytes.clear();
  if (kind == "dword") {
    uint64_t v = 0;
    if (!ParseUnsigned(Trimmed(payload), 0xFFFFFFFFu, &v)) {
      return false;
    }
    value->type = OS_REG_DWORD;
    // Lowest byte first: 1280 is 0x500 and gives the bytes 00 05 00 00. FormatValue puts them
    // together in the same order.
    for (int i = 0; i < 4; ++i) {
      value->bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    return true;
  }
  // rfind with position 0 tests for a prefix. What follows the prefix must be empty or ",SIZE", so
  // a kind like "szx" fails at the comma test below.
  if (kind.rfind("sz", 0) == 0 || kind.rfind("expand_sz", 0) == 0) {
    bool expand = kind[0] == 'e';
    std::string sizeText = kind.substr(expand ? 9 : 2);
    std::string text;
    // The payload is not trimmed here, unlike for dword and hex, because blanks around a text
    // belong to it.
    if (!Unescape(payload, &text) || text.size() >= OS_REG_MAX_VALUE_BYTES) {
      return false;
    }
    // Without a size of its own, a text counts one terminating zero: "sz:abc" is 4 bytes.
    // "sz,260:abc" gives 260, the rest filled with zeros, and "sz,3:abc" stores no terminator. A
    // size shorter than the text is malformed.
    uint64_t size = text.size() + 1;
    if (!sizeText.empty()) {
      if (sizeText[0] != ',' || !ParseUnsigned(sizeText.substr(1), OS_REG_MAX_VALUE_BYTES, &size)) {
        return false;
      }
      if (size < text.size()) {
        return false;
      }
    }
    value->type = expand ? OS_REG_EXPAND_SZ : OS_REG_SZ;
    value->bytes.assign(text.begin(), text.end());
    value->bytes.resize(size, 0);
    return true;
  }
  if (kind.size() > 5 && kind.rfind("hex(", 0) == 0 && kind.back() == ')') {
    uint64_t type = 0;
    // The type sits between "hex(" and ")": for "hex(3)", 6 characters long, substr(4, 1) gives
    // "3".
    if (!ParseUnsigned(kind.substr(4, kind.size() - 5), 0xFFFFFFFFu, &type)) {
      return false;
    }
    payload = Trimmed(payload);
    if (payload.size() % 2 != 0 || payload.size() / 2 > OS_REG_MAX_VALUE_BYTES) {
      return false;
    }
    for (size_t i = 0; i < payload.size(); i += 2) {
      int hi = HexDigit(payload[i]), lo = HexDigit(payload[i + 1]);
      if (hi < 0 || lo < 0) {
        return false;
      }
      value->bytes.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    value->type = static_cast<uint32_t>(type);
    return true;
  }
  return false;
}

std::string FormatValue(const Value& value) {
  const std::vector<unsigned char>& b = value.bytes;
  // A dword value of any other length cannot be written as a number and falls through to the
  // "hex(4):" form, which keeps its exact bytes.
  if (value.type == OS_REG_DWORD && b.size() == 4) {
    // The top byte is widened to unsigned first, because shifting it by 24 as an int could reach
    // the sign bit.
    uint32_t v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return "dword:" + std::to_string(v);
  }
  if (IsTextType(value.type)) {
    const char* text = reinterpret_cast<const char*>(b.data());
    size_t len = strnlen(text, b.size());
    std::string kind = value.type == OS_REG_SZ ? "sz" : "expand_sz";
    // The size is written only when it differs from text plus one zero, the length ParseValue
    // assumes without it.
    if (b.size() != len + 1) {
      kind += "," + std::to_string(b.size());
    }
    return kind + ":" + Escape(text, len);
  }
  static const char digits[] = "0123456789abcdef";
  std::string out = "hex(" + std::to_string(value.type) + "):";
  for (unsigned char c : b) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Reads the whole file; a missing file is an empty registry. False when it cannot be read.
bool Load(const std::string& file, std::vector<Section>* sections) {
  sections->clear();
  // O_NOFOLLOW makes the open fail when the file itself is a symbolic link; that counts as
  // unreadable, not as empty.
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) {
      return true;
    }
    ReportFailureOnce("cannot read", file, errno);
    return false;
  }
  std::string text;
  char buf[4096];
  bool tooLarge = false;
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    if (text.size() + static_cast<size_t>(n) > kMaxFileBytes) {
      tooLarge = true;
      break;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  if (tooLarge) {
    std::fprintf(stderr, "registry: %s is larger than %zu bytes, not read\n", file.c_str(),
                 kMaxFileBytes);
    return false;
  }
  // A byte-order mark some editors write is not part of the first line.
  size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  int lineNo = 0;
  // Index 0 is always the headless section, so lines before the first header have a place and keep
  // their position when saved.
  sections->push_back({std::string(), {}, true});
  size_t current = 0;
  // Goes by index, not by pointer, because adding a section may move the vector's elements.
  // current is captured by reference, so the line lands in the section being read at that moment.
  auto keep = [&](const std::string& line) {
    Value kept;
    kept.kept = true;
    kept.line = line;
    (*sections)[current].values.push_back(std::move(kept));
  };
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    // Drops the carriage return of a CRLF line end, which would otherwise become part of a text
    // value.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    std::string trimmed = Trimmed(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') {
      keep(line);
      continue;
    }
    if (trimmed[0] == '[') {
      if (trimmed.size() < 3 || trimmed.back() != ']') {
        ReportLineOnce(file, lineNo, line);
        keep(line);
        continue;
      }
      // A repeated section continues the earlier one.
      std::string name = trimmed.substr(1, trimmed.size() - 2);
      current = sections->size();
      // Starts at 1 to pass over the headless section. Section names are compared exactly, unlike
      // value names.
      for (size_t i = 1; i < sections->size(); ++i) {
        if ((*sections)[i].name == name) {
          current = i;
        }
      }
      if (current == sections->size()) {
        sections->push_back({name, {}, false});
      }
      continue;
    }
    // Only the first '=' separates name and value, so a text may contain further ones.
    size_t eq = line.find('=');
    Value value;
    std::string name = eq == std::string::npos ? std::string() : Trimmed(line.substr(0, eq));
    // A value before the first header belongs to no root key, so it is reported and kept as a
    // plain line. The tests on name come first because without an '=' there is no right-hand side
    // to cut out.
    if (current == 0 || name.empty() || !ValidValueName(name.c_str()) ||
        !ParseValue(line.substr(eq + 1), &value)) {
      ReportLineOnce(file, lineNo, line);
      keep(line);
      continue;
    }
    value.name = std::move(name);
    std::vector<Value>& values = (*sections)[current].values;
    bool replaced = false;
    // For a name given twice in a section the later value wins but takes the place of the earlier
    // one.
    for (Value& v : values) {
      if (!v.kept && SameName(v.name, value.name.c_str())) {
        v = value;
        replaced = true;
      }
    }
    if (!replaced) {
      values.push_back(std::move(value));
    }
  }
  return true;
}

// write may accept only part of the data, so it is repeated from where it stopped; an interruption
// by a signal is no failure.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool Save(const std::string& file, const std::vector<Section>& sections) {
  std::string text;
  for (const Section& s : sections) {
    if (!s.headless) {
      text += "[" + s.name + "]\n";
    }
    for (const Value& v : s.values) {
      text += v.kept ? v.line + "\n" : v.name + "=" + FormatValue(v) + "\n";
    }
  }
  // The temporary file lies in the same folder, since rename works only within one file system.
  // mkostemp replaces the X characters in temp itself, which makes temp the real name for the
  // rename and unlink below.
  std::string temp = file + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    ReportFailureOnce("cannot write", file, errno);
    return false;
  }
  // The data is forced to disk before the rename, so that a crash does not leave the final name on
  // a half-written file. The descriptor is closed even when writing failed, and a failed close
  // also counts as failure.
  bool ok = WriteAll(fd, text) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp.c_str(), file.c_str()) == 0) {
    return true;
  }
  ReportFailureOnce("cannot write", file, errno);
  unlink(temp.c_str());
  return false;
}

}  // namespace

long OsRegCreateKey(OsRegRoot root, const char* path, OsRegKey* key) {
  if (!key) {
    return OS_REG_INVALID_PARAMETER;
  }
  *key = nullptr;
  const char* rootName = RootName(root);
  if (!path || !rootName) {
    return OS_REG_INVALID_PARAMETER;
  }
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = path;; ++p) {
    // The terminating zero is handled like a separator, so the last component passes the same
    // checks. An empty path, a doubled backslash and a trailing one all yield an empty component
    // and are refused.
    if (*p == '\\' || *p == 0) {
      if (part.empty() || part == "." || part == "..") {
        return OS_REG_INVALID_PARAMETER;
      }
      parts.push_back(part);
      part.clear();
      if (*p == 0) {
        break;
      }
    } else if (*p == '/' || static_cast<unsigned char>(*p) < 0x20) {
      return OS_REG_INVALID_PARAMETER;
    } else {
      part.push_back(*p);
    }
  }
  // The loop has stored at least one component, so front() exists. A path of just "Software"
  // leaves no parts and names the configuration folder itself.
  if (SameName(parts.front(), "Software")) {
    parts.erase(parts.begin());
  }
  std::string folder = OsGetConfigFolder();
  if (folder.empty()) {
    return OS_REG_ACCESS_DENIED;
  }
  for (const std::string& p : parts) {
    folder += "/" + p;
  }
  if (!OsCreateFolders(folder)) {
    // Taken for the message set only; creating folders needs no lock.
    std::lock_guard<std::mutex> guard(g_fileLock);
    ReportFailureOnce("cannot create", folder, 0);
    return OS_REG_ACCESS_DENIED;
  }
  *key = new OsRegKeyRecord{folder + "/registry.ini", rootName};
  return OS_REG_SUCCESS;
}

// Frees the record, after which the handle and the pointer from OsRegKeyFile are invalid.
long OsRegCloseKey(OsRegKey key) {
  if (!key) {
    return OS_REG_INVALID_HANDLE;
  }
  delete key;
  return OS_REG_SUCCESS;
}

long OsRegQueryValue(OsRegKey key, const char* name, uint32_t* type, void* data, uint32_t* size) {
  if (!key) {
    return OS_REG_INVALID_HANDLE;
  }
  if (!name || (data && !size)) {
    return OS_REG_INVALID_PARAMETER;
  }
  std::vector<Section> sections;
  {
    // The lock covers only the loading; the search below works on a private copy.
    std::lock_guard<std::mutex> lock(g_fileLock);
    if (!Load(key->file, &sections)) {
      return OS_REG_ACCESS_DENIED;
    }
  }
  for (const Section& s : sections) {
    if (s.headless || s.name != key->section) {
      continue;
    }
    for (const Value& v : s.values) {
      if (v.kept || !SameName(v.name, name)) {
        continue;
      }
      if (type) {
        *type = v.type;
      }
      uint32_t need = static_cast<uint32_t>(v.bytes.size());
      // With room for 4 bytes and a value of 10, *size becomes 10 and the caller can try again
      // with a larger buffer. The type has already been stored by then.
      if (data && *size < need) {
        *size = need;
        return OS_REG_MORE_DATA;
      }
      if (data && need) {
        std::memcpy(data, v.bytes.data(), need);
      }
      if (size) {
        *size = need;
      }
      return OS_REG_SUCCESS;
    }
  }
  return OS_REG_FILE_NOT_FOUND;
}

long OsRegSetValue(OsRegKey key, const char* name, uint32_t type, const void* data, uint32_t size) {
  if (!key) {
    return OS_REG_INVALID_HANDLE;
  }
  if (!ValidValueName(name) || (size && !data) || size > OS_REG_MAX_VALUE_BYTES) {
    return OS_REG_INVALID_PARAMETER;
  }
  Value value;
  value.name = name;
  value.type = type;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  if (IsTextType(type)) {
    // strnlen stops at size, so the text needs no terminator. "ab", a zero and "cd" with size 5
    // keeps "ab" and three zeros, written as "sz,5:ab".
    size_t len = strnlen(reinterpret_cast<const char*>(bytes), size);
    value.bytes.assign(bytes, bytes + len);
    value.bytes.resize(size, 0);
  } else if (size) {
    value.bytes.assign(bytes, bytes + size);
  }
  // Held from Load to Save, so that two threads storing different values cannot overwrite each
  // other's change.
  std::lock_guard<std::mutex> lock(g_fileLock);
  std::vector<Section> sections;
  // Stops before Save, because writing after a failed load would replace the file with this one
  // value.
  if (!Load(key->file, &sections)) {
    return OS_REG_ACCESS_DENIED;
  }
  Section* section = nullptr;
  for (Section& s : sections) {
    if (!s.headless && s.name == key->section) {
      section = &s;
    }
  }
  if (!section) {
    // The pointer is taken after push_back, which may move the sections; none is added after this
    // point.
    sections.push_back({key->section, {}, false});
    section = &sections.back();
  }
  bool replaced = false;
  for (Value& v : section->values) {
    if (!v.kept && SameName(v.name, name)) {
      v = value;
      replaced = true;
      break;
    }
  }
  if (!replaced) {
    section->values.push_back(std::move(value));
  }
  return Save(key->file, sections) ? OS_REG_SUCCESS : OS_REG_ACCESS_DENIED;
}

// The text belongs to the key's record and lasts until OsRegCloseKey; a null key gives an empty
// string.
const char* OsRegKeyFile(OsRegKey key) { return key ? key->file.c_str() : ""; }
