#pragma once
#include "core/PMatrix.h"
#include "engine/PNode.h"

class PMaterial;
class RpMaterial;
class RwTexture;

// The node through which a material holds one of its textures: the image's Rw texture (one
// reference held), an optional offset/repeat transform and mirrored addressing per axis. Its
// persistent state is the texture name only, which is the name of its Rw texture.
class PTexture : public PNode {
  PNODE_CLASS(PTexture, PNode)

 public:
  PTexture();
  // Frees the texture matrix; a texture still held (no clean-up ran) is released.
  ~PTexture() override;

  // The target when one is given, else a new texture of the same name; nothing is copied.
  PNode* Clone(PNode* target) override;
  // Node clean-up, then the Rw texture is released.
  void FinalCleanup() override;

  float GetOffsetU() const { return m_offsetU; }
  float GetOffsetV() const { return m_offsetV; }
  float GetRepeatU() const { return m_repeatU; }
  float GetRepeatV() const { return m_repeatV; }
  // Each enables the transform first (once), then stores.
  void SetOffsetU(float value);
  void SetOffsetV(float value);
  void SetRepeatU(float value);
  void SetRepeatV(float value);
  int GetMirrorU() const { return m_mirrorU; }
  int GetMirrorV() const { return m_mirrorV; }
  void SetMirrorU(int mirror) { m_mirrorU = mirror; }
  void SetMirrorV(int mirror) { m_mirrorV = mirror; }
  int GetTransformEnabled() const { return m_transformEnabled; }
  // Row-major; null until the transform is enabled.
  const PMatrix* GetTextureMatrix() const { return m_textureMatrix; }

  // The Rw texture's name, "" without one.
  const char* GetTextureName() const;
  // The name (or its variant by the settings' texture-name suffix) is loaded unless the held
  // texture already carries it: from the dictionary and search path, else from the character
  // texture folder. A failed load leaves the node without a texture.
  void SetTextureName(const char* name);

  // Only while not initialised: holds texture (the old one released), state 1, owner kept.
  void Attach(PMaterial* owner, RwTexture* texture);
  // Attach with the held texture, then SetTextureName (name).
  void AttachAndSetName(PMaterial* owner, const char* name);
  // Releases the held texture, references and holds the given one (null allowed).
  void SetRwTexture(RwTexture* texture);
  RwTexture* GetRwTexture() const { return m_texture; }
  PMaterial* GetOwner() const { return m_owner; }

  // The transform matrix into the Rw material when enabled; the mirror addressing into the
  // held texture.
  void ApplyToRpMaterial(RpMaterial* material);

  // The node's Rw texture and texture name; null and "" without a node.
  static RwTexture* RwTextureOf(const PTexture* node) {
    return node != nullptr ? node->m_texture : nullptr;
  }
  static const char* NameOf(const PTexture* node) {
    return node != nullptr ? node->GetTextureName() : "";
  }

  // The texture of name without its extension, one reference for the caller, or null.
  static RwTexture* LoadTexture(const char* name);

 private:
  void EnableTransform();

  float m_offsetU = 0.0f;
  float m_offsetV = 0.0f;
  float m_repeatU = 1.0f;
  float m_repeatV = 1.0f;
  int m_mirrorU = 0;
  int m_mirrorV = 0;
  int m_transformEnabled = 0;
  PMaterial* m_owner = nullptr;
  RwTexture* m_texture = nullptr;
  PMatrix* m_textureMatrix = nullptr;
};

// A new texture node with default values and that name.
PTexture* CreatePTexture(const char* name);
// LoadTexture with the texture search path set to the character texture folder for the call.
RwTexture* LoadCharacterTexture(const char* name);
// Whether the image of name and extension (none: any known one) is in the character folder.
bool TextureFileExists(const char* name, const char* extension);
// Loads name from the character folder; true when it loaded with a raster (the dictionary
// keeps it, the extra reference is dropped).
bool PreCacheTexture(const char* name);
