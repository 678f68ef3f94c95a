#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "game/campaign/POstrelRecords.h"

class PLevel;

// The game's catalogue: the campaigns, the cities and missions of the current campaign, the
// score parameters, the current and previous mission and the play mode. Making a mission
// current starts it (its level is switched to); while that level loads, the manager gives it
// the mission's level location and layers. Embedded in the game state, which makes it the
// one global manager. Main thread only.
class POstrelMissionManager : public PStateMachine {
  PNODE_CLASS(POstrelMissionManager, PStateMachine)

 public:
  static constexpr int kPlayCampaign = 1;
  static constexpr int kPlayRampage = 2;
  static constexpr int kPlayEditorMobile = 3;
  static constexpr int kPlaySurvival = 4;
  static constexpr const char* kDroppedCampaign = "SurvivalTest";

  // Becomes the global manager.
  POstrelMissionManager();
  // Clears the global record while it names this manager; the cities, campaigns and score
  // parameters it loaded are deleted.
  ~POstrelMissionManager() override;

  // The campaigns (without "SurvivalTest"), the missions of the first campaign (of every
  // campaign while binaries are created), the low-memory drop and the score parameters.
  void InitOnce(PDNode* group) override;

  // Nothing when campaign is current already. Else the cities go (the current and previous
  // missions are found again by name in the new list, or cleared), the campaign's list
  // "missions_<name>" is loaded and the mission list rebuilt city by city; eCampaignChanged
  // follows.
  void SetCurrentCampaign(POstrelCampaign* campaign);
  POstrelCampaign* GetCurrentCampaign() const { return m_currentCampaign.Get(); }

  // The current mission becomes the previous one and stops; mission (may be null) becomes
  // current and, when not null, starts. A mission of a survival city starts a new run there.
  void SetCurrMission(POstrelMission* mission);
  // As SetCurrMission, but a mission of a survival city goes on with the run: what the run
  // carries (its items, points and survived missions) stays.
  void ContinueSurvivalRun(POstrelMission* mission);
  // An index outside the list makes no mission current.
  void SetCurrMissionByIndex(int index);
  // Nothing when the current mission has that node name; else the first of that name (or
  // none) becomes current.
  void SetCurrMissionByName(const char* name);
  POstrelMission* GetCurrentMission() const { return m_currentMission.Get(); }
  POstrelMission* GetPreviousMission() const { return m_previousMission.Get(); }
  // The current mission's index in the mission list, -1 for none.
  int GetCurrMission() const;
  int GetMissionCount() const { return m_missions.GetCount(); }
  POstrelMission* GetLastMission() const;
  POstrelMission* FindMissionByName(const char* name) const;

  PScoreParam* GetScoreParamByName(const char* name) const;
  // The city before city in the list; null for the first and for one not listed.
  POstrelCity* GetPreviousCity(POstrelCity* city) const;
  int GetPreviousCityMissionsToUnlockNext(POstrelCity* city) const;
  // The current mission's name with "_campaign", "_rampage", "_editormobile" or "_unknown".
  PString GetMissionModeName() const;
  // The current mission is played on a level record of the level editor.
  bool IsPlayingCementMission() const;

  // While the current mission's level loads: its level location and its layers; nothing while
  // the level editor runs (the game state plays a level of it).
  void LoadMissionLayers(PLevel& level);

  int GetPlayMode() const { return m_playMode; }
  void SetPlayMode(int mode) { m_playMode = mode; }
  PBaseArray<POstrelCity>& GetCities() { return m_cities; }
  PBaseArray<POstrelMission>& GetMissions() { return m_missions; }
  PBaseArray<PScoreParam>& GetScoreParams() { return m_scoreParams; }
  PBaseArray<POstrelCampaign>& GetCampaigns() { return m_campaigns; }

 private:
  friend struct PNodeDescriptionOf<POstrelMissionManager>;
  void StartCurrentMission();
  // The missions of the cities in order, each replaced first by ReplaceByEditorLevel.
  void RebuildMissionList();
  // A listed mission whose level has no level info but a built-in level of the level editor
  // (its record file in the level's folder): the record is loaded into the game state's level
  // infos and its own mission, with the listed one's stars to unlock and level skin, is
  // returned in its place (the listed one deleted). Otherwise the listed mission.
  POstrelMission* ReplaceByEditorLevel(POstrelMission* listed);
  // The mission's level location: puzzle, survival or action by its type and the play mode,
  // named after its level, in the level's main group.
  void CreateLevelLocation(POstrelMission& mission, PLevel& level);
  void LoadLayers(POstrelMission& mission, PLevel& level);
  void DeleteCities();

  PNodeHandle<POstrelMission> m_currentMission;
  PNodeHandle<POstrelMission> m_previousMission;
  int m_playMode = kPlayCampaign;
  PBaseArray<POstrelCity> m_cities;         // owned
  PBaseArray<POstrelMission> m_missions;    // the cities' missions
  PBaseArray<PScoreParam> m_scoreParams;    // owned
  PBaseArray<POstrelCampaign> m_campaigns;  // owned
  PNodeHandle<POstrelCampaign> m_currentCampaign;
  bool m_continuingRun = false;
};

// The game state's mission manager, or null.
POstrelMissionManager* GetMissionManager();

// Loads the configuration list "resources/<base>.prb" (source "../media/config/<base>.xml")
// and appends its nodes of class T to out; nodes of other classes are refused (logged) and
// deleted. A base that is not a plain file name loads nothing (logged).
void LoadConfigNodes(const char* base, PBaseArray<PNode>& out, int typeId);
template <class T>
void LoadConfigNodes(const char* base, PBaseArray<T>& out) {
  PBaseArray<PNode> nodes;
  LoadConfigNodes(base, nodes, T::s_typeId);
  for (PNode* node : nodes) {
    out.Add(static_cast<T*>(node));
  }
}
