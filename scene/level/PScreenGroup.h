#pragma once
#include <vector>

#include "core/PArray.h"
#include "engine/PNodeHandle.h"
#include "scene/level/PLayer.h"

class PLevel;

// A screen layer: what is drawn over the 3D scene in screen space (HUD and menu characters,
// the screen camera). Its char refs get no octree entry and stay out of the layer's list.
class PScreenGroup : public PLayer {
  PNODE_CLASS(PScreenGroup, PLayer)

 public:
  static PScreenGroup* Create(const char* name) { return CreateNamed(name); }

  // Only registered with (taken off) the level characters.
  void AddCharRef(PObject* charRef) override;
  void RemoveCharRef(PObject* charRef) override;
  // Every visible char ref whose character is loaded goes to the render queues for the
  // camera (through the level contents).
  void RenderCharRefs(PNode* camera);
};

// The reference of a screen layer; it belongs to the level screens and binds its layer to
// their render queues. The layer keeps no back link to it.
class PScreenGroupRef : public PLayerRef {
  PNODE_CLASS(PScreenGroupRef, PLayerRef)

 public:
  static PScreenGroupRef* Create(const char* name) { return CreateNamed(name); }

  void LoadLayer() override;
};

// The level's screen layers: their references in load order (owned), their passes, and the
// lookup by name. Camera, world and drawing belong to the screens' subsystem (the level
// contents).
class PLevelScreens {
 public:
  PLevelScreens() = default;
  ~PLevelScreens();
  PLevelScreens(const PLevelScreens&) = delete;
  PLevelScreens& operator=(const PLevelScreens&) = delete;

  void AddScreenGroupRef(PScreenGroupRef* ref);
  // The loaded screen layer of that name, or null.
  PLayer* GetScreenGroupByName(const char* name);
  // PreInitOnce of each reference (one without a layer flags itself instead).
  void PreInitOnce();
  void PostInitOnce();
  void FrameMove(float dt);
  // Each reference's clean-up.
  void FinalCleanup();
  void DeleteRefs();
  PArray<PScreenGroupRef>& GetRefs() { return m_refs; }

  // The char refs that behaviours ask to have drawn into the screen this frame, in the order
  // asked; the screen rendering takes and clears them. A deleted char ref reads as null.
  void AddScreenCharRef(PNode* charRef) { m_screenCharRefs.emplace_back(charRef); }
  int GetScreenCharRefCount() const { return int(m_screenCharRefs.size()); }
  PNode* GetScreenCharRef(int i) const { return m_screenCharRefs[std::size_t(i)].Get(); }
  void ClearScreenCharRefs() { m_screenCharRefs.clear(); }

 private:
  PArray<PScreenGroupRef> m_refs;
  std::vector<PNodeHandle<PNode>> m_screenCharRefs;
};
