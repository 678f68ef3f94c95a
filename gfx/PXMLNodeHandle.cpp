#include "gfx/PXMLNodeHandle.h"

#include <cstring>

#include <tinyxml.h>

#include "core/PString.h"
#include "engine/PSettings.h"

namespace {

// The input state's confirm and cancel buttons (the pad's cross/A and circle/B).
constexpr int kConfirmButtonId = 9;
constexpr int kCancelButtonId = 7;

// The platform whose button font draws the button glyphs.
constexpr int kButtonGlyphPlatform = 2;

PString& Suffix(int which) {
  static PString suffixes[2];
  return suffixes[which - 1];
}

// The next non-empty segment of a '/'-separated path from *cursor into segment; false when
// there is none. *cursor moves past it.
bool NextSegment(const char*& cursor, PString& segment) {
  while (*cursor == '/') {
    ++cursor;
  }
  if (*cursor == '\0') {
    return false;
  }
  const char* end = std::strchr(cursor, '/');
  const int length = end != nullptr ? int(end - cursor) : int(std::strlen(cursor));
  segment.SetN(cursor, length);
  cursor += length;
  return true;
}

TiXmlElement* Child(TiXmlElement* parent, const char* name) {
  return parent->FirstChildElement(name);
}

TiXmlElement* VariantChild(TiXmlElement* parent, const PString& name, int which) {
  const char* suffix = GetTextVariantSuffix(which);
  if (suffix[0] == '\0') {
    return nullptr;
  }
  PString variant = name;
  variant += suffix;
  return Child(parent, variant.c_str());
}

}  // namespace

bool PXMLNodeHandle::FindPath(const char* path, PXMLNodeHandle& out) const {
  if (m_element == nullptr || path == nullptr) {
    return false;
  }
  TiXmlElement* element = m_element;
  PString segment;
  const char* cursor = path;
  while (NextSegment(cursor, segment)) {
    element = Child(element, segment.c_str());
    if (element == nullptr) {
      return false;
    }
  }
  out.Set(element);
  return true;
}

const char* PXMLNodeHandle::GetText(const char* key, int /*flag*/) const {
  if (m_element == nullptr || key == nullptr || key[0] == '\0') {
    return nullptr;
  }
  // The last piece is kept even when empty, so a key ending in '/' finds nothing.
  const char* last = std::strrchr(key, '/');
  last = last != nullptr ? last + 1 : key;
  TiXmlElement* element = m_element;
  static PString leading;
  static PString segment;
  leading.SetN(key, int(last - key));
  const char* cursor = leading.c_str();
  while (NextSegment(cursor, segment)) {
    element = Child(element, segment.c_str());
    if (element == nullptr) {
      return nullptr;
    }
  }
  segment = last;
  TiXmlElement* found = VariantChild(element, segment, 1);
  if (found == nullptr) {
    found = VariantChild(element, segment, 2);
  }
  const bool variant = found != nullptr;
  if (!variant) {
    found = Child(element, segment.c_str());
  }
  if (found == nullptr) {
    return nullptr;
  }
  ExpandTextPlaceholders(found);
  const char* text = found->GetText();
  if (text == nullptr) {
    return variant ? nullptr : "";
  }
  return text;
}

void SetTextVariantSuffixes(const char* first, const char* second) {
  Suffix(1) = first != nullptr ? first : "";
  Suffix(2) = second != nullptr ? second : "";
}

const char* GetTextVariantSuffix(int which) {
  return which == 1 || which == 2 ? Suffix(which).c_str() : "";
}

const char* GetPlatformButtonText(const char* name) {
  if (name == nullptr) {
    return "";
  }
  const bool glyphs = GetSettings()->GetPlatformTarget() == kButtonGlyphPlatform;
  static char glyph[2] = {};
  auto Glyph = [](char code) -> const char* {
    glyph[0] = code;
    glyph[1] = '\0';
    return glyph;
  };
  if (std::strcmp(name, "advance") == 0 || std::strcmp(name, "back") == 0) {
    switch (name[0] == 'a' ? kConfirmButtonId : kCancelButtonId) {
      case 9:
        return glyphs ? Glyph(0x10) : "B1";
      case 7:
        return glyphs ? Glyph(0x12) : "B2";
      default:
        return name;
    }
  }
  if (!glyphs) {
    return name;
  }
  static constexpr struct {
    const char* name;
    char code;
  } kButtons[] = {
      {"B1", 0x10}, {"B2", 0x12}, {"B3", 0x13}, {"B4", 0x11}, {"B5", 0x16},
      {"B6", 0x14}, {"B7", 0x17}, {"B8", 0x15}, {"B9", 0x19}, {"B10", 0x18},
  };
  for (const auto& button : kButtons) {
    if (std::strcmp(name, button.name) == 0) {
      return Glyph(button.code);
    }
  }
  return name;
}

void ExpandTextPlaceholders(TiXmlElement* element) {
  if (element == nullptr || element->GetText() == nullptr) {
    return;
  }
  TiXmlText* node = element->FirstChild()->ToText();
  static PString output;
  static PString name;
  output = "";
  name = "";
  bool collecting = false;
  bool found = false;
  for (const char* p = node->Value(); *p != '\0'; ++p) {
    if (*p == '<') {
      name = "";
      collecting = true;
    } else if (*p == '>' && collecting) {
      output += GetPlatformButtonText(name.c_str());
      found = true;
      collecting = false;
    } else if (collecting) {
      name.AppendChar(*p);
    } else {
      output.AppendChar(*p);
    }
  }
  if (found) {
    node->SetValue(output.c_str());
  }
}
