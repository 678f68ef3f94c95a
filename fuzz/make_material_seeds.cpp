// Writes the seeds of fuzz_material_records: a material with a base and an environment
// texture, and a super material with a bump texture, by id and by class name.
//   make_material_seeds <folder>
#include <cstdio>
#include <string>

#include "FuzzMaterialClasses.h"
#include "FuzzNodeRecords.h"
#include "render/stream/PStream.h"

namespace {

// A texture node holding a named texture of its own.
PTexture* NamedTexture(const char* name) {
  PTexture* node = CreatePTexture(name);
  RwTexture* texture = RwTexture::Create();
  texture->SetName(name);
  node->SetRwTexture(texture);
  RwTexture::Release(texture);
  return node;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  RegisterMaterialFuzzClasses();
  PMaterial material;
  material.SetName("brick");
  material.SetTextureNode(NamedTexture("wall"));
  material.SetEnvTextureNode(NamedTexture("sky"));
  material.SetTransparency(0.5f);
  material.SetCanvasCameraName("screen");
  PSuperMaterial super;
  super.SetName("chrome");
  super.SetBumpTextureNode(NamedTexture("bumps"));
  super.SetFresnel(PVec4{0.1f, 0.2f, 0.3f, 0.4f});
  const std::string folder = argv[1];
  const bool ok = SaveNodeRecord(material, false, folder + "/material.bin") &&
                  SaveNodeRecord(super, true, folder + "/super-by-name.bin");
  material.FinalCleanup();
  super.FinalCleanup();
  return ok ? 0 : 1;
}
