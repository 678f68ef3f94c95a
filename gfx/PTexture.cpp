/*
 * Holds one counted Rw texture per node, loads images by name, and writes the node's offset,
 * repeat and mirroring into the Rw objects at apply time. A name passes through the settings'
 * suffix check, then the normal search path, then the character folder, and the result replaces
 * the held reference. The search path is global state, so character folder access swaps it through
 * a scoped guard. Setters only store values; nothing reaches Rw until ApplyToRpMaterial runs.
 */
#include "gfx/PTexture.h"

#include <cstring>

#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "gfx/PMaterial.h"
#include "gfx/PRessourceMaster.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RwTexture.h"

PNODE_DESCRIPTION(PTexture) {
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_FLOAT, "OffsetU", &PTexture::GetOffsetU, &PTexture::SetOffsetU>(),
      Attr::Property<ATTRTYPE_FLOAT, "OffsetV", &PTexture::GetOffsetV, &PTexture::SetOffsetV>(),
      Attr::Property<ATTRTYPE_FLOAT, "RepeatU", &PTexture::GetRepeatU, &PTexture::SetRepeatU>(),
      Attr::Property<ATTRTYPE_FLOAT, "RepeatV", &PTexture::GetRepeatV, &PTexture::SetRepeatV>(),
      Attr::Property<ATTRTYPE_BOOL, "MirrorU", &PTexture::GetMirrorU, &PTexture::SetMirrorU>(),
      Attr::Property<ATTRTYPE_BOOL, "MirrorV", &PTexture::GetMirrorV, &PTexture::SetMirrorV>(),
      Attr::Property<ATTRTYPE_STRING, "TextureName", &PTexture::GetTextureName,
                     &PTexture::SetTextureName>()
          .Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Texture", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PTexture);

namespace {

// The texture search path set to the character texture folder while it lives.
class CharacterSearchPath {
 public:
  // The current path is saved before the new one is set, so the destructor can put it back on
  // every way out of the scope.
  CharacterSearchPath() : m_saved(GetTextureSearchPath()) {
    PString folder;
    PRessourceMaster::GetCharacterTexturePath(folder);
    SetTextureSearchPath(folder.c_str());
  }
  ~CharacterSearchPath() { SetTextureSearchPath(m_saved.c_str()); }
  // A copy would restore the saved path a second time, at the end of its own life.
  CharacterSearchPath(const CharacterSearchPath&) = delete;
  CharacterSearchPath& operator=(const CharacterSearchPath&) = delete;

 private:
  PString m_saved;
};

}  // namespace

PTexture::PTexture() = default;

// FinalCleanup nulls the pointer after its release, so the reference is not dropped twice here.
// The matrix is freed only here.
PTexture::~PTexture() {
  if (m_texture != nullptr) {
    RwTexture::Release(m_texture);
  }
  delete m_textureMatrix;
  m_textureMatrix = nullptr;
}

PTexture* CreatePTexture(const char* name) { return PTexture::CreateNamed(name); }

// GetName is the node's name, not the image's, so a new clone starts without an Rw texture.
PNode* PTexture::Clone(PNode* target) {
  if (target != nullptr) {
    return target;
  }
  return CreatePTexture(GetName());
}

void PTexture::FinalCleanup() {
  PNode::FinalCleanup();
  if (m_texture != nullptr) {
    RwTexture::Release(m_texture);
    m_texture = nullptr;
  }
}

// Runs its body once per node; the flag keeps a later setter from allocating a second matrix. An
// owner that is already attached is told at that moment.
void PTexture::EnableTransform() {
  if (m_transformEnabled != 0) {
    return;
  }
  m_transformEnabled = 1;
  m_textureMatrix = new PMatrix;
  // ApplyToRpMaterial never writes elements 3, 7, 11 and 15, so their values 0, 0, 0 and 1 come
  // from this identity.
  MatrixIdentity(*m_textureMatrix);
  if (m_owner != nullptr) {
    m_owner->SetTextureTransformFlag(1);
  }
}

void PTexture::SetOffsetU(float value) {
  EnableTransform();
  m_offsetU = value;
}

void PTexture::SetOffsetV(float value) {
  EnableTransform();
  m_offsetV = value;
}

void PTexture::SetRepeatU(float value) {
  EnableTransform();
  m_repeatU = value;
}

void PTexture::SetRepeatV(float value) {
  EnableTransform();
  m_repeatV = value;
}

const char* PTexture::GetTextureName() const {
  return m_texture != nullptr ? m_texture->GetName() : "";
}

void PTexture::SetTextureName(const char* name) {
  if (name == nullptr) {
    name = "";
  }
  PString candidate(name);
  const char* suffix = GetSettings()->GetTextureNameSuffix();
  if (suffix != nullptr && suffix[0] != '\0') {
    PString variant(name);
    variant += suffix;
    if (TextureFileExists(variant.c_str(), nullptr)) {
      // When binaries are being created the variant is only loaded once and let go, and the node
      // keeps the plain name. Otherwise the variant replaces it: "wall" with suffix "_x" becomes
      // "wall_x".
      if (GetSettings()->GetCreateBinaries() != 0) {
        PreCacheTexture(variant.c_str());
      } else {
        candidate = variant;
      }
    }
  }
  // With no texture held the current name is "", so setting an empty name on an empty node also
  // ends here.
  if (std::strcmp(candidate.c_str(), GetTextureName()) == 0) {
    return;
  }
  RwTexture* loaded = nullptr;
  if (!candidate.IsEmpty()) {
    loaded = LoadTexture(candidate.c_str());
    if (loaded == nullptr) {
      loaded = LoadCharacterTexture(candidate.c_str());
    }
  }
  // The old reference is dropped only after the load, so a texture that both names lead to stays
  // referenced throughout. An empty candidate loads nothing and just lets the old texture go.
  if (m_texture != nullptr) {
    RwTexture::Release(m_texture);
  }
  m_texture = loaded;
}

// Works once per node, because it moves the state on from kCreated. Passing the held texture
// leaves its count alone, which AttachAndSetName relies on.
void PTexture::Attach(PMaterial* owner, RwTexture* texture) {
  if (GetNodeState() != kCreated) {
    return;
  }
  if (texture != m_texture) {
    if (texture != nullptr) {
      texture->AddRef();
    }
    if (m_texture != nullptr) {
      RwTexture::Release(m_texture);
    }
    m_texture = texture;
  }
  SetNodeState(kInitialized);
  m_owner = owner;
}

// On a node that is already initialised Attach does nothing, yet the name is still applied.
void PTexture::AttachAndSetName(PMaterial* owner, const char* name) {
  Attach(owner, m_texture);
  SetTextureName(name);
}

void PTexture::SetRwTexture(RwTexture* texture) {
  // The new reference is taken first, so passing the held texture again cannot free it in between.
  if (texture != nullptr) {
    texture->AddRef();
  }
  if (m_texture != nullptr) {
    RwTexture::Release(m_texture);
  }
  m_texture = texture;
}

void PTexture::ApplyToRpMaterial(RpMaterial* material) {
  if (m_transformEnabled != 0 && m_textureMatrix != nullptr) {
    float* m = m_textureMatrix->m;
    // The diagonal scales and elements 12 and 13 translate. V is offset from 1: repeat 2 and
    // offset 0.25 on both axes give 2, 2, 0.25 and 0.75.
    m[0] = m_repeatU;
    m[5] = m_repeatV;
    m[12] = m_offsetU;
    m[13] = 1.0f - m_offsetV;
    for (int i : {1, 2, 4, 6, 8, 9, 10, 14}) {
      m[i] = 0.0f;
    }
    if (material != nullptr) {
      RpMaterial::SetTextureMatrix(material, *m_textureMatrix);
    }
  }
  if (m_texture != nullptr) {
    // Addressing is stored in the Rw texture itself, so nodes sharing one texture overwrite each
    // other's mirroring and the last one applied wins.
    RwTexture::SetAddressU(m_texture, m_mirrorU != 0 ? RwTexture::kAddressMirror : 0);
    RwTexture::SetAddressV(m_texture, m_mirrorV != 0 ? RwTexture::kAddressMirror : 0);
  }
}

RwTexture* PTexture::LoadTexture(const char* name) {
  PString cut(name != nullptr ? name : "");
  cut.CutExtension();
  return RwTexture::Read(cut.c_str());
}

RwTexture* LoadCharacterTexture(const char* name) {
  // The guard lives until the load has returned, so the read sees the character folder.
  CharacterSearchPath path;
  return PTexture::LoadTexture(name);
}

bool TextureFileExists(const char* name, const char* extension) {
  CharacterSearchPath path;
  if (extension != nullptr && extension[0] != '\0') {
    const char* const one[1] = {extension};
    return !FindTextureFile(name, one, 1).IsEmpty();
  }
  return !FindTextureFile(name, g_RwTextureExtensions, kRwTextureExtensionCount).IsEmpty();
}

// Both outcomes after a load drop the reference it gave; a texture without a raster counts as a
// failure.
bool PreCacheTexture(const char* name) {
  RwTexture* texture = LoadCharacterTexture(name);
  if (texture == nullptr) {
    return false;
  }
  if (RwTexture::GetRaster(texture) == nullptr) {
    RwTexture::Release(texture);
    return false;
  }
  RwTexture::Release(texture);
  return true;
}
