// The front end's level "main" as the level tool writes it, loaded with its layers and screen
// layer: the intro on the first load, the main menu on a second, the camera's cuts and blends,
// the UFO guide's flight, the menus' hand-over and the name entry's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FrontEndLevelFixture.h"
#include "LevelPictureTest.h"
#include "anim/play/PAniPlayer.h"
#include "core/PVector.h"
#include "engine/IShell.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "gfx/camera/PCamera.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "fakes/LoadingScreenFake.h"
#include "fakes/ScopedInstall.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/frontend/PEarthDisplays.h"
#include "game/frontend/PMain.h"
#include "game/frontend/PMainMenus.h"
#include "gamemodule/PMenuCharacter.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "tools/levelgen/FrontEndWriter.h"
#include "tools/levelgen/TestCityWriter.h"
#include "ui/menu/PMenuInput.h"

namespace {

// The shell's quit request, recorded.
class QuitShell : public PNullShell {
 public:
  void RequestQuit() override { quit = true; }
  bool quit = false;
};

TEST_F(FrontEndLevelTest, TheFirstLoadPlaysTheIntroASecondStartsInTheMainMenuAndMinusOneReplays) {
  PMain* main = Load();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetStateIndex(), PMain::INTRO_CUTSCENE);
  PAniPlayer* intro = main->GetIntroPlayer();
  ASSERT_NE(intro, nullptr);
  EXPECT_EQ(intro->GetClipCount(), PMain::kIntroClipCount);
  EXPECT_TRUE(intro->GetPlay());
  EXPECT_EQ(intro->GetClip(), 0);
  ASSERT_NE(main->GetEarthDisplay(), nullptr);

  // The clips follow one another; the sixth waits for the player.
  for (int i = 0; i < 400 && intro->GetClip() != 5; ++i) {
    Run(1);
  }
  ASSERT_EQ(intro->GetClip(), 5);
  Run(40);
  EXPECT_EQ(intro->GetClip(), 5) << "clip 5 loops";
  // Back during clip 5 jumps to clip 6; the intro goes on.
  PressBack();
  EXPECT_EQ(intro->GetClip(), 6);
  EXPECT_EQ(main->GetStateIndex(), PMain::INTRO_CUTSCENE);
  EXPECT_FALSE(main->HasPendingState());
  // Back during another clip ends the intro through the "blank" transition; under the full
  // loading screen the sign-in check finds no profile and leads to the profile list, cut there.
  PressBack();
  EXPECT_TRUE(main->HasPendingState());
  ASSERT_FALSE(m_loading.calls.empty());
  EXPECT_EQ(m_loading.calls.back(), "in blank");
  EXPECT_EQ(main->GetStateIndex(), PMain::INTRO_CUTSCENE);
  m_loading.state = ILoadingScreen::LOAD_FULL;
  Run(1);
  m_loading.state = ILoadingScreen::LOAD_NONE;
  EXPECT_EQ(main->GetStateIndex(), PMain::SELECT_PROFILE);
  ASSERT_NE(main->GetLastBlendCamera(), nullptr);
  EXPECT_STREQ(main->GetLastBlendCamera()->GetName(), "profileSelectCameraShape");
  EXPECT_EQ(main->GetLastBlendSeconds(), 0.0f);
  EXPECT_TRUE(RunUntilEnabled(main->GetProfileMenu()));

  main = Load();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetStateIndex(), PMain::MAIN_MENU) << "a second load starts in the main menu";
  EXPECT_EQ(main->GetLastBlendSeconds(), 0.0f) << "no previous state: a cut";
  EXPECT_TRUE(RunUntilEnabled(main->GetMainMenu()));

  PMain::SetNextStartState(-1);
  main = Load();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetStateIndex(), PMain::INTRO_CUTSCENE);
}

// With a current profile the intro, skipped, leads to the main menu instead of the profile list.
TEST_F(FrontEndLevelTest, WithACurrentProfileTheSkippedIntroLeadsToTheMainMenu) {
  std::filesystem::create_directories(m_dir + "/saves");
  PKWProfileManager profiles;
  profiles.SetSaveFolder((m_dir + "/saves/").c_str());
  profiles.SetCurrentProfile(profiles.CreateProfile("Tester", "Tester"));
  PMain* main = Load();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetStateIndex(), PMain::INTRO_CUTSCENE);
  Run(2);
  PressBack();
  EXPECT_TRUE(main->HasPendingState());
  m_loading.state = ILoadingScreen::LOAD_FULL;
  Run(1);
  m_loading.state = ILoadingScreen::LOAD_NONE;
  EXPECT_EQ(main->GetStateIndex(), PMain::MAIN_MENU);
  EXPECT_TRUE(RunUntilEnabled(main->GetMainMenu()));
}

TEST_F(FrontEndLevelTest, StatesBlendTheirCamerasAndTheNextMenuWaitsForTheTransitions) {
  PMain::SetNextStartState(PMain::SELECT_PROFILE);
  PMain* main = Load();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(RunUntilEnabled(main->GetProfileMenu()));
  // The list goes to the name entry: it hides itself first, the name entry waits for that.
  auto* list = dynamic_cast<PKWMenuProfileSelect*>(main->GetProfileMenu());
  ASSERT_NE(list, nullptr);
  PStringEventParameter command("newProfile");
  list->OnEvent(eMenuEvent::kGroupId, eMenuEvent::eButtonPressed, nullptr, &command);
  EXPECT_EQ(main->GetStateIndex(), PMain::CREATE_PROFILE);
  EXPECT_EQ(main->GetPendingMenu(), main->GetNewProfileMenu());
  EXPECT_NE(list->GetStateIndex(), PMenuCharacter::ENABLED);
  m_level->FrameMove(0.01f);
  if (list->IsInTransition() != 0) {
    EXPECT_NE(main->GetNewProfileMenu()->GetStateIndex(), PMenuCharacter::ENABLED);
    EXPECT_EQ(main->GetPendingMenu(), main->GetNewProfileMenu());
  }
  EXPECT_TRUE(RunUntilEnabled(main->GetNewProfileMenu()));
  EXPECT_EQ(main->GetPendingMenu(), nullptr);

  // Into the main menu from another menu state: a 0.6 s blend to its shape.
  main->GetNewProfileMenu()->Disable();
  main->SetStateIndex(PMain::MAIN_MENU);
  ASSERT_NE(main->GetLastBlendCamera(), nullptr);
  EXPECT_STREQ(main->GetLastBlendCamera()->GetName(), "mainSelectCameraShape");
  EXPECT_FLOAT_EQ(main->GetLastBlendSeconds(), PMain::kBlendSeconds);
  ASSERT_TRUE(RunUntilEnabled(main->GetMainMenu()));

  // "custom" leaves the main menu for the custom level menu; this level has none, so the flow
  // comes back to the main menu.
  auto* menu = dynamic_cast<PKWMenuMain*>(main->GetMainMenu());
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->RunCommand("custom"));
  EXPECT_EQ(main->GetStateIndex(), PMain::MAIN_MENU);
  EXPECT_TRUE(RunUntilEnabled(main->GetMainMenu()));
  // "campaign" plays the campaign and leads to the city select.
  {
    POstrelMissionManager missions;
    missions.SetPlayMode(POstrelMissionManager::kPlayRampage);
    EXPECT_TRUE(menu->RunCommand("campaign"));
    EXPECT_EQ(missions.GetPlayMode(), POstrelMissionManager::kPlayCampaign);
  }
  EXPECT_EQ(main->GetStateIndex(), PMain::SELECT_CITY);
  EXPECT_TRUE(RunUntilEnabled(main->GetCityMenu()));
  EXPECT_FALSE(menu->RunCommand("noSuchCommand"));
}

TEST_F(FrontEndLevelTest, TheQuitQuestionsAnswersEndTheGameOrGiveTheMenuBack) {
  QuitShell shell;
  ScopedInstall<IShell> installed(&shell);
  PMain::SetNextStartState(PMain::MAIN_MENU);
  PMain* main = Load();
  ASSERT_NE(main, nullptr);
  auto* menu = dynamic_cast<PKWMenuMain*>(main->GetMainMenu());
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(RunUntilEnabled(menu));
  EXPECT_TRUE(menu->RunCommand("quit"));
  EXPECT_NE(menu->GetStateIndex(), PMenuCharacter::ENABLED);
  menu->EventIn("quit_cancel", nullptr);
  EXPECT_TRUE(RunUntilEnabled(menu)) << "quit_cancel gives the menu back";
  EXPECT_FALSE(shell.quit);
  menu->EventIn("quit_confirm", nullptr);
  EXPECT_TRUE(shell.quit);
}

TEST_F(FrontEndLevelTest, TheUfoGuideSlowsDownAndNeverOvershootsItsWaypoint) {
  PMain::SetNextStartState(PMain::MAIN_MENU);
  PMain* main = Load();
  ASSERT_NE(main, nullptr);
  PObject* ufo = main->GetUfo();
  ASSERT_NE(ufo, nullptr);
  main->MoveUfoTo("PMain_OPTIONS");
  ASSERT_EQ(main->IsUfoMoving(), 1);
  const PVec3 target = main->GetUfoTarget();
  const auto distance = [&] {
    const PVec3 p = ufo->GetWorldPositionValue();
    return Vec3Length(PVec3{target.x - p.x, target.y - p.y, target.z - p.z});
  };
  EXPECT_NEAR(Vec3Length(main->GetUfoVelocity()), PMain::kUfoStartSpeed, 1e-3f);
  // A re-target within 0.001 neither restarts the flight nor its start speed.
  main->UpdateUfo(0.02f);
  const PVec3 velocity = main->GetUfoVelocity();
  main->MoveUfoTo("PMain_OPTIONS");
  EXPECT_EQ(main->GetUfoVelocity().x, velocity.x);
  EXPECT_EQ(main->GetUfoVelocity().z, velocity.z);
  float before = distance();
  for (int i = 0; i < 400 && main->IsUfoMoving() != 0; ++i) {
    main->UpdateUfo(0.02f);
    const float after = distance();
    EXPECT_LE(after, before + 1e-5f) << "frame " << i;
    const float speed = Vec3Length(main->GetUfoVelocity());
    // The arrival frame stops the guide and leaves the velocity as it was.
    if (main->IsUfoMoving() != 0 && before < PMain::kUfoSlowRadius) {
      EXPECT_LE(speed, PMain::kUfoMaxSpeed * before / PMain::kUfoSlowRadius + 1e-4f);
    }
    before = after;
  }
  EXPECT_EQ(main->IsUfoMoving(), 0);
  EXPECT_LE(distance(), PMain::kUfoArrived);
  EXPECT_STREQ(main->GetLastWaypointName(), "PMain_OPTIONS");
  main->MoveUfoTo("noSuchWaypoint");
  EXPECT_STREQ(main->GetLastWaypointName(), "PMain_OPTIONS");
}

TEST_F(FrontEndLevelTest, TheGlobeFindsItsNodesAndShowsOnlyTheListedDots) {
  PMain::SetNextStartState(PMain::MAIN_MENU);
  PMain* main = Load();
  ASSERT_NE(main, nullptr);
  auto* globe = dynamic_cast<PMainEarthDisplay*>(main->GetEarthDisplay());
  ASSERT_NE(globe, nullptr);
  EXPECT_EQ(globe->GetOrientationCount(), 3);
  ASSERT_EQ(globe->GetDotCount(), 3);
  ASSERT_NE(globe->GetEarthRoot(), nullptr);
  // Two plain entries: neither city nor mission, so locked and starless.
  PBaseArray<PNode> list;
  PNode* a = PObject::CreateNamed("entryA");
  PNode* b = PObject::CreateNamed("entryB");
  list.Add(a);
  list.Add(b);
  globe->SetCityList(&list);
  globe->ShowCity(b, false);
  EXPECT_EQ(globe->GetStateIndex(), PMainEarthDisplay::EARTH_DISPLAYING_CITY);
  EXPECT_EQ(globe->GetSelectedCity(), b);
  EXPECT_EQ(globe->GetDot(0)->GetVisible(), 1);
  EXPECT_EQ(globe->GetDot(1)->GetVisible(), 1);
  EXPECT_EQ(globe->GetDot(2)->GetVisible(), 0) << "a dot past the list is hidden";
  // Entry 1 turns the globe to orientation 1; the same entry again does not restart it.
  const PQuat* turning = globe->GetRotationTarget();
  ASSERT_NE(turning, nullptr);
  Run(3);
  const float progress = globe->GetRotationProgress().value;
  EXPECT_GT(progress, 0.0f);
  globe->ShowCity(b, false);
  globe->ShowCity(b, true);
  EXPECT_EQ(globe->GetRotationTarget(), turning);
  EXPECT_EQ(globe->GetRotationProgress().value, progress);
  globe->ShowCity(nullptr, false);
  EXPECT_EQ(globe->GetStateIndex(), PMainEarthDisplay::EARTH_ROTATING);
  EXPECT_EQ(globe->GetDot(0)->GetVisible(), 0);
  globe->SetCityList(nullptr);
  delete a;
  delete b;
}

// With a current profile the dots play their clips by progress (the chosen entry highlighted,
// the unlocked enabled, the locked locked) and a dot's connection shows towards an unlocked next
// entry only; the last dot never shows one, though an unlocked entry follows in the list.
TEST_F(FrontEndLevelTest, TheGlobesDotsPlayTheirProgressClipsAndTheLastDotHasNoConnection) {
  PMain::SetNextStartState(PMain::MAIN_MENU);
  PMain* main = Load();
  ASSERT_NE(main, nullptr);
  auto* globe = dynamic_cast<PMainEarthDisplay*>(main->GetEarthDisplay());
  ASSERT_NE(globe, nullptr);
  ASSERT_EQ(globe->GetDotCount(), 3);
  std::filesystem::create_directories(m_dir + "/saves");
  PKWProfileManager profiles;
  profiles.SetSaveFolder((m_dir + "/saves/").c_str());
  profiles.SetCurrentProfile(profiles.CreateProfile("Tester", "Tester"));
  ASSERT_NE(GetCurrentProfile(), nullptr);
  PBaseArray<PNode> list;
  std::vector<std::unique_ptr<POstrelMission>> missions;
  for (int unlocked : {1, 0, 1, 1}) {
    missions.emplace_back(static_cast<POstrelMission*>(POstrelMission::CreateNamed("mission")));
    missions.back()->SetUnlocked(unlocked);
    list.Add(missions.back().get());
  }
  globe->SetCityList(&list);
  globe->ShowCity(missions[2].get(), false);
  Run(1);
  const char* clips[] = {"enabledClip", "lockedClip", "highlightedClip"};
  const int connections[] = {0, 1, 0};
  for (int i = 0; i < 3; ++i) {
    PCharacter* dot = globe->GetDot(i)->GetCharacter();
    ASSERT_NE(dot, nullptr);
    auto* player = dynamic_cast<PAniPlayer*>(dot->GetChildByName("aniPlayer"));
    ASSERT_NE(player, nullptr) << i;
    EXPECT_STREQ(player->GetClipName(), clips[i]) << "dot " << i;
    auto* connection = dynamic_cast<PObject*>(dot->GetObjectByName("connection"));
    ASSERT_NE(connection, nullptr) << i;
    EXPECT_EQ(connection->GetVisible(), connections[i]) << "dot " << i << "'s connection";
  }
  globe->ShowCity(nullptr, false);
  globe->SetCityList(nullptr);
}

TEST(NameEntry, TypedCharactersFollowTheNameRules) {
  const struct {
    const char* name;
    const char* typed;
    const char* expected;
  } cases[] = {
      {"", "1ab", "_ab"}, {"", "a b", "a_b"},
      {"", "\b", ""},     {"ab", "\b\bc9", "c9"},
      {"", "-x", "_x"},   {"", "abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrst"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(PKWMenuNewProfile::ApplyTyped(PString(c.name), c.typed).c_str(), c.expected)
        << '"' << c.name << "\" + \"" << c.typed << '"';
  }
}

}  // namespace
