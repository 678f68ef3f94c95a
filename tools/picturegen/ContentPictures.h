#pragma once
#include <string>
#include <vector>

class CPictureCanvas;

// One picture of the bundled content: the file's base name (the name the loading screen asks
// for, its resolution variant included), its size in pixels, the scale from the 1024-unit
// design space (128 for the spinner) and the function that draws it.
struct SContentPicture {
  std::string name;
  int width;
  int height;
  float scale;
  void (*paint)(CPictureCanvas& canvas, int frame);
  int frame;
};

// The pictures of the loading screen and the splash sequence: "loading" and "logoTesmaro" in
// their "hi" (1024 x 1024) and "lo" (512 x 512) variants, each a 16:9 view in the top-left
// 960 x 540 of the design; "blank" (black) and "white"; the spinner "ufoAnimation01" to
// "ufoAnimation19", 128 x 128 with transparency, looping.
std::vector<SContentPicture> ContentPictures();

// Draws every picture into folder as name + ".png". False (with *error set when given) at the
// first picture that cannot be written.
bool WriteContentPictures(const std::string& folder, std::string* error);
