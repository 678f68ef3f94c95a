#pragma once
#include <cstdint>

// The device texture record behind every GL texture, shared by name and key and reference
// counted, and the binding of textures to the texture units through the device's binding
// cache.
struct tagITEXINFO {
  // Public part.
  uint32_t glName;
  int key;     // bit 0x1000: render-target texture
  int format;  // GL format of the data
  int components;
  int reserved0;
  int cubeMap;
  float scaleU;
  float scaleV;
  int width;
  int height;
  int bytes;
  void* fileCopy;
  // Render-target names.
  uint32_t colourRenderbuffer;
  uint32_t depthRenderbuffer;
  uint32_t framebuffer;
  uint32_t framebuffer2;
  // Wrap modes last set on the texture.
  int wrapS;
  int wrapT;
  int nameLength;
  int refCount;
  int fileKind;  // 0x1000000 DDS, 0x10000000 PNG, 0x20000000 TGA
  int reserved1[3];
  char name[260];
  tagITEXINFO* prev;
  tagITEXINFO* next;
};

constexpr int kTextureKeyRenderTarget = 0x1000;

// The device's default textures, loaded at start-up from "Data/Res/Tex".
struct DefaultTextures {
  tagITEXINFO* dummy = nullptr;  // handed out for a null texture by GetDefaultTexture
  tagITEXINFO* white = nullptr;  // bound for a null texture
  tagITEXINFO* red = nullptr;    // the "DDS Only" substitute
  tagITEXINFO* env = nullptr;    // environment map, bound on unit 2
  tagITEXINFO* env2 = nullptr;   // second reference to the environment map
  tagITEXINFO* bump = nullptr;
  tagITEXINFO* noise = nullptr;
  tagITEXINFO* water = nullptr;
  tagITEXINFO* background = nullptr;  // "Bkgd", loaded by the shell's debug switch
};

extern DefaultTextures g_DefaultTextures;

// The video texture: the placeholder whose binding the current video frame replaces.
struct VideoTextureState {
  tagITEXINFO* placeholder = nullptr;
  uint32_t frameTexture = 0;  // GL texture of the current frame
  int active = 0;             // set once the first frame was uploaded
  float colour[4] = {0, 0, 0, 0};
};

extern VideoTextureState g_VideoTexture;

// Binds a texture (null: the white texture) on a unit 0 to 7, skipping a redundant bind.
void BindTexture(int unit, tagITEXINFO* texture);
// Makes the unit active and switches GL_TEXTURE_2D on it.
void SetTextureEnabled(int unit, int enabled);
// The device's current wrap modes; a texture cached on the active unit takes a new mode at once.
void SetTextureWrapS(int mode);
void SetTextureWrapT(int mode);
int GetTextureWrapS();
int GetTextureWrapT();
// GL_TEXTURE_BORDER_COLOR of the bound 2D texture.
void SetTextureBorderColor(float r, float g, float b, float a);
// 1 when all four render-target names are non-zero.
int IsRenderTarget(const tagITEXINFO* texture);
