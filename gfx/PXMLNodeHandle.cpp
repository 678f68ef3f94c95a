/*
 * Finds localised texts in an XML tree by key and turns button placeholders into names or glyphs.
 * GetText walks the leading segments, tries the suffixed names before the plain one, then has the
 * text expanded before returning it. Expansion writes back into the document, so the platform and
 * button assignment at the first read decide what later reads see. The suffixes are shared by all
 * handles and must be set before the lookups that should use them.
 */
#include "gfx/PXMLNodeHandle.h"

#include <cstring>

#include <tinyxml.h>

#include "core/PString.h"
#include "engine/PSettings.h"
#include "engine/input/PInput.h"

namespace {

// The pad buttons that "advance" and "back" may name: cross/A and circle/B.
constexpr int kCrossButtonId = 9;
constexpr int kCircleButtonId = 7;

// The platform whose button font draws the button glyphs.
constexpr int kButtonGlyphPlatform = 2;

// Numbered from 1 and not range checked here; GetTextVariantSuffix filters other numbers before
// calling.
PString& Suffix(int which) {
  static PString suffixes[2];
  return suffixes[which - 1];
}

// The next non-empty segment of a '/'-separated path from *cursor into segment; false when
// there is none. *cursor moves past it.
bool NextSegment(const char*& cursor, PString& segment) {
  // Skipping slashes first makes doubled and leading ones harmless: "/a//bc" yields "a", then
  // "bc", then false. The cursor is left on the slash or terminator after the segment.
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

// The parent must not be null; callers check each step before descending.
TiXmlElement* Child(TiXmlElement* parent, const char* name) {
  return parent->FirstChildElement(name);
}

TiXmlElement* VariantChild(TiXmlElement* parent, const PString& name, int which) {
  const char* suffix = GetTextVariantSuffix(which);
  // Without this check an empty suffix would match the plain element and report it as a variant,
  // and GetText would then answer null instead of "" for an empty text.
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
  // Written only after the whole walk, so out may be this very handle. A path without segments
  // yields the handle's own element.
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
  // Splits the key after its last slash: "menu/start" gives "menu/" to walk and "start" to look
  // up. A key without a slash leaves nothing to walk, and the search stays in this element.
  leading.SetN(key, int(last - key));
  const char* cursor = leading.c_str();
  while (NextSegment(cursor, segment)) {
    element = Child(element, segment.c_str());
    if (element == nullptr) {
      return nullptr;
    }
  }
  segment = last;
  // The first suffix wins over the second whatever their order in the document.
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
  // Must come before the text is fetched, since expansion may replace the string that an earlier
  // pointer refers to. The result points into the document, not into a static buffer.
  ExpandTextPlaceholders(found);
  const char* text = found->GetText();
  if (text == nullptr) {
    return variant ? nullptr : "";
  }
  return text;
}

const char* PXMLNodeHandle::GetName() const {
  return m_element != nullptr ? m_element->Value() : nullptr;
}

bool PXMLNodeHandle::HasChildElement(const char* name) const {
  return m_element != nullptr && name != nullptr && m_element->FirstChildElement(name) != nullptr;
}

// Text inside the element does not count as a child element, so a plain text entry gives 1.
int PXMLNodeHandle::HasNoChildElements() const {
  return m_element != nullptr && m_element->FirstChildElement() == nullptr ? 1 : 0;
}

int PXMLNodeHandle::CountChildElements() const {
  int count = 0;
  if (m_element != nullptr) {
    for (TiXmlElement* child = m_element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
      ++count;
    }
  }
  return count;
}

namespace {

// Takes index steps from the first child and ends on null when the siblings run out. The cost
// grows with the index, so a loop over all indices walks the list again each time.
TiXmlElement* ChildAt(TiXmlElement* parent, int index) {
  if (parent == nullptr || index < 0) {
    return nullptr;
  }
  TiXmlElement* child = parent->FirstChildElement();
  for (; child != nullptr && index > 0; --index) {
    child = child->NextSiblingElement();
  }
  return child;
}

}  // namespace

const char* PXMLNodeHandle::GetChildElementName(int index) const {
  TiXmlElement* child = ChildAt(m_element, index);
  return child != nullptr ? child->Value() : "";
}

const char* PXMLNodeHandle::GetChildElementText(int index) const {
  if (m_element == nullptr) {
    return nullptr;
  }
  TiXmlElement* child = ChildAt(m_element, index);
  if (child == nullptr) {
    return "";
  }
  ExpandTextPlaceholders(child);
  return child->GetText();
}

int PXMLNodeHandle::NextSiblingElement(PXMLNodeHandle& out) const {
  // The sibling is read before out is written, so a handle can be passed to itself to step through
  // a list.
  TiXmlElement* next = m_element != nullptr ? m_element->NextSiblingElement() : nullptr;
  if (next == nullptr) {
    return 0;
  }
  out.Set(next);
  return 1;
}

const char* PXMLNodeHandle::GetOwnText() const {
  if (m_element == nullptr) {
    return nullptr;
  }
  ExpandTextPlaceholders(m_element);
  const char* text = m_element->GetText();
  return text != nullptr ? text : "";
}

const char* GetTextNodePath(const TiXmlElement* element) {
  static PString path;
  path = "";
  // Climbs from the element and puts each name in front: "/start", then "/menu/start". The
  // document node is not an element, so the climb also ends there when no "texts" is met.
  for (const TiXmlNode* node = element; node != nullptr && node->ToElement() != nullptr;
       node = node->Parent()) {
    if (std::strcmp(node->Value(), "texts") == 0) {
      break;
    }
    PString piece = "/";
    piece += node->Value();
    piece += path;
    path = piece;
  }
  return path.c_str();
}

const char* GetTextKeyPath(const TiXmlElement* element, const char* name) {
  static PString key;
  // Copied into a separate static string, so appending the name leaves the path's own buffer
  // alone. A null element and "start" give "/start".
  key = GetTextNodePath(element);
  key += "/";
  key += name != nullptr ? name : "";
  return key.c_str();
}

void SetTextVariantSuffixes(const char* first, const char* second) {
  Suffix(1) = first != nullptr ? first : "";
  Suffix(2) = second != nullptr ? second : "";
}

const char* GetTextVariantSuffix(int which) {
  return which == 1 || which == 2 ? Suffix(which).c_str() : "";
}

// The result may be a literal, the shared glyph buffer or the caller's own pointer, so name must
// outlive its use.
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
    PInput* input = GetInputMaster();
    // The first letter is enough to tell the two words apart after the comparison above. With
    // button 9 as accept, "advance" gives code 0x10 on the glyph platform and "B1" elsewhere; an
    // id other than 9 or 7 leaves the word as it is.
    switch (name[0] == 'a' ? input->GetAcceptButton() : input->GetBackButton()) {
      case kCrossButtonId:
        return glyphs ? Glyph(0x10) : "B1";
      case kCircleButtonId:
        return glyphs ? Glyph(0x12) : "B2";
      default:
        return name;
    }
  }
  if (!glyphs) {
    return name;
  }
  // The codes do not follow the button numbers, so they are listed rather than computed. The first
  // two must match the codes used for "advance" and "back" above.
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
  // A non-null GetText means that the first child is a text node, so the conversion cannot give
  // null.
  TiXmlText* node = element->FirstChild()->ToText();
  static PString output;
  static PString name;
  output = "";
  name = "";
  bool collecting = false;
  bool found = false;
  for (const char* p = node->Value(); *p != '\0'; ++p) {
    // A second '<' restarts the name and drops what was collected: "a<b<B1>" becomes "aB1" where
    // no glyphs are used.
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
  // Text without a complete placeholder is left untouched, even with an unclosed '<' in it. After
  // a replacement the brackets are gone, so expanding again normally changes nothing.
  if (found) {
    node->SetValue(output.c_str());
  }
}
