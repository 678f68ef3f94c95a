/*
 * Adapts the font manager's and the text drawing code's free functions to the render device's font
 * interface. The one object holds no state of its own, so calls through the device and direct
 * calls share the same current font and font list.
 */
#include "render/device/IFontManager.h"
#include "render/text/FontManager.h"
#include "render/text/FreeTypePort.h"
#include "render/text/TextDraw.h"

namespace {

// The render device's fonts: the default font list, drawing, measuring and wrapping with the
// current font.
class DeviceFonts : public IFontManager {
 public:
  // The path serves as a font name: the font is loaded if needed and becomes current.
  void CreateFontList(const char* path) override { SelectFontByName(path); }
  void FreeFontList() override { FreeAllFonts(); }
  void ResetFontUsage() override { ResetFontBatches(); }
  void DrawText(float x, float y, float depth, uint32_t colour, const char* text) override {
    ::DrawText(x, y, depth, colour, text);
  }
  // MeasureText fills width and height as a pair, which is split here.
  void TextExtent(const char* text, float* width, float* height) override {
    float size[2];
    MeasureText(text, size);
    *width = size[0];
    *height = size[1];
  }
  void WrapText(char* text, float width) override { ::WrapText(text, width); }
};

DeviceFonts g_deviceFonts;

}  // namespace

IFontManager& FontManagerProvider() { return g_deviceFonts; }
