// The front end's typed pop-ups (the animated tooltip and the city info) and the campaign
// select over a catalogue of two campaigns, the texts and a current profile in a data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GameTypesOnce.h"
#include "core/PDataPaths.h"
#include "core/PackTestFiles.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/frontend/PMenuCampaignSelect.h"
#include "game/frontend/PTextPopups.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PObject.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace textpopupstest {

namespace fs = std::filesystem;

// Steps the typed pop-ups through their states by hand: hidden, growing, displayed while the text
// is typed, and shrinking. The fixture writes a small catalogue, texts and a save folder to disk,
// loads them into a new game state and makes a profile current. A helper template builds the
// pop-up's character with its background and text objects, then initialises the behaviour under
// test. The last test joins the parts: a campaign menu finds the tooltip by name, drives it from
// its selection and stores the choice in the catalogue, the profile and the save file.
const char* kCampaigns = R"(<campaigns>
  <node name="alpha" type="OstrelCampaign"/><node name="beta" type="OstrelCampaign"/>
</campaigns>)";
// Each campaign's cities are in a file called "missions_" plus the campaign's name, which is why
// SetUp writes one for alpha and one for beta. The order of the cities matters: north is first and
// so uses the first info place.
const char* kMissionsAlpha = R"(<missions_alpha>
  <node name="north" type="OstrelCity"><Unlocked>1</Unlocked>
    <Missions><node name="m1" type="OstrelMission"/></Missions></node>
  <node name="tutorial" type="OstrelCity"><Unlocked>1</Unlocked>
    <Missions><node name="m2" type="OstrelMission"/></Missions></node>
</missions_alpha>)";
const char* kMissionsBeta = R"(<missions_beta>
  <node name="east" type="OstrelCity"><Unlocked>1</Unlocked>
    <Missions><node name="m3" type="OstrelMission"/></Missions></node>
</missions_beta>)";
// One entry for each mission named in the two campaign files above.
const char* kLevelInfos = R"(<levelinfos>
  <node name="m1" type="LevelInfo"/><node name="m2" type="LevelInfo"/>
  <node name="m3" type="LevelInfo"/>
</levelinfos>)";
// The campaigns block has a title for alpha but none for beta, so that the campaign menu's
// fallback to the plain name can be tested.
const char* kTexts = R"(<texts><global>
  <other><email>Dear wrecker</email><emailDLC>New work</emailDLC></other>
  <citySelect><northText>The north</northText><tutorialText>Learn</tutorialText></citySelect>
  <campaigns><alpha>Alpha</alpha><clickToPlay>: play</clickToPlay></campaigns>
</global></texts>)";

class TextPopupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameTypesOnce();
    fs::create_directories(m_game + "/Data/resources");
    fs::create_directories(m_saves);
    SetDataRootPath((m_game + "/Data/").c_str());
    // Class template deduction turns the string literals into const char*, so all the pairs have
    // one type, as an initialiser list needs.
    for (const auto& [name, text] :
         {std::pair{"campaigns", kCampaigns}, std::pair{"missions_alpha", kMissionsAlpha},
          std::pair{"missions_beta", kMissionsBeta}, std::pair{"levelinfos", kLevelInfos},
          std::pair{"missions_old", "<missions_old/>"}}) {
      packtest::WriteText(m_dir + "/media/config/" + name + ".xml", text);
    }
    packtest::WriteText(m_game + "/Data/texts_en.xml", kTexts);
    // The texts are loaded before the state and its managers exist, so whatever they look up later
    // is already there.
    ASSERT_TRUE(GetRessourceMaster()->LoadTexts("en"));
    m_state = POstrelGameState::CreateNamed("GameState");
    GetGlobalMainGroup()->SetGameState(m_state);
    // The level infos are loaded before the catalogue whose missions bear the same names, and both
    // come after the config files have been written.
    m_state->LoadLevelInfos();
    Catalogue().InitOnce(nullptr);
    Profiles().SetSaveFolder(m_saves.c_str());
    Profiles().InitOnce(nullptr);
    // The second argument names the save file: the campaign test reads "player.xml" from the save
    // folder.
    m_profile = Profiles().CreateProfile("Player", "player");
    Profiles().SetCurrentProfile(m_profile);
  }
  void TearDown() override {
    for (PCharacter* character : m_characters) {
      // The reference is taken before the cleanup, as the delete that follows destroys both it and
      // the character.
      PDNode* charRef = character->GetCharRef();
      character->FinalCleanup();
      delete charRef;  // and its character
    }
    // The global main group drops the state before the state is deleted, so that no later code
    // reaches a dead object through it.
    GetGlobalMainGroup()->SetGameState(nullptr);
    m_state->FinalCleanup();
    delete m_state;
    GetRessourceMaster()->Reset();
    SetDataRootPath(nullptr);
  }
  POstrelMissionManager& Catalogue() { return m_state->GetMissionManager(); }
  PKWProfileManager& Profiles() { return m_state->GetProfileManager(); }

  // Adds an initialised object with a frame under the character. Shapes and positions are set on
  // the returned pointer afterwards.
  static PObject* AddObject(PCharacter* character, const char* name) {
    PObject* object = PObject::CreateNamed(name);
    character->AddChild(object);
    object->CreateFrame();
    object->InitOnce(nullptr);
    return object;
  }
  // A pop-up character ("bg", "txtInfo" and its char ref) with the behaviour, initialised.
  template <class Popup>
  Popup* AddPopup(const std::vector<std::pair<const char*, PVec3>>& objects = {}) {
    auto* charRef = POCharRef::CreateNamed("popupRef");
    // The reference gets a frame here because the pop-up moves it to its place and the tests read
    // its position.
    charRef->CreateFrame();
    auto* character = new PCharacter;
    character->SetName("popup");
    character->AttachCharRef(charRef);
    // The background and text object have to exist before the three passes below, in which the
    // pop-up looks for its parts.
    AddObject(character, "bg");
    AddObject(character, "txtInfo")->SetShape(P3DText::CreateNamed("txtInfoShape"));
    for (const auto& [name, at] : objects) {
      // Extra objects also come ahead of the initialisation: the city info gathers "infoPos0" and
      // "infoPos1" as its places at that time, and objects added later would be missed.
      AddObject(character, name)->SetPosition(at);
    }
    m_characters.push_back(character);
    auto* popup = Popup::CreateNamed("popup");
    character->AddChild(popup);
    popup->PreInitOnce(character);
    popup->InitOnce(character);
    popup->PostInitOnce(character);
    return popup;
  }
  PObject* Place(const PVec3& at) {
    // All places share one character, created on first use and recorded once, so TearDown destroys
    // it a single time. The objects may share the name "place" because the tooltip receives them
    // as pointers.
    if (m_placeHolder == nullptr) {
      m_placeHolder = new PCharacter;
      m_placeHolder->AttachCharRef(POCharRef::CreateNamed("placesRef"));
      m_characters.push_back(m_placeHolder);
    }
    PObject* place = AddObject(m_placeHolder, "place");
    place->SetPosition(at);
    return place;
  }
  // Returns what is on screen at the moment, including the "_" cursor while typing goes on.
  // GetText, by contrast, gives the pop-up's full text.
  static std::string Typed(PTextPopup& popup) {
    return popup.GetInfoText() != nullptr ? popup.GetInfoText()->GetText() : "<none>";
  }
  // Frames of dt until the machine is in that state (at most 400).
  template <class Popup>
  static bool RunUntil(Popup* popup, int state, float dt = 0.02f) {
    // With the default step the limit is 8 s. Growing from 0.001 to 1 at 3.5 a second takes about
    // 0.29 s, or some 15 frames, so a run that reaches the limit means the machine is stuck.
    for (int i = 0; i < 400 && popup->GetStateIndex() != state; ++i) {
      popup->FrameMove(dt);
    }
    return popup->GetStateIndex() == state;
  }

  std::string m_dir = testenv::FreshDir();
  static std::string Made(const std::string& dir) {
    fs::create_directories(dir);
    return dir;
  }
  // Made creates the folder during member initialisation, and m_pack is declared after it because
  // it is built from this path.
  std::string m_game = Made(m_dir + "/game");
  std::string m_saves = m_dir + "/saves/";
  testenv::ScopedPack m_pack{m_game};
  POstrelGameState* m_state = nullptr;
  PKWProfile* m_profile = nullptr;
  // Created by the first call of Place and null in tests that need no places; it is owned through
  // m_characters.
  PCharacter* m_placeHolder = nullptr;
  std::vector<PCharacter*> m_characters;
};

TEST_F(TextPopupsTest, TheToolTipGrowsTypesBehindItsCursorAndShrinksAway) {
  auto* tip = AddPopup<PAnimatedTextToolTip>();
  tip->AddTextKey("/global/other/email");
  tip->AddPlace(Place(PVec3{1.0f, 2.0f, 0.0f}));
  PTextPopup& popup = tip->GetPopup();
  EXPECT_EQ(tip->GetStateIndex(), PAnimatedTextToolTip::HIDDEN);
  EXPECT_EQ(popup.GetCharRef()->GetVisible(), 0);
  EXPECT_FLOAT_EQ(popup.GetScale(), PTextPopup::kHiddenScale);

  // Opening acts at once: the state, visibility and position change inside the call, before any
  // frame has run.
  tip->ShowInfo(0);
  EXPECT_EQ(tip->GetStateIndex(), PAnimatedTextToolTip::TRANSITION_IN);
  EXPECT_NE(popup.GetCharRef()->GetVisible(), 0);
  EXPECT_EQ(popup.GetCharRef()->GetPosition().y, 2.0f) << "at the item's place";
  tip->FrameMove(0.1f);
  // The hidden scale of 0.001 plus 3.5 times 0.1 s gives 0.351. The background is scaled along
  // with it.
  EXPECT_NEAR(popup.GetScale(), 0.351f, 1e-4f) << "3.5 a second";
  EXPECT_NEAR(popup.GetBackground()->GetScale().y, 0.351f, 1e-4f);
  ASSERT_TRUE(RunUntil(tip, PAnimatedTextToolTip::DISPLAYED));
  EXPECT_FLOAT_EQ(popup.GetScale(), 1.0f);
  // The frame that completes the growth types nothing; the first character needs a frame of its
  // own in the displayed state.
  EXPECT_EQ(Typed(popup), "");
  tip->FrameMove(0.011f);
  EXPECT_EQ(Typed(popup), "D_");
  // A long frame still types one character.
  tip->FrameMove(2.0f);
  EXPECT_EQ(Typed(popup), "De_");
  EXPECT_EQ(popup.GetTypedCount(), 2);
  // The same item again changes nothing.
  tip->ShowInfo(0);
  EXPECT_EQ(tip->GetStateIndex(), PAnimatedTextToolTip::DISPLAYED);
  EXPECT_EQ(popup.GetTypedCount(), 2);
  // "Dear wrecker" has 12 characters and 2 are typed, so 10 of these 20 frames finish it. The
  // others check that a complete text stays as it is and loses its cursor.
  for (int i = 0; i < 20; ++i) {
    tip->FrameMove(0.011f);
  }
  EXPECT_EQ(Typed(popup), "Dear wrecker") << "the whole text, without the cursor";

  // Minus one stands for no item. The text goes immediately, while the pop-up still needs frames
  // to shrink before it becomes invisible.
  tip->ShowInfo(-1);
  EXPECT_EQ(tip->GetStateIndex(), PAnimatedTextToolTip::TRANSITION_OUT);
  EXPECT_EQ(Typed(popup), "");
  EXPECT_EQ(popup.GetText(), nullptr);
  ASSERT_TRUE(RunUntil(tip, PAnimatedTextToolTip::HIDDEN));
  EXPECT_EQ(popup.GetCharRef()->GetVisible(), 0);
  // The last shown index outlives the closing, unlike the current one; it lets the tooltip
  // recognise the same item when it is asked for again.
  EXPECT_EQ(tip->GetLastShownIndex(), 0);
}

TEST_F(TextPopupsTest, ANewItemWhileShownShrinksFirstThenGrowsAtItsPlaceWithItsText) {
  auto* tip = AddPopup<PAnimatedTextToolTip>();
  tip->AddTextKey("/global/other/email");
  tip->AddTextKey("/global/other/emailDLC");
  tip->AddPlace(Place(PVec3{1.0f, 0.0f, 0.0f}));
  tip->AddPlace(Place(PVec3{5.0f, 0.0f, 0.0f}));
  PTextPopup& popup = tip->GetPopup();
  tip->ShowInfo(0);
  ASSERT_TRUE(RunUntil(tip, PAnimatedTextToolTip::DISPLAYED));
  tip->FrameMove(0.011f);

  // Asking for another item while one is displayed starts the shrinking and puts the new item off:
  // place and text change when the pop-up has reached its smallest size, not during the call.
  tip->ShowInfo(1);
  EXPECT_EQ(tip->GetStateIndex(), PAnimatedTextToolTip::TRANSITION_OUT);
  EXPECT_EQ(Typed(popup), "") << "the old text goes as it shrinks";
  EXPECT_EQ(popup.GetCharRef()->GetPosition().x, 1.0f) << "it shrinks where it stood";
  ASSERT_TRUE(RunUntil(tip, PAnimatedTextToolTip::TRANSITION_IN));
  // The switch happens at the hidden scale, so the jump from x 1 to x 5 is not seen.
  EXPECT_FLOAT_EQ(popup.GetScale(), PTextPopup::kHiddenScale);
  EXPECT_EQ(popup.GetCharRef()->GetPosition().x, 5.0f);
  ASSERT_TRUE(RunUntil(tip, PAnimatedTextToolTip::DISPLAYED));
  tip->FrameMove(0.011f);
  EXPECT_EQ(Typed(popup), "N_");

  // The last shown item asked for again while it shrinks grows again at once; the text goes on
  // only once it is displayed.
  tip->ShowInfo(-1);
  // A short step that leaves the pop-up partly shrunk, so the next request meets it on the way out
  // and not yet hidden.
  tip->FrameMove(0.05f);
  tip->ShowInfo(1);
  EXPECT_EQ(tip->GetStateIndex(), PAnimatedTextToolTip::TRANSITION_IN);
  EXPECT_EQ(Typed(popup), "");
  ASSERT_TRUE(RunUntil(tip, PAnimatedTextToolTip::DISPLAYED));
  // Typing starts over from the first character, although "N" had been typed before the pop-up was
  // closed.
  EXPECT_EQ(popup.GetTypedCount(), 0);
}

// An index beyond the keys is no item; without places the pop-up opens where it stands; a text
// longer than a fixed buffer types through to its end.
TEST_F(TextPopupsTest, OutOfRangeItemsAndMissingPlacesAreIgnoredAndLongTextsTypeWhole) {
  auto* tip = AddPopup<PAnimatedTextToolTip>();
  tip->AddTextKey("/global/other/email");
  PTextPopup& popup = tip->GetPopup();
  // A position unlike the default, so that the later check can tell "stayed put" from "moved to
  // the origin".
  popup.GetCharRef()->SetPosition(PVec3{7.0f, 0.0f, 0.0f});
  // There is one key, so 0 is the sole valid index; 3 is treated as no item and the current index
  // stays at -1.
  tip->ShowInfo(3);
  EXPECT_EQ(tip->GetStateIndex(), PAnimatedTextToolTip::HIDDEN);
  EXPECT_EQ(tip->GetCurrentIndex(), -1);

  tip->ShowInfo(0);
  EXPECT_EQ(tip->GetStateIndex(), PAnimatedTextToolTip::TRANSITION_IN);
  EXPECT_EQ(popup.GetCharRef()->GetPosition().x, 7.0f);
  ASSERT_TRUE(RunUntil(tip, PAnimatedTextToolTip::DISPLAYED));
  // A shown item beyond the keys closes the pop-up.
  tip->ShowInfo(9);
  EXPECT_EQ(tip->GetStateIndex(), PAnimatedTextToolTip::TRANSITION_OUT);
  ASSERT_TRUE(RunUntil(tip, PAnimatedTextToolTip::HIDDEN));

  const std::string text(1500, 'x');
  tip->ShowInfo(0);
  ASSERT_TRUE(RunUntil(tip, PAnimatedTextToolTip::DISPLAYED));
  // Set once the tooltip is displayed, because showing an item brings in that item's own text,
  // which would replace this one.
  popup.SetText(text.c_str());
  // One character a frame gives 1100 characters and the cursor. The next 400 frames reach 1500,
  // where the cursor disappears.
  for (int i = 0; i < 1100; ++i) {
    tip->FrameMove(0.011f);
  }
  EXPECT_EQ(Typed(popup), std::string(1100, 'x') + "_");
  for (int i = 0; i < 400; ++i) {
    tip->FrameMove(0.011f);
  }
  EXPECT_EQ(Typed(popup), text);
}

TEST_F(TextPopupsTest, TheCityInfoShowsTheCitysTextAndNeverTheTutorial) {
  // The places: one per city of the campaign, here beside the pop-up.
  auto* info = AddPopup<PKWMenuCityInfo>(
      {{"infoPos0", PVec3{4.0f, 0.0f, 0.0f}}, {"infoPos1", PVec3{6.0f, 0.0f, 0.0f}}});
  PTextPopup& popup = info->GetPopup();
  // Two places for the two cities of alpha, the campaign that is current after loading. A city's
  // position in the list picks its place, so north at index 0 goes to x 4.
  EXPECT_EQ(popup.GetPlaces().GetCount(), 2);
  POstrelCity* north = Catalogue().GetCities().FindByName("north");
  POstrelCity* tutorial = Catalogue().GetCities().FindByName("tutorial");
  ASSERT_NE(north, nullptr);
  ASSERT_NE(tutorial, nullptr);

  // The tutorial city is unlocked and has a text of its own, "Learn", so it is the city itself
  // that keeps the pop-up hidden, not missing data.
  info->ShowCity(tutorial);
  EXPECT_EQ(info->GetStateIndex(), PKWMenuCityInfo::HIDDEN);
  EXPECT_EQ(popup.GetCharRef()->GetVisible(), 0);
  // A further frame makes sure that the tutorial was not merely put off until the next update.
  info->FrameMove(0.1f);
  EXPECT_EQ(info->GetStateIndex(), PKWMenuCityInfo::HIDDEN);

  info->ShowCity(north);
  EXPECT_EQ(info->GetStateIndex(), PKWMenuCityInfo::TRANSITION_IN);
  EXPECT_EQ(popup.GetCharRef()->GetPosition().x, 4.0f) << "the first city's place";
  EXPECT_STREQ(popup.GetText(), "The north");
  ASSERT_TRUE(RunUntil(info, PKWMenuCityInfo::DISPLAYED));
  info->FrameMove(0.011f);
  EXPECT_EQ(Typed(popup), "T_");
  info->ShowCity(north);
  EXPECT_EQ(popup.GetTypedCount(), 1) << "the same city again changes nothing";

  // The tutorial while another city shows: hidden at once.
  info->ShowCity(tutorial);
  EXPECT_EQ(info->GetStateIndex(), PKWMenuCityInfo::HIDDEN);
  EXPECT_EQ(popup.GetCharRef()->GetVisible(), 0);
  // With no city the pop-up also forgets its text and current city, so no later frame can type a
  // leftover.
  info->ShowCity(nullptr);
  EXPECT_EQ(info->GetStateIndex(), PKWMenuCityInfo::HIDDEN);
  EXPECT_EQ(info->GetCurrentCity(), nullptr);
  EXPECT_EQ(popup.GetText(), nullptr);
}

// The campaign select on a character of its own with its list "browser", the place of its info
// and the char ref "campaignInfoRef" of the tooltip's character.
TEST_F(TextPopupsTest, TheCampaignSelectPagesItsToolTipAndStoresTheChosenCampaignAtOnce) {
  auto* tip = AddPopup<PAnimatedTextToolTip>();
  // Ownership moves from the fixture's list to the menu's character. Left in the list, the
  // tooltip's character would be destroyed a second time in TearDown.
  m_characters.pop_back();  // it goes with the menu's character, which holds its char ref
  // The tooltip and its reference are renamed before the menu is initialised, because the menu
  // finds them by these names.
  tip->SetName(PMenuCampaignSelect::kToolTip);
  POCharRef* infoRef = tip->GetPopup().GetCharRef();
  infoRef->SetName(PMenuCampaignSelect::kInfoRef);
  auto* character = new PCharacter;
  character->SetName("campaignSelect");
  character->AttachCharRef(POCharRef::CreateNamed("campaignSelectRef"));
  m_characters.push_back(character);
  character->AddChild(infoRef);
  AddObject(character, PMenuCampaignSelect::kInfoPlace)->SetPosition(PVec3{3.0f, 0.0f, 0.0f});
  auto* grid = PMenuItemGridScroller::CreateNamed("browser");
  character->AddChild(grid);
  auto* menu = PMenuCampaignSelect::CreateNamed("campaignSelectMenu");
  character->AddChild(menu);
  menu->PreInitOnce(character);
  menu->InitOnce(character);
  menu->PostInitOnce(character);
  ASSERT_EQ(menu->GetToolTip(), tip);
  EXPECT_EQ(tip->GetTextKeys().GetCount(), 2);

  // Fills the list from the catalogue; until then there are no nodes to select.
  menu->BeginRefill();
  ASSERT_NE(menu->GetNodeList(), nullptr);
  ASSERT_EQ(menu->GetNodeList()->GetCount(), 2) << "the catalogue's campaigns";
  PNode* alpha = (*menu->GetNodeList())[0];
  PNode* beta = (*menu->GetNodeList())[1];
  EXPECT_STREQ(menu->GetNodeText(alpha), "Alpha");
  EXPECT_STREQ(menu->GetNodeText(beta), "beta") << "no title text: the campaign's name";
  // Joins the campaign's title with the clickToPlay text, "Alpha" and ": play". A null node yields
  // an empty string.
  EXPECT_STREQ(menu->GetSelectedText(alpha), "Alpha: play");
  EXPECT_STREQ(menu->GetSelectedText(nullptr), "");

  // While the list is not highlighted (the back button is) nothing is selected; confirming
  // then does nothing.
  menu->SetSelectedNode(beta);
  EXPECT_EQ(menu->GetSelectedNode(), nullptr);
  EXPECT_EQ(tip->GetCurrentIndex(), -1);
  // With nothing selected, confirming must change neither the catalogue, which stays on alpha, nor
  // the profile's last campaign, which stays empty.
  menu->OnNext();
  EXPECT_STREQ(Catalogue().GetCurrentCampaign()->GetName(), "alpha");
  EXPECT_STREQ(m_profile->GetPreferences().GetLastCampaign(), "");

  // Highlighting the list is what lets a selection through; the same call with beta was turned
  // into "none" a moment ago.
  grid->SetStateIndex(PMenuItem::HIGHLIGHTED);
  menu->SetSelectedNode(beta);
  EXPECT_EQ(menu->GetSelectedNode(), beta);
  EXPECT_EQ(tip->GetCurrentIndex(), 1) << "the campaign's page";
  EXPECT_EQ(tip->GetStateIndex(), PAnimatedTextToolTip::TRANSITION_IN);
  // Page 1 has no place of its own, as the menu supplies a single one, so the tooltip uses that
  // one at x 3.
  EXPECT_EQ(infoRef->GetPosition().x, 3.0f) << "the second page at the only place";

  menu->OnNext();
  EXPECT_STREQ(Catalogue().GetCurrentCampaign()->GetName(), "beta");
  EXPECT_STREQ(m_profile->GetPreferences().GetLastCampaign(), "beta");
  // Reads the file back with no save call in the test, which proves that confirming wrote it.
  // Should the file not open, the string is empty and the search fails, so the check cannot pass
  // by accident.
  std::ifstream file(m_saves + "player.xml");
  const std::string saved{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_NE(saved.find("<LastCampaign>beta</LastCampaign>"), std::string::npos) << saved;

  // Without the highlight, selecting any campaign clears the selection and closes the tooltip,
  // which here shrinks through its normal transition.
  grid->SetStateIndex(PMenuItem::ENABLED);
  menu->SetSelectedNode(alpha);
  EXPECT_EQ(menu->GetSelectedNode(), nullptr);
  EXPECT_EQ(tip->GetCurrentIndex(), -1);
  EXPECT_EQ(tip->GetStateIndex(), PAnimatedTextToolTip::TRANSITION_OUT);

  // Leaving the menu hides the tooltip with no item current: the same campaign shows again
  // when the menu comes back.
  grid->SetStateIndex(PMenuItem::HIGHLIGHTED);
  menu->SetSelectedNode(beta);
  ASSERT_EQ(tip->GetCurrentIndex(), 1);
  // Disabling the menu skips the shrinking: the tooltip is hidden within this call. Its current
  // index is cleared as well, since a tooltip that still held 1 would take the next request for
  // beta as no change.
  menu->SetStateIndex(PMenuCharacter::DISABLED);
  EXPECT_EQ(tip->GetStateIndex(), PAnimatedTextToolTip::HIDDEN);
  EXPECT_EQ(tip->GetCurrentIndex(), -1);
  menu->SetSelectedNode(beta);
  EXPECT_EQ(tip->GetStateIndex(), PAnimatedTextToolTip::TRANSITION_IN);
}

}  // namespace textpopupstest
