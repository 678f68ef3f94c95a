// The credits over a level with its physics scene: the boards a page drops, the camera's
// distance, the page flow over the loading screen's white fades, the skip, the pages that
// cannot be shown and the floating debris.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "game/world/GameLevelFixture.h"
#include "fakes/LoadingScreenFake.h"
#include "game/campaign/PCredits.h"
#include "game/world/PStreetHelpers.h"
#include "gfx/text/P3DText.h"
#include "physics/level/PDebrisSwitch.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"

namespace creditstest {

class CreditsTest : public gametest::GameLevelFixture {
 protected:
  void SetUp() override {
    GameLevelFixture::SetUp();
    Level("creditsTest");
    credits = std::make_unique<PCredits>();
    credits->PStateMachine::InitOnce(nullptr);
    // A building whose base decal stands at (10, 0, 20).
    building = std::make_unique<POstrelBuilding>();
    decal = std::make_unique<PObject>();
    decal->SetName("baseDecal0");
    decal->CreateFrame();
    decal->SetPosition(PVec3{10.0f, 0.0f, 20.0f});
    building->GetBaseDecals().Add(decal.get());
    credits->AddBuilding(building.get());
    // Four boards, each a character with its two texts.
    for (int i = 0; i < PCredits::kBoards; ++i) {
      const std::string name = "creditBlockRef" + std::to_string(i);
      PCharacter* character = MakeCharacter(name.c_str());
      for (const char* text : {"titleText", "nameText1_1"}) {
        auto* object = new PObject;
        object->SetName(text);
        object->CreateFrame();
        object->SetShape(CreateP3DText((name + text).c_str()));
        character->AddChild(object);
      }
      credits->GetBoards().Add(charRefs.back());
    }
  }
  void TearDown() override {
    credits.reset();
    GameLevelFixture::TearDown();
  }

  PCreditBlock* Page(const char* title, int names) {
    auto* page = PCreditBlock::CreateNamed(title);
    page->SetTitle(title);
    for (int i = 0; i < names; ++i) {
      page->AddName(("name" + std::to_string(i)).c_str());
    }
    credits->GetBlocks().Add(page);
    return page;
  }
  const char* Text(int board, const char* name) {
    PCharacter* character = charRefs[std::size_t(board)]->GetCharacter();
    auto* object = static_cast<PObject*>(character->GetChildByName(name));
    return static_cast<P3DText*>(object->GetShape())->GetText();
  }

  std::unique_ptr<PCredits> credits;
  std::unique_ptr<POstrelBuilding> building;
  std::unique_ptr<PObject> decal;
  FakeLoadingScreen screen;
};

// A title alone drops one board, one name two, three or more all four; the title tops the
// column at 50, the boards 4.6 apart over the decal, and a fourth name is not shown.
TEST_F(CreditsTest, APageDropsOneBoardForItsTitleAndOneForEachOfThreeNames) {
  struct SCase {
    int names, boards;
  };
  for (const SCase& c : {SCase{0, 1}, SCase{1, 2}, SCase{3, 4}, SCase{5, 4}}) {
    SCOPED_TRACE(c.names);
    PCreditBlock* page = Page("Crew", c.names);
    ASSERT_TRUE(page->Show(credits.get()));
    EXPECT_EQ(page->GetBoardsInUse(), c.boards);
    for (int i = 0; i < PCredits::kBoards; ++i) {
      POCharRef* board = charRefs[std::size_t(i)];
      EXPECT_EQ(board->GetVisible() != 0, i < c.boards) << i;
      if (i >= c.boards) {
        continue;
      }
      const PVec3 at = board->GetWorldPositionValue();
      EXPECT_NEAR(at.y, 50.0f - 4.6f * float(i), 1e-4f);
      EXPECT_LE(std::fabs(at.x - 10.0f), 1.0f);
      EXPECT_LE(std::fabs(at.z - 20.0f), 4.0f);
      EXPECT_STREQ(Text(i, "titleText"), i == 0 ? "Crew" : "");
      EXPECT_STREQ(Text(i, "nameText1_1"), i == 0 ? "" : ("name" + std::to_string(i - 1)).c_str());
    }
    const PVec3 centre = page->GetCentre();
    EXPECT_NEAR(centre.y, 50.0f - 4.6f * float(c.boards - 1) * 0.5f, 1e-3f);
  }
}

// The unnormalised direction keeps the camera between 12 and about 43.3 from the centre.
TEST_F(CreditsTest, TheCameraStandsBetweenTwelveAndFortyThreeFromThePage) {
  float nearest = 1e9f;
  float farthest = 0.0f;
  for (int i = 0; i < 2000; ++i) {
    credits->PickCameraView();
    const PVec3& d = credits->GetCameraDirection();
    const float distance =
        std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * credits->GetCameraDistance();
    nearest = std::min(nearest, distance);
    farthest = std::max(farthest, distance);
  }
  EXPECT_GE(nearest, 12.0f);
  EXPECT_LE(farthest, 25.0f * std::sqrt(3.0f));
  EXPECT_GT(farthest, 30.0f);
}

// A page is laid out under the white screen, uncovered after 0.2 s of it, and its 9.6 s count
// only once the screen is clear and the physics reset is done; then the next page, and after
// the last the logo.
TEST_F(CreditsTest, ThePageTimerStartsOnlyOnceTheScreenIsClear) {
  Page("First", 1);
  Page("Second", 0);
  credits->SetStateIndex(PCredits::START);
  credits->PostPhysicsUpdate(0.1f);
  ASSERT_EQ(credits->GetStateIndex(), PCredits::INIT_CREDITBLOCK);
  screen.state = ILoadingScreen::LOAD_FULL;
  screen.timeInState = 0.25f;
  credits->PostPhysicsUpdate(0.1f);
  EXPECT_EQ(screen.calls.back(), "out white");
  EXPECT_EQ(credits->GetStateIndex(), PCredits::INIT_CREDITBLOCK) << "still fading";
  credits->PostPhysicsUpdate(0.1f);
  EXPECT_EQ(credits->GetStateIndex(), PCredits::INIT_CREDITBLOCK);
  screen.state = ILoadingScreen::LOAD_NONE;
  Step();
  credits->PostPhysicsUpdate(0.1f);
  ASSERT_EQ(credits->GetStateIndex(), PCredits::SHOW_CREDITBLOCK);
  EXPECT_EQ(credits->GetPagesShown(), 1);
  screen.calls.clear();
  credits->PStateMachine::FrameMove(9.5f);
  credits->PostPhysicsUpdate(0.1f);
  EXPECT_TRUE(screen.calls.empty());
  credits->PStateMachine::FrameMove(0.2f);
  credits->PostPhysicsUpdate(0.1f);
  EXPECT_EQ(screen.calls.back(), "in white");
  screen.state = ILoadingScreen::LOAD_FULL;
  credits->PostPhysicsUpdate(0.1f);
  EXPECT_EQ(credits->GetStateIndex(), PCredits::INIT_CREDITBLOCK);
  EXPECT_EQ(credits->GetBlockIndex(), 1);
  screen.state = ILoadingScreen::LOAD_NONE;
  Step();
  credits->PostPhysicsUpdate(0.1f);
  credits->PStateMachine::FrameMove(9.7f);
  credits->PostPhysicsUpdate(0.1f);
  screen.state = ILoadingScreen::LOAD_FULL;
  credits->PostPhysicsUpdate(0.1f);
  EXPECT_EQ(credits->GetStateIndex(), PCredits::SHOW_PARTNER_LOGO);
  EXPECT_EQ(credits->GetPagesShown(), 2);
}

// Skipping on the first page goes through the "loading" fade straight to the end, past the
// logo.
TEST_F(CreditsTest, SkippingDuringTheFirstPageEndsWithoutTheLogo) {
  Page("First", 2);
  credits->SetStateIndex(PCredits::START);
  credits->PostPhysicsUpdate(0.1f);
  ASSERT_EQ(credits->GetStateIndex(), PCredits::INIT_CREDITBLOCK);
  PController* controller = GetControllerMaster()->GetActiveController();
  ASSERT_NE(controller, nullptr);
  controller->SetButton(PCredits::kSkipButton, 1);
  credits->FrameMove(0.1f);
  controller->SetButton(PCredits::kSkipButton, 0);
  EXPECT_EQ(screen.calls.back(), "in loading");
  screen.state = ILoadingScreen::LOAD_FULL;
  credits->FrameMove(0.1f);
  EXPECT_EQ(credits->GetStateIndex(), PCredits::FINISH);
  EXPECT_EQ(credits->GetPreviousStateIndex(), PCredits::INIT_CREDITBLOCK);
}

// No pages, no building or a building without base decals: the logo, with nothing indexed.
TEST_F(CreditsTest, PagesThatCannotBeShownLeadToTheLogo) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    credits = std::make_unique<PCredits>();
    credits->PStateMachine::InitOnce(nullptr);
    if (variant > 0) {
      Page("Lonely", 1);
    }
    if (variant == 2) {
      POstrelBuilding* bare = new POstrelBuilding;
      credits->AddBuilding(bare);
      credits->SetStateIndex(PCredits::START);
      credits->PostPhysicsUpdate(0.1f);
      delete bare;
    } else {
      credits->SetStateIndex(PCredits::START);
      credits->PostPhysicsUpdate(0.1f);
    }
    EXPECT_EQ(credits->GetStateIndex(), PCredits::SHOW_PARTNER_LOGO);
    EXPECT_EQ(credits->GetCurrentBlock(), nullptr);
  }
}

// Debris floats while the credits live and falls again after.
TEST_F(CreditsTest, DebrisFloatsWhileTheCreditsRun) {
  EXPECT_FALSE(PDebrisSwitch::GetDebrisGravity());
  credits.reset();
  EXPECT_TRUE(PDebrisSwitch::GetDebrisGravity());
}

}  // namespace creditstest
