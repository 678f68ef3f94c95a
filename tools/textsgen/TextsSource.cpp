/*
 * Builds an XML tree from key and text lines. Each key is split into segments and followed down
 * from the root, creating the elements that are not there yet, and the text goes into the last
 * one. An element therefore holds either text or further keys, never both. After an error the
 * document still holds what earlier lines added.
 */
#include "tools/textsgen/TextsSource.h"

#include <tinyxml.h>

#include <sstream>
#include <vector>

#include "engine/PXMLDocument.h"

namespace {

// Skips the leading slash without checking it. The loop still runs when start equals the size, so
// a trailing slash yields an empty last segment, which the caller rejects.
std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t end = path.find('/', start);
    const std::size_t stop = end == std::string::npos ? path.size() : end;
    segments.push_back(path.substr(start, stop - start));
    start = stop + 1;
  }
  return segments;
}

}  // namespace

bool BuildTextsDocument(const std::string& source, PXMLDocument& document, std::string& error) {
  document.Create("texts");
  TiXmlElement* root = document.GetRootElement();
  std::istringstream lines(source);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.empty() || line[0] == '#') {
      continue;
    }
    const std::string where = "line " + std::to_string(number) + ": ";
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      error = where + "no tab between the key and its text";
      return false;
    }
    const std::string key = line.substr(0, tab);
    const std::vector<std::string> segments = Segments(key);
    if (key.rfind("/global/", 0) != 0 || segments.size() < 2) {
      error = where + "the key " + key + " is not below /global/";
      return false;
    }
    TiXmlElement* element = root;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const std::string& segment = segments[i];
      if (segment.empty()) {
        error = where + "the key " + key + " has an empty segment";
        return false;
      }
      TiXmlElement* child = element->FirstChildElement(segment.c_str());
      if (child != nullptr && i + 1 == segments.size()) {
        error = where + "the key " + key + " is given twice or holds other keys";
        return false;
      }
      // With "/global/a" given first, "/global/a/b" stops here; in the other order "/global/a"
      // stops at the check above.
      if (child != nullptr && child->FirstChild() != nullptr && child->FirstChild()->ToText()) {
        error = where + "the key " + key + " lies below the text of another key";
        return false;
      }
      if (child == nullptr) {
        child = element->LinkEndChild(new TiXmlElement(segment.c_str()))->ToElement();
      }
      element = child;
    }
    // Only the first tab separates, so later tabs belong to the text. An empty text still gets a
    // node, which marks the element as a leaf.
    element->LinkEndChild(new TiXmlText(line.substr(tab + 1).c_str()));
  }
  return true;
}
