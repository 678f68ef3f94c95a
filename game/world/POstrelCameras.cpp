/*
 * Ties cameras placed in a level, the points they look at and the screens that show them together
 * by a number. A camera joins a shared list, makes its own engine camera and turns its ID into a
 * name; a render target of that name is found or created to carry its picture. Each frame the
 * camera takes its position from its locator and looks at a listed target with the same ID. A
 * screen goes from ID to camera name to render target and adds its material there, so the camera
 * must have its name and target before the screen binds.
 */
#include "game/world/POstrelCameras.h"

#include <cstdio>
#include <cstring>

#include "core/PBaseArray.h"
#include "engine/IGameState.h"
#include "engine/PNodeDescription.h"
#include "game/world/NodeAs.h"
#include "gfx/PMaterial.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/targets/PRenderTarget.h"
#include "gfx/text/P3DText.h"
#include "physics/level/PPxActor.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "services/input/PControllerMaster.h"

using gameworld::As;

namespace {

// Both lists hold plain pointers and own nothing. Cameras enter in PreInitOnce and targets in
// InitOnce, and FinalCleanup takes them out.
PBaseArray<PActionCamera> g_cameras;
PBaseArray<PActionCameraTarget> g_targets;

bool CameraEditorLevel() { return GameState().PlayingCementLevel() || GameState().InLevelEditor(); }

// The behaviour's owner: the character its entity shows, else its group.
PGroup* OwnerGroup(PBehaviour& behaviour) {
  // Each step may yield null; a behaviour without an entity, or whose entity shows no character,
  // ends at its parent group.
  auto* entity = dynamic_cast<PEntity*>(behaviour.GetBehaviourEntity());
  PObject* charRef = entity != nullptr ? entity->GetCharRefNode() : nullptr;
  auto* ref = charRef != nullptr ? charRef->AsCharRef() : nullptr;
  PGroup* owner = ref != nullptr ? ref->GetCharacter() : nullptr;
  return owner != nullptr ? owner : dynamic_cast<PGroup*>(behaviour.GetParentGroup());
}

PDNode* OwnerNode(PBehaviour& behaviour, const char* name) {
  PGroup* owner = OwnerGroup(behaviour);
  return owner != nullptr ? dynamic_cast<PDNode*>(owner->GetNodeByName(name)) : nullptr;
}

P3DText* OwnerLabel(PBehaviour& behaviour) {
  auto* object = As<PObject>(OwnerNode(behaviour, "cameraIDText"));
  return object != nullptr ? dynamic_cast<P3DText*>(object->GetShape()) : nullptr;
}

PMaterial* OwnerMaterial(PBehaviour& behaviour, const char* name) {
  PGroup* owner = OwnerGroup(behaviour);
  return owner != nullptr ? owner->GetMaterialByName(name) : nullptr;
}

// The ID in decimal, or "?" for none.
PString IdText(int id) {
  PString text;
  if (id > 0) {
    text.AppendFormat("%d", id);
  } else {
    text = "?";
  }
  return text;
}

void RebindByName(PRenderTarget* target) {
  // The cast gives null for a null target as well as for other kinds of target, so both are left
  // alone.
  if (auto* canvas = dynamic_cast<PCanvasRenderTarget*>(target)) {
    canvas->RebindCamera(nullptr);
  }
}

}  // namespace

// --- PActionCamera ---

PNODE_DESCRIPTION(PActionCamera) {
  using T = PActionCamera;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::GetCameraID, &T::SetCameraID>("CameraID").Listed(0),
      Attr::String<&T::m_cameraName, &T::m_cameraName>("CameraName").Listed(1),
      Attr::Int<&T::m_target, &T::m_target>("Target").Listed(2),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ActionCamera",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PActionCamera);

PActionCamera::PActionCamera() = default;

PActionCamera::~PActionCamera() {
  g_cameras.Remove(this);
  PLevel* level = GetCurrentLevel();
  // Without a main group the level's nodes are not touched any more; only the entry in the list
  // had to go.
  if (level == nullptr || level->GetMainGroup() == nullptr) {
    return;
  }
  if (PObject* object = m_cameraObject.Get()) {
    if (PCameraMaster* master = GetCameraMaster()) {
      // The master lets go of the camera before the object that carries it is detached and
      // deleted.
      master->RemoveCamera(m_camera.Get());
    }
    if (PDNode* parent = object->GetParent()) {
      parent->RemoveChild(object);
    }
    delete object;
  }
  // Its target no longer finds a camera of its name.
  RebindByName(FindRenderTargetByName(m_cameraName.c_str()));
}

PNode* PActionCamera::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target, [](PActionCamera& self, PActionCamera& copy) {
    // A copy starts without an ID. Keeping the original's would make the copy's UpdateCameraId
    // take the ID away from the original.
    copy.m_cameraID = 0;
    copy.m_dirty = true;
    copy.m_target = self.m_target;
  });
}

void PActionCamera::PreInitOnce(PDNode* group) {
  PStateMachine::PreInitOnce(group);
  if (g_cameras.IndexOf(this) < 0) {
    g_cameras.Add(this);
  }
  SetActive(true);
  // The engine camera is made once; a later pass keeps it and only looks up the locator and label
  // again.
  if (m_camera.Get() == nullptr) {
    PCamera* camera = CreatePCamera(kNamePrefix);
    camera->SetFocalLength(kFocalLength);
    auto* object = new PObject;
    object->SetName("actionCamTransform");
    object->CreateFrame();
    object->SetShape(camera);
    m_camera = camera;
    m_cameraObject = object;
    PLevel* level = GetCurrentLevel();
    if (PLayer* main = level != nullptr ? level->GetMainGroup() : nullptr) {
      main->AddChild(object);
      // The object is added by code, so its three initialisation passes are run here by hand, in
      // their usual order.
      object->PreInitOnce(main);
      object->InitOnce(main);
      object->PostInitOnce(main);
    }
    if (PCameraMaster* master = GetCameraMaster()) {
      master->AddCamera(camera);
    }
  }
  m_locator = As<PObject>(OwnerNode(*this, "cameraGeo"));
  m_label = OwnerLabel(*this);
  // Comes last, since it needs the label and gives its name to the camera created above.
  UpdateCameraId();
}

void PActionCamera::PostInitOnce(PDNode* group) { PStateMachine::PostInitOnce(group); }

void PActionCamera::UpdateCameraId() {
  P3DText* label = m_label.Get();
  // Without a label nothing is done and the dirty mark stays, so a later call can still do the
  // work.
  if (!m_dirty || label == nullptr) {
    return;
  }
  // An ID belongs to one camera, and the latest claim wins. The loser falls back to 0 and shows it
  // at its own next update. Cameras without an ID do not compete.
  if (m_cameraID > 0) {
    for (PActionCamera* other : g_cameras) {
      if (other != this && other->m_cameraID == m_cameraID) {
        other->m_cameraID = 0;
        other->m_dirty = true;
      }
    }
  }
  const PString text = IdText(m_cameraID);
  label->SetText(text.c_str());
  // ID 3 gives the prefix followed by 3, and no ID gives the prefix followed by a question mark.
  m_cameraName = kNamePrefix;
  m_cameraName.Append(text.c_str());
  if (PCamera* camera = m_camera.Get()) {
    camera->SetName(m_cameraName.c_str());
  }
  // Render targets look cameras up by name, so the old one is bound again only after the camera is
  // renamed; otherwise it would find this camera once more.
  if (PRenderTarget* held = m_renderTarget.Get()) {
    RebindByName(held);
  }
  m_renderTarget = nullptr;
  if (m_cameraID > 0) {
    // A target of that name may already exist, made by an earlier camera with this ID or by the
    // level; using it avoids two of one name.
    if (PRenderTarget* target = FindRenderTargetByName(m_cameraName.c_str())) {
      RebindByName(target);
      m_renderTarget = target;
    } else {
      auto* canvas = PCanvasRenderTarget::CreateNamed(m_cameraName.c_str());
      PLevel* level = GetCurrentLevel();
      if (PLayer* main = level != nullptr ? level->GetMainGroup() : nullptr) {
        // The new canvas goes under the main group and gets its initialisation passes there; this
        // camera only keeps a reference to it.
        main->AddChild(canvas);
        canvas->PreInitOnce(main);
        canvas->InitOnce(main);
        canvas->PostInitOnce(main);
      }
      m_renderTarget = canvas;
    }
  }
  m_dirty = false;
}

const PBaseArray<PActionCamera>& PActionCamera::GetCameras() { return g_cameras; }

void PActionCamera::UpdateAllCameraIds() {
  for (int i = 0; i < g_cameras.GetCount(); ++i) {
    g_cameras[i]->UpdateCameraId();
  }
}

const char* PActionCamera::GetCameraNameById(int id) {
  for (PActionCamera* camera : g_cameras) {
    if (camera->m_cameraID == id) {
      // The pointer belongs to the camera's own string, so it holds only until that camera is
      // renamed or destroyed. An unknown ID gives an empty string, not null.
      return camera->m_cameraName.c_str();
    }
  }
  return "";
}

PRenderTarget* PActionCamera::FindRenderTargetByName(const char* name) {
  PLevel* level = GetCurrentLevel();
  if (level == nullptr || name == nullptr) {
    return nullptr;
  }
  for (PNode* node : level->GetRenderTargets()) {
    // The type test comes first and is what makes the static_cast below valid.
    if (node != nullptr && node->IsOfType(PRenderTarget::s_typeId) &&
        std::strcmp(node->GetName(), name) == 0) {
      return static_cast<PRenderTarget*>(node);
    }
  }
  return nullptr;
}

void PActionCamera::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  PCamera* camera = m_camera.Get();
  // A press is the key down now and not at this camera's last frame move: the controller
  // master's own edge can pass between two input updates of one frame.
  PControllerMaster* controllers = GetControllerMaster();
  const bool viewDown = controllers != nullptr && controllers->IsKeyDown(kViewKey) != 0;
  const bool backDown = controllers != nullptr && controllers->IsKeyDown(kBackKey) != 0;
  const bool viewPressed = viewDown && !m_viewKeyDown;
  const bool backPressed = backDown && !m_backKeyDown;
  // Stored on every frame, also in editor levels, so a key already held does not count as a new
  // press later.
  m_viewKeyDown = viewDown;
  m_backKeyDown = backDown;
  if (!CameraEditorLevel() && camera != nullptr) {
    // If both keys go down in one frame, the view key wins.
    if (viewPressed) {
      camera->SetIsCurrent(1);
    } else if (backPressed) {
      POstrelCamera* gameplay = GetOstrelCamera();
      if (PCamera* back = gameplay != nullptr ? gameplay->GetCameraObject() : nullptr) {
        back->SetIsCurrent(1);
      }
    }
  }
  if (camera == nullptr) {
    return;
  }
  if (PObject* locator = m_locator.Get()) {
    // Copied on every frame, so the camera follows a locator that moves.
    camera->SetPosition(locator->GetWorldPositionValue());
  }
  // The loop does not stop at a match: with several targets of this ID, the last one in the list
  // that has a locator decides. With none, the camera keeps its former aim.
  for (PActionCameraTarget* target : g_targets) {
    PObject* at = target->GetCameraID() == m_cameraID ? target->GetLocator() : nullptr;
    if (at != nullptr) {
      camera->SetUseTargetPosition(1);
      camera->SetTargetPosition(at->GetWorldPositionValue());
    }
  }
}

void PActionCamera::FinalCleanup() {
  PStateMachine::FinalCleanup();
  // The engine camera and its object stay alive here; the destructor removes them.
  g_cameras.Remove(this);
  m_label = nullptr;
  m_locator = nullptr;
}

// --- PActionCameraTarget ---

PNODE_DESCRIPTION(PActionCameraTarget) {
  using T = PActionCameraTarget;
  // The name is the camera's: a name set or read back is dropped.
  static void DropName(T&, const char*) {}
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::GetCameraID, &T::SetCameraID>("CameraID").Listed(0),
      Attr::String<&T::GetCameraName, &DropName>("CameraName").Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ActionCameraTarget",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PActionCameraTarget);

PNode* PActionCameraTarget::Clone(PNode* target) {
  // The label does not follow a copied ID by itself, so the text is written again; without a label
  // yet, InitOnce does it.
  return PCloneFromRows<PStateMachine>(
      *this, target, [](PActionCameraTarget&, PActionCameraTarget& copy) { copy.UpdateIdText(); });
}

void PActionCameraTarget::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  // Keeps a second InitOnce from entering the target twice.
  if (g_targets.IndexOf(this) < 0) {
    g_targets.Add(this);
  }
  m_locator = As<PObject>(OwnerNode(*this, "cameraTargetGeo"));
  if (auto* actor = dynamic_cast<PPxActor*>(m_locator.Get())) {
    // The marker shows only while PlayingCementLevel holds; otherwise it is hidden, but its
    // position still serves as the aim.
    actor->SetHidden(GameState().PlayingCementLevel() ? 0 : 1);
  }
  m_label = OwnerLabel(*this);
  UpdateIdText();
}

void PActionCameraTarget::FinalCleanup() {
  PStateMachine::FinalCleanup();
  g_targets.Remove(this);
  m_locator = nullptr;
  m_label = nullptr;
}

const char* PActionCameraTarget::GetCameraName() const {
  // Looked up on each call and not stored, so the name follows the camera when its ID changes.
  return PActionCamera::GetCameraNameById(m_cameraID);
}

void PActionCameraTarget::UpdateIdText() {
  if (P3DText* label = m_label.Get()) {
    label->SetText(IdText(m_cameraID).c_str());
  }
}

// --- PActionCameraCanvas ---

PNODE_DESCRIPTION(PActionCameraCanvas) {
  using T = PActionCameraCanvas;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::GetCameraID, &T::SetCameraID>("CameraID").Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ActionCameraCanvas",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PActionCameraCanvas);

PNode* PActionCameraCanvas::Clone(PNode* target) {
  // The copy has its own material binding to make; without a material yet this does nothing, and
  // InitOnce binds later.
  return PCloneFromRows<PStateMachine>(
      *this, target,
      [](PActionCameraCanvas&, PActionCameraCanvas& copy) { copy.BindRenderTarget(); });
}

void PActionCameraCanvas::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  // The material has to be found first, because BindRenderTarget returns at once without it.
  m_material = OwnerMaterial(*this, "canvasMat");
  // The ID read with the level came before the material: bound now, so a loaded screen shows
  // its camera's picture.
  BindRenderTarget();
}

void PActionCameraCanvas::BindRenderTarget() {
  if (m_material == nullptr) {
    return;
  }
  // The material leaves its old target first, so it is never registered with two, and binding
  // again to the same target does not add it twice.
  if (PRenderTarget* old = m_bound.Get()) {
    old->RemoveMaterial(m_material);
  }
  // Stays null when no target has the camera's name, for instance with an ID that no camera
  // carries; the screen is then unbound.
  m_bound = nullptr;
  PRenderTarget* target =
      PActionCamera::FindRenderTargetByName(PActionCamera::GetCameraNameById(m_cameraID));
  if (target != nullptr) {
    target->AddMaterial(m_material);
    m_bound = target;
  }
}
