// Writes the seed files of fuzz_rw_textures through the layer's own writers: a texture
// dictionary of two textures with file bytes, a texture record with the filter hint, and a
// material with all five textures. Each file starts with the reader byte.
//   make_rw_texture_seeds <folder>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/RwSeedFile.h"
#include "render/device/DeviceTexture.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwTexDictionary.h"
#include "render/rw/RwTexture.h"

namespace {

RwTexture* Named(const char* name, int32_t word) {
  RwTexture* texture = RwTexture::Create();
  texture->SetName(name);
  texture->SetObjectTypeWord(word);
  return texture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_rw_texture_seeds <folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  RwTexDictionaryStart();

  // Device records that kept their file bytes, as a loaded DDS file's record does; with no
  // device installed, releasing a texture leaves its record alone.
  static uint8_t fileBytes[2][32] = {};
  static tagITEXINFO records[2] = {};
  RwTexDictionary* dictionary = RwTexDictionary::Create();
  const char* names[2] = {"wood", "stone"};
  for (int i = 0; i < 2; ++i) {
    std::memcpy(fileBytes[i], "DDS ", 4);
    fileBytes[i][4] = 124;
    records[i].fileCopy = fileBytes[i];
    records[i].bytes = int(sizeof fileBytes[i]);
    RwTexture* texture = Named(names[i], i == 0 ? 256 : 0);
    RwTexture::SetDeviceTexture(texture, &records[i]);
    RwTexDictionary::AddTexture(dictionary, texture);
    RwTexture::Release(texture);
  }
  bool ok = SaveRwSeed(dir + "/two.dic", 0, *dictionary);

  RwTexture* texture = Named("bark", 300);
  ok = SaveRwSeed(dir + "/texture.bin", 1, *texture) && ok;

  RpMaterial* material = RpMaterial::Create();
  material->SetName("paint");
  RpMaterial::SetTexture(material, texture);
  RpMaterial::SetEnvTexture(material, texture);
  RpMaterial::SetBumpTexture(material, texture);
  RpMaterial::SetDualTexture(material, texture, 1, 2);
  RpMaterial::SetSpecTexture(material, texture);
  RpMaterial::SetSurfaceProperties(material, 0.5f, 0.25f, 1.0f);
  ok = SaveRwSeed(dir + "/material.bin", 2, *material) && ok;
  RpMaterial* plain = RpMaterial::Create();
  ok = SaveRwSeed(dir + "/plain-material.bin", 2, *plain) && ok;
  RpMaterial::Release(plain);
  RpMaterial::Release(material);
  RwTexture::Release(texture);
  RwTexDictionaryShutdown();
  return ok ? 0 : 1;
}
