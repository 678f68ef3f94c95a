#include "engine/PXmlNesting.h"

#include <tinyxml.h>

#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

// A named namespace: the unity build puts this file beside others with helpers of these names.
namespace xml_nesting {

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// The parser's character classes, from the same C library calls.
bool IsWhite(char c) { return std::isspace(Byte(c)) != 0 || c == '\n' || c == '\r'; }
bool IsAlpha(char c) { return Byte(c) < 127 ? std::isalpha(Byte(c)) != 0 : true; }
bool IsNameChar(char c) {
  return (Byte(c) < 127 ? std::isalnum(Byte(c)) != 0 : true) || c == '_' || c == '-' || c == '.' ||
         c == ':';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool StartsWith(const char* p, const char* tag) {
  return std::strncmp(p, tag, std::strlen(tag)) == 0;
}

bool StartsWithNoCase(const char* p, const char* tag) {
  for (; *tag != '\0'; ++p, ++tag) {
    if (*p == '\0' || std::tolower(Byte(*p)) != std::tolower(Byte(*tag))) {
      return false;
    }
  }
  return true;
}

// What a declaration said of the encoding the parser reads the rest of the document in.
struct SDeclared {
  bool utf8 = true;   // no encoding, or one starting "UTF-8" or "UTF8"
  bool known = true;  // false when the value holds an entity, which the parser decodes first
};

class NestingReader {
 public:
  NestingReader(const char* text, int limit) : m_p(text), m_limit(limit) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(text);
    if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
      m_utf8 = true;
      m_decided = true;
    }
  }

  // Reads the document's nodes in order, as the parser's document loop does.
  bool TooDeep() {
    m_p = SkipWhite(m_p);
    while (*m_p == '<') {
      SDeclared declared;
      const bool topDeclaration = !m_decided && StartsWithNoCase(m_p, "<?xml");
      if (IsAlpha(m_p[1]) || m_p[1] == '_') {
        m_p = ReadElement(m_p);
      } else {
        m_p = ReadOther(m_p, &declared);
      }
      if (m_tooDeep) {
        return true;
      }
      if (m_p == nullptr) {
        return false;
      }
      if (topDeclaration) {
        // The first declaration fixes the encoding; one the reader cannot tell is read both ways.
        m_decided = true;
        m_utf8 = declared.utf8;
        if (!declared.known) {
          NestingReader other = *this;
          other.m_utf8 = !m_utf8;
          if (other.TooDeep()) {
            return true;
          }
        }
      }
      m_p = SkipWhite(m_p);
    }
    return false;
  }

 private:
  // The parser's white-space skip: in UTF-8 it also skips the byte-order mark and the two
  // non-characters U+FFFE and U+FFFF.
  const char* SkipWhite(const char* q) const {
    while (*q != '\0') {
      const unsigned char* u = reinterpret_cast<const unsigned char*>(q);
      if (m_utf8 && u[0] == 0xEF &&
          ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
        q += 3;
      } else if (IsWhite(*q)) {
        ++q;
      } else {
        break;
      }
    }
    return q;
  }

  // Past one character of text: in UTF-8 a lead byte takes its whole length, whatever bytes
  // follow (up to three past the terminator, which the padding makes zero), and an entity its
  // whole reference. Null where the parser stops at a bad reference.
  const char* NextChar(const char* q) const {
    const int length = m_utf8 ? TiXmlBase::utf8ByteTable[Byte(*q)] : 1;
    if (length > 1) {
      return q + length;
    }
    if (*q != '&') {
      return q + 1;
    }
    if (q[1] == '#' && q[2] != '\0') {
      // A character reference runs to the first ';', checked backwards down to its 'x' (the
      // last one there is) or '#', so what lies before that 'x' is never looked at.
      const bool hex = q[2] == 'x';
      if (hex && q[3] == '\0') {
        return nullptr;
      }
      const char* semicolon = std::strchr(q + (hex ? 3 : 2), ';');
      if (semicolon == nullptr) {
        return nullptr;
      }
      for (const char* d = semicolon - 1; *d != (hex ? 'x' : '#'); --d) {
        if (!(hex ? IsHexDigit(*d) : IsDigit(*d))) {
          return nullptr;
        }
      }
      return semicolon + 1;
    }
    for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
      if (StartsWith(q, entity)) {
        return q + std::strlen(entity);
      }
    }
    return q + 1;
  }

  // Text up to end, past it; null where the text ends first or a reference is bad.
  const char* TextUntil(const char* q, const char* end) const {
    while (*q != '\0' && !StartsWith(q, end)) {
      q = NextChar(q);
      if (q == nullptr) {
        return nullptr;
      }
    }
    return *q != '\0' ? q + std::strlen(end) : nullptr;
  }

  const char* ReadName(const char* q) const {
    if (*q == '\0' || !(IsAlpha(*q) || *q == '_')) {
      return nullptr;
    }
    while (IsNameChar(*q)) {
      ++q;
    }
    return *q != '\0' ? q : nullptr;
  }

  // One attribute (name, '=', a quoted or bare value); value gets the value's bytes.
  const char* ReadAttribute(const char* q, std::string_view* value) const {
    q = ReadName(SkipWhite(q));
    if (q == nullptr) {
      return nullptr;
    }
    q = SkipWhite(q);
    if (*q != '=') {
      return nullptr;
    }
    q = SkipWhite(q + 1);
    if (*q == '\0') {
      return nullptr;
    }
    const char* begin = q;
    if (*q == '\'' || *q == '"') {
      const char quote[2] = {*q, '\0'};
      q = TextUntil(q + 1, quote);
      if (q != nullptr) {
        *value = std::string_view(begin + 1, std::size_t(q - begin - 2));
      }
      return q;
    }
    while (*q != '\0' && !IsWhite(*q) && *q != '/' && *q != '>') {
      if (*q == '\'' || *q == '"') {
        return nullptr;
      }
      ++q;
    }
    *value = std::string_view(begin, std::size_t(q - begin));
    return q;
  }

  // A declaration, comment, CDATA section or unknown markup at q ('<'), past its end.
  const char* ReadOther(const char* q, SDeclared* declared) const {
    if (StartsWithNoCase(q, "<?xml")) {
      q += 5;
      while (*q != '\0') {
        if (*q == '>') {
          return q + 1;
        }
        q = SkipWhite(q);
        if (StartsWithNoCase(q, "version") || StartsWithNoCase(q, "encoding") ||
            StartsWithNoCase(q, "standalone")) {
          const bool encoding = StartsWithNoCase(q, "encoding");
          std::string_view value;
          q = ReadAttribute(q, &value);
          if (q == nullptr) {
            return nullptr;
          }
          if (encoding) {
            declared->known = value.find('&') == std::string_view::npos;
            const std::string text(value);
            declared->utf8 = text.empty() || StartsWithNoCase(text.c_str(), "UTF-8") ||
                             StartsWithNoCase(text.c_str(), "UTF8");
          }
        } else {
          while (*q != '\0' && *q != '>' && !IsWhite(*q)) {
            ++q;
          }
        }
      }
      return nullptr;
    }
    const char* end = ">";
    if (StartsWith(q, "<!--")) {
      q += 4;
      end = "-->";
    } else if (StartsWith(q, "<![CDATA[")) {
      q += 9;
      end = "]]>";
    } else {
      ++q;
    }
    while (*q != '\0' && !StartsWith(q, end)) {
      ++q;
    }
    return *q != '\0' ? q + std::strlen(end) : nullptr;
  }

  // The element at q with everything inside it, walked as the parser recurses: an element
  // opens on '<' and a name start, closes on "/>" or on "</", its own name, white space and
  // '>'. Past its end; null where the parser stops or the elements nest past the limit.
  const char* ReadElement(const char* q) {
    const std::size_t outer = m_open.size();
    for (;;) {
      // q is at the '<' of a start tag.
      const char* name = SkipWhite(q + 1);
      q = ReadName(name);
      if (q == nullptr) {
        return nullptr;
      }
      m_open.emplace_back(name, std::size_t(q - name));
      for (;;) {
        q = SkipWhite(q);
        if (*q == '\0') {
          return nullptr;
        }
        if (*q == '/') {
          if (q[1] != '>') {
            return nullptr;
          }
          q += 2;
          m_open.pop_back();
          break;
        }
        if (*q == '>') {
          // An element with content: as deep as the parse recurses.
          if (int(m_open.size()) > m_limit) {
            m_tooDeep = true;
            return nullptr;
          }
          ++q;
          break;
        }
        std::string_view value;
        q = ReadAttribute(q, &value);
        if (q == nullptr || *q == '\0') {
          return nullptr;
        }
      }
      // The content of the innermost open element, until a child element starts.
      bool child = false;
      while (!child) {
        if (m_open.size() == outer) {
          return q;
        }
        q = SkipWhite(q);
        if (*q == '\0') {
          return nullptr;
        }
        if (*q != '<') {
          q = TextUntil(q, "<");
          if (q == nullptr) {
            return nullptr;
          }
          --q;
        } else if (q[1] == '/') {
          const std::string_view& open = m_open.back();
          if (std::strncmp(q + 2, open.data(), open.size()) != 0) {
            return nullptr;
          }
          q = SkipWhite(q + 2 + open.size());
          if (*q != '>') {
            return nullptr;
          }
          ++q;
          m_open.pop_back();
        } else if (IsAlpha(q[1]) || q[1] == '_') {
          child = true;
        } else {
          SDeclared ignored;
          q = ReadOther(q, &ignored);
          if (q == nullptr) {
            return nullptr;
          }
        }
      }
    }
  }

  const char* m_p;
  int m_limit;
  bool m_utf8 = false;
  bool m_decided = false;
  bool m_tooDeep = false;
  // The names of the open elements, outermost first.
  std::vector<std::string_view> m_open;
};

}  // namespace xml_nesting

bool XmlNestsDeeperThan(const char* text, int limit) {
  return xml_nesting::NestingReader(text, limit).TooDeep();
}
