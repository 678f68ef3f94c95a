/*
 * Provides three independent behaviours for animation and cameras. One starts a clip from its list
 * of names whenever its player is not playing. One limits a mix to part of the body: PreMix
 * switches channels on or off by the clip's name suffix and PostMix switches them all on again, so
 * the two belong around the same mix. The last turns camera names into cameras on activation,
 * switches between them with the digit keys and can aim the current one at an object highlighted
 * in the editor.
 */
#include "gamemodule/PCharacterBehaviours.h"

#include <cstring>

#include "anim/PAniClip.h"
#include "anim/control/PAniChannel.h"
#include "anim/control/PAniController.h"
#include "anim/play/PAniPlayer.h"
#include "core/PRandom.h"
#include "engine/PNodeDescription.h"
#include "engine/script/PEditorMaster.h"
#include "engine/script/PPythonMaster.h"
#include "gamemodule/PScriptLists.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObject.h"
#include "services/input/PControllerMaster.h"

namespace {

// The scan codes of the digit keys 1 to 9, then 0.
constexpr int kKeyOne = 2;
constexpr int kKeyNine = 10;
constexpr int kKeyZero = 11;
constexpr int kKeyCodes = 256;

// The clip of exactly that name in the controller, or null.
PAniClip* ExactClip(PAniController* controller, const char* name) {
  PAniClipBlender& blender = controller->GetAniClipBlender();
  for (int i = 0; i < blender.GetAniClipCount(); ++i) {
    PAniClip* clip = blender.GetAniClip(i);
    if (clip != nullptr && std::strcmp(clip->GetName(), name) == 0) {
      return clip;
    }
  }
  return nullptr;
}

// Null when the player has no controller or its clip index lies outside the controller's clips, so
// callers need only one test.
PAniClip* CurrentClip(PAniPlayer* player) {
  PAniController* controller = player->GetAniControl();
  if (controller == nullptr) {
    return nullptr;
  }
  PAniClipBlender& blender = controller->GetAniClipBlender();
  const int index = player->GetClip();
  return index >= 0 && index < blender.GetAniClipCount() ? blender.GetAniClip(index) : nullptr;
}

// Plain functions give the attribute and script rows below something to bind to. Names added this
// way bypass AddIdleAnim, so they are not checked against the clips and get no random-start flag.
void AddIdleName(PIdleAnimPlayer& p, const char* name) { p.GetIdleAnims().Add(name); }
PStringArray& IdleNames(PIdleAnimPlayer& p) { return p.GetIdleAnims(); }
void AddCameraName(PCameraKeyboardSwitcher& s, const char* name) { s.GetCameraNames().Add(name); }
PStringArray& CameraNames(PCameraKeyboardSwitcher& s) { return s.GetCameraNames(); }

}  // namespace

// ---- idle animations ----

PNODE_DESCRIPTION(PIdleAnimPlayer) {
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&IdleNames, &AddIdleName>("IdleAnims").Listed(1),
      Script::Method<&IdleNames>("GetIdleAnims"),
      Script::Action<+[](PIdleAnimPlayer& p, int index, const char* text) {
        SetScriptListAt(p.GetIdleAnims(), index, text);
      }>("SetIdleAnims"),
  };
  static constexpr PClassDescription kDescription{.typeName = "IdleAnimPlayer", .rows = kRows};
};
PNODE_DEFINE(PIdleAnimPlayer);

PNode* PIdleAnimPlayer::Clone(PNode* target) {
  return CloneWithValues(*this, target, [](PIdleAnimPlayer& from, PIdleAnimPlayer& to) {
    for (int i = 0; i < from.m_idleAnims.GetCount(); ++i) {
      to.m_idleAnims.Add(from.m_idleAnims[i].c_str());
    }
  });
}

void PIdleAnimPlayer::SetAniPlayer(PAniPlayer* player) { m_player = player; }

PAniPlayer* PIdleAnimPlayer::GetAniPlayer() const { return m_player.Get(); }

void PIdleAnimPlayer::ClearIdleAnims() {
  m_idleAnims.Clear();
  // Cleared with the names because a flag belongs to the name at the same index.
  m_randomStart.clear();
}

int PIdleAnimPlayer::GetRandomStart(int i) const {
  // Names added through the attribute may have no flag yet; they read as 0, which means a start at
  // the beginning.
  return i >= 0 && i < int(m_randomStart.size()) ? m_randomStart[std::size_t(i)] : 0;
}

// With a controller present, a name without an exactly matching clip is dropped. Without one the
// name is accepted unchecked, and clipFlag is not stored anywhere.
void PIdleAnimPlayer::AddIdleAnim(const char* name, int randomStart, int clipFlag) {
  if (name == nullptr) {
    return;
  }
  PAniPlayer* player = m_player.Get();
  PAniController* controller = player != nullptr ? player->GetAniControl() : nullptr;
  if (controller != nullptr) {
    PAniClip* clip = ExactClip(controller, name);
    if (clip == nullptr) {
      return;
    }
    // The flag lives on the clip itself, where FrameMove reads it to decide about the repeat
    // blend.
    clip->SetClipFlags(clipFlag);
  }
  // Names added through the attribute or a script have no flag: the flags catch up first.
  m_randomStart.resize(std::size_t(m_idleAnims.GetCount()), 0);
  m_idleAnims.Add(name);
  // With three unflagged names, the resize makes three zeros, the new name takes index 3 and this
  // flag lands at index 3 as well.
  m_randomStart.push_back(randomStart);
}

// Works only while the player stands still: it picks a name, sets the clip and starts it once.
// While that plays, calls return early, and the next pick comes after it stops.
void PIdleAnimPlayer::FrameMove(float dt) {
  (void)dt;
  PAniPlayer* player = m_player.Get();
  const int count = m_idleAnims.GetCount();
  if (player == nullptr || player->GetPlay() || count == 0) {
    return;
  }
  // A single name needs no random draw.
  const int index = count == 1 ? 0 : RandomInt(0, count);
  // Read before SetClipByName changes it, so the test below can tell a repeat from a new clip.
  const int previous = player->GetClip();
  player->SetClipByName(m_idleAnims[index].c_str());
  PAniClip* clip = CurrentClip(player);
  if (clip != nullptr && clip->GetClipFlags() == 0 && player->GetClip() == previous) {
    // The same clip again: it blends from the pose it ended in.
    player->GetAniControl()->GetAniClipBlender().StartBlend(kRepeatBlendSpeed);
  }
  player->SetPlay(true);
  // Without looping the clip can come to an end, which is what lets a later call choose again.
  player->SetLoop(false);
  player->SetStartTime(0.0f);
  player->SetEndTime(1.0f);
  // The random time spans the same 0 to 1 range as the start and end set above. The flag is looked
  // up with the index of the chosen name.
  player->SetTime(GetRandomStart(index) != 0 ? RandomFloat(0.0f, 1.0f) : 0.0f);
}

// ---- upper-body mixer ----

PNODE_DESCRIPTION(PModelAniMixer) {
  // Every attribute query answers empty: no own rows and none of the bases'.
  static constexpr PClassDescription kDescription{.typeName = "ModelAniMixer",
                                                  .chain = kChainEnd,
                                                  .listChain = kChainEnd,
                                                  .block = PBlockForm::kNone};
};
PNODE_DEFINE(PModelAniMixer);

PModelAniMixer::PModelAniMixer() { SetName("aniMixerDance"); }

// The name must be longer than the suffix. For a suffix "_x", "run_x" has length 5 and is compared
// from offset 3, so it matches; "_x" alone fails because 2 is not greater than 2. A null name
// never matches.
bool PModelAniMixer::EndsWithSuffix(const char* name, const char* suffix) {
  if (name == nullptr) {
    return false;
  }
  const std::size_t length = std::strlen(name);
  const std::size_t tail = std::strlen(suffix);
  return length > tail && std::strcmp(name + length - tail, suffix) == 0;
}

void PModelAniMixer::PreMix(PAniPlayer* player) {
  // A null player gives a null clip name, which fails both suffix tests, so the function returns
  // before player is dereferenced.
  const char* clip = player != nullptr ? player->GetClipName() : nullptr;
  const bool upper = EndsWithSuffix(clip, kUpperSuffix);
  if (!upper && !EndsWithSuffix(clip, kOthersSuffix)) {
    return;
  }
  PAniController* controller = player->GetAniControl();
  if (controller == nullptr) {
    return;
  }
  for (PAniChannel* channel : controller->GetAniChannels()) {
    if (channel == nullptr) {
      continue;
    }
    // Setting the target again classifies a channel whose target was bound unclassified.
    if (channel->GetBodyPartFlags() == 0 && channel->GetTarget() != nullptr) {
      channel->SetTarget(channel->GetTarget());
    }
    const bool upperBody = (channel->GetBodyPartFlags() & PAniChannel::kSpine) != 0;
    // A clip with the upper suffix keeps the spine channels and turns the rest off; one with the
    // others suffix does the reverse. A channel whose flags are still 0 counts as not being upper
    // body.
    channel->SetActive(upper == upperBody);
  }
}

// Does not look at the clip name, so the channels come back even if the clip changed since PreMix.
// Channels that were inactive before PreMix are switched on as well.
void PModelAniMixer::PostMix(PAniPlayer* player) {
  PAniController* controller = player != nullptr ? player->GetAniControl() : nullptr;
  if (controller == nullptr) {
    return;
  }
  for (PAniChannel* channel : controller->GetAniChannels()) {
    if (channel != nullptr) {
      channel->SetActive(true);
    }
  }
}

// ---- camera switcher ----

PNODE_DESCRIPTION(PCameraKeyboardSwitcher) {
  using C = PCameraKeyboardSwitcher;
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&CameraNames, &AddCameraName>("CameraNames").Listed(1),
      Attr::Int<&C::m_currCam, &C::SetCurrCam>("CurrCam").Listed(2),
      Attr::Bool<&C::m_useSelectionAsTarget, &C::SetUseSelectionAsTarget>("UseSelectionAsTarget")
          .Listed(3),
      Script::Method<&CameraNames>("GetCameraNames"),
      Script::Action<+[](C& s, int index, const char* text) {
        SetScriptListAt(s.GetCameraNames(), index, text);
      }>("SetCameraNames"),
      Script::Method<&C::GetCurrCam>("GetCurrCam"),
      Script::Action<&C::SetCurrCam>("SetCurrCam"),
      Script::Action<&C::SetUseSelectionAsTarget>("SetUseSelectionAsTarget"),
      Script::Method<&C::GetUseSelectionAsTarget>("GetUseSelectionAsTarget"),
  };
  static constexpr PClassDescription kDescription{.typeName = "CameraKeyboardSwitcher",
                                                  .rows = kRows};
};
PNODE_DEFINE(PCameraKeyboardSwitcher);

PCameraKeyboardSwitcher::PCameraKeyboardSwitcher() = default;
PCameraKeyboardSwitcher::~PCameraKeyboardSwitcher() = default;

PCamera* PCameraKeyboardSwitcher::GetCamera(int i) const {
  // Null for an index outside the list and also for a name that gave no camera.
  return i >= 0 && i < int(m_cameras.size()) ? m_cameras[std::size_t(i)].Get() : nullptr;
}

PCamera* PCameraKeyboardSwitcher::GetDefaultCamera() const { return m_defaultCamera.Get(); }

PNode* PCameraKeyboardSwitcher::Clone(PNode* target) {
  using C = PCameraKeyboardSwitcher;
  return CloneWithValues(*this, target, [](C& from, C& to) {
    for (int i = 0; i < from.m_cameraNames.GetCount(); ++i) {
      to.m_cameraNames.Add(from.m_cameraNames[i].c_str());
    }
    // Uses the setter, so a copy whose index is still 0 first records the camera that is current
    // now as its default.
    to.SetCurrCam(from.m_currCam);
  });
}

void PCameraKeyboardSwitcher::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  // Off and then on gives a real change of state even if the behaviour was already active;
  // OnActivate is what fills m_cameras.
  SetActive(false);
  SetActive(true);
}

// Looks the names up afresh, so a name changed while active has no effect until the next
// activation.
void PCameraKeyboardSwitcher::OnActivate() {
  PBehaviour::OnActivate();
  m_cameras.clear();
  PLevel* level = GetCurrentLevel();
  for (int i = 0; i < m_cameraNames.GetCount(); ++i) {
    const char* name = m_cameraNames[i].c_str();
    PDNode* node = level != nullptr ? level->GetObjectByName(name) : nullptr;
    PCamera* camera = nullptr;
    // A camera is the shape of an object node, so both the node's and the shape's type are checked
    // before the casts.
    if (node != nullptr && node->IsOfType(PObject::s_typeId)) {
      PShape* shape = static_cast<PObject*>(node)->GetShape();
      if (shape != nullptr && shape->IsOfType(PCamera::s_typeId)) {
        camera = static_cast<PCamera*>(shape);
      }
    }
    // Only a missing node is reported. A node that exists but holds no camera gives a null slot
    // without a message, and without a level every name is reported.
    if (node == nullptr) {
      GetPythonMaster()->Printf("WARNING cant find camera '%s' in level.\n", name);
    }
    // A null is stored too, so that slot i keeps matching name i.
    m_cameras.emplace_back(camera);
  }
}

void PCameraKeyboardSwitcher::OnDeactivate() {
  PBehaviour::OnDeactivate();
  // A default is recorded by SetCurrCam, so deactivating before any such call leaves the current
  // camera as it is.
  if (PCamera* camera = m_defaultCamera.Get()) {
    GetCameraMaster()->SetCurrentCamera(camera, 0);
  }
}

void PCameraKeyboardSwitcher::SetCurrCam(int index) {
  // The default is recorded only when leaving index 0. Going 0, 3, 5, 0 records the camera before
  // 3, does not replace it at 5, and returns to it at the end.
  if (m_currCam == 0) {
    m_defaultCamera = GetCameraMaster()->GetCurrentCamera();
  }
  m_currCam = index;
  // While inactive the index is stored but no camera is switched.
  if (!GetActive()) {
    return;
  }
  if (index == 0) {
    if (PCamera* camera = m_defaultCamera.Get()) {
      GetCameraMaster()->SetCurrentCamera(camera, 0);
    }
  } else if (PCamera* camera = GetCamera(index)) {
    GetCameraMaster()->SetCurrentCamera(camera, 0);
  }
}

void PCameraKeyboardSwitcher::SetUseSelectionAsTarget(int value) {
  // Only a change of the value acts, so setting the same value again does not pick a new target.
  if (value == m_useSelectionAsTarget) {
    return;
  }
  m_useSelectionAsTarget = value;
  if (value == 0) {
    m_target = nullptr;
    return;
  }
  PEditorMaster* editor = GetEditorMaster();
  editor->GetHighlightedObjects();
  // The highlighted object is taken once, at this moment; later changes of the highlight are not
  // followed. With nothing highlighted, m_target is left as it was.
  if (editor->GetHighlightedCount() > 0) {
    m_target = editor->GetHighlighted(0);
  }
}

void PCameraKeyboardSwitcher::FrameMove(float dt) {
  PBehaviour::FrameMove(dt);
  PControllerMaster* input = GetControllerMaster();
  // Codes run upwards, so of several digits pressed in one frame the last takes effect, and 0
  // (code 11) beats 1 to 9.
  for (int code = 0; code < kKeyCodes; ++code) {
    if (input == nullptr || input->WasKeyPressed(code) == 0) {
      continue;
    }
    if (code >= kKeyOne && code <= kKeyNine) {
      // Code 4 is the key 3: 4 - 2 + 1 = 3.
      SetCurrCam(code - kKeyOne + 1);
    } else if (code == kKeyZero) {
      SetCurrCam(0);
    }
  }
  PNode* target = m_target.Get();
  // Read after the key loop, so a camera switched to in this frame is aimed in the same frame.
  PCamera* camera = GetCameraMaster()->GetCurrentCamera();
  // Index 0 is excluded, so the default camera is not turned towards the target. The type check
  // guards the cast below.
  if (target != nullptr && m_currCam > 0 && camera != nullptr &&
      target->IsOfType(PObject::s_typeId)) {
    camera->SetTargetPosition(static_cast<PObject*>(target)->GetWorldPositionValue());
  }
}
