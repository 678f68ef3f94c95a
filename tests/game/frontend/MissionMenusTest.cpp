// The mission's menus over a game state, a current profile and a level location of their own:
// the help's controls picture, paging and return; the spacebuck store's basket, refunds,
// count-down and purchase over the store list of a data folder; the custom item levels' names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameTypesOnce.h"
#include "core/PDataPaths.h"
#include "core/PackTestFiles.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PSettings.h"
#include "engine/ILoadingScreen.h"
#include "game/campaign/PCustomItemLevel.h"
#include "game/campaign/PKWProfile.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/PMenuMissionSelection.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/campaign/POstrelRecords.h"
#include "game/frontend/PDialogHUD.h"
#include "game/frontend/PKWMenuSpacebuckStore.h"
#include "game/frontend/PMenuCustomItemLevelSelect.h"
#include "game/frontend/PMenuHelp.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PObjSwitch.h"
#include "services/input/PTouchStroke.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemGridScroller.h"

namespace missionmenustest {

namespace fs = std::filesystem;

// Runs real menu objects without a renderer loop: the tests send them commands, touches and time
// steps by hand and read back states, texts and the profile. Every test starts from a fresh folder
// into which the fixture writes the config and text files, then loads them into a new game state,
// profile and level location. Helpers build a character, hang the objects a menu looks up by name
// under it, and only then run the menu's initialisation. The game state, main group, settings,
// text table and loading screen are process-wide or shared, so the fixture puts them back when a
// test ends.
const char* kStore = R"(<spacebuckStore>
  <node name="Barrels" type="OstrelStoreItem"><SpacebuckCost>2000000</SpacebuckCost>
    <CreditedItems><node name="PlaceableExplosiveBarrel" type="MissionItem">
      <Quantity>2</Quantity></node></CreditedItems></node>
  <node name="Bomb" type="OstrelStoreItem"><SpacebuckCost>5000000</SpacebuckCost>
    <CreditedItems><node name="EarthquakeBombItem" type="MissionItem">
      <Quantity>1</Quantity></node></CreditedItems></node>
  <node name="GiveDiscount" type="OstrelStoreItem"><SpacebuckCost>10000000</SpacebuckCost></node>
</spacebuckStore>)";
// Two dialogs of the help's browser, in the list's order, and one other between them.
const char* kDialogs = R"(<tutorialDialogs>
  <node name="tipA" type="ContextDialog"><DialogText>tipA</DialogText>
    <ShowInBrowser>1</ShowInBrowser></node>
  <node name="plain" type="ContextDialog"><DialogText>plain</DialogText></node>
  <node name="tipB" type="ContextDialog"><DialogText>tipB</DialogText>
    <ShowInBrowser>1</ShowInBrowser></node>
</tutorialDialogs>)";
// The store's strings are templates: the cost 2000000 fills itemCost to give "$2M", and a balance
// of 12000000 fills credits to give "Account: $12.0M". The entries named after the offers supply
// the names shown in the basket, so GiveDiscount reads "Discount" there.
const char* kTexts = R"(<texts><global>
  <glossary><thousandSeperator>,</thousandSeperator><decimalSeperator>.</decimalSeperator></glossary>
  <shopMenu><credits>Account: $%dM</credits><itemCost>$%sM</itemCost><basket>Basket: %s</basket>
    <Barrels>Barrels</Barrels><Bomb>Bomb</Bomb><GiveDiscount>Discount</GiveDiscount>
    <AlreadyPurchased>(owned)</AlreadyPurchased></shopMenu>
  <items><info><GiveDiscount>Cheaper items</GiveDiscount></info></items>
</global></texts>)";

class MissionMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameTypesOnce();
    // No loading screen stands over the menus (an earlier test may have left one fading in).
    m_screen = &PInstalled<ILoadingScreen>::Get();
    // The installed screen is remembered first, because the replacement is a member of this
    // fixture and must not stay installed after the fixture is gone.
    PInstalled<ILoadingScreen>::Install(&m_noScreen);
    fs::create_directories(m_game + "/Data/resources");
    fs::create_directories(m_saves);
    SetDataRootPath((m_game + "/Data/").c_str());
    m_state = POstrelGameState::CreateNamed("GameState");
    // The main group gets the state before any menu exists, so code that reaches the game state
    // through this global finds the one of this test.
    GetGlobalMainGroup()->SetGameState(m_state);
    // The folder is set before InitOnce so that the manager starts on this test's own saves.
    Profiles().SetSaveFolder(m_saves.c_str());
    Profiles().InitOnce(nullptr);
    m_profile = Profiles().CreateProfile("Player", "player");
    Profiles().SetCurrentProfile(m_profile);
    packtest::WriteText(m_dir + "/media/config/spacebuckStore.xml", kStore);
    packtest::WriteText(m_game + "/Data/texts_en.xml", kTexts);
    // A failure here leaves SetUp early, yet GoogleTest still calls TearDown. That works out
    // because the menu and character lists are then empty and deleting the null m_location does
    // nothing.
    ASSERT_TRUE(GetRessourceMaster()->LoadTexts("en"));
    // Fills the state's store list from the XML written a few lines above, so both the file and
    // the state have to exist by now. The store menu later offers these three nodes.
    LoadConfigNodes("spacebuckStore", m_state->GetStoreItems());
    m_location = PLevelLocation::CreateNamed("location");
    // The order gives the indices: "placing" is 0 and "paused" is 1. The help's return test moves
    // from 0 to 1 and expects to land on 0 again.
    for (const char* state : {"placing", "paused"}) {
      m_location->AddState(state);
    }
    m_location->SetStateIndex(0);
    m_state->SetLevelLocation(m_location);
  }
  void TearDown() override {
    // The location holds plain pointers to the menus, so they are taken out while the menus still
    // exist; the next loop destroys them together with their characters.
    for (PMenuCharacter* menu : m_menus) {
      m_location->RemoveMenuCharacter(menu);
    }
    for (PCharacter* character : m_characters) {
      // The reference is fetched before the cleanup and deleted after it. Since that delete takes
      // the character along, nothing may touch the character afterwards.
      PDNode* charRef = character->GetCharRef();
      character->FinalCleanup();
      delete charRef;  // and its character
    }
    // Each holder lets go of its pointer before the object behind it is deleted: first the state
    // drops the location, then the main group drops the state.
    m_state->SetLevelLocation(nullptr);
    delete m_location;
    GetGlobalMainGroup()->SetGameState(nullptr);
    m_state->FinalCleanup();
    delete m_state;
    // Settings outlive a test, and the controls test changes the input and platform values, which
    // would otherwise leak into whichever test runs next.
    GetSettings()->ResetToDefaults();
    GetRessourceMaster()->Reset();
    SetDataRootPath(nullptr);
    PInstalled<ILoadingScreen>::Install(m_screen);
  }
  PKWProfileManager& Profiles() { return m_state->GetProfileManager(); }

  // Creates a character with a reference named after it, such as "helpRef" for "help", and records
  // it so that TearDown destroys it. Callers must not delete it themselves.
  PCharacter* NewCharacter(const char* name) {
    auto* character = new PCharacter;
    character->SetName(name);
    character->AttachCharRef(POCharRef::CreateNamed((std::string(name) + "Ref").c_str()));
    m_characters.push_back(character);
    return character;
  }
  // Builds a child object under the given parent. With text set it also gets a text shape,
  // attached before InitOnce, so that a menu can find the object by name and write into it.
  static PObject* AddObject(PDNode* parent, const char* name, bool text = false) {
    PObject* object = PObject::CreateNamed(name);
    parent->AddChild(object);
    object->CreateFrame();
    if (text) {
      object->SetShape(P3DText::CreateNamed((std::string(name) + "Shape").c_str()));
    }
    object->InitOnce(nullptr);
    return object;
  }
  // The menu on its character, initialised, active and known to the location.
  template <class Menu>
  Menu* Initialise(PCharacter* character, Menu* menu) {
    character->AddChild(menu);
    // Registration is paired with the entry in m_menus, from which TearDown undoes it. A menu
    // registered elsewhere without that entry would leave the location with a stale pointer.
    m_location->AddMenuCharacter(menu);
    m_menus.push_back(menu);
    // The three passes run in this order and after the menu hangs under its character, so the
    // objects it needs must have been added to the character before this helper is called.
    menu->PreInitOnce(character);
    menu->InitOnce(character);
    menu->PostInitOnce(character);
    menu->SetActive(true);
    return menu;
  }
  // Frames of dt until the menu is in that state (at most 100).
  static bool RunUntil(PMenuCharacter* menu, int state) {
    // The state is tested before each step, so a menu already there consumes no time. At 0.1 s a
    // frame the limit is 10 s of menu time, which turns a menu that is stuck into a failed check
    // instead of an endless loop.
    for (int i = 0; i < 100 && menu->GetStateIndex() != state; ++i) {
      menu->FrameMove(0.1f);
    }
    return menu->GetStateIndex() == state;
  }
  // Sends a button command straight to the menu's event handler and returns its answer: the tests
  // see 1 for a command it takes and 0 for one it does not know. The parameter lives on the stack,
  // so it is valid only during the call.
  static int Press(PDNode* menu, const char* command) {
    PStringEventParameter parameter(command);
    return menu->OnEvent(eMenuEvent::kGroupId, eMenuEvent::eButtonPressed, nullptr, &parameter);
  }
  static std::string Text(PCharacter* character, const char* name) {
    auto* object = dynamic_cast<PObject*>(character->GetObjectByName(name));
    auto* text = object != nullptr ? dynamic_cast<P3DText*>(object->GetShape()) : nullptr;
    return text != nullptr && text->GetText() != nullptr ? text->GetText() : "<none>";
  }

  // The help's character: the platform switch with its four pictures, the page counter and
  // the paging buttons; the dialog HUD with its text over a dialog list of two browser dialogs
  // and one other.
  PMenuHelp* AddHelp() {
    // The dialog list must be on disk and the dialog HUD initialised before the help menu, which
    // pages into that HUD and counts its browser dialogs.
    packtest::WriteText(m_dir + "/media/config/tutorialDialogs.xml", kDialogs);
    PCharacter* dialogs = NewCharacter("dialogs");
    AddObject(dialogs, "dialogText", true);
    m_dialogs = Initialise(dialogs, PDialogHUD::CreateNamed("dialogHUD"));
    m_help = NewCharacter("help");
    PObject* platforms = PObjSwitch::CreateNamed(PMenuHelp::kPlatformSwitch);
    m_help->AddChild(platforms);
    platforms->CreateFrame();
    // The names come from the menu's own constants, so the menu can find its pictures. Their order
    // does not matter to the test, which reads the chosen child back through the switch's index.
    for (const char* picture : {PMenuHelp::kControlsPC, PMenuHelp::kControlsTouch,
                                PMenuHelp::kControlsConsole, PMenuHelp::kControlsPad}) {
      AddObject(platforms, picture);
    }
    // Initialised once its four pictures are attached, unlike the plain objects, which AddObject
    // initialises straight away.
    platforms->InitOnce(nullptr);
    AddObject(m_help, "txtBrowser", true);
    for (const char* button : {"btnPrev", "btnNext"}) {
      m_help->AddChild(PMenuItemButton::CreateNamed(button));
    }
    return Initialise(m_help, PMenuHelp::CreateNamed("helpMenu"));
  }

  // The store on its character with its list and texts, shown.
  PKWMenuSpacebuckStore* AddStore(int spacebucks) {
    // The balance is set before the store is enabled, so the displayed credits start at this
    // amount and do not first count towards it.
    m_profile->SetSpacebucks(spacebucks);
    PCharacter* character = NewCharacter("store");
    character->AddChild(PMenuItemGridScroller::CreateNamed("browser"));
    for (const char* text : {"txtSelectedCost", "txtCredits", "txtBasket"}) {
      AddObject(character, text, true);
    }
    auto* store = Initialise(character, PKWMenuSpacebuckStore::CreateNamed("store"));
    store->Enable();
    // A non-fatal check, because GoogleTest's ASSERT macros return without a value and so cannot
    // be used in a function that returns a pointer.
    EXPECT_TRUE(RunUntil(store, PMenuCharacter::ENABLED));
    return store;
  }
  // Finds an offer by its node name in kStore. The cast is unchecked, so the name has to belong to
  // a store item; an unknown name is reported and comes back as null.
  POstrelStoreItem* Offer(PKWMenuSpacebuckStore* store, const char* name) {
    auto* item = static_cast<POstrelStoreItem*>(store->FindNode(name));
    EXPECT_NE(item, nullptr) << name;
    return item;
  }
  static std::string Shown(P3DText* text) {
    return text != nullptr && text->GetText() != nullptr ? text->GetText() : "<none>";
  }

  std::string m_dir = testenv::FreshDir();
  static std::string Made(const std::string& dir) {
    fs::create_directories(dir);
    return dir;
  }
  // Members are initialised in the order of their declaration: m_dir first, then this folder,
  // which Made creates on disk, and then m_pack, which is built from its path. Moving m_pack above
  // m_game would hand it a string not yet constructed.
  std::string m_game = Made(m_dir + "/game");
  std::string m_saves = m_dir + "/saves/";
  testenv::ScopedPack m_pack{m_game};
  ILoadingScreen* m_screen = nullptr;
  PNullLoadingScreen m_noScreen;
  POstrelGameState* m_state = nullptr;
  PKWProfile* m_profile = nullptr;
  PLevelLocation* m_location = nullptr;
  PDialogHUD* m_dialogs = nullptr;
  PCharacter* m_help = nullptr;
  std::vector<PCharacter*> m_characters;
  // Plain pointers to menus that belong to their characters; the list serves just to unregister
  // them from the location.
  std::vector<PMenuCharacter*> m_menus;
};

// Input 1 selects the PC picture and 2 the touch picture. With input 0 the platform decides:
// target 0 gives the pad and target 2 the console.
TEST_F(MissionMenusTest, TheHelpShowsTheControlsOfTheInputInUse) {
  PMenuHelp* help = AddHelp();
  EXPECT_FALSE(help->IsPagingVisible()) << "hidden until asked for";
  EXPECT_EQ(Text(m_help, "txtBrowser"), "");
  const struct {
    int input, platform;
    const char* picture;
  } cases[] = {{1, 0, PMenuHelp::kControlsPC},
               {2, 0, PMenuHelp::kControlsTouch},
               {0, 0, PMenuHelp::kControlsPad},
               {0, 2, PMenuHelp::kControlsConsole}};
  for (const auto& c : cases) {
    GetSettings()->SetInputControls(c.input);
    GetSettings()->SetPlatformTarget(c.platform);
    // Shown again after each change of the settings, since this call is what picks the picture;
    // one menu therefore serves all four cases.
    help->Show(false);
    EXPECT_STREQ(help->GetShownControls(), c.picture);
    PObjSwitch* platforms = help->GetPlatformSwitch();
    ASSERT_NE(platforms, nullptr);
    // GetWhich is an index into the switch's children, so this checks the picture actually
    // switched on, besides the name the menu reports.
    PDNode* shown = platforms->GetChildren().GetAt(platforms->GetWhich());
    EXPECT_STREQ(shown != nullptr ? shown->GetName() : "", c.picture);
    EXPECT_TRUE(help->IsEnabled());
  }
}

// Pages form a ring of three: 0 is the help, 1 is tipA and 2 is tipB. The dialog "plain" has no
// ShowInBrowser and takes no page, so "prev" from the help wraps to 2.
TEST_F(MissionMenusTest, TheHelpPagesIntoTheDialogBrowserAndReturnsWhereItCameFrom) {
  PMenuHelp* help = AddHelp();
  auto* selection = PMenuMissionSelection::CreateNamed("selection");
  Initialise(NewCharacter("selection"), selection);
  help->SetPagingVisible(true);
  EXPECT_TRUE(help->IsPagingVisible());
  EXPECT_EQ(Text(m_help, "txtBrowser"), "1/3") << "the help and the two browser dialogs";

  // "next" opens the first browser dialog, "prev" the last one; page 0 is the help again.
  help->Show(true);
  ASSERT_TRUE(RunUntil(help, PMenuHelp::ENABLED));
  EXPECT_EQ(Press(help, "next"), 1);
  EXPECT_EQ(m_dialogs->GetPageIndex(), 1);
  EXPECT_FALSE(help->IsEnabled());
  ASSERT_TRUE(RunUntil(m_dialogs, PDialogHUD::ENABLED));
  EXPECT_STREQ(m_dialogs->GetShownText(), "tipA");
  // Closes the browser without going through page 0, so that "prev" starts from the help again and
  // not from tipA.
  m_dialogs->Reset();
  EXPECT_EQ(Press(help, "prev"), 1);
  EXPECT_EQ(m_dialogs->GetPageIndex(), 2);
  ASSERT_TRUE(RunUntil(m_dialogs, PDialogHUD::ENABLED));
  EXPECT_STREQ(m_dialogs->GetShownText(), "tipB");
  m_dialogs->GoToPage(0);
  EXPECT_EQ(m_dialogs->GetPageIndex(), -1);
  EXPECT_TRUE(help->IsEnabled());
  // The flag given to Show(true) has to survive the trip through the browser, because it decides
  // where "continue" leads in the next step.
  EXPECT_TRUE(help->IsFromMenu());

  // Opened from the mission selection, "continue" gives it back; else the location goes back.
  ASSERT_TRUE(RunUntil(help, PMenuHelp::ENABLED));
  EXPECT_EQ(Press(help, "continue"), 1);
  EXPECT_FALSE(help->IsEnabled());
  EXPECT_TRUE(selection->IsEnabled());
  // Moving to "paused" makes "placing" the previous state. The help is then opened with false, so
  // "continue" steps the location back instead of enabling the selection.
  m_location->SetStateIndex(1);
  help->Show(false);
  ASSERT_TRUE(RunUntil(help, PMenuHelp::ENABLED));
  EXPECT_EQ(Press(help, "continue"), 1);
  EXPECT_EQ(m_location->GetStateIndex(), 0) << "back to its previous state";
  EXPECT_EQ(Press(help, "other"), 0);
}

TEST_F(MissionMenusTest, ASwipeOnTheHelpPagesOnceAndOnlyWithItsPagingButtons) {
  PMenuHelp* help = AddHelp();
  PTouchStroke left(7, 100.0f, 50.0f, 0.0f, 0);
  EXPECT_EQ(help->ClaimStroke(&left), 1) << "every stroke is taken";
  EXPECT_EQ(help->GetFollowedTouch(), 7);
  // A move of 0.05 to the left is ignored while the move of 1.0 below turns the page, so the
  // threshold lies between the two.
  help->OnStrokeMoved(7, 99.95f, 50.0f, 0.0f, 10);
  EXPECT_EQ(m_dialogs->GetPageIndex(), -1) << "a small move does nothing";
  help->OnStrokeMoved(7, 99.0f, 50.0f, 0.0f, 20);
  EXPECT_EQ(m_dialogs->GetPageIndex(), 1) << "to the left: the next page";
  EXPECT_EQ(help->GetFollowedTouch(), -1);
  // The page turn released the touch (the followed id is -1), so further moves of touch 7 no
  // longer count, however far they go.
  help->OnStrokeMoved(7, 90.0f, 50.0f, 0.0f, 30);
  EXPECT_EQ(m_dialogs->GetPageIndex(), 1) << "one page per stroke";
  m_dialogs->Reset();

  PTouchStroke right(8, 100.0f, 50.0f, 0.0f, 0);
  help->ClaimStroke(&right);
  help->OnStrokeMoved(8, 101.0f, 50.0f, 0.0f, 10);
  EXPECT_EQ(m_dialogs->GetPageIndex(), 2) << "to the right: the last page";
  // A stroke that ends without having moved must release its touch too, or the help would go on
  // following an id that no longer exists.
  PTouchStroke ended(9, 100.0f, 50.0f, 0.0f, 0);
  help->ClaimStroke(&ended);
  help->OnStrokeEnded(9);
  EXPECT_EQ(help->GetFollowedTouch(), -1);
}

TEST_F(MissionMenusTest, AStoreExtraEntersTheBasketOnceAndAStoreClosedUnboughtGivesBack) {
  PKWMenuSpacebuckStore* store = AddStore(12000000);
  EXPECT_EQ(store->GetNodeList()->GetCount(), 3);
  // One frame is needed before the credits text can be read, as the store writes it while it
  // moves.
  store->FrameMove(0.1f);
  EXPECT_EQ(Shown(store->GetCreditsText()), "Account: $12.0M");
  POstrelStoreItem* extra = Offer(store, "GiveDiscount");
  store->SetSelectedNode(extra);
  // 12000000 less the 10000000 of the discount leaves 2000000. The second attempt further down is
  // refused and must leave the basket at one entry.
  store->AddToBasket();
  EXPECT_EQ(store->GetBasket().size(), 1u);
  EXPECT_EQ(m_profile->GetSpacebucks(), 2000000) << "taken as it enters the basket";
  EXPECT_FALSE(store->CanAddToBasket(extra));
  store->AddToBasket();
  EXPECT_EQ(store->GetBasket().size(), 1u) << "an extra only once";
  EXPECT_EQ(Shown(store->GetBasketText()), "Basket: 1 x Discount");

  // Closed without "buy": the basket's spacebucks come back.
  store->Disable();
  // Disabling an unbought basket refunds its total: 2000000 left plus 10000000 returned is the
  // opening 12000000.
  EXPECT_EQ(m_profile->GetSpacebucks(), 12000000);
  EXPECT_TRUE(store->GetBasket().empty());
  EXPECT_EQ(store->GetBasketTotal(), 0);

  // An owned extra cannot be added, and says so.
  m_profile->AddUnlockedExtra("GiveDiscount");
  EXPECT_FALSE(store->CanAddToBasket(extra));
  EXPECT_STREQ(store->GetSelectedText(extra), "Cheaper items (owned)");
}

TEST_F(MissionMenusTest, AStoreCostEqualToTheBalanceIsPayableAndOneAboveIsMarked) {
  PKWMenuSpacebuckStore* store = AddStore(2000000);
  POstrelStoreItem* barrels = Offer(store, "Barrels");
  POstrelStoreItem* bomb = Offer(store, "Bomb");
  // The comparison is strict: a cost of 2000000 against a balance of 2000000 carries no mark,
  // whereas 5000000 does.
  EXPECT_EQ(std::string(store->GetCostText(barrels).c_str()), "$2M") << "no |6 at the balance";
  EXPECT_EQ(std::string(store->GetCostText(bomb).c_str()), "|6$5M");
  // The bomb is selected first on purpose: the cheapest cost must then drop from 5000000 to
  // 2000000 when the barrels are selected.
  store->SetSelectedNode(bomb);
  store->AddToBasket();
  EXPECT_TRUE(store->GetBasket().empty()) << "the profile cannot pay";
  EXPECT_EQ(m_profile->GetSpacebucks(), 2000000);
  store->SetSelectedNode(barrels);
  store->AddToBasket();
  EXPECT_EQ(store->GetBasket().size(), 1u);
  EXPECT_EQ(m_profile->GetSpacebucks(), 0);
  EXPECT_EQ(store->GetCheapest(), 2000000) << "the cheapest cost selected so far";
}

TEST_F(MissionMenusTest, TheStoresCreditsCountDownInASecondAndJumpBackOnARemoval) {
  PKWMenuSpacebuckStore* store = AddStore(12000000);
  POstrelStoreItem* barrels = Offer(store, "Barrels");
  POstrelStoreItem* bomb = Offer(store, "Bomb");
  // Costs 2000000, 5000000 and 2000000 again, so 12000000 falls to 3000000. No frame runs in
  // between, which leaves the displayed figure at 12000000.
  for (POstrelStoreItem* item : {barrels, bomb, barrels}) {
    store->SetSelectedNode(item);
    store->AddToBasket();
  }
  EXPECT_EQ(m_profile->GetSpacebucks(), 3000000);
  EXPECT_EQ(Shown(store->GetBasketText()), "Basket: 2 x Barrels, 1 x Bomb");
  // The last add set the speed to cover its cost in one second.
  store->UpdateCredits(0.5f);
  EXPECT_FLOAT_EQ(store->GetShownCredits(), 7500000.0f) << "half of the 9M on its way";
  store->UpdateCredits(0.6f);
  EXPECT_FLOAT_EQ(store->GetShownCredits(), 3000000.0f) << "never below the balance";
  EXPECT_EQ(Shown(store->GetCreditsText()), "Account: $3.0M");

  // Removing the barrels takes their first occurrence only; the figure jumps up at once.
  store->SetSelectedNode(barrels);
  store->RemoveFromBasket();
  // From barrels, bomb, barrels the front entry goes, leaving bomb, barrels. The refund of 2000000
  // lifts the balance to 5000000, and the basket total falls from 9000000 to 7000000.
  EXPECT_EQ(store->GetBasket(), (std::vector<POstrelStoreItem*>{bomb, barrels}));
  EXPECT_EQ(m_profile->GetSpacebucks(), 5000000);
  store->UpdateCredits(0.01f);
  EXPECT_FLOAT_EQ(store->GetShownCredits(), 5000000.0f);
  EXPECT_EQ(store->GetBasketTotal(), 7000000);
}

TEST_F(MissionMenusTest, BuyingWithTheMarketKeepsTheItemsInTheProfile) {
  // Switched on before the store is created, so that the store runs with the market from its first
  // frame.
  m_state->SetEnableBlackCowMarket(1);
  PKWMenuSpacebuckStore* store = AddStore(20000000);
  store->Purchase();
  EXPECT_FALSE(store->IsBought()) << "an empty basket buys nothing";
  for (const char* name : {"Barrels", "Barrels", "GiveDiscount"}) {
    store->SetSelectedNode(Offer(store, name));
    store->AddToBasket();
  }
  store->Purchase();
  EXPECT_TRUE(store->IsBought());
  EXPECT_EQ(store->GetBasketTotal(), 0);
  EXPECT_TRUE(m_profile->HasUnlockedExtra("GiveDiscount"));
  // Two barrel offers credit two pieces each, hence 4. The cost is 2000000 twice plus 10000000, so
  // 6000000 of the 20000000 remain, and closing the store must not refund a basket that was
  // bought.
  EXPECT_EQ(m_profile->FindOrAddItem("PlaceableExplosiveBarrel")->GetQuantity(), 4);
  store->Disable();
  EXPECT_EQ(m_profile->GetSpacebucks(), 6000000) << "bought, so nothing comes back";
}

TEST_F(MissionMenusTest, DeletingALayoutNamesTheOthersByTheirPlaces) {
  PCharacter* character = NewCharacter("layouts");
  character->AddChild(PMenuItemGridScroller::CreateNamed("browser"));
  auto* menu =
      Initialise(character, PMenuCustomItemLevelSelect::CreateNamed("customItemLevelSelect"));
  EXPECT_EQ(PMenuCustomItemLevelSelect::GetCurrent(), menu);
  menu->Enable();
  ASSERT_TRUE(RunUntil(menu, PMenuCharacter::ENABLED));
  // Reads the profile afresh at each call, so the checks see the names after every create and
  // delete.
  auto names = [this] {
    std::vector<std::string> out;
    for (PCustomItemLevel* level : m_profile->GetCustomItemLevels()) {
      out.emplace_back(level->GetName());
    }
    return out;
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Press(menu, "create"), 1);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"Level 1", "Level 2", "Level 3"}));
  // Kept from before the deletion to prove identity: the same object must move up to index 1 and
  // be renamed "Level 2", not be replaced by a new layout.
  PCustomItemLevel* third = m_profile->GetCustomItemLevels().GetAt(2);

  Press(menu, "Delete");
  EXPECT_EQ(names().size(), 3u) << "nothing selected: nothing deleted";
  // The node is looked up by its current name. After the deletion that name belongs to the former
  // third layout, so the menu has to drop its selection.
  menu->SetSelectedNode(menu->FindNode("Level 2"));
  Press(menu, "delete");
  EXPECT_EQ(names().size(), 3u) << "the command is \"Delete\"";
  Press(menu, "Delete");
  EXPECT_EQ(names(), (std::vector<std::string>{"Level 1", "Level 2"}));
  EXPECT_EQ(m_profile->GetCustomItemLevels().GetAt(1), third) << "the third is the second now";
  EXPECT_EQ(menu->GetSelectedNode(), nullptr);

  // Without a current layout "play" and "edit" leave the menu and its mode as they are.
  EXPECT_EQ(Press(menu, "play"), 1);
  EXPECT_TRUE(menu->IsEnabled());
  EXPECT_EQ(menu->GetMode(), PMenuCustomItemLevelSelect::kNone);
}

}  // namespace missionmenustest
