/*
 * Runs a globe that spins while nothing is selected and turns to a stored orientation once a city
 * or mission is chosen. ShowCity sets the selection and the state; OnStateChanged then stops or
 * restarts the spin and has RefreshCityDots pick the clip of each dot. FrameMove advances the
 * turn, moves the dots along with the globe and stretches the links between neighbouring dots.
 * List entries, orientations, dots and locators are matched by index, so they must keep the same
 * order. Unlocks and stars are read from the current profile or the mission entry.
 */
#include "game/frontend/PEarthDisplays.h"

#include <cmath>
#include <string>

#include "anim/play/PAniPlayer.h"
#include "core/PMatrix.h"
#include "engine/PNodeDescription.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/campaign/POstrelSurvivalCity.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PMainEarthDisplay) {
  static constexpr PClassDescription kDescription{.typeName = "MainEarthDisplay",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PMainEarthDisplay);

PNODE_PLAIN_DEFINE(PMainEarthDisplayMobile, PStateMachine, "MainEarthDisplayMobile");

namespace {

PKWProfile* CurrentProfile() {
  PKWProfileManager* profiles = GetProfileManager();
  return profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
}

POstrelCity* AsCity(PNode* entry) {
  return entry != nullptr && entry->IsOfType(POstrelCity::s_typeId)
             ? static_cast<POstrelCity*>(entry)
             : nullptr;
}

POstrelMission* AsMission(PNode* entry) {
  return entry != nullptr && entry->IsOfType(POstrelMission::s_typeId)
             ? static_cast<POstrelMission*>(entry)
             : nullptr;
}

// The follower's target with the minimum speed of its flag.
void SetTarget(PSmoothDampValue& follower, float target) {
  follower.target = target;
  if (follower.limit != 0) {
    // The floor is 3% of the distance left when the target is set: from 0 to 1 it is 0.03. Because
    // it depends on the current value, a follower has to be put back to its start before this
    // call, not after.
    follower.minimumSpeed = 0.03f * (target - follower.value);
  }
}

void SetParams(PSmoothDampValue& follower) {
  follower.damping = 1e-6f;
  follower.stiffness = 0.2f;
  follower.rest = 0.01f;
  // A nonzero limit is what makes SetTarget work out a minimum speed, so the parameters have to be
  // set before the first target.
  follower.limit = 1;
}

PAniPlayer* PlayerOf(PCharacter* character) {
  return character != nullptr ? dynamic_cast<PAniPlayer*>(character->GetChildByName("aniPlayer"))
                              : nullptr;
}

// A null group, an unknown name and a node of another type all give null, so lookups can be
// chained and only the final result needs a test.
PObject* DependencyObject(PGroup* group, const char* name) {
  return group != nullptr ? dynamic_cast<PObject*>(group->GetDependencyNodeByName(name)) : nullptr;
}

PObject* ChildObject(PGroup* group, const char* name) {
  return group != nullptr ? dynamic_cast<PObject*>(group->GetObjectByName(name)) : nullptr;
}

}  // namespace

// A city is looked up by name in the profile and counts as locked without one, while a mission
// carries its own flag and needs no profile. Null or an entry of another type is locked.
bool IMainEarthDisplay::IsCityUnlocked(PNode* entry) {
  PKWProfile* profile = CurrentProfile();
  if (POstrelCity* city = AsCity(entry)) {
    return profile != nullptr && profile->IsCityUnlocked(city->GetName());
  }
  if (POstrelMission* mission = AsMission(entry)) {
    return mission->GetUnlocked() != 0;
  }
  return false;
}

bool IMainEarthDisplay::IsCityUnlockSeen(PNode* entry) {
  if (POstrelCity* city = AsCity(entry)) {
    PKWProfile* profile = CurrentProfile();
    PKWProfileCityData* record =
        profile != nullptr ? profile->GetCityData().FindByName(city->GetName()) : nullptr;
    return record != nullptr && record->GetUnlockShown();
  }
  // A mission always counts as seen, so selecting one never starts the reveal in RefreshCityDots.
  return AsMission(entry) != nullptr;
}

int IMainEarthDisplay::GetCityStars(PNode* entry) {
  PKWProfile* profile = CurrentProfile();
  if (profile == nullptr) {
    return 0;
  }
  if (POstrelCity* city = AsCity(entry)) {
    return profile->GetCityStars(city->GetName());
  }
  if (POstrelMission* mission = AsMission(entry)) {
    PKWProfileMissionData* record = profile->GetMissionData(mission);
    const int rank = record != nullptr ? mission->GetRankIndex(record->GetMissionScore()) : -1;
    // Rank 0 is the best: ranks 0, 1 and 2 give 3, 2 and 1 stars. A mission without a record has
    // rank -1 and gives 0.
    return rank < 0 ? 0 : 3 - rank;
  }
  return 0;
}

int IMainEarthDisplay::GetCityMaxStars(PNode* entry) {
  // Tested ahead of the general city, so a survival city stays at 3 whatever its number of
  // missions. Any other city has 3 per mission, for example 15 for five missions.
  if (entry != nullptr && entry->IsOfType(POstrelSurvivalCity::s_typeId)) {
    return 3;
  }
  if (POstrelCity* city = AsCity(entry)) {
    return 3 * city->GetMissions().GetCount();
  }
  return AsMission(entry) != nullptr ? 3 : 0;
}

PMainEarthDisplay::PMainEarthDisplay() {
  AddState("PMainEarthDisplay::EARTH_ROTATING");
  AddState("PMainEarthDisplay::EARTH_DISPLAYING_CITY");
  SetActivatedStateIndex(EARTH_ROTATING);
}

PNode* PMainEarthDisplay::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

void PMainEarthDisplay::PostInitOnce(PDNode* group) {
  PBehaviour::PostInitOnce(group);
  PLevel* level = GetCurrentLevel();
  auto* characters =
      level != nullptr ? dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters()) : nullptr;
  PCharacter* earth = characters != nullptr ? characters->GetCharacterByName(kCharacter) : nullptr;
  m_spinPlayer = earth != nullptr
                     ? dynamic_cast<PAniPlayer*>(earth->GetDependencyNodeByName("earthAniPlayer"))
                     : nullptr;
  m_earthRoot = DependencyObject(earth, "earthRoot");
  m_spinObject = DependencyObject(earth, "rotEarth");
  m_inverseTransform = DependencyObject(earth, "earthInverseTransform");
  PGroup* layer = level != nullptr ? level->GetLayer(kLayer, this) : nullptr;
  m_orientations.Clear();
  // Numbering must start at 0 without gaps, since the first missing name ends the search: with
  // earth_0, earth_1 and earth_3 only two are found. A null layer ends it at once. The count found
  // here also bounds the search for dots and locators below.
  for (int i = 0;; ++i) {
    PObject* orientation = ChildObject(layer, ("earth_" + std::to_string(i)).c_str());
    if (orientation == nullptr) {
      break;
    }
    m_orientations.Add(orientation);
  }
  SetParams(m_rotationProgress);
  SetParams(m_unspinProgress);
  if (m_earthRoot != nullptr) {
    // Taken before any turn has moved the root, as this is the pose RotateTo goes back to when the
    // selection is dropped.
    m_homeRotation = m_earthRoot->GetQuaternion();
  }
  m_dots.Clear();
  m_locators.Clear();
  for (int i = 0; i < m_orientations.GetCount(); ++i) {
    auto* dot = dynamic_cast<POCharRef*>(
        layer != nullptr ? layer->GetObjectByName(("cityDotRef" + std::to_string(i)).c_str())
                         : nullptr);
    // Missing dots and locators are left out rather than stored as null, which moves later ones
    // down an index. Each number therefore needs both its dot and its locator for the pairs in
    // FrameMove to match.
    if (dot != nullptr) {
      m_dots.Add(dot);
    }
    if (PObject* locator = ChildObject(earth, ("cityDotLocator" + std::to_string(i)).c_str())) {
      m_locators.Add(locator);
    }
  }
}

int PMainEarthDisplay::ListCount() const {
  return m_cityList != nullptr ? m_cityList->GetCount() : 0;
}

PNode* PMainEarthDisplay::ListEntry(int index) const {
  return index >= 0 && index < ListCount() ? (*m_cityList)[index] : nullptr;
}

// Starts a turn from the root's present rotation, so a new target in mid-turn causes no jump. The
// target is kept by address, not copied: it must outlive the turn, and a repeated call with the
// same address leaves the running turn alone.
void PMainEarthDisplay::RotateTo(const PQuat& target) {
  if (m_rotationTarget == &target) {
    return;
  }
  if (m_earthRoot != nullptr) {
    m_rotationStart = m_earthRoot->GetQuaternion();
  }
  m_rotationProgress.Reset(0.0f);
  SetTarget(m_rotationProgress, 1.0f);
  m_rotationTarget = &target;
}

void PMainEarthDisplay::UpdateRotation(float dt) {
  if (m_rotationTarget != nullptr) {
    // Read before the update, so the turn ends only after a frame has been drawn with t at 1 or
    // more, which puts the root on the target before the pointer is cleared.
    const float t = m_rotationProgress.value;
    m_rotationProgress.Update(dt);
    if (m_earthRoot != nullptr) {
      PQuat q;
      QuatSlerp(q, m_rotationStart, *m_rotationTarget, t);
      m_earthRoot->SetQuaternion(q);
    }
    if (t >= 1.0f) {
      m_rotationTarget = nullptr;
    }
  }
  // The unspin runs beside the turn with its own progress, and rests once its value is exactly 1.
  if (m_unspinProgress.value != 1.0f) {
    m_unspinProgress.Update(dt);
    if (m_inverseTransform != nullptr) {
      PQuat q;
      QuatSlerp(q, m_unspinStart, m_unspinTarget, m_unspinProgress.value);
      m_inverseTransform->SetQuaternion(q);
    }
  }
}

// Selects the entry, turns the globe to it and gives each dot its clip. Null hides all dots and
// clears the selection. An entry that is not in the list leaves a at -1, so the globe does not
// turn.
void PMainEarthDisplay::RefreshCityDots(PNode* entry) {
  m_selected = entry;
  int a = -1;
  for (int i = 0; i < ListCount() && a < 0; ++i) {
    if ((*m_cityList)[i] == entry) {
      a = i;
    }
  }
  if (a >= 0 && a < m_orientations.GetCount()) {
    RotateTo(m_orientations[a]->GetQuaternion());
  }
  // Set before the loop, which uses it for the reveal clip; UpdateConnections reads it too, to
  // show a link to a city whose unlock has not been seen yet.
  m_revealPending = entry != nullptr && IsCityUnlocked(entry) && !IsCityUnlockSeen(entry);
  for (int i = 0; i < m_dots.GetCount(); ++i) {
    POCharRef* dot = m_dots[i];
    if (i >= ListCount() || entry == nullptr) {
      dot->SetVisible(0);
      continue;
    }
    dot->SetVisible(1);
    PNode* e = ListEntry(i);
    PCharacter* character = dot->GetCharacter();
    PAniPlayer* player = PlayerOf(character);
    if (player == nullptr) {
      continue;
    }
    PObject* glow = ChildObject(character, "cityFullyCompleteGlowGroup");
    if (IsCityUnlocked(e)) {
      if (e == m_selected) {
        // The reveal plays on the dot before the selected one, where the link to the new city
        // begins. With entry 3 newly unlocked, dot 3 is highlighted and dot 2 plays "activate".
        player->PlayLoopNoRewind("highlightedClip");
      } else if (i == a - 1 && m_revealPending) {
        player->RewindWithoutBlending();
        player->PlayOnce("activate", 0.0f, 1.0f);
        // The player outlasts a single reveal, so the check keeps this display from being
        // registered twice.
        if (!player->HasEventListener(this)) {
          player->RegisterEventListener(this);
        }
      } else {
        player->PlayLoopNoRewind("enabledClip");
      }
      if (glow != nullptr) {
        glow->SetVisibleIncludeChilds(GetCityStars(e) >= GetCityMaxStars(e) ? 1 : 0);
      }
    } else {
      player->PlayLoopNoRewind("lockedClip");
      if (glow != nullptr) {
        glow->SetVisibleIncludeChilds(0);
      }
    }
  }
}

void PMainEarthDisplay::FrameMove(float dt) {
  PStateMachine::FrameMove(dt);
  if (GetStateIndex() == EARTH_DISPLAYING_CITY) {
    UpdateRotation(dt);
  }
  // Runs after the turn so that the dots follow the globe, and before the links, which are
  // measured from the dots' world matrices. A world matrix is set as a local one, so the dots land
  // on their locators only if their parent adds no transform.
  for (int i = 0; i < m_dots.GetCount() && i < m_locators.GetCount(); ++i) {
    m_dots[i]->SetLocalMatrix(m_locators[i]->GetWorldMatrix());
  }
  if (CurrentProfile() == nullptr) {
    return;
  }
  UpdateConnections();
}

// The link of dot i leads to dot i + 1, so the last dot has none. It shows only if the next entry
// is unlocked and its unlock was seen or is being revealed now.
void PMainEarthDisplay::UpdateConnections() {
  const int last = m_dots.GetCount() - 1;
  for (int i = 0; i <= last; ++i) {
    PCharacter* character = m_dots[i]->GetCharacter();
    PObject* connection = ChildObject(character, "connection");
    if (connection == nullptr) {
      continue;
    }
    PNode* next = ListEntry(i + 1);
    const bool shown = i != last && next != nullptr && IsCityUnlocked(next) &&
                       (m_revealPending || IsCityUnlockSeen(next));
    PObject* parent = connection->GetParentObject();
    if (!shown || parent == nullptr) {
      connection->SetVisibleIncludeChilds(0);
      continue;
    }
    PMatrix inverse;
    MatrixInvertAffine(inverse, parent->GetWorldMatrix());
    PVec3 p;
    // The next dot's position in the space of the link's parent, so its direction and length can
    // be used directly as local rotation and scale.
    Vec3TransformPoint(p, m_dots[i + 1]->GetWorldMatrix().GetPos(), inverse);
    PVec3 at;
    Vec3Normalize(at, p);
    const PVec3 y{0.0f, 1.0f, 0.0f};
    PVec3 up0, up1;
    Vec3TransformVector(up0, y, m_dots[i]->GetWorldMatrix());
    Vec3TransformVector(up1, y, m_dots[i + 1]->GetWorldMatrix());
    // The sum of both dots' up axes gives a direction midway between them, which tilts the link
    // evenly between its two ends.
    PVec3 sum{up0.x + up1.x, up0.y + up1.y, up0.z + up1.z};
    PVec3 up;
    Vec3Normalize(up, sum);
    Vec3TransformVector(up, up, inverse);
    PMatrix rotation;
    MatrixFromAtUp(rotation, at, up);
    connection->SetRotationMatrix(rotation);
    const float length = Vec3Length(p);
    // The link is stretched along z to the distance and raised by half of it: a length of 4 gives
    // the scale (1, 2, 4), so longer links rise higher in proportion.
    connection->SetScale(PVec3{1.0f, 0.5f * length, length});
    connection->SetVisibleIncludeChilds(1);
  }
}

void PMainEarthDisplay::OnStateChanged() {
  PStateMachine::OnStateChanged();
  if (GetPreviousStateIndex() == EARTH_ROTATING) {
    if (m_spinPlayer != nullptr) {
      m_spinPlayer->SetPause(true);
    }
    if (m_spinObject != nullptr) {
      PMatrix inverse;
      // With the spin paused, the inverse of the angle it stopped at is the rotation that cancels
      // it: a stop at 90 degrees needs -90. The pause has to come first, or the angle would move
      // on.
      MatrixInvertAffine(inverse, m_spinObject->GetWorldMatrix());
      QuatFromMatrix(m_unspinTarget, inverse);
    }
    if (m_inverseTransform != nullptr) {
      m_unspinStart = m_inverseTransform->GetQuaternion();
    }
    m_unspinProgress.value = 0.0f;
    SetTarget(m_unspinProgress, 1.0f);
  }
  if (GetStateIndex() == EARTH_ROTATING) {
    RotateTo(m_homeRotation);
    // Also clears the selection, so choosing the same city again later is not dropped by the test
    // in ShowCity.
    RefreshCityDots(nullptr);
    if (m_spinPlayer != nullptr) {
      m_spinPlayer->SetPause(false);
    }
    if (m_inverseTransform != nullptr) {
      m_unspinStart = m_inverseTransform->GetQuaternion();
    }
    m_unspinTarget = PQuat{0.0f, 0.0f, 0.0f, 1.0f};
    m_unspinProgress.Reset(0.0f);
    SetTarget(m_unspinProgress, 1.0f);
  } else if (GetStateIndex() == EARTH_DISPLAYING_CITY) {
    RefreshCityDots(m_selected);
  }
}

void PMainEarthDisplay::ShowCity(PNode* entry, bool force) {
  if (entry == nullptr) {
    SetStateIndex(EARTH_ROTATING);
    return;
  }
  // Choosing the selected entry again does nothing unless forced; force repeats the refresh, for
  // instance after its unlock or stars have changed.
  if (entry == m_selected && !force) {
    return;
  }
  if (GetStateIndex() == EARTH_DISPLAYING_CITY) {
    RefreshCityDots(entry);
    return;
  }
  // Stored before the state change because OnStateChanged refreshes the dots from this field.
  m_selected = entry;
  SetStateIndex(EARTH_DISPLAYING_CITY);
}
