/*
 * Extends the base material with a bump and a specular texture, a Fresnel colour, refraction and
 * motion blur. The overrides run the base version and add their own share; Apply and ApplyFog push
 * the values into device state and into g_RenderPass for the next draw. The two texture nodes
 * belong to the material, which deletes them in FinalCleanup or the destructor. In a stream the
 * texture records follow the base data, specular before bump, and reader and writer must agree on
 * that order.
 */
#include "gfx/PSuperMaterial.h"

#include "render/stream/PStream.h"
#include "engine/PNodeDescription.h"
#include "gfx/PRenderPass.h"
#include "gfx/PTexture.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderLighting.h"
#include "render/rw/RpMaterial.h"

namespace {

using S = PSuperMaterial;

}  // namespace

PNODE_DESCRIPTION(PSuperMaterial) {
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_FLOAT, "CosinePower", &S::GetCosinePower, &S::SetCosinePower>()
          .Listed(19),
      Attr::Property<ATTRTYPE_INT, "EnvBlendMode", &S::GetEnvBlendMode, &S::SetEnvBlendMode>()
          .Listed(20),
      Attr::Property<ATTRTYPE_FLOAT, "EnvAlpha", &S::GetEnvAlpha, &S::SetEnvAlpha>().Listed(21),
      Attr::Property<ATTRTYPE_STRING, "BumpTextureName", &S::GetBumpTextureName,
                     &S::SetBumpTextureName>(),
      Attr::Property<ATTRTYPE_STRING, "SpecTextureName", &S::GetSpecTextureName,
                     &S::SetSpecTextureName>(),
      Attr::Property<ATTRTYPE_FLOAT, "BumpHeight", &S::GetBumpHeight, &S::SetBumpHeight>().Listed(
          22),
      Attr::Property<ATTRTYPE_FLOAT4, "Fresnel", &S::GetFresnel, &S::SetFresnel>().Listed(23),
      Attr::Property<ATTRTYPE_FLOAT, "FresnelFuriness", &S::GetFresnelFuriness,
                     &S::SetFresnelFuriness>()
          .Listed(24),
      Attr::Property<ATTRTYPE_FLOAT, "FresnelIntensity", &S::GetFresnelIntensity,
                     &S::SetFresnelIntensity>()
          .Listed(25),
      Attr::Property<ATTRTYPE_FLOAT, "FresnelSheen", &S::GetFresnelSheen, &S::SetFresnelSheen>()
          .Listed(26),
      Attr::Property<ATTRTYPE_BOOL, "Refraction", &S::GetRefraction, &S::SetRefraction>().Listed(
          27),
      Attr::Property<ATTRTYPE_FLOAT, "RefractionR", &S::GetRefractionR, &S::SetRefractionR>()
          .Listed(28),
      Attr::Property<ATTRTYPE_FLOAT, "RefractionG", &S::GetRefractionG, &S::SetRefractionG>()
          .Listed(29),
      Attr::Property<ATTRTYPE_FLOAT, "RefractionB", &S::GetRefractionB, &S::SetRefractionB>()
          .Listed(30),
      Attr::Property<ATTRTYPE_FLOAT, "RefractionA", &S::GetRefractionA, &S::SetRefractionA>()
          .Listed(31),
      Attr::Property<ATTRTYPE_BOOL, "UseMotionBlur", &S::GetUseMotionBlur, &S::SetUseMotionBlur>()
          .Listed(32),
      Attr::Property<ATTRTYPE_NODE, "BumpTexture", &S::GetBumpTexture>(),
      Attr::Property<ATTRTYPE_NODE, "SpecTexture", &S::GetSpecTexture>(),
  };
  static constexpr PClassDescription kDescription{.typeName = "SuperMaterial", .rows = kRows};
};
PNODE_DEFINE(PSuperMaterial);

PSuperMaterial* CreatePSuperMaterial(const char* name) { return PSuperMaterial::CreateNamed(name); }

namespace {

// Cleans up and deletes the node of slot.
void DropNode(PTexture*& slot) {
  // Nulling the slot is what makes a second clean-up, or the destructor after a clean-up,
  // harmless.
  if (slot != nullptr) {
    slot->FinalCleanup();
    delete slot;
    slot = nullptr;
  }
}

}  // namespace

PNode* PSuperMaterial::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreatePSuperMaterial(GetName());
  }
  PMaterial::Clone(target);
  // A target passed in may be some other kind of node; it then receives only what the base copies,
  // and the cast below is not reached.
  if (target == nullptr || !target->IsOfType(s_typeId)) {
    return target;
  }
  auto* copy = static_cast<PSuperMaterial*>(target);
  copy->SetCosinePower(m_cosinePower);
  copy->SetEnvBlendMode(m_envBlendMode);
  copy->SetEnvAlpha(m_envAlpha);
  copy->SetBumpHeight(m_bumpHeight);
  copy->SetFresnelFuriness(m_fresnelFuriness);
  copy->SetFresnelIntensity(m_fresnelIntensity);
  copy->SetFresnelSheen(m_fresnelSheen);
  copy->SetFresnel(m_fresnel);
  copy->SetRefraction(m_refraction);
  copy->SetRefractionR(m_refractionR);
  copy->SetRefractionG(m_refractionG);
  copy->SetRefractionB(m_refractionB);
  copy->SetRefractionA(m_refractionA);
  copy->SetUseMotionBlur(m_useMotionBlur);
  if (m_bumpTexture != nullptr) {
    copy->CloneTextureNode(m_bumpTexture, copy->m_bumpTexture);
  }
  if (m_specTexture != nullptr && copy->m_specTexture == nullptr) {
    copy->CloneTextureNode(m_specTexture, copy->m_specTexture);
  }
  return target;
}

void PSuperMaterial::FinalCleanup() {
  PMaterial::FinalCleanup();
  DropNode(m_bumpTexture);
  DropNode(m_specTexture);
}

PSuperMaterial::~PSuperMaterial() {
  // Covers an object deleted without FinalCleanup; after one, both pointers are null and delete
  // does nothing.
  delete m_bumpTexture;
  delete m_specTexture;
}

void PSuperMaterial::Apply(PShape* shape, RpMaterial* material) {
  // These two are set in the shadow pass as well. motionBlur is written on each call, off
  // included, so that a material without blur does not inherit the switch from the one applied
  // before it.
  SetSpecularPower(m_cosinePower);
  g_RenderPass.motionBlur = m_useMotionBlur;
  if (g_DeviceState.shadowPass == 0 && material != nullptr) {
    if (m_bumpTexture != nullptr) {
      RpMaterial::SetBumpTexture(material, m_bumpTexture->GetRwTexture());
    }
    if (m_specTexture != nullptr) {
      RpMaterial::SetSpecTexture(material, m_specTexture->GetRwTexture());
    }
  }
  PMaterial::Apply(shape, material);
}

void PSuperMaterial::ApplyFog() {
  PMaterial::ApplyFog();
  // The fourth component carries the intensity to the device. It is stored in the member, not just
  // in the array passed on, so any other w lasts only until the next call, and IsEqual, which
  // compares w, sees the new value.
  m_fresnel.w = m_fresnelIntensity;
  const float colour[4] = {m_fresnel.x, m_fresnel.y, m_fresnel.z, m_fresnel.w};
  ::SetFresnel(colour, m_fresnelFuriness, m_fresnelSheen);
  ::SetRefraction(m_refractionR, m_refractionG, m_refractionB, m_refractionA);
}

bool PSuperMaterial::IsEqual(PMaterial* other) {
  if (!PMaterial::IsEqual(other)) {
    return false;
  }
  PSuperMaterial* o = other->GetSuperMaterial();
  if (o == nullptr) {
    return true;
  }
  // Textures are compared by render texture, not by node, so two materials with separate nodes
  // over the same render texture can be equal. The floats must match exactly; values that differ
  // by rounding alone make the materials unequal.
  return PTexture::RwTextureOf(m_bumpTexture) == PTexture::RwTextureOf(o->m_bumpTexture) &&
         PTexture::RwTextureOf(m_specTexture) == PTexture::RwTextureOf(o->m_specTexture) &&
         m_fresnelFuriness == o->m_fresnelFuriness && m_fresnelIntensity == o->m_fresnelIntensity &&
         m_fresnelSheen == o->m_fresnelSheen && m_refraction == o->m_refraction &&
         m_refractionR == o->m_refractionR && m_refractionG == o->m_refractionG &&
         m_refractionB == o->m_refractionB && m_refractionA == o->m_refractionA &&
         m_useMotionBlur == o->m_useMotionBlur && m_bumpHeight == o->m_bumpHeight &&
         m_fresnel.x == o->m_fresnel.x && m_fresnel.y == o->m_fresnel.y &&
         m_fresnel.z == o->m_fresnel.z && m_fresnel.w == o->m_fresnel.w &&
         m_cosinePower == o->m_cosinePower && m_envAlpha == o->m_envAlpha &&
         m_envBlendMode == o->m_envBlendMode;
}

void PSuperMaterial::SetBumpTextureName(const char* name) { RenameTexture(m_bumpTexture, name); }
void PSuperMaterial::SetSpecTextureName(const char* name) { RenameTexture(m_specTexture, name); }

const char* PSuperMaterial::GetBumpTextureName() const { return PTexture::NameOf(m_bumpTexture); }
const char* PSuperMaterial::GetSpecTextureName() const { return PTexture::NameOf(m_specTexture); }

int PSuperMaterial::GetStreamSize(PStream* stream) {
  // The 8 bytes are the two presence ints that WriteToStream puts out even for empty slots. With
  // only a specular texture of 100 bytes, the total is the base size plus 108.
  int size = PMaterial::GetStreamSize(stream) + 8;
  for (PTexture* texture : {m_specTexture, m_bumpTexture}) {
    if (texture != nullptr) {
      size += texture->GetStreamSize(stream);
    }
  }
  return size;
}

int PSuperMaterial::WriteToStream(PStream* stream) {
  PMaterial::WriteToStream(stream);
  // Each slot is a flag, then a record when the flag is 1: with a bump texture alone the output is
  // 0, 1 and the bump record. Any change here has to be repeated in GetStreamSize and
  // ReadFromStream.
  for (PTexture* texture : {m_specTexture, m_bumpTexture}) {
    stream->WriteInt(texture != nullptr ? 1 : 0);
    if (texture != nullptr) {
      texture->WriteToStream(stream);
    }
  }
  return 1;
}

int PSuperMaterial::ReadFromStream(PStream* stream) {
  if (PMaterial::ReadFromStream(stream) == 0) {
    return 0;
  }
  // Pointers to the slots, so that the loop hands on the members themselves. The order repeats the
  // writer's; swapped, the bump texture would land in the specular slot. A failure returns at once
  // with the base data already read, so the object may then be only partly filled.
  for (PTexture** slot : {&m_specTexture, &m_bumpTexture}) {
    if (ReadTextureRecord(stream, *slot) == 0) {
      return 0;
    }
  }
  return stream->HasError() ? 0 : 1;
}
