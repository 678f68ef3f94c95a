/*
 * Keeps the mission score, the combo multiplier, the points history and the count of destroyed
 * buildings, and shows them. Points events reach OnEvent, which either pays an award through
 * AddPoints or records a history entry that leaves the total alone. AddPoints scales the award by
 * the current combo level and raises both the total and the combo value. FrameMove lets the
 * displayed number catch up with the total, while DecayCombo drains the combo value. InitOnce and
 * PostInitOnce look up the texts and players and register the listeners, and FinalCleanup undoes
 * the registrations.
 */
#include "game/campaign/PMenuPointsHUD.h"

#include <algorithm>
#include <cmath>

#include "anim/play/PAniPlayer.h"
#include "core/PMath.h"
#include "engine/PEngineLog.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/typenames/PTypeLists.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/POstrelLevelLocation.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/campaign/PRoutePointsEvent.h"
#include "engine/PTextFormat.h"
#include "game/campaign/PTextFill.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PStreetHelpers.h"
#include "gfx/PMaterial.h"
#include "gfx/effects/PEffectServers.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PMenuPointsHUD) {
  static constexpr PClassDescription kDescription{.typeName = "MenuPointsHUD", .scratchGets = true};
};
PNODE_DEFINE(PMenuPointsHUD);

namespace {

constexpr int kBuildingTypeId = PTypeIdOf("POstrelBuilding");
constexpr int kItemTypeId = PTypeIdOf("PActionItem");

// The combo levels: threshold, decay per second, colour (0-255), multiplier.
struct SLevelRow {
  int threshold;
  float decay;
  int rgb[3];
  float multiplier;
};
// Thresholds must rise from row to row, because UpdateComboLevel compares the combo value with the
// neighbouring rows and AddPoints caps it at the last level's threshold. The first kStandardLevels
// rows are present in each HUD; the last one is added only by AddPerkComboLevel.
constexpr SLevelRow kLevels[] = {
    {0, 100.0f, {59, 235, 223}, 1.0f},
    {50000, 1000.0f, {230, 58, 60}, 2.0f},
    {100000, 2000.0f, {255, 221, 0}, 3.0f},
    {800000, 50000.0f, {10, 10, 255}, 4.0f},
};
constexpr int kStandardLevels = 3;

// The caller owns the returned level; the HUD keeps it in m_comboLevels and deletes it in its
// destructor. Colours are scaled from 0-255 to 0-1, so 59 becomes about 0.231.
SComboLevel* MakeLevel(const SLevelRow& row) {
  auto* level = new SComboLevel;
  level->threshold = row.threshold;
  level->decay = row.decay;
  for (int i = 0; i < 3; ++i) {
    level->colour[i] = float(row.rgb[i]) / 255.0f;
  }
  level->multiplier = row.multiplier;
  return level;
}

// Gives null for a null object, an object without a shape or a shape that is not a text, so
// callers can pass the result of an unresolved handle without testing it.
P3DText* TextOf(PObject* object) {
  PShape* shape = object != nullptr ? object->GetShape() : nullptr;
  return shape != nullptr && shape->IsOfType(P3DText::s_typeId) ? static_cast<P3DText*>(shape)
                                                                : nullptr;
}

void SetTextOf(PObject* object, const char* text) {
  if (P3DText* shown = TextOf(object)) {
    shown->SetText(text);
  }
}

// The text's material takes the level's colour.
void ColourText(PObject* object, const SComboLevel& level) {
  P3DText* text = TextOf(object);
  PMaterial* material = text != nullptr ? text->GetMaterial() : nullptr;
  if (material != nullptr) {
    material->SetDiffuse(PVec4{level.colour[0], level.colour[1], level.colour[2], level.alpha});
  }
}

// The integer of an integer parameter; false for none or another kind.
bool IntOf(PEventParameter* parameter, int& value) {
  PIntEventParameter* integer = parameter != nullptr ? parameter->AsIntParameter() : nullptr;
  if (integer == nullptr) {
    return false;
  }
  value = integer->GetValue();
  return true;
}

// The char ref of the behaviour's entity, or null.
PObject* EntityCharRef(PDNode* node) {
  auto* behaviour = dynamic_cast<PBehaviour*>(node);
  auto* entity = behaviour != nullptr ? dynamic_cast<PEntity*>(behaviour->GetEntity()) : nullptr;
  return entity != nullptr ? entity->GetCharRefNode() : nullptr;
}

}  // namespace

// --- The history's events ---

PString& SPointsEvent::FormatSubjectWord(PString& out) const {
  // The name is tried in order: the char ref of the character the subject sits under, then the
  // subject's entity. A subject under a character without a char ref returns an empty word at once
  // and does not go on to the entity.
  out = "";
  PDNode* node = subject.Get();
  if (node != nullptr) {
    PDNode* parent = node->GetParentGroup();
    if (auto* character = dynamic_cast<PCharacter*>(parent)) {
      if (POCharRef* charRef = character->GetCharRef()) {
        out = charRef->GetName();
      }
      return out;
    }
    auto* behaviour = dynamic_cast<PBehaviour*>(node);
    if (behaviour != nullptr && behaviour->GetEntity() != nullptr) {
      out = behaviour->GetEntity()->GetName();
      return out;
    }
  }
  // Reached only when no name was found: a remaining-time entry then uses its count as the word,
  // provided the subject still exists.
  if (eventId == eOstrelPointsEvent::eTimeRemaining && node != nullptr) {
    out.Format("%d", count);
  }
  return out;
}

// Builds "<count> x <text> (<money>)", with the subject word filled into the event's localised
// text. A count of 3 gives the prefix "3 x ", while a count of 1 or 0 leaves it out.
PString& SPointsEvent::FormatHistoryLine(PString& out) const {
  PString word;
  FormatSubjectWord(word);
  out = "";
  if (count > 1) {
    out.Format("%d x ", count);
  }
  PString key;
  key.Format("/global/pointsInfo/history/%s", GetEventNameById(eventId));
  PString text;
  FillTextKey(text, key.c_str(), {word});
  out += text;
  PString money;
  FormatMoney(money, points);
  out += " (";
  out += money;
  out += ")";
  return out;
}

// --- The HUD ---

PMenuPointsHUD::PMenuPointsHUD() {
  for (int i = 0; i < kStandardLevels; ++i) {
    m_comboLevels.push_back(MakeLevel(kLevels[i]));
  }
  AddPerkComboLevel();
}

PMenuPointsHUD::~PMenuPointsHUD() {
  for (SComboLevel* level : m_comboLevels) {
    delete level;
  }
}

PNode* PMenuPointsHUD::Clone(PNode* target) {
  return PCloneFromRows<PMenuCharacter>(*this, target);
}

PSpecialFXTrigger* PMenuPointsHUD::GetScoreFXTrigger() const { return m_scoreFXTrigger.Get(); }

// Adds the fourth level when the profile's highest multiplier allows it. The size test keeps a
// repeated call from adding it twice, and without a profile the three standard levels remain.
void PMenuPointsHUD::AddPerkComboLevel() {
  PKWProfile* profile = GetCurrentProfile();
  if (profile != nullptr && profile->GetMaxComboMultiplier() >= kPerkLevelMultiplier &&
      m_comboLevels.size() < std::size(kLevels)) {
    m_comboLevels.push_back(MakeLevel(kLevels[kStandardLevels]));
  }
}

P3DText* PMenuPointsHUD::FindText(const char* name) const {
  PCharacter* character = GetCharacter();
  return character != nullptr ? TextOf(dynamic_cast<PObject*>(character->GetObjectByName(name)))
                              : nullptr;
}

PAniPlayer* PMenuPointsHUD::FindPlayer(const char* name) const {
  PCharacter* character = GetCharacter();
  PBehaviour* node = character != nullptr ? character->GetBehaviourByName(name) : nullptr;
  return node != nullptr && node->IsOfType(PAniPlayer::s_typeId) ? static_cast<PAniPlayer*>(node)
                                                                 : nullptr;
}

void PMenuPointsHUD::InitOnce(PDNode* group) {
  PMenuCharacter::InitOnce(group);
  PCharacter* character = GetCharacter();
  // A missing object is logged and leaves its handle null; the code that uses these handles
  // accepts null, so the HUD goes on without that part.
  auto object = [&](const char* name) -> PObject* {
    PObject* found =
        character != nullptr ? dynamic_cast<PObject*>(character->GetObjectByName(name)) : nullptr;
    if (found == nullptr) {
      PENGINE_ERROR("points HUD '%s': its character has no object '%s'", GetName(), name);
    }
    return found;
  };
  m_pointsText = object("pointsText");
  m_multiplierText = object("comboMultiplierText");
  m_multiplierOverlay = object("comboMultiplierTextOverlay");
  m_mattePlane = object("comboMattePlane");
  m_multiplierPlayer = FindPlayer("comboMultiplierAniPlayer");
  if (m_multiplierPlayer.Get() == nullptr) {
    PENGINE_ERROR("points HUD '%s': its character has no player 'comboMultiplierAniPlayer'",
                  GetName());
  }
  if (PObject* help = object("help")) {
    help->SetVisibleIncludeChilds(0);
  }
  for (int i = 0; i < kHistoryLines; ++i) {
    PString name;
    name.Format("txtHistory%d", i);
    m_historyTexts[i] = object(name.c_str());
  }
  m_buildingCounterText = object("txtGreenIslands");

  RegisterGlobalEventListener(eOstrelPointsEvent::eIslandTurnedGreen, this);
  RegisterGlobalEventListener(eOstrelMissionEvent::eGreenIslandCreated, this);
  RegisterGlobalEventListener(eOstrelPointsEvent::eBuildingCompletelyDestroyed, this);
  m_globalListener = true;
  if (PLevelLocation* location = GetLevelLocation()) {
    location->RegisterEventGroupListener(eOstrelPointsEvent::kGroupId, this);
    // Remembered so that FinalCleanup deregisters from this same location, whatever
    // GetLevelLocation returns by then.
    m_listenedLocation = location;
  }
  // The handle test keeps a second InitOnce from adding another trigger to the character.
  if (character != nullptr && m_scoreFXTrigger.Get() == nullptr) {
    PSpecialFXTrigger* trigger = PSpecialFXTrigger::CreateNamed(kScoreFXTrigger);
    trigger->SetSpecialFXCharServerName(kScoreFXServer);
    character->AddChild(trigger);
    m_scoreFXTrigger = trigger;
  }
}

void PMenuPointsHUD::PostInitOnce(PDNode* group) {
  PMenuCharacter::PostInitOnce(group);
  m_pointsPlayer = FindPlayer("pointsAniPlayer");
  m_percentagePlayer = FindPlayer("percentageAniPlayer");
  if (m_percentagePlayer.Get() != nullptr) {
    m_percentagePlayer->SetPlay(false);
  } else {
    PENGINE_ERROR("points HUD '%s': its character has no player 'percentageAniPlayer'", GetName());
  }
  // Must follow the player lookups above, since Reset refreshes the building counter and that
  // plays m_percentagePlayer.
  Reset();
  PMainGroup* main = GetGlobalMainGroup();
  PLevel* level = main != nullptr ? main->GetLevel() : nullptr;
  if (PGroup* layer = level != nullptr ? level->GetLayerByName(kPostPhysicsLayer) : nullptr) {
    // The layer is kept in m_postPhysicsGroup because the HUD has to be taken off the same layer
    // in FinalCleanup.
    layer->AddPostPhysicsNode(this);
    m_postPhysicsGroup = layer;
  }
}

// Each registration is undone only if its flag or handle says it was made, and that mark is then
// cleared, so a second call deregisters nothing twice.
void PMenuPointsHUD::FinalCleanup() {
  PMenuCharacter::FinalCleanup();
  if (m_globalListener) {
    DeregisterGlobalEventListener(eOstrelPointsEvent::eIslandTurnedGreen, this);
    DeregisterGlobalEventListener(eOstrelMissionEvent::eGreenIslandCreated, this);
    DeregisterGlobalEventListener(eOstrelPointsEvent::eBuildingCompletelyDestroyed, this);
    m_globalListener = false;
  }
  if (PDNode* location = m_listenedLocation.Get()) {
    location->DeregisterEventGroupListener(eOstrelPointsEvent::kGroupId, this);
  }
  m_listenedLocation.Reset();
  if (PGroup* layer = m_postPhysicsGroup.Get()) {
    layer->RemovePostPhysicsNode(this);
  }
  m_postPhysicsGroup.Reset();
  m_pointsEvents.clear();
  m_buildings.clear();
}

// Returns score, combo, history and destroyed count to the start of a mission. The combo levels
// and the building list stay, so the counter shows 0 of the listed buildings. Clearing m_timeLeft
// also cancels a pending mission completion. The inventory is not notified.
void PMenuPointsHUD::Reset() {
  m_pointsEvents.clear();
  m_displayedPoints = 0.0f;
  m_comboValue = 0.0f;
  m_total = 0;
  m_timeLeft = 0.0f;
  m_destroyedBuildingCount = 0;
  // Set before UpdateMultiplierText, which reads the level to write "x1".
  m_currentLevel = 0;
  UpdateMultiplierText();
  ColourText(m_multiplierText.Get(), *m_comboLevels[0]);
  ColourText(m_multiplierOverlay.Get(), *m_comboLevels[0]);
  if (PAniPlayer* player = m_multiplierPlayer.Get()) {
    player->PlayOnce("idle", 0.0f, 1.0f);
  }
  SetTextOf(m_pointsText.Get(), "$0");
  UpdateHistoryTexts();
  UpdateBuildingCounter();
}

void PMenuPointsHUD::WritePointsText() {
  PString text;
  text.Format("$%d", int(std::lround(m_displayedPoints)));
  SetTextOf(m_pointsText.Get(), text.c_str());
}

// Replaces the total without touching the combo or throwing ePointsChanged. With updateDisplay
// false, FrameMove brings the shown number up to date later. An unchanged total returns early, so
// the display is not refreshed then either.
void PMenuPointsHUD::SetTotal(int points, bool updateDisplay) {
  if (points == m_total) {
    return;
  }
  const int before = m_total;
  m_total = points;
  NotifyInventory(before);
  if (updateDisplay) {
    m_displayedPoints = float(points);
    WritePointsText();
  }
}

// The multiplier is read before the combo value grows, so the award that crosses a threshold is
// still paid at the old level. With a combo value of 48000 at level 0, 3000 base points pay 3000 x
// 1; the value becomes 51000, level 1 is reached, and the next 3000 pay 6000.
void PMenuPointsHUD::AddPoints(PDNode* subject, int basePoints) {
  const SComboLevel& level = *m_comboLevels[size_t(m_currentLevel)];
  const int points = int(level.multiplier * float(basePoints));
  if (points != 0) {
    const int before = m_total;
    m_total += points;
    NotifyInventory(before);
  }
  m_comboValue += float(points);
  // Capped at the last level's threshold, so further awards cannot store up extra time at the top:
  // 100000 with three levels, 800000 with the perk level.
  m_comboValue = std::min(m_comboValue, float(m_comboLevels.back()->threshold));
  UpdateComboLevel();
  if (subject != nullptr) {
    // Comes after UpdateComboLevel, so the floating score has the colour of the level just
    // reached, though its amount was worked out at the old one.
    ShowFloatingScore(subject, points);
  }
  // Only a gain is announced, and the parameter carries the new total, not the gain.
  if (points > 0) {
    PIntEventParameter total(m_total);
    ThrowEventId(eOstrelPointsEvent::kGroupId, eOstrelPointsEvent::ePointsChanged, this, &total);
  }
}

void PMenuPointsHUD::NotifyInventory(int before) {
  if (POstrelInventory* inventory = POstrelInventory::GetGlobal()) {
    inventory->NotifyNewAffordableItems(before, m_total);
  }
}

void PMenuPointsHUD::ShowFloatingScore(PDNode* subject, int points) {
  PSpecialFXTrigger* trigger = m_scoreFXTrigger.Get();
  POCharRef* shown = trigger != nullptr ? trigger->Trigger(subject) : nullptr;
  PCharacter* character = shown != nullptr ? shown->GetCharacter() : nullptr;
  auto* object = character != nullptr
                     ? dynamic_cast<PObject*>(character->GetObjectByName(kScoreText))
                     : nullptr;
  P3DText* text = TextOf(object);
  // Without a trigger, a shown character or its score text there is nothing to write to; the
  // points have already been added by then.
  if (text == nullptr) {
    return;
  }
  // Larger awards float larger: up to 2500 points the scale is 1.25, from 60000 on it is 1.875,
  // and halfway, at 31250, it is 1.5625.
  const float scale = RemapClamped(float(points), 2500.0f, 60000.0f, 1.25f, 1.875f);
  object->SetScale(PVec3{scale, scale, scale});
  text->SetEnabledDepthScaling(1);
  ColourText(object, *m_comboLevels[size_t(m_currentLevel)]);
  PString score;
  score.Format("$%d", points);
  text->SetText(score.c_str());
}

// Moves the level by at most one step a call, so a jump over two thresholds takes two calls.
// Rising needs the next level's threshold, but falling waits until the value is down to the
// threshold of the level below. Level 2, entered at 100000, thus lasts until 50000, which is 25
// seconds at its decay of 2000 a second. Afterwards low and high are the two levels the value lies
// between, for the colours and the plane.
void PMenuPointsHUD::UpdateComboLevel() {
  const int count = int(m_comboLevels.size());
  const int i = m_currentLevel;
  bool visible = true;
  int low = 0;
  int high = 0;
  // At or above the current threshold the plane shows progress towards the next level. At level 1
  // a value of 75000 lies between 50000 and 100000, so the plane is half wide.
  if (m_comboValue >= float(m_comboLevels[size_t(i)]->threshold)) {
    if (i + 1 < count && m_comboValue >= float(m_comboLevels[size_t(i + 1)]->threshold)) {
      if (PAniPlayer* player = m_multiplierPlayer.Get()) {
        player->PlayOnce("levelUp", 0.0f, 1.0f);
      }
      m_currentLevel = i + 1;
    }
    low = m_currentLevel;
    high = low + 1 < count ? low + 1 : low;
  } else {
    // Below the current threshold the plane shows what is left of the level. At level 1 a value of
    // 30000 keeps the level, since it is above 0, and gives a width of 0.6 between 0 and 50000.
    if (i > 0 && m_comboValue <= float(m_comboLevels[size_t(i - 1)]->threshold)) {
      m_currentLevel = i - 1;
    }
    // Level 0 has threshold 0, so this needs a negative value, which the last decay step can
    // leave: 1 minus 100 x 0.016 is -0.6. The multiplier is hidden then.
    if (i == 0) {
      visible = false;
    }
    low = m_currentLevel > 0 ? m_currentLevel - 1 : 0;
    high = low + 1 < count ? low + 1 : count - 1;
  }
  const SComboLevel& lowLevel = *m_comboLevels[size_t(low)];
  const SComboLevel& highLevel = *m_comboLevels[size_t(high)];
  ColourText(m_multiplierOverlay.Get(), lowLevel);
  ColourText(m_multiplierText.Get(), highLevel);
  for (PObject* text : {m_multiplierOverlay.Get(), m_multiplierText.Get()}) {
    if (text != nullptr) {
      text->SetVisible(visible ? 1 : 0);
    }
  }
  if (PObject* plane = m_mattePlane.Get()) {
    // The lower bound is just above zero because a scale of exactly zero would make the plane's
    // transform impossible to invert.
    const float s = RemapClamped(m_comboValue, float(lowLevel.threshold),
                                 float(highLevel.threshold), 0.00001f, 1.0f);
    plane->SetScale(PVec3{s, 1.0f, 1.0f});
  }
  if (m_currentLevel != i) {
    UpdateMultiplierText();
  }
}

void PMenuPointsHUD::UpdateMultiplierText() {
  PString text;
  text.Format("x%d", int(m_comboLevels[size_t(m_currentLevel)]->multiplier));
  SetTextOf(m_multiplierText.Get(), text.c_str());
  SetTextOf(m_multiplierOverlay.Get(), text.c_str());
}

// A level location of another type, or none, counts as not running, which also stops the combo
// decay.
bool PMenuPointsHUD::IsGameplayRunning() {
  auto* location = dynamic_cast<POstrelLevelLocation*>(GetLevelLocation());
  return location != nullptr && location->IsGameplayRunning();
}

void PMenuPointsHUD::DecayCombo(float dt) {
  if (IsEnabled() == 0 || GetSettings()->GetGamePause() != 0 || m_comboValue <= 0.0f ||
      !IsGameplayRunning()) {
    return;
  }
  // The decay is that of the current level, even when the value has fallen below its threshold.
  // The level itself is not changed here; the next UpdateComboLevel does that. The result may end
  // slightly below zero, and the test above then stops further decay.
  m_comboValue -= m_comboLevels[size_t(m_currentLevel)]->decay * dt;
}

void PMenuPointsHUD::FrameMove(float dt) {
  PMenuCharacter::FrameMove(dt);
  // While the HUD is disabled or the game is paused, the completion delay and the points count-up
  // stand still.
  if (IsEnabled() == 0 || GetSettings()->GetGamePause() != 0) {
    return;
  }
  if (m_timeLeft > 0.0f) {
    m_timeLeft -= dt;
    // Thrown once per delay: the timer is now at or below zero, so the outer test fails until
    // CountDestroyedBuilding sets it again.
    if (m_timeLeft <= 0.0f) {
      ThrowEventId(eOstrelMissionEvent::kGroupId, eOstrelMissionEvent::eMissionCompleted, this,
                   nullptr);
    }
  }
  UpdateComboLevel();
  const float diff = float(m_total) - m_displayedPoints;
  PAniPlayer* player = m_pointsPlayer.Get();
  if (diff > 0.0f) {
    if (player != nullptr && !player->GetPlay()) {
      player->PlayLoop("pointsAni");
    }
    // The count-up runs at twice the remaining difference per second, so it slows as it closes in:
    // 1000 points behind with a dt of 0.02 adds 40. From 5 points behind the minimum of 10 a
    // second takes over, without which the end would only be crept up to.
    m_displayedPoints += dt * std::max(10.0f, 2.0f * diff);
    // Snaps to the total once the rounded number reaches it, which also catches an overshoot from
    // a long frame. The difference is then exactly zero and the text is no longer rewritten.
    if (std::lround(m_displayedPoints) >= m_total) {
      m_displayedPoints = float(m_total);
      if (player != nullptr) {
        player->SetLoop(false);
      }
    }
    // A total below the shown number is not counted down; the display jumps to it and the clip
    // plays once.
    WritePointsText();
  } else if (diff < 0.0f) {
    if (player != nullptr && !player->GetPlay()) {
      player->PlayOnce("pointsAni", 0.0f, 1.0f);
    }
    m_displayedPoints = float(m_total);
    WritePointsText();
  }
}

// --- Buildings ---

void PMenuPointsHUD::ClearBuildingList() { m_buildings.clear(); }

// Null is ignored, but duplicates are not checked: a building added twice is listed twice.
void PMenuPointsHUD::AddBuilding(PDNode* building) {
  if (building != nullptr) {
    m_buildings.emplace_back(building);
  }
}

// Null is refused first so that it cannot match an empty handle in the list.
bool PMenuPointsHUD::HasBuilding(const PDNode* building) const {
  return building != nullptr &&
         std::any_of(m_buildings.begin(), m_buildings.end(),
                     [&](const PNodeHandle<PDNode>& listed) { return listed == building; });
}

void PMenuPointsHUD::UpdateBuildingCounter() {
  PString text;
  FillTextKey(text, "/global/pointsHUD/buildingCounter",
              {m_destroyedBuildingCount, GetBuildingCount()});
  SetTextOf(m_buildingCounterText.Get(), text.c_str());
  if (PAniPlayer* player = m_percentagePlayer.Get()) {
    player->PlayOnceByIndex(0, 0.0f, 1.0f);
  }
}

void PMenuPointsHUD::CountDestroyedBuilding() {
  ++m_destroyedBuildingCount;
  UpdateBuildingCounter();
  // The mission does not complete at once: this starts the delay that FrameMove runs down before
  // it throws eMissionCompleted. A further listed building destroyed during the delay starts it
  // afresh.
  if (m_destroyedBuildingCount >= GetBuildingCount()) {
    m_timeLeft = kCompletionDelay;
  }
}

// --- History ---

SPointsEvent* PMenuPointsHUD::FindOrAddPointsEvent(int eventId, PDNode* subject) {
  // An entry is identified by event id and subject together, so repeated events of one subject
  // share a line. An entry already among the visible lines keeps its place, which stops the lines
  // from jumping about; one further down moves to the front to be seen again.
  for (size_t i = 0; i < m_pointsEvents.size(); ++i) {
    SPointsEvent* event = m_pointsEvents[i].Get();
    if (event->eventId != eventId || event->subject.Get() != subject) {
      continue;
    }
    if (i >= size_t(kHistoryLines)) {
      // This copy keeps the event referenced while it is out of the list, so the pointer returned
      // below stays valid.
      SPointsEventRef moved = m_pointsEvents[i];
      m_pointsEvents.erase(m_pointsEvents.begin() + std::ptrdiff_t(i));
      m_pointsEvents.insert(m_pointsEvents.begin(), moved);
    }
    return event;
  }
  auto* event = new SPointsEvent;
  event->eventId = eventId;
  event->subject = subject;
  m_pointsEvents.insert(m_pointsEvents.begin(), SPointsEventRef(event));
  return event;
}

void PMenuPointsHUD::RecordPointsEvent(int eventId, PDNode* subject, PEventParameter* parameter) {
  int n = 0;
  // Checked before the entry is looked up, so an event without an integer leaves no empty line in
  // the history.
  if (!IntOf(parameter, n)) {
    return;
  }
  SPointsEvent* event = FindOrAddPointsEvent(eventId, subject);
  // Contract points add up over repeated events, whereas the remaining time replaces its earlier
  // count and points. The "TimeLeft" score parameter turns the count into points; without it they
  // are 0.
  if (eventId == eOstrelPointsEvent::eContractCompleted) {
    event->points += n;
  } else if (eventId == eOstrelPointsEvent::eTimeRemaining) {
    POstrelMissionManager* manager = GetMissionManager();
    PScoreParam* param = manager != nullptr ? manager->GetScoreParamByName("TimeLeft") : nullptr;
    event->count = n;
    event->points = param != nullptr ? param->Apply(n) : 0;
  }
  UpdateHistoryTexts();
}

void PMenuPointsHUD::UpdateHistoryTexts() {
  for (int k = 0; k < kHistoryLines; ++k) {
    PString line;
    if (k < GetHistoryCount()) {
      m_pointsEvents[size_t(k)]->FormatHistoryLine(line);
    }
    // Lines beyond the end of the history get an empty text, which wipes what they showed before.
    SetTextOf(m_historyTexts[k].Get(), line.c_str());
  }
}

void PMenuPointsHUD::CopyResults(SMissionResults& out) const {
  out.gamePoints = m_total;
  // Copies the list of references, so the results hold the same event records as the HUD, and they
  // outlast a later Reset.
  out.events = m_pointsEvents;
}

// --- Events ---

int PMenuPointsHUD::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (groupId == eOstrelPointsEvent::kGroupId) {
    // Tested before the id and without returning, so a route points event pays its own points and
    // then still goes through the switch below.
    if (sender != nullptr && sender->IsOfType(PRoutePointsEvent::s_typeId)) {
      if (PObject* charRef = EntityCharRef(sender)) {
        AddPoints(charRef, static_cast<PRoutePointsEvent*>(sender)->GetPoints());
      }
    }
    switch (eventId) {
      case eOstrelPointsEvent::eContractCompleted:
      case eOstrelPointsEvent::eTimeRemaining:
        RecordPointsEvent(eventId, sender, parameter);
        return 1;
      case eOstrelPointsEvent::eItemRemaining:
        // Only an item sender names the remaining type.
        if (sender != nullptr && sender->IsOfType(kItemTypeId)) {
          RecordPointsEvent(eventId, sender, parameter);
        }
        return 1;
      case eOstrelPointsEvent::eBuildingCompletelyDestroyed:
        // Only a building sender carries the award; a route points event with this id has none.
        if (sender != nullptr && sender->IsOfType(kBuildingTypeId)) {
          auto* building = static_cast<POstrelBuilding*>(sender);
          // Only listed buildings advance the counter, but the award below is paid for each
          // destroyed building.
          if (HasBuilding(sender)) {
            CountDestroyedBuilding();
          }
          // The award is the building's points times its basement weight, before the combo: 500
          // points at weight 4 are 2000, and AddPoints makes that 4000 at level 1.
          AddPoints(building->GetCharRef(),
                    building->GetCompleteDestructionPoints() * building->GetBasementWeight());
        }
        return 1;
      case eOstrelPointsEvent::eIslandTurnedGreen:
        return 1;
      default:
        return PDNode::OnEvent(groupId, eventId, sender, parameter);
    }
  }
  if (groupId == eOstrelMissionEvent::kGroupId &&
      eventId == eOstrelMissionEvent::eGreenIslandCreated) {
    return 1;
  }
  return PDNode::OnEvent(groupId, eventId, sender, parameter);
}
