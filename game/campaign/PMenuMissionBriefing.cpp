/*
 * Fills the briefing contract's texts and drives its signing. Entering the screen starts a looping
 * idle clip; FrameMove then uses the animation player itself as the state: the idle clip waits for
 * the advance press, a one-shot clip still playing is the signing, and a stopped or other looping
 * clip starts gameplay. The texts are written separately by ShowMission, through the handles that
 * PostInitOnce looked up.
 */
#include "game/campaign/PMenuMissionBriefing.h"

#include <cstring>

#include "anim/play/PAniPlayer.h"
#include "engine/PNodeDescription.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "engine/PTextFormat.h"
#include "game/campaign/PTextFill.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"

PNODE_DESCRIPTION(PMenuMissionBriefing) {
  static constexpr PClassDescription kDescription{.typeName = "MenuMissionBriefing",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PMenuMissionBriefing);

namespace {

// A missing object, or one whose shape is not 3D text, is passed over silently, so the contract
// may lack either text.
void SetShapeText(PObject* object, const char* text) {
  PShape* shape = object != nullptr ? object->GetShape() : nullptr;
  if (shape != nullptr && shape->IsOfType(P3DText::s_typeId)) {
    static_cast<P3DText*>(shape)->SetText(text);
  }
}

}  // namespace

PNode* PMenuMissionBriefing::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

void PMenuMissionBriefing::PostInitOnce(PDNode* group) {
  PMenuCharacter::PostInitOnce(group);
  if (PCharacter* character = GetCharacter()) {
    m_nameText = dynamic_cast<PObject*>(character->GetObjectByName("txtMissionName"));
    m_goalText = dynamic_cast<PObject*>(character->GetObjectByName("txtGoal"));
  }
}

// The loop runs to the end instead of stopping at the first match, so the last fitting index wins
// even if the counts are not sorted. Counts of 0, 2 and 5 with 3 failures give index 1; counts of
// 2 and 5 with no failures give -1.
int PMenuMissionBriefing::ChooseHint(const POstrelMission& mission, int failures) {
  const PStdArray<int>& counts = mission.GetHintFailCounts();
  int hint = -1;
  for (int i = 0; i < counts.GetCount(); ++i) {
    if (counts[i] <= failures) {
      hint = i;
    }
  }
  return hint;
}

void PMenuMissionBriefing::ShowMission(POstrelMission* mission) {
  if (mission == nullptr) {
    return;
  }
  PString key;
  key.Format("/global/missions/%s/name", mission->GetName());
  const char* name = GetRessourceMaster()->GetText(key.c_str(), 0);
  SetShapeText(m_nameText.Get(), name != nullptr && name[0] != '\0' ? name : kNoName);

  PString price;
  FormatThousands(price, mission->GetContractReward());
  PString goal;
  FillTextKey(goal, "/global/menuMissionBriefing/contractPrice", {PTextArg::Digits(price.c_str())});
  SetShapeText(m_goalText.Get(), goal.c_str());

  POstrelMissionManager* manager = GetMissionManager();
  if (manager == nullptr || manager->GetPlayMode() != POstrelMissionManager::kPlayCampaign) {
    SetText("txtHint", "");
    return;
  }
  if (mission->GetLevelRecord() != nullptr) {
    return;
  }
  PKWProfile* profile = GetCurrentProfile();
  PKWProfileMissionData* data = profile != nullptr ? profile->GetMissionData(mission) : nullptr;
  // Without a profile or mission data the player counts as never having failed, so a hint whose
  // count is 0 can still be chosen.
  const int hint = ChooseHint(*mission, data != nullptr ? data->GetMissionFailedCount() : 0);
  PString hintKey;
  if (hint >= 0) {
    hintKey.Format("/global/missions/%s/hintText%d", mission->GetName(), hint);
  }
  SetText("txtHint", hintKey.c_str());
}

// FrameMove knows the signing by a playing clip that does not loop, so this has to stay a one-shot
// clip.
void PMenuMissionBriefing::SignContract() {
  if (PAniPlayer* player = GetAniPlayer()) {
    player->PlayOnce(kSignClip, 0.0f, 1.0f);
  }
}

bool PMenuMissionBriefing::TakeAdvancePress() {
  PController* controller = GetControllerMaster()->GetActiveController();
  if (controller == nullptr || controller->WasButtonPressed(kAdvanceButton) == 0) {
    return false;
  }
  // Read as held from now on: no later reader sees the press this frame.
  const_cast<PKeyButton*>(controller->GetButton(kAdvanceButton))->previous = 1;
  return true;
}

void PMenuMissionBriefing::StartGameplay() {
  if (PLevelLocation* location = GetLevelLocation()) {
    location->SetStateWithTransition(kGameplayStart, "blank");
  }
}

void PMenuMissionBriefing::FrameMove(float dt) {
  PAniPlayer* player = GetAniPlayer();
  if (GetStateIndex() == ENABLED && player != nullptr) {
    const char* clip = player->GetClipName();
    if (std::strcmp(clip, kIdleClip) == 0) {
      if (TakeAdvancePress()) {
        SignContract();
      }
    } else {
      const bool signing = player->GetPlay() && !player->GetLoop();
      // The order of the test matters: a press is consumed only while the signing still plays. A
      // clip that ended by itself leads on to gameplay without taking one.
      if (!signing || TakeAdvancePress()) {
        if (signing) {
          player->WindUp();
          player->SetPlay(false);
        }
        StartGameplay();
      }
    }
  }
  PMenuCharacter::FrameMove(dt);
}

void PMenuMissionBriefing::OnStateChanged() {
  PMenuCharacter::OnStateChanged();
  const int state = GetStateIndex();
  PAniPlayer* player = GetAniPlayer();
  // A clip that already plays is left alone, so reaching ENABLED after TRANSITION_IN does not
  // restart the idle loop.
  if ((state == TRANSITION_IN || state == ENABLED) && player != nullptr && !player->GetPlay()) {
    player->PlayLoop(kIdleClip);
  }
}
