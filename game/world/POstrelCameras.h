#pragma once
#include "gfx/camera/PCamera.h"
#include "gfx/targets/PRenderTarget.h"
#include "gfx/text/P3DText.h"
#include "scene/nodes/PObject.h"
#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "engine/PNodePlain.h"
#include "engine/PStateMachine.h"
#include "game/world/POstrelCamera.h"
#include "game/world/POstrelCursor.h"
#include "game/world/PXRayHelper.h"

// The game's camera and cursors, the action cameras with their targets and canvases, and the
// x-ray helper.

class PCanvasRenderTarget;
class PMaterial;

// A numbered camera of the level: it sits at its owner's "cameraGeo", looks at the targets of
// its CameraID and renders into the canvas render target named after it ("actionCamera" +
// ID). The camera set to an ID last keeps it; keys 2 and 1 switch the view to it and back.
class PActionCamera : public PStateMachine {
  PNODE_CLASS(PActionCamera, PStateMachine)

 public:
  static constexpr const char* kNamePrefix = "actionCamera";
  static constexpr float kFocalLength = 23.0f;
  // Scan codes of the main-row keys 2 and 1.
  static constexpr int kViewKey = 3;
  static constexpr int kBackKey = 2;

  PActionCamera();
  // The render target of its name rebound (now without a camera); the camera object deleted.
  ~PActionCamera() override;
  // The copy gets ID 0 and the dirty flag, and this camera's Target.
  PNode* Clone(PNode* target) override;
  void FinalCleanup() override;
  // Listed; the engine camera made; locator and label taken; UpdateCameraId.
  void PreInitOnce(PDNode* group) override;
  void PostInitOnce(PDNode* group) override;
  void FrameMove(float dt) override;

  // A changed ID applied: other cameras with it lose it, label, name and render target follow.
  void UpdateCameraId();
  static void UpdateAllCameraIds();
  // The level's action cameras, in the order they came up.
  static const PBaseArray<PActionCamera>& GetCameras();
  // The CameraName of the first listed camera with the ID, or "".
  static const char* GetCameraNameById(int id);
  // The level render target named exactly so, or null.
  static PRenderTarget* FindRenderTargetByName(const char* name);

  int GetCameraID() const { return m_cameraID; }
  void SetCameraID(int id) {
    m_cameraID = id;
    m_dirty = true;
  }
  const PString& GetCameraName() const { return m_cameraName; }
  void SetCameraName(const char* name) { m_cameraName = name; }
  PCamera* GetCamera() const { return m_camera.Get(); }
  PRenderTarget* GetRenderTarget() const { return m_renderTarget.Get(); }
  bool IsDirty() const { return m_dirty; }

 private:
  friend struct PNodeDescriptionOf<PActionCamera>;
  int m_cameraID = 0;
  PString m_cameraName;
  int m_target = 0;
  PNodeHandle<PCamera> m_camera;
  PNodeHandle<PObject> m_cameraObject;
  PNodeHandle<P3DText> m_label;
  PNodeHandle<PRenderTarget> m_renderTarget;
  PNodeHandle<PObject> m_locator;
  bool m_dirty = true;
  bool m_viewKeyDown = false;
  bool m_backKeyDown = false;
};

// What an action camera of the same CameraID looks at.
class PActionCameraTarget : public PStateMachine {
  PNODE_CLASS(PActionCameraTarget, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;
  void InitOnce(PDNode* group) override;
  void FinalCleanup() override;
  // The name of the action camera with the same id ("" when none).
  const char* GetCameraName() const;
  int GetCameraID() const { return m_cameraID; }
  void SetCameraID(int id) {
    m_cameraID = id;
    UpdateIdText();
  }
  // The label shows the ID, or "?" for none.
  void UpdateIdText();
  PObject* GetLocator() const { return m_locator.Get(); }

 private:
  friend struct PNodeDescriptionOf<PActionCameraTarget>;
  int m_cameraID = 1;
  PNodeHandle<PObject> m_locator;
  PNodeHandle<P3DText> m_label;
};

// A surface that shows an action camera's picture: its owner's "canvasMat" on the render
// target of the camera with its CameraID.
class PActionCameraCanvas : public PStateMachine {
  PNODE_CLASS(PActionCameraCanvas, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;
  // The owner's "canvasMat", shown on its camera's target at once.
  void InitOnce(PDNode* group) override;
  int GetCameraID() const { return m_cameraID; }
  void SetCameraID(int id) {
    m_cameraID = id;
    BindRenderTarget();
  }
  // The material leaves its target and joins the one of its camera, when there is one.
  void BindRenderTarget();
  PMaterial* GetMaterial() const { return m_material; }
  PRenderTarget* GetBoundTarget() const { return m_bound.Get(); }

 private:
  friend struct PNodeDescriptionOf<PActionCameraCanvas>;
  int m_cameraID = 1;
  PMaterial* m_material = nullptr;
  PNodeHandle<PRenderTarget> m_bound;
};
