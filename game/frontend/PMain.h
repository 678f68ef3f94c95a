#pragma once
#include "core/PBaseArray.h"
#include "core/PQuat.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "core/PVector.h"
#include "game/campaign/POstrelLevelLocation.h"

class IMainEarthDisplay;
class PAniPlayer;
class PCamera;
class PCementLevel;
class PCharacter;
class PMenuCharacter;
class PMenuItem;
class PObject;
class POCharRef;
class PWayPointBox;

// The level location of the front-end level "main": sixteen states from the intro through the
// profile choice and the main menu to the start of a mission. Each state makes one menu
// pending (enabled once no menu is in transition), blends the camera to its shape and sends
// the UFO guide to its waypoint "PMain_<STATE>" (or to the highlighted item's). The front
// end's characters and the layer "mainAtmosphere" are optional: a missing one is logged once
// and its steps are skipped. Main thread only.
class PMain : public POstrelLevelLocation {
  PNODE_CLASS(PMain, POstrelLevelLocation)

 public:
  enum {
    SELECT_PROFILE = 0,
    CREATE_PROFILE = 1,
    INTRO_CUTSCENE = 2,
    CHECK_FACEBOOK_LOGIN = 3,
    MAIN_MENU = 4,
    SELECT_CITY = 5,
    SELECT_MISSION = 6,
    OPTIONS = 7,
    LEADERBOARDS = 8,
    CREDITS = 9,
    CUSTOM_LEVEL_MENU = 10,
    START_MISSION = 11,
    RESERVED = 12,
    CHANGE_CAMPAIGN = 13,
    CHECK_SOCIAL_SIGNIN = 14,
    CHECK_USE_GAMEPAD = 15,
    kStateCount = 16
  };
  static constexpr int kIntroClipCount = 8;
  static constexpr float kBlendSeconds = 0.6f;
  static constexpr float kUfoStartSpeed = 5.0f;
  static constexpr float kUfoAcceleration = 8.0f;
  static constexpr float kUfoMaxSpeed = 20.0f;
  static constexpr float kUfoSlowRadius = 7.5f;
  static constexpr float kUfoArrived = 0.001f;
  static constexpr int kBackButton = 78;
  static constexpr int kPointerButton = 16;
  // The workshop's update-finished event (group 10004).
  static constexpr int kWorkshopUpdateFinished = 50001;
  static constexpr const char* kIntroCharacter = "gameIntroCutscene";
  static constexpr const char* kAtmosphereLayer = "mainAtmosphere";
  static constexpr const char* kIntroSong = "videoSong";

  // The sixteen states; the state to start in is the next start state (-1: the intro), which
  // then becomes MAIN_MENU.
  PMain();
  ~PMain() override;
  PNode* Clone(PNode* target) override;

  // The base's, then the earth display "earthDisplay" as a child of the group.
  void PreInitOnce(PDNode* group) override;
  // The menus, the base's, blur off, the intro, the characters, the waypoints and camera shapes.
  void PostInitOnce(PDNode* group) override;
  // The pending menu, the intro sequence, the UFO guide.
  void FrameMove(float dt) override;
  // The answers of the question dialogs, then the level location's.
  void EventIn(const char* name, PDNode* sender) override;
  // The custom level menu's requests and hiding; the workshop's update end.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // The state's visibility, clips, own step, camera and UFO target.
  void OnStateChanged() override;
  // The leaderboards shown after the sign-in go back to the state they were asked for in;
  // otherwise the previous state again.
  void RestorePreviousState() override;

  // The current level location to that state, through the named transition when one is given.
  static void SwitchState(int state, const char* transition = nullptr);
  static void SetNextStartState(int state);
  static int GetNextStartState();
  // Gives the record a mission (named after the record when it has no level) and starts it.
  void StartCustomLevel(PCementLevel* record);
  // The mission chosen before START_MISSION becomes current.
  void StartMission();
  // "GameCenter", or "Openfeint" on platform target 4.
  static const char* GetSocialOptionName();
  // Whether any menu character of the location is in TRANSITION_IN or TRANSITION_OUT.
  bool IsAnyMenuInTransition() const;
  // Sends the UFO guide toward the waypoint of that name; nothing when there is none.
  void MoveUfoTo(const char* name);
  void UpdateUfo(float dt);

  IMainEarthDisplay* GetEarthDisplay() const { return m_earthDisplay; }
  PMenuCharacter* GetPendingMenu() const { return m_pendingMenu; }
  PMenuCharacter* GetMainMenu() const { return m_mainMenu; }
  PMenuCharacter* GetProfileMenu() const { return m_profileMenu; }
  PMenuCharacter* GetNewProfileMenu() const { return m_newProfileMenu; }
  PMenuCharacter* GetCityMenu() const { return m_cityMenu; }
  PAniPlayer* GetIntroPlayer() const { return m_introPlayer; }
  PObject* GetUfo() const { return m_ufo; }
  const PVec3& GetUfoTarget() const { return m_ufoTarget; }
  const PVec3& GetUfoVelocity() const { return m_ufoVelocity; }
  int IsUfoMoving() const { return m_ufoMoving; }
  const char* GetLastWaypointName() const { return m_lastWaypoint.c_str(); }
  // The camera shape of the last blend and its time (-1 before any).
  PCamera* GetLastBlendCamera() const { return m_lastBlendCamera; }
  float GetLastBlendSeconds() const { return m_lastBlendSeconds; }
  PCementLevel* GetCustomLevel() const { return m_customLevel; }
  // The waypoint name of a state: its name with "::" as "_".
  static PString StateWaypointName(const char* stateName);
  // The waypoint name of a highlighted item: "<parent group>_<item>", or with a grid
  // scroller as parent "<parent group>_<scroller><index>".
  static PString ItemWaypointName(PMenuItem* item);

 private:
  void FindMenuCharacters();
  void SetUpIntroCutscene();
  void StartIntroCutscene();
  void UpdateIntro();
  // Ends the intro: on to CHECK_SOCIAL_SIGNIN (CHECK_FACEBOOK_LOGIN on touch targets).
  void EndIntro();
  // The own step of the current state; true when it switched to another state.
  bool RunStateStep();
  // Steps 4 to 7 of a state entry: vorek, the camera, the UFO, the base's.
  void FinishStateEntry(const char* cameraShape);
  // The state's menu pending; a missing one is logged once and the flow goes back to the main
  // menu (true: switched).
  bool PendMenu(PMenuCharacter* menu, const char* what);
  bool CheckSocialSignIn(bool force);
  // The state the leaderboards were asked for in (the mission list when it was none of the
  // menus that ask for them).
  int LeaderboardsReturn() const;
  void CheckFacebookLogin();
  void QuestionDialog(const char* title, const char* message, const char* yes, const char* no);
  PWayPointBox* FindWaypoint(const char* name) const;
  PCamera* FindCameraShape(const char* name) const;
  void ShowObject(PObject* object, bool visible);
  // The option, forced, saved at once.
  static void SetSavedOption(const char* name, const char* value);
  // Logs a missing part of the front end once per level load: missing content as a warning,
  // a menu the level does not have as a line of its own.
  void Missing(const char* what, bool content = true);

  PMenuCharacter* m_pendingMenu = nullptr;
  PMenuCharacter* m_mainMenu = nullptr;
  PMenuCharacter* m_optionsMenu = nullptr;
  PMenuCharacter* m_leaderboardsMenu = nullptr;
  PMenuCharacter* m_profileMenu = nullptr;
  PMenuCharacter* m_newProfileMenu = nullptr;
  PMenuCharacter* m_customLevelMenu = nullptr;
  PMenuCharacter* m_campaignMenu = nullptr;
  PMenuCharacter* m_citySelectMenu = nullptr;
  PMenuCharacter* m_missionSelectMenu = nullptr;
  PMenuCharacter* m_missionSelectEarth = nullptr;
  PMenuCharacter* m_cityMenu = nullptr;
  POCharRef* m_introCharRef = nullptr;
  PAniPlayer* m_introPlayer = nullptr;
  PAniPlayer* m_vorekPlayer = nullptr;
  PAniPlayer* m_atmospherePlayer = nullptr;
  IMainEarthDisplay* m_earthDisplay = nullptr;
  PObject* m_ufo = nullptr;
  PObject* m_earth = nullptr;
  PObject* m_vorek = nullptr;
  PBaseArray<PCamera> m_cameraShapes;
  PBaseArray<PWayPointBox> m_waypoints;
  PVec3 m_ufoTarget{0.0f, 0.0f, 0.0f};
  PVec3 m_ufoVelocity{0.0f, 0.0f, 0.0f};
  PQuat m_ufoStartRotation{0.0f, 0.0f, 0.0f, 1.0f};
  PQuat m_ufoTargetRotation{0.0f, 0.0f, 0.0f, 1.0f};
  float m_ufoStartDistance = 0.0f;
  int m_ufoMoving = 0;
  PMenuItem* m_lastHighlighted = nullptr;
  PString m_lastWaypoint;
  PCementLevel* m_customLevel = nullptr;
  PCamera* m_lastBlendCamera = nullptr;
  float m_lastBlendSeconds = -1.0f;
  PStringArray m_missingLogged;
  int m_leaderboardsFrom = SELECT_MISSION;
};
