/*
 * Holds the textures and drawing values of a material and moves them to and from a stream. The
 * texture setters and the reader all go through SetSlot, the one place where a slot's reference
 * changes hands; the other setters are plain copies. StreamWrite, StreamRead and StreamSize walk
 * the slots in enum order and have to agree byte for byte, so a change to a slot's parameters must
 * be made in all three and in kParameterBytes.
 */
#include "render/rw/RpMaterial.h"

#include <cstring>
#include <new>

#include "core/PFiniteValues.h"

#include "render/rw/RwCore.h"
#include "render/rw/IRwEngine.h"
#include "render/rw/RwStream.h"
#include "render/rw/RwTexDictionary.h"
#include "render/rw/RwTexture.h"

namespace {

// Bytes of each slot's parameters in the record.
constexpr std::int32_t kParameterBytes[RpMaterial::kSlotCount] = {0, 4, 4, 8, 4};

bool WriteFloat(RwStream* stream, float value) {
  std::int32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  return stream->WriteInt32(bits);
}

// A float of the record into value; one that is not a finite number is refused and value
// keeps what it held.
void ReadFloat(RwStream* stream, const char* attribute, float& value) {
  // The four bytes are consumed even when the value is refused, so the next field is still read
  // from its right place.
  const std::int32_t bits = stream->ReadInt32();
  float read = 0;
  std::memcpy(&read, &bits, 4);
  if (!stream->HasError() && FiniteOrRefused(stream->LogName(), attribute, &read, 1)) {
    value = read;
  }
}

bool IsMobileTarget(int target) { return target == 4 || target == 5; }

}  // namespace

// The matrix is the one member without a default in the class, so it is set here.
RpMaterial::RpMaterial() { RwMatrixSetIdentity(&m_textureMatrix); }

RpMaterial::~RpMaterial() {
  // Emptying the slots through SetSlot gives back the reference held on each texture.
  for (int slot = kSpecular; slot >= kBase; --slot) {
    SetSlot(Slot(slot), nullptr);
  }
}

RpMaterial* RpMaterial::Create() {
  RpMaterial* material = new (std::nothrow) RpMaterial();
  if (material != nullptr) {
    material->AddRef();
  }
  return material;
}

int RpMaterial::Release(RpMaterial* material) {
  if (material != nullptr) {
    material->RwObject::Release();
  }
  return 1;
}

void RpMaterial::SetSlot(Slot slot, RwTexture* texture) {
  RwTexture* old = m_textures[slot];
  // Setting the same texture again leaves its count alone. Otherwise the new texture is counted
  // and stored before the old one is released, so the slot does not point at a texture that its
  // release may have deleted.
  if (old == texture) {
    return;
  }
  if (texture != nullptr) {
    texture->AddRef();
  }
  m_textures[slot] = texture;
  RwTexture::Release(old);
}

RpMaterial* RpMaterial::SetTexture(RpMaterial* material, RwTexture* texture) {
  material->SetSlot(kBase, texture);
  return material;
}

RpMaterial* RpMaterial::SetEnvTexture(RpMaterial* material, RwTexture* texture) {
  material->SetSlot(kEnvironment, texture);
  return material;
}

RpMaterial* RpMaterial::SetBumpTexture(RpMaterial* material, RwTexture* texture) {
  material->SetSlot(kBump, texture);
  return material;
}

RpMaterial* RpMaterial::SetDualTexture(RpMaterial* material, RwTexture* texture, std::int32_t first,
                                       std::int32_t second) {
  material->SetSlot(kDual, texture);
  // Both parameters are stored even when the texture stays the same or is null.
  material->m_dualParameters[0] = first;
  material->m_dualParameters[1] = second;
  return material;
}

RpMaterial* RpMaterial::SetSpecTexture(RpMaterial* material, RwTexture* texture) {
  material->SetSlot(kSpecular, texture);
  return material;
}

RwTexture* RpMaterial::GetTexture(const RpMaterial* material) {
  return material->m_textures[kBase];
}

RwTexture* RpMaterial::GetEnvTexture(const RpMaterial* material) {
  return material->m_textures[kEnvironment];
}

RpMaterial* RpMaterial::SetColor(RpMaterial* material, const std::uint8_t rgba[4]) {
  std::memcpy(material->m_colour, rgba, 4);
  return material;
}

const std::uint8_t* RpMaterial::GetColor(const RpMaterial* material) { return material->m_colour; }

RpMaterial* RpMaterial::SetEnvParameter(RpMaterial* material, float value) {
  material->m_envParameter = value;
  return material;
}

RpMaterial* RpMaterial::SetBumpParameter(RpMaterial* material, float value) {
  material->m_bumpParameter = value;
  return material;
}

RpMaterial* RpMaterial::SetSpecParameter(RpMaterial* material, float value) {
  material->m_specParameter = value;
  return material;
}

RpMaterial* RpMaterial::SetSurfaceProperties(RpMaterial* material, float a, float b, float c) {
  material->m_surface[0] = a;
  material->m_surface[1] = b;
  material->m_surface[2] = c;
  return material;
}

RpMaterial* RpMaterial::SetTextureMatrix(RpMaterial* material, const PMatrix& matrix) {
  std::memcpy(&material->m_textureMatrix, &matrix, sizeof(PMatrix));
  return material;
}

RpMaterial* RpMaterial::SetTextureMatrixFlag(RpMaterial* material, std::int32_t flag) {
  material->m_textureMatrixFlag = flag;
  return material;
}

RpMaterial* RpMaterial::SetShader(RpMaterial* material, CShader* shader) {
  material->m_shader = shader;
  return material;
}

RwObject* RpMaterial::CopyInto(RwObject* target) const {
  if (target == nullptr) {
    // The new material comes with one reference, which passes to the caller with the result.
    target = Create();
  }
  return RwObject::CopyInto(target);
}

// The record

bool RpMaterial::StreamWrite(RwStream* stream) const {
  bool ok = RwObject::StreamWrite(stream);
  for (int slot = kBase; slot < kSlotCount && ok; ++slot) {
    const RwTexture* texture = m_textures[slot];
    // An empty slot is its flag alone. Its parameter is not written, so a new material reading the
    // record keeps the default, for example 20 for specular.
    ok = stream->WriteInt32(texture != nullptr ? 1 : 0);
    if (texture == nullptr || !ok) {
      continue;
    }
    ok = texture->StreamWrite(stream);
    if (slot == kEnvironment) {
      ok = ok && WriteFloat(stream, m_envParameter);
    } else if (slot == kBump) {
      ok = ok && WriteFloat(stream, m_bumpParameter);
    } else if (slot == kDual) {
      ok = ok && stream->WriteInt32(m_dualParameters[0]) && stream->WriteInt32(m_dualParameters[1]);
    } else if (slot == kSpecular) {
      ok = ok && WriteFloat(stream, m_specParameter);
    }
  }
  for (float value : m_surface) {
    ok = ok && WriteFloat(stream, value);
  }
  return ok && stream->WriteBytes(m_colour, 4);
}

bool RpMaterial::StreamRead(RwStream* stream) {
  if (!RwObject::StreamRead(stream)) {
    return false;
  }
  const bool mobile = IsMobileTarget(RwEngine().PlatformTarget());
  // The search setting is shared by all texture loading, so it is saved here and put back after
  // the loop. Failures inside the loop therefore break instead of returning.
  const int search = GetTextureFileSearch();
  bool ok = true;
  for (int slot = kBase; slot < kSlotCount && ok; ++slot) {
    if (slot == kEnvironment && mobile) {
      // Stays in force for the slots that follow as well, up to the restore after the loop.
      SetTextureFileSearch(0);
    }
    const std::int32_t flag = stream->ReadInt32();
    if (stream->HasError()) {
      ok = false;
      break;
    }
    if (flag == 0) {
      continue;
    }
    RwTexture* texture = RwTexture::Create();
    if (texture == nullptr) {
      stream->SetError("no memory for a texture");
      ok = false;
      break;
    }
    // The parameters are checked for room right after the texture, before the slot is touched: a
    // dual texture needs 8 more bytes, a base texture none.
    if (!texture->StreamRead(stream) ||
        stream->BytesLeft() < std::uint32_t(kParameterBytes[slot])) {
      RwTexture::Release(texture);
      stream->SetError("material record runs past the end");
      ok = false;
      break;
    }
    // From here only the result is released, so the reference on the texture just read is left to
    // ResolveTexture. SetSlot takes a reference of its own, and the local one is then dropped.
    RwTexture* resolved = RwTexDictionary::ResolveTexture(texture);
    SetSlot(Slot(slot), resolved);
    RwTexture::Release(resolved);
    if (slot == kEnvironment) {
      ReadFloat(stream, "environment map parameter", m_envParameter);
    } else if (slot == kBump) {
      ReadFloat(stream, "bump map parameter", m_bumpParameter);
    } else if (slot == kDual) {
      m_dualParameters[0] = stream->ReadInt32();
      m_dualParameters[1] = stream->ReadInt32();
    } else if (slot == kSpecular) {
      ReadFloat(stream, "specular map parameter", m_specParameter);
    }
  }
  SetTextureFileSearch(search);
  if (!ok) {
    return false;
  }
  for (float& value : m_surface) {
    ReadFloat(stream, "surface properties", value);
  }
  // ReadFloat and ReadInt32 hand back no failure of their own here, so a read that failed earlier
  // is caught by this last look at the stream's error state.
  return stream->ReadBytes(m_colour, 4) && !stream->HasError();
}

std::int32_t RpMaterial::StreamSize() const {
  std::int32_t size = RwObject::StreamSize();
  for (int slot = kBase; slot < kSlotCount; ++slot) {
    // The flag is counted for an empty slot too. A material without textures takes the object
    // header plus 5 x 4 bytes of flags, 12 of surface values and 4 of colour, 36 in all.
    size += 4;
    if (m_textures[slot] != nullptr) {
      size += m_textures[slot]->StreamSize() + kParameterBytes[slot];
    }
  }
  return size + 12 + 4;
}
