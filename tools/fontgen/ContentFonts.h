#pragma once
#include <string>

// A bitmap font made from a TrueType file: the glyphs of codes 32 to 255 (windows-1252)
// rendered at a pixel size into one page, described by "<name>.fnt" beside "<name>_0.png".
struct SBitmapFontSpec {
  std::string ttf;     // the TrueType source
  std::string name;    // file names in the folder
  int size = 24;       // pixel size
  int pageSize = 512;  // width and height of the page
  // Free pixels between glyph images: the texture rectangles that drawing widens by 0.0025
  // (1.3 texels of a 512 page) stay clear of the neighbours.
  int padding = 3;
};

// The text of the ".fnt" file and the page's RGBA pixels (rows top first); false with a
// message when the font cannot be read or its glyphs do not fit the page.
bool MakeBitmapFont(const SBitmapFontSpec& spec, std::string* fnt, std::string* pixels,
                    std::string* error);
// Writes both files into the folder.
bool WriteBitmapFont(const SBitmapFontSpec& spec, const std::string& folder, std::string* error);
