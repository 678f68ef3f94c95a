/*
 * Runs a level's menu characters, camera and extra state machines from one node. The constructor
 * registers the location with the game state, which is how GetLevelLocation finds it. InitOnce
 * then creates the camera, OnActivate starts the menu characters and combines level geometry, and
 * FrameMove drives the blender and the state machines. The pause flag is shared by the whole
 * program and does not belong to one location.
 */
#include "gamemodule/PLevelLocation.h"

#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/game/PLevelInfo.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PMenuCharacter.h"
#include "gfx/camera/PCamera.h"
#include "gfx/combine/PMeshCombine.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PLevelLocation) {
  static constexpr PClassDescription kDescription{
      .typeName = "LevelLocation",
  };
};

PNODE_DEFINE(PLevelLocation);

PLevelLocation* GetLevelLocation() {
  PGameState* state = GetGameState();
  return state != nullptr ? state->GetLevelLocationPtr() : nullptr;
}

namespace {
bool g_gamePaused = false;
}  // namespace

bool IsGamePaused() { return g_gamePaused; }
void SetGamePaused(bool paused) { g_gamePaused = paused; }

PLevelLocation::PLevelLocation() {
  // The newest location replaces an earlier registration. Without a game state the location still
  // exists but GetLevelLocation cannot find it.
  if (PGameState* state = GetGameState()) {
    state->SetLevelLocation(this);
  }
}

PLevelLocation::~PLevelLocation() {
  // Only its own registration: a location made since stays current.
  PGameState* state = GetGameState();
  if (state != nullptr && state->GetLevelLocationPtr() == this) {
    state->SetLevelLocation(nullptr);
  }
}

void PLevelLocation::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  if (PGameState* state = GetGameState()) {
    if (PLevelInfo* info = state->GetCurrentLevel()) {
      // The level info takes this node's name as its level name.
      info->SetLevelName(GetName());
    }
  }
  m_camera = CreatePCamera(kCameraName);
  m_camera->SetUseTargetPosition(0);
  // The camera hangs in the scene as the shape of this object, which becomes a sibling of the
  // location. Without a parent it is created but not added to the scene.
  m_cameraTransform = new PObject;
  m_cameraTransform->SetName(kCameraTransformName);
  m_cameraTransform->SetShape(m_camera);
  if (PDNode* parent = GetParent()) {
    parent->AddChild(m_cameraTransform);
  }
  m_camera->SetIsCurrent(1);
  m_blender.SetCamera(m_camera);
}

void PLevelLocation::FrameMove(float dt) {
  // The location's own state machine moves even while the game is paused; only the blender and the
  // added machines stand still.
  PStateMachine::FrameMove(dt);
  if (IsGamePaused()) {
    return;
  }
  m_blender.FrameMove(dt);
  for (int i = 0; i < m_stateMachines.GetCount(); ++i) {
    m_stateMachines[i]->FrameMove(dt);
  }
}

void PLevelLocation::SetActive(bool active) {
  // Repeating the current state does nothing, so the base class is not asked to activate twice.
  if (active == GetActive()) {
    return;
  }
  PStateMachine::SetActive(active);
}

void PLevelLocation::OnActivate() {
  for (int i = 0; i < m_menuCharacters.GetCount(); ++i) {
    PMenuCharacter* menu = m_menuCharacters[i];
    // The listener is added before the character is activated, so events sent during activation
    // can already reach the location.
    menu->RegisterEventListener(this);
    menu->SetActive(true);
  }
  PStateMachine::OnActivate();
  // The level's static characters that ask for it are drawn as one combined character, once
  // every character and layer of the level is set up.
  CombineLevelGeometry(GetCurrentLevel());
}

void PLevelLocation::FinalCleanup() {
  for (int i = 0; i < m_menuCharacters.GetCount(); ++i) {
    // Undoes the registration made in OnActivate. The group registration from AddMenuCharacter is
    // separate and is undone by RemoveMenuCharacter.
    m_menuCharacters[i]->DeregisterEventListener(this);
  }
  PStateMachine::FinalCleanup();
}

void PLevelLocation::AddMenuCharacter(PMenuCharacter* menu) {
  // A character's behaviours may pass the pre-initialisation more than once (screen layers).
  if (menu == nullptr || m_menuCharacters.IndexOf(menu) >= 0) {
    return;
  }
  menu->RegisterEventGroupListener(eMenuEvent::kGroupId, this);
  m_menuCharacters.Add(menu);
}

void PLevelLocation::RemoveMenuCharacter(PMenuCharacter* menu) {
  const int index = m_menuCharacters.IndexOf(menu);
  // An unknown character is ignored, so removing one twice does no harm.
  if (index < 0) {
    return;
  }
  menu->DeregisterEventGroupListener(eMenuEvent::kGroupId, this);
  m_menuCharacters.RemoveAt(index);
}

PMenuCharacter* PLevelLocation::GetMenuCharacterByType(int typeId) const {
  for (int i = 0; i < m_menuCharacters.GetCount(); ++i) {
    // With several characters of one type, the one added first is returned.
    if (m_menuCharacters[i]->GetUpperType() == typeId) {
      return m_menuCharacters[i];
    }
  }
  return nullptr;
}

void PLevelLocation::RemoveStateMachine(PStateMachine* machine) {
  // Runs from the end because RemoveAt moves later entries down. With A, B, B and B to remove,
  // indices 2 and 1 go and A stays; counting upwards would skip the second B.
  for (int i = m_stateMachines.GetCount() - 1; i >= 0; --i) {
    if (m_stateMachines[i] == machine) {
      m_stateMachines.RemoveAt(i);
    }
  }
}

void PLevelLocation::RemoveModelCharacter(PModelCharacter* character) {
  // Duplicates are removed as well, again from the end so that no entry is skipped.
  for (int i = m_modelCharacters.GetCount() - 1; i >= 0; --i) {
    if (m_modelCharacters[i] == character) {
      m_modelCharacters.RemoveAt(i);
    }
  }
}
