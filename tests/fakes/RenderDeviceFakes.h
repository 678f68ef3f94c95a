#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Stand-ins for the render device's neighbours above it: the shell's settings table, the shader
// library's program state and the font manager's text drawing. Install() installs them as the
// device's neighbours.
namespace fakes {

struct TextDraw {
  float x, y, depth;
  uint32_t colour;
  std::string text;
};

struct RenderNeighbours {
  std::map<std::string, std::string> settings;  // "Section/Key" -> value
  std::vector<TextDraw> texts;
  std::string debugText;
  float textWidth = 40.0f, textHeight = 10.0f;
  bool vertexProgramBound = false;
  uint32_t inputKeyWord = 0;  // what the shell's input key word reads

  // Whether the log (a level-4 log file of the test) holds this line.
  bool Logged(const std::string& line) const;
};

RenderNeighbours& Neighbours();
// Fresh state and every fake installed.
void Install();
// Puts every default back.
void Uninstall();

}  // namespace fakes
