#pragma once
#include <vector>

#include "core/PRefCount.h"
#include "core/PString.h"
#include "engine/PNodeHandle.h"
#include "gamemodule/PMenuCharacter.h"

class P3DText;
class PAniPlayer;
class PGroup;
class PObject;
class PSpecialFXTrigger;

// One level of the combo meter: where it begins, how fast the meter falls while it holds, its
// colour and the multiplier its awards get.
struct SComboLevel {
  virtual ~SComboLevel() = default;
  int threshold = 0;
  float decay = 0.0f;
  float colour[3] = {0.0f, 0.0f, 0.0f};
  float alpha = 1.0f;
  float multiplier = 1.0f;
};

// One entry of the points history: a points event about a subject, with its points and count.
class SPointsEvent : public PRefCount {
 public:
  int eventId = 0;
  PNodeHandle<PDNode> subject;  // not owned
  int points = 0;
  int count = 0;

  // The line the history shows: the subject word, "<count> x " when count > 1, the event's
  // text "/global/pointsInfo/history/<event name>" with the word in its "%s", and " ($<points>)".
  PString& FormatHistoryLine(PString& out) const;
  // The word for the subject: the char ref of the character that holds it, else the name of
  // the entity of a behaviour, else (eTimeRemaining with a subject) the count, else "".
  PString& FormatSubjectWord(PString& out) const;
};

// A counted reference to a points event.
class SPointsEventRef {
 public:
  SPointsEventRef() = default;
  explicit SPointsEventRef(SPointsEvent* event) : m_event(event) { AddRef(); }
  SPointsEventRef(const SPointsEventRef& other) : m_event(other.m_event) { AddRef(); }
  SPointsEventRef& operator=(const SPointsEventRef& other) {
    if (other.m_event != m_event) {
      SPointsEventRef kept(other);
      std::swap(m_event, kept.m_event);
    }
    return *this;
  }
  ~SPointsEventRef() {
    if (m_event != nullptr) {
      m_event->Release();
    }
  }
  SPointsEvent* Get() const { return m_event; }
  SPointsEvent* operator->() const { return m_event; }

 private:
  void AddRef() {
    if (m_event != nullptr) {
      m_event->AddRef();
    }
  }
  SPointsEvent* m_event = nullptr;
};

// What the results screens read of a mission: the total they add the bonuses to, the HUD's
// points, the time count and the history in its order.
struct SMissionResults {
  int totalPoints = 0;
  int gamePoints = 0;
  int timeCount = 0;
  std::vector<SPointsEventRef> events;
};

// The in-mission points display and the keeper of the mission's score: every award goes
// through AddPoints, which applies the combo level's multiplier, adds to the total and the
// decaying combo meter, floats the points over their subject and announces the new total.
// It keeps the history of the end-of-mission bonuses, counts the target buildings and throws
// eMissionCompleted 2.5 s after the last one fell. Main thread only.
class PMenuPointsHUD : public PMenuCharacter {
  PNODE_CLASS(PMenuPointsHUD, PMenuCharacter)

 public:
  static constexpr int kHistoryLines = 5;
  static constexpr float kCompletionDelay = 2.5f;
  static constexpr int kPerkLevelMultiplier = 4;
  static constexpr const char* kScoreFXTrigger = "wheelSkidMarkFXTrigger";
  static constexpr const char* kScoreFXServer = "scoreFX|specialFXCharServer";
  static constexpr const char* kScoreText = "scoreText";
  static constexpr const char* kPostPhysicsLayer = "commonLayer";

  // The three standard combo levels, then the perk's.
  PMenuPointsHUD();
  ~PMenuPointsHUD() override;

  PNode* Clone(PNode* target) override;
  // The base clean-up, then every listener and list registration the HUD made.
  void FinalCleanup() override;
  // The character's texts, bar and players; the listeners; the score effect's trigger.
  void InitOnce(PDNode* group) override;
  // The two further players, Reset, and the post-physics list of "commonLayer".
  void PostInitOnce(PDNode* group) override;
  // The post-physics step: DecayCombo.
  void FrameMovePhysics(float dt) override { DecayCombo(dt); }
  // The completion countdown, the combo level and the counting display.
  void FrameMove(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // Awards basePoints x the combo multiplier (truncated) over the subject (may be null).
  void AddPoints(PDNode* subject, int basePoints);
  // The total without multiplier, combo or events; updateDisplay also shows it at once.
  void SetTotal(int points, bool updateDisplay);
  int GetTotal() const { return m_total; }
  // Empties the history and zeroes the counters; level 1, "$0" and fresh texts.
  void Reset();
  // Appends the fourth level when the current profile's perk allows it.
  void AddPerkComboLevel();
  void CopyResults(SMissionResults& out) const;
  void ClearBuildingList();
  void AddBuilding(PDNode* building);
  bool HasBuilding(const PDNode* building) const;
  int GetBuildingCount() const { return int(m_buildings.size()); }
  PDNode* GetBuildingAt(int i) const { return m_buildings[std::size_t(i)].Get(); }
  void UpdateBuildingCounter();
  // One more destroyed target; the completion countdown starts with the last one.
  void CountDestroyedBuilding();
  // Finds or makes the history event of (id, subject) and adds the bonus of the parameter.
  void RecordPointsEvent(int eventId, PDNode* subject, PEventParameter* parameter);
  // The history event of (id, subject): found among the first five it stays, found further
  // down it moves to the front, otherwise a new one goes in front.
  SPointsEvent* FindOrAddPointsEvent(int eventId, PDNode* subject);
  // At most one level step; the multiplier texts, their colours and the bar.
  void UpdateComboLevel();
  void UpdateMultiplierText();
  void UpdateHistoryTexts();
  // The meter falls by the current level's decay while gameplay runs.
  void DecayCombo(float dt);

  float GetComboValue() const { return m_comboValue; }
  void SetComboValue(float value) { m_comboValue = value; }
  int GetComboLevelIndex() const { return m_currentLevel; }
  int GetComboLevelCount() const { return int(m_comboLevels.size()); }
  const SComboLevel& GetComboLevel(int index) const { return *m_comboLevels[size_t(index)]; }
  float GetDisplayedPoints() const { return m_displayedPoints; }
  float GetTimeLeft() const { return m_timeLeft; }
  int GetDestroyedBuildingCount() const { return m_destroyedBuildingCount; }
  int GetHistoryCount() const { return int(m_pointsEvents.size()); }
  SPointsEvent* GetHistoryEvent(int index) const { return m_pointsEvents[size_t(index)].Get(); }
  PSpecialFXTrigger* GetScoreFXTrigger() const;

 private:
  // The named object's 3D text, or null.
  P3DText* FindText(const char* name) const;
  PAniPlayer* FindPlayer(const char* name) const;
  void WritePointsText();
  // The inventory hears of every change of the total (the prices it now reaches).
  void NotifyInventory(int before);
  // "$%d" of the points over the subject, sized and coloured by the level.
  void ShowFloatingScore(PDNode* subject, int points);
  // True while the current mission's level location runs its gameplay.
  static bool IsGameplayRunning();

  int m_total = 0;
  float m_displayedPoints = 0.0f;
  float m_comboValue = 0.0f;
  int m_currentLevel = 0;
  std::vector<SComboLevel*> m_comboLevels;  // owned
  std::vector<SPointsEventRef> m_pointsEvents;
  std::vector<PNodeHandle<PDNode>> m_buildings;
  int m_destroyedBuildingCount = 0;
  float m_timeLeft = 0.0f;
  PNodeHandle<PSpecialFXTrigger> m_scoreFXTrigger;  // a child of the character, which owns it

  PNodeHandle<PObject> m_pointsText;
  PNodeHandle<PObject> m_multiplierText;
  PNodeHandle<PObject> m_multiplierOverlay;
  PNodeHandle<PObject> m_mattePlane;
  PNodeHandle<PAniPlayer> m_multiplierPlayer;
  PNodeHandle<PAniPlayer> m_pointsPlayer;
  PNodeHandle<PAniPlayer> m_percentagePlayer;
  PNodeHandle<PObject> m_historyTexts[kHistoryLines];
  PNodeHandle<PObject> m_buildingCounterText;
  PNodeHandle<PDNode> m_listenedLocation;
  PNodeHandle<PGroup> m_postPhysicsGroup;
  bool m_globalListener = false;
};
