#pragma once
#include "engine/PNodeClass.h"
#include "engine/PNodeFactory.h"
#include "gfx/PMaterial.h"
#include "gfx/PSuperMaterial.h"
#include "gfx/PTexture.h"
#include "render/rw/RwTexture.h"

// The classes of material records, registered alone (the seeds are written with the same ids);
// texture names go to the device's loader unchanged, so reading touches no file.
inline void RegisterMaterialFuzzClasses() {
  GetNodeFactory()->Reset();
  RegisterNodeClass(PNode::GetClassInfo());
  RegisterNodeClass(PDNode::GetClassInfo());
  RegisterNodeClass(PTexture::GetClassInfo());
  RegisterNodeClass(PMaterial::GetClassInfo());
  RegisterNodeClass(PSuperMaterial::GetClassInfo());
  SetTextureFileSearch(0);
}
