#pragma once
#include <vector>
#include <cstdint>

#include "core/PArray.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PDNode.h"

class PShape;
class PSuperMaterial;
class PTexture;
class RpMaterial;
class RwTexture;

// The engine's surface description: colours, transparency, up to three texture nodes
// (base, environment, dual), blending, depth and culling, shading switches, a projected
// texture mode, and the hooks that make a mirror or canvas material a render-target user.
// Shapes bracket each Rw material's draw with Apply and Restore, which set GL state through
// the device's cached values. A setter that changes rendering queues the material once on
// ChangedMaterialList; the next scene render lets its shapes re-enter their render queues.
// Main thread only.
class PMaterial : public PDNode {
  PNODE_CLASS(PMaterial, PDNode)
  friend class PChangedMaterials;

 public:
  // Blend codes of the device's blend tables.
  static constexpr int kBlendOne = 2;
  static constexpr int kBlendSrcAlpha = 5;
  static constexpr int kBlendInvSrcAlpha = 6;
  // State-flag bit: the diffuse colour changed after initialisation.
  static constexpr int kStateDiffuseChanged = 2;

  PMaterial();
  // Leaves ChangedMaterialList (every occurrence); shapes and Rw materials are not owned.
  ~PMaterial() override;

  // A new material of the source's name when target is null; copies the settings (each
  // queueing a change) and clones the texture nodes. CanvasCameraName and the
  // texture-transform flag are not copied.
  PNode* Clone(PNode* target) override;
  // Finalised (never queued again); the texture nodes are cleaned up and deleted.
  void FinalCleanup() override;
  // The PDNode record, then the texture nodes (flag, record) base, dual, environment, then
  // transparency and the four colours.
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;
  // A material does nothing on a value hook.
  void ValueHook(int value) override {}

  // --- Drawing (the shape first, the Rw material second) ---
  virtual void Apply(PShape* shape, RpMaterial* material);
  virtual void Restore(PShape* shape, RpMaterial* material);
  // Null; a super material answers itself.
  virtual PSuperMaterial* GetSuperMaterial() { return nullptr; }
  // Compares everything that changes what is drawn; Water, ForceAlphaThreshold,
  // TriggerColorByTransparency, AlphaToCoverage and CanvasCameraName are not compared. A
  // material with a texture transform equals no other.
  virtual bool IsEqual(PMaterial* other);
  // The fog-density factor of the next draw: 0 with additive blending, else FogDensity.
  virtual void ApplyFog();
  virtual void EndShader(PShape* shape, RpMaterial* material);
  virtual void ApplyShader(PShape* shape, RpMaterial* material);
  // The reduced state of a plain-geometry pass, and culling, depth test and write put back.
  void ApplyDepthState(PShape* shape, RpMaterial* material);
  void RestoreDepthState();

  // --- Registration ---
  // The shape joins the list; the first shape initialises the material (group, character,
  // trigger colour, mirror and canvas targets).
  void RegisterShape(PShape* shape);
  // The Rw material joins the list and takes the surface values; the first one lends the
  // material its textures where the material has no nodes yet.
  void AddRpMaterial(RpMaterial* material);
  // A mirror render target "<group>_<material>_mirrorRT" showing this material.
  void CreateMirrorTarget();
  const PArray<PShape>& GetShapes() const { return m_shapes; }
  RpMaterial* GetRpMaterial(int index) const { return m_rpMaterials[index]; }
  int GetRpMaterialCount() const { return m_rpMaterials.GetCount(); }
  PDNode* GetCharacter() const { return m_character; }

  // --- Change queue ---
  // Unless finalised or already queued: flagged and appended to ChangedMaterialList.
  void QueueChange();
  int GetChanged() const { return m_changed; }
  void ClearChanged() { m_changed = 0; }
  int GetFinalised() const { return m_finalised; }
  int GetStateFlags() const { return m_stateFlags; }

  // --- Colours ---
  // R, G, B from the first three components (x 255, truncated); the opacity is kept.
  void SetDiffuse(PVec4 colour);
  // Four floats byte / 255, in one shared buffer.
  const PVec4& GetDiffuse() const;
  void SetDiffuseRGBA(std::uint32_t rgba);
  const std::uint8_t* GetDiffuseBytes() const { return m_diffuse; }
  // A = 255 - trunc(255 t) modulo 256; queued when A changes.
  void SetTransparency(float transparency);
  float GetTransparency() const;
  // A transparency that GetTransparency gave (records, clones): rounded back, so the opacity
  // survives the float (truncating 255 t could lose one step).
  void SetStoredTransparency(float transparency);
  void SetAmbient(PVec4 colour);
  void SetSpecular(PVec4 colour);
  void SetEmissive(PVec4 colour);
  const PVec4& GetAmbient() const { return m_ambient; }
  const PVec4& GetSpecular() const { return m_specular; }
  const PVec4& GetEmissive() const { return m_emissive; }
  void SetShininess(float shininess);
  float GetShininess() const { return m_shininess; }

  // --- Textures ---
  // With the node: its texture name and a queued change; without one nothing happens.
  void SetTextureName(const char* name);
  void SetEnvTextureName(const char* name);
  void SetDualTextureName(const char* name);
  const char* GetTextureName() const;
  const char* GetEnvTextureName() const;
  const char* GetDualTextureName() const;
  void SetTextureNode(PTexture* texture);
  void SetEnvTextureNode(PTexture* texture);
  void SetDualTextureNode(PTexture* texture);
  PTexture* GetTexture() const { return m_texture; }
  PTexture* GetEnvTexture() const { return m_envTexture; }
  PTexture* GetDualTexture() const { return m_dualTexture; }
  // A texture node is made (named after the texture) or given the texture; queued.
  void SetTextureRaster(RwTexture* texture);
  // Stored, copied into every Rw material and queued when it differs.
  void SetTextureTransformFlag(int flag);
  int GetTextureTransformFlag() const { return m_textureTransform; }

  // --- Render settings ---
  void SetFaceCulling(int mode);
  void SetSrcBlending(int code);
  void SetDestBlending(int code);
  void SetZWrite(int on);
  void SetZTest(int on);
  void SetAlphaThreshold(int threshold);
  void SetWater(int water);
  void SetUsePhong(int on);
  void SetForceAlphaThreshold(int on);
  void SetFogDensity(float density);
  // Stored; an initialised material makes its mirror target at once.
  void SetMirror(int mirror);
  int GetFaceCulling() const { return m_faceCulling; }
  int GetSrcBlending() const { return m_srcBlending; }
  int GetDestBlending() const { return m_destBlending; }
  int GetZWrite() const { return m_zWrite; }
  int GetZTest() const { return m_zTest; }
  int GetAlphaThreshold() const { return m_alphaThreshold; }
  int GetWater() const { return m_water; }
  int GetUsePhong() const { return m_usePhong; }
  int GetForceAlphaThreshold() const { return m_forceAlphaThreshold; }
  float GetFogDensity() const { return m_fogDensity; }
  int GetMirror() const { return m_mirror; }
  // Stored only.
  void SetProjection(int on) { m_projection = on; }
  void SetProjectionScale(float scale) { m_projectionScale = scale; }
  void SetProjectionRotation(float degrees) { m_projectionRotation = degrees; }
  void SetSubtractiveBlending(int on) { m_subtractiveBlending = on; }
  void SetCanvasCameraName(const char* name) { m_canvasCameraName = name; }
  void SetAlphaToCoverage(int on) { m_alphaToCoverage = on; }
  void SetShader(const char* name) { m_shader = name; }
  int GetProjection() const { return m_projection; }
  float GetProjectionScale() const { return m_projectionScale; }
  float GetProjectionRotation() const { return m_projectionRotation; }
  int GetSubtractiveBlending() const { return m_subtractiveBlending; }
  const char* GetCanvasCameraName() const { return m_canvasCameraName.c_str(); }
  int GetAlphaToCoverage() const { return m_alphaToCoverage; }
  const char* GetShader() const { return m_shader.c_str(); }
  int GetUseLightMap() const { return 1; }
  // Stored, then UpdateTriggerColor.
  void SetTriggerColorByTransparency(int on);
  int GetTriggerColorByTransparency() const { return m_triggerColorByTransparency; }
  // Does nothing.
  void UpdateTriggerColor() {}

 protected:
  // Stores value into member and queues a change.
  template <class T>
  void StoreQueued(T& member, T value) {
    member = value;
    QueueChange();
  }
  // With the node: its texture name and a queued change; without one nothing happens.
  void RenameTexture(PTexture* node, const char* name);
  // A clone of source (attached to this material with the source's texture) into slot.
  void CloneTextureNode(PTexture* source, PTexture*& slot);
  // A texture flag and, when set, its record read into slot (a new node when it is empty)
  // and attached to this material; 0 on a cut-off record or a node of another class.
  int ReadTextureRecord(PStream* stream, PTexture*& slot);
  // The specular colour's fourth component, unqueued.
  void SetSpecularPower(float power) { m_specular.w = power; }

 private:
  int m_changed = 0;
  int m_changeSlot = -1;    // the position of the latest entry in ChangedMaterialList
  int m_changeEntries = 0;  // entries in ChangedMaterialList (more than one only after a clear)
  int m_finalised = 0;
  int m_stateFlags = 0;
  std::uint8_t m_diffuse[4] = {0, 0, 0, 255};
  PVec4 m_ambient{0.0f, 0.0f, 0.0f, 1.0f};
  PVec4 m_specular{0.0f, 0.0f, 0.0f, 1.0f};
  PVec4 m_emissive{0.0f, 0.0f, 0.0f, 1.0f};
  float m_shininess = 1.0f;
  PArray<RpMaterial> m_rpMaterials;
  PArray<PShape> m_shapes;
  PTexture* m_texture = nullptr;
  PTexture* m_envTexture = nullptr;
  PTexture* m_dualTexture = nullptr;
  float m_surface[3] = {1.0f, 1.0f, 1.0f};
  int m_triggerColorByTransparency = 0;
  PDNode* m_character = nullptr;
  int m_faceCulling = 2;
  int m_srcBlending = 0;
  int m_destBlending = 0;
  int m_zWrite = 1;
  int m_zTest = 1;
  int m_mirror = 0;
  PString m_canvasCameraName;
  int m_water = 0;
  int m_alphaToCoverage = 0;
  int m_usePhong = 1;
  int m_subtractiveBlending = 0;
  int m_projection = 0;
  float m_projectionRotation = 0.0f;
  float m_projectionScale = 1.0f;
  float m_fogDensity = 1.0f;
  int m_alphaThreshold = 0;
  int m_forceAlphaThreshold = 0;
  int m_textureTransform = 0;
  PString m_shader;
};

// The materials queued since the last refresh of their shapes' render queues, in queue order. A
// material deleted while queued leaves at once without a search: its slot empties, and the next
// positional read closes the gaps, so positions read as if it had been removed then.
class PChangedMaterials {
 public:
  int GetCount() const {
    Compact();
    return int(m_slots.size());
  }
  PMaterial* operator[](int i) const {
    Compact();
    return m_slots[std::size_t(i)];
  }
  // Appends the material (again, when listed).
  void Add(PMaterial* material);
  // Empties every slot of the material.
  void Forget(PMaterial* material);
  // Removes the first n entries (n at most the count).
  void RemoveFirst(int n);
  // Forgets every entry; the materials keep their changed flags.
  void Clear() {
    m_slots.clear();
    m_holes = 0;
  }

 private:
  void Compact() const;

  mutable std::vector<PMaterial*> m_slots;
  mutable std::size_t m_holes = 0;
};
PChangedMaterials& ChangedMaterialList();
// Lets every shape of every queued material re-enter its render queues, clears the changed
// flags (finalised materials keep theirs) and empties the list.
void RefreshChangedMaterials(void (*updateShape)(PShape* shape));
// A new material of that name.
PMaterial* CreatePMaterial(const char* name);

// Alpha test at threshold 0-255 (0: off) through the device's cache; forced off while alpha
// testing is not allowed or a shadow map is drawn. 1.
int SetAlphaTestThreshold(int threshold);
// Source and destination blend codes through the device's cache (0: the default 5 or 6); a
// code the tables give no GL factor is cached without a GL call.
void SetSrcBlendCode(int code);
void SetDestBlendCode(int code);
// Depth test, depth write and the blend equation through the device's cache.
void SetDepthTestCached(int on);
void SetDepthWriteCached(int on);
void SetBlendSubtract(int on);
