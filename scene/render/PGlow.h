#pragma once
#include <cstdint>

#include "core/PBaseArray.h"
#include "core/PStdArray.h"
#include "core/PVector.h"
#include "scene/nodes/PShape.h"

class PMaterial;
struct PMatrix;
class RwTexture;

// A light halo in the scene (street lamps, beacons, the sun): a camera-facing textured quad at
// its object's position that fades with the viewing angle, may grow with distance to keep its
// size on screen, may hide when something blocks the line to the camera, and may be followed by
// a chain of lens-flare quads along the line from the view centre through it. It draws itself
// in immediate mode instead of through the render queues. Main thread only.
class PGlow : public PShape {
  PNODE_CLASS(PGlow, PShape)

 public:
  // Flare indexes from scripts at or above this are refused (a script cannot grow the arrays
  // without bound).
  static constexpr int kMaxFlares = 64;
  // The half-size of a flare beyond the size list.
  static constexpr float kDefaultFlareSize = 0.2f;
  static constexpr int kMinAlpha = 20;

  PGlow() = default;
  // The flare arrays lose this glow's reference.
  ~PGlow() override;

  // The shape's clean-up, then the flare texture list is emptied.
  void FinalCleanup() override;
  // The shape is hidden and its atomic's flags cleared: the normal pipeline never draws or
  // collides it.
  void PrepareForCollision() override;
  // RenderAt with the owner object's world matrix.
  void Render(void* pass) override;
  // The halo (and its flares) for the owner's world matrix; see the .cpp.
  void RenderAt(const PMatrix* matrix, void* pass) override;
  void VisibleShapeHook(void* a, void* b) override {}
  // A new glow of the same name without a target; the shape part, check visibility, screen
  // size, view angles and z distance are copied and the flare arrays shared.
  PNode* Clone(PNode* target, PDNode* group) override;
  using PShape::Clone;
  // An alpha mesh (alpha priority 1 with lens flares); the glow texture and the flare
  // textures come from the materials.
  void InitForObject(PObject* object) override;

  int GetDiffuseIsAlpha() const { return m_diffuseIsAlpha; }
  void SetDiffuseIsAlpha(int on) { m_diffuseIsAlpha = on; }
  int GetCheckVisibility() const { return m_checkVisibility; }
  void SetCheckVisibility(int on) { m_checkVisibility = on; }
  int GetLensFlares() const { return m_lensFlares; }
  void SetLensFlares(int on) { m_lensFlares = on; }
  float GetLensFlareScreenBlendStrength() const { return m_blendStrength; }
  void SetLensFlareScreenBlendStrength(float value) { m_blendStrength = value; }
  float GetViewAngleX() const { return m_viewAngleX; }
  void SetViewAngleX(float value) { m_viewAngleX = value; }
  float GetViewAngleY() const { return m_viewAngleY; }
  void SetViewAngleY(float value) { m_viewAngleY = value; }
  float GetZDistance() const { return m_zDistance; }
  void SetZDistance(float value) { m_zDistance = value; }
  float GetScreenSize() const { return m_screenSize; }
  void SetScreenSize(float value) { m_screenSize = value; }

  // The flare lists. Set grows the list to index + 1 entries (new entries -1) when the index is
  // at or beyond the count; a negative index or one at or above kMaxFlares is refused with a
  // warning (Get answers 0 for it, and for an index beyond the count).
  int GetFlarePositionCount() const { return Count(m_positions); }
  float GetFlarePosition(int index) const { return At(m_positions, index, "GetFlarePosition"); }
  void SetFlarePosition(int index, float value) {
    Store(m_positions, index, value, "SetFlarePosition");
  }
  int GetFlareSizeCount() const { return Count(m_sizes); }
  float GetFlareSize(int index) const { return At(m_sizes, index, "GetFlareSize"); }
  void SetFlareSize(int index, float value) { Store(m_sizes, index, value, "SetFlareSize"); }
  // The shared lists, made on first use.
  PStdArray<float>& FlarePositions() { return Shared(m_positions); }
  PStdArray<float>& FlareSizes() { return Shared(m_sizes); }

  RwTexture* GetGlowTexture() const { return m_glowTexture; }
  PBaseArray<RwTexture>& GetFlareTextures() { return m_flareTextures; }

 private:
  static int Count(const PStdArray<float>* list) { return list != nullptr ? list->GetCount() : 0; }
  static PStdArray<float>& Shared(PStdArray<float>*& list);
  static float At(const PStdArray<float>* list, int index, const char* call);
  static void Store(PStdArray<float>*& list, int index, float value, const char* call);
  static void Share(PStdArray<float>*& into, PStdArray<float>* from);
  // The quad about centre with half sizes hw, hh along the camera's right and up rows,
  // drawn with the current raster.
  void DrawQuad(const PVec3& centre, float hw, float hh, const PVec3& right, const PVec3& up,
                std::uint8_t colour, const PMatrix* matrix);

  int m_diffuseIsAlpha = 1;
  int m_checkVisibility = 0;
  int m_lensFlares = 0;
  float m_blendStrength = 0.4f;
  float m_viewAngleX = 0.0f;
  float m_viewAngleY = 0.0f;
  float m_zDistance = 0.0f;
  PBaseArray<RwTexture> m_flareTextures;
  PStdArray<float>* m_positions = nullptr;
  PStdArray<float>* m_sizes = nullptr;
  float m_screenSize = 0.0f;
  RwTexture* m_glowTexture = nullptr;
  PMaterial* m_firstMaterial = nullptr;
};
