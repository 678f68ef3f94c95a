#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "gamemodule/PCementMenuBases.h"
#include "services/input/ITouchHandler.h"

class PAniPlayer;
class PBloom;
class PMain;
class PMenuItem;
class POstrelCity;
class POstrelMission;
class PVoiceInfo;

// The city list of the current campaign beside the globe (state SELECT_CITY): the unlocked
// cities and the one locked city after them, their stars, the unlock clip of a city unlocked
// in play, the locked city's hint, swipes on touch input. Confirming an unlocked city hands it
// to the mission select (a survival city starts its first mission). Main thread only.
class PKWMenuCitySelect : public PCementMenuNodeBrowser, public ITouchHandler {
  PNODE_CLASS(PKWMenuCitySelect, PCementMenuNodeBrowser)

 public:
  static constexpr const char* kUnlockSound = "unlockCity";
  // The shortest swipe (ground units) that pages the list.
  static constexpr float kSwipeDistance = 0.1f;
  static constexpr int kPageLeftButton = 31;
  static constexpr int kPageRightButton = 32;

  PKWMenuCitySelect();
  PNode* Clone(PNode* target) override;
  // Stops listening to the catalogue and the touch input; the base's.
  void FinalCleanup() override;
  // No back button on the console; the base's; the unlock sound, the city info panel, the
  // catalogue's campaign change; no city shown.
  void PostInitOnce(PDNode* group) override;
  // The base's; the grid's highlight selects its city; the page arrows show held buttons.
  void FrameMove(float dt) override;
  // "clipEnd" of an unlock clip: "unlocking" goes on to "unlocked", "activate" to the loop.
  void EventIn(const char* name, PDNode* sender) override;
  // "play" is swallowed; a campaign change empties the selection and fills the list anew.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // Title, list and music on TRANSITION_IN; the touch handler; the list again on ENABLED.
  void OnStateChanged() override;

  // The base's, then the city is shown.
  void SetSelectedNode(PNode* node) override;
  // The unlocked cities of the catalogue and the one after the last of them; the globe
  // shows them.
  void BeginRefill() override;
  // "cityName" of an unlocked city, " " for the locked one, "?" without a profile.
  const char* GetNodeText(PNode* node) override;
  // The highlight of the city, or the hint of a locked one.
  const char* GetSelectedText(PNode* node) override;
  void OnNext() override;
  void OnBack() override;
  // The base's; then the newly unlocked city, the remembered entry or the first one.
  void Refill() override;

  // The city on the globe and in the info panel; while the menu is not enabled the list is
  // filled and the city's position selected, and no city is shown.
  void ShowCity(POstrelCity* city);
  // The clip of the city's grid item by its unlock state.
  void UpdateCityClip(POstrelCity* city);
  // A stroke of that ground length: beyond kSwipeDistance either way the grid pages and the
  // highlighted entry is selected; a shorter one does nothing.
  void Swipe(float distance);

  int ClaimStroke(PTouchStroke* stroke) override;
  void OnStrokeMoved(int id, float x, float y, float z, std::uint32_t time) override;
  void OnStrokeEnded(int id) override;

  PBaseArray<PNode>& GetCities() { return m_cities; }
  int GetListPosition() const { return m_listPosition; }
  PAniPlayer* GetUnlockPlayer() const { return m_unlockPlayer; }
  int GetUnlockSoundsPlayed() const { return m_unlockSoundsPlayed; }
  // The panel that shows the unlocked city (the level character "cityInfo"), or null.
  PDNode* GetCityInfo() const { return m_cityInfo; }

 private:
  void ShowTouchHandler(bool on);
  // The info panel shows the city, or hides for none.
  void ShowCityInfo(POstrelCity* city);
  void ListenToPlayer(PAniPlayer* player);

  PBaseArray<PNode> m_cities;  // the catalogue's, not owned
  int m_listPosition = 1;
  int m_secondIndex = -1;
  PNodeHandle<PVoiceInfo> m_unlockSound;
  PDNode* m_cityInfo = nullptr;
  PAniPlayer* m_unlockPlayer = nullptr;  // the item's player we listen to
  int m_unlockSoundsPlayed = 0;
  int m_strokeId = -1;
  PVec3 m_strokeStart{0.0f, 0.0f, 0.0f};
  PVec3 m_strokeLast{0.0f, 0.0f, 0.0f};
  bool m_touchAdded = false;
  bool m_listening = false;
  PString m_text;
};

// The missions of the chosen city with their stars (state SELECT_MISSION): confirming an
// unlocked mission starts it through the loading screen; the leaderboards of the city's
// missions; the level's bloom set for the list while it shows. Main thread only.
class PKWMenuMissionSelect : public PCementMenuNodeBrowser {
  PNODE_CLASS(PKWMenuMissionSelect, PCementMenuNodeBrowser)

 public:
  static constexpr int kLeaderboardsButton = 94;
  // The bloom of the list: base intensity, base saturation, intensity, saturation, threshold.
  static constexpr float kBloom[5] = {0.02f, 1.0f, 1.0f, 0.7f, 0.0f};

  PNode* Clone(PNode* target) override;
  void FinalCleanup() override;
  // No back button on the console; "btnLB" hidden with a pad; the base's; the catalogue's
  // campaign change.
  void PostInitOnce(PDNode* group) override;
  // The base's; a new press of the leaderboards button shows them.
  void FrameMove(float dt) override;
  // "play" confirms, "leaderboards" shows them, a campaign change forgets the city.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // The city, list and bloom on TRANSITION_IN; the bloom back on TRANSITION_OUT.
  void OnStateChanged() override;

  // The base's while the grid is highlighted, else none.
  void SetSelectedNode(PNode* node) override;
  void BeginRefill() override;
  const char* GetNodeText(PNode* node) override;
  const char* GetSelectedText(PNode* node) override;
  void OnNext() override;
  void OnBack() override;
  // The base's; the clips and star switches of the visible entries.
  void Refill() override;

  // The city whose missions are listed; its title and the globe turned to it.
  void SetCity(POstrelCity* city);
  // The mission whose boards open (the selected one with a pad, else the city's first one
  // with boards), then LEADERBOARDS.
  void ShowLeaderboards();

  POstrelCity* GetCity() const { return m_city; }
  int GetScrollIndex() const { return m_scrollIndex; }
  // The mission the leaderboards were last opened for, or null.
  POstrelMission* GetLeaderboardMission() const { return m_leaderboardMission; }
  bool HasSavedBloom() const { return m_bloomSaved; }

 private:
  void SaveBloom();
  void RestoreBloom();

  POstrelCity* m_city = nullptr;  // the catalogue's
  int m_scrollIndex = -1;
  int m_firstRefresh = 1;
  PMenuItem* m_leaderboardsButton = nullptr;
  POstrelMission* m_leaderboardMission = nullptr;
  PBaseArray<PNode> m_missions;  // the city's, not owned
  PNodeHandle<PBloom> m_bloom;   // the bloom whose values are saved
  float m_savedBloom[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  bool m_bloomSaved = false;
  bool m_listening = false;
  PString m_text;
};
