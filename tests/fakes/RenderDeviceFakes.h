#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct tagITEXINFO;

// Stand-ins for the render device's neighbours that are not built yet: the shell's settings
// table, the texture loader (1 x 1 GL textures), the screenshot writer and the font
// manager's text drawing. Install() installs them as the device's neighbours.
namespace fakes {

struct TextDraw {
  float x, y, depth;
  uint32_t colour;
  std::string text;
};

struct RenderNeighbours {
  std::map<std::string, std::string> settings;  // "Section/Key" -> value
  std::vector<std::string> loaded;              // names handed to the texture loader
  std::vector<tagITEXINFO*> textures;           // live fake textures
  std::vector<TextDraw> texts;
  std::string debugText;
  float textWidth = 40.0f, textHeight = 10.0f;
  // Last screenshot handed to the writer.
  std::vector<uint8_t> shotPixels;
  int shotWindowWidth = 0, shotWindowHeight = 0, shotWidth = 0, shotHeight = 0;
  std::string shotPath;
  bool vertexProgramBound = false;
  bool writesScreenshots = true;  // false: the writer is missing (the default's answer)
  uint32_t inputKeyWord = 0;      // what the shell's input key word reads

  // Whether the log (a level-4 log file of the test) holds this line.
  bool Logged(const std::string& line) const;
};

RenderNeighbours& Neighbours();
// Fresh state and every fake installed.
void Install();
// Releases the fake textures still alive and puts every default back.
void Uninstall();

}  // namespace fakes
