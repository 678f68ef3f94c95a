#pragma once

class TiXmlElement;

// A handle on one element of a texts document (null: none). It does not own the element;
// the document does, and copying a handle copies the pointer. Lookups keep their working
// strings in static storage: main thread only, not reentrant.
class PXMLNodeHandle {
 public:
  PXMLNodeHandle() = default;
  explicit PXMLNodeHandle(TiXmlElement* element) : m_element(element) {}

  PXMLNodeHandle& Set(TiXmlElement* element) {
    m_element = element;
    return *this;
  }
  void Clear() { m_element = nullptr; }
  bool IsValid() const { return m_element != nullptr; }
  TiXmlElement* GetElement() const { return m_element; }
  // Points at the element; whether it is not null.
  bool Assign(TiXmlElement* element) {
    m_element = element;
    return element != nullptr;
  }

  // The element's name; null without an element.
  const char* GetName() const;
  // Whether the element has a child element of that name.
  bool HasChildElement(const char* name) const;
  // 1 for an element without child elements, else 0 (also without an element).
  int HasNoChildElements() const;
  // Number of child elements (0 without an element).
  int CountChildElements() const;
  // Name of the i-th child element (from 0); "" out of range or without an element.
  const char* GetChildElementName(int index) const;
  // Text of the i-th child element after placeholder expansion; "" out of range; null
  // without an element or when that child has no text.
  const char* GetChildElementText(int index) const;
  // The next sibling element into out; 1 when there is one (out unchanged otherwise).
  int NextSiblingElement(PXMLNodeHandle& out) const;
  // The element's own text after placeholder expansion; "" when it has none, null without an
  // element.
  const char* GetOwnText() const;

  // Descends a '/'-separated path (empty segments skipped) by the first child element of
  // each name. True, with the element stored in out, when every segment was found; else
  // false and out unchanged.
  bool FindPath(const char* path, PXMLNodeHandle& out) const;

  // The localised text of the '/'-separated key below this element: for the last segment
  // the name followed by the first, then the second text-variant suffix is tried first (when
  // set), then the plain name. The element found has its button placeholders expanded in
  // place. "" for a plain element without text; null for a variant element without text, a
  // missing segment, an empty key or a handle without element. The flag has no effect.
  const char* GetText(const char* key, int flag = 0) const;

 private:
  TiXmlElement* m_element = nullptr;
};

// The two text-variant suffixes of the lookup (both empty at start); the text master sets
// them from the input controls. Null counts as empty.
void SetTextVariantSuffixes(const char* first, const char* second);
// 1: the first suffix, 2: the second; "" for any other number.
const char* GetTextVariantSuffix(int which);

// A placeholder's replacement: on platform target 2 the button names "B1" to "B10" become
// one-character glyph codes of the button font; "advance" and "back" follow the confirm and
// cancel buttons. Any other name is answered unchanged. The text is valid until the next call.
const char* GetPlatformButtonText(const char* name);
// Replaces every "<name>" of the element's text by GetPlatformButtonText(name) in the
// document itself (once per load: later lookups read the expanded text). Characters after an
// unclosed '<' are dropped; a '>' outside a placeholder stays.
void ExpandTextPlaceholders(TiXmlElement* element);

// The key path of an element: the names of it and its ancestors up to, not including, the
// element "texts", root first, as "/a/b/c" ("" for null). Valid until the next call.
const char* GetTextNodePath(const TiXmlElement* element);
// GetTextNodePath(element) + "/" + name: the key of a text missing below the element.
// Valid until the next call.
const char* GetTextKeyPath(const TiXmlElement* element, const char* name);
