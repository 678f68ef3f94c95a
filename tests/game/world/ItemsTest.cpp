// The items and the inventory over a level with its physics scene and a recording campaign:
// the type table, the placement test against boxes of the scene in each collision group,
// grabbing and dropping, the two small items, and the inventory's templates, spawning,
// prices, announcements and coins.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "GameLevelFixture.h"
#include "PhysicsTestWorld.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PSettings.h"
#include "platform/px/PxPhysics.h"
#include "scene/chars/POCharRef.h"
#include "game/master/GameMasterEntry.h"
#include "game/world/IItemCampaign.h"
#include "game/world/PActionItem.h"
#include "game/world/PArmyStopperItem.h"
#include "game/world/PBehaviourItem.h"
#include "game/world/PDrops.h"
#include "game/world/PInventoryItem.h"
#include "game/world/POstrelInventory.h"
#include "physics/level/PPxActor.h"
#include "physics/level/PPxShape.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObjSwitch.h"

namespace itemstest {

// What the items ask of the campaign: a points total, a price factor, an army countdown, the
// dialogs queued and shown and the points awarded.
class RecordingCampaign : public PNullItemCampaign {
 public:
  int GetPointsTotal() override { return total; }
  void SetPointsTotal(int points) override { total = points; }
  // The award is only recorded and total stays as it was, so paying out coins and paying for an
  // item cannot disturb each other's numbers in a test.
  void AddPoints(PDNode* subject, int basePoints) override { awarded.push_back(basePoints); }
  float GetDiscountFactor() override { return discount; }
  bool HasArmyCountdown() override { return countdown; }
  bool IsArmyCountdownSuppressed() override { return suppressed; }
  void SetArmyCountdownSuppressed(bool on) override { suppressed = on; }
  void QueueDialog(const SItemDialog& dialog) override {
    // Name and text are joined into one string, so a test compares a single value such as
    // "itemAvailDialog: /global/items/newItemAvail". The strings are copies and do not depend on
    // the dialog living on.
    queued.push_back(std::string(dialog.name.c_str()) + ": " + dialog.text.c_str());
  }
  void ShowDialogByName(const char* name, bool force) override { shown.push_back(name); }
  PNode* GetCurrentMission() override { return mission; }
  void GetStartItems(PNode*, std::vector<SItemStartItem>& out) override {
    // The three arrays run in parallel: startQuantities needs an entry for each name, and spawned
    // has room for four names at most.
    for (std::size_t i = 0; i < startNames.size(); ++i) {
      SItemStartItem item;
      item.name = startNames[i].c_str();
      item.quantity = startQuantities[i];
      // The inventory gets the address of the campaign's own array, so the items it spawns for
      // this entry can be reached afterwards through spawned[i]. The custom level tests pick the
      // items they put down that way.
      item.spawned = &spawned[i];
      out.push_back(item);
    }
  }
  bool IsInEditMode() override { return editMode; }
  // This replaces whatever the caller's list held, while GetStartItems above appends to it.
  void GetPlacements(PNode*, std::vector<SItemPlacement>& out) override { out = placements; }
  void ClearPlacements(PNode*) override { placements.clear(); }
  void AddPlacement(PNode*, const SItemPlacement& placement) override {
    placements.push_back(placement);
  }

  int total = 0;
  float discount = 1.0f;
  // Without a countdown the army stopper refuses to be dropped, so a test that wants it usable has
  // to set this first.
  bool countdown = false;
  bool suppressed = false;
  std::vector<int> awarded;
  std::vector<std::string> queued;
  std::vector<std::string> shown;
  // A mission's start items (names, quantities and the items spawned for each), the placements
  // of a custom item level and the edit mode.
  PNode* mission = nullptr;
  std::vector<std::string> startNames;
  std::vector<int> startQuantities;
  PBaseArray<PNode> spawned[4];
  std::vector<SItemPlacement> placements;
  bool editMode = false;
};

// Every coin-count change the inventory throws.
class CoinLog : public PDNode {
 public:
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    // The cast below is unchecked, so the id has to be tested before it: the coin-count event is
    // the one read here as carrying an int parameter.
    if (eventId == eOstrelItemEvent::eNumCoinsChanged) {
      counts.push_back(static_cast<PIntEventParameter*>(parameter)->GetValue());
    }
    return 0;
  }
  std::vector<int> counts;
};

// The fake clock is shared by the tests of this file and SetUp does not put it back to 0, so a
// test that depends on time must set it before the call it checks.
float g_now = 0.0f;
float FakeNow() { return g_now; }

// Gives each test a level with physics, the recording campaign, the fake clock and helpers for
// items, boxes and templates. The campaign is a member but is installed globally, so it has to be
// uninstalled in TearDown before the fixture goes away. Nodes that a test creates outside a
// character or layer are put in owned, which TearDown cleans up and deletes.
class ItemsTest : public gametest::GameLevelFixture {
 protected:
  void SetUp() override {
    GameLevelFixture::SetUp();
    PInstalled<IItemCampaign>::Install(&campaign);
    physics = &Level("itemsTest");
    level = GetCurrentLevel();
    POstrelInventory::SetClock(&FakeNow);
    // Spawned items take their names from a counter that outlives a test. Starting it at 0 makes
    // the first spawn end in 1, whatever ran before, as the names "car1", "ramp2" and "car3"
    // require.
    POstrelInventory::SetSpawnCounter(0);
  }
  void TearDown() override {
    // The nodes are cleaned up while the level, the campaign and the clock are still in place, so
    // FinalCleanup can still use them. They go in the order in which they were added.
    for (PBehaviour* node : owned) {
      node->FinalCleanup();
      delete node;
    }
    owned.clear();
    POstrelInventory::SetClock(nullptr);
    PInstalled<IItemCampaign>::Install(nullptr);
    LevelFixture::TearDown();
  }

  // A character at the origin whose switch "itemSwitch" holds "itemGrabbed", a box of the
  // half extents about the origin; its item (of the class) bound to it and initialised.
  template <class Item = PActionItem>
  Item* MakeItem(const char* name, float half, bool withSwitch = true) {
    PCharacter* character = MakeCharacter(name);
    // Leaving the switch out, or passing a half size of 0, builds the two kinds of item that have
    // no volume to test against the scene.
    if (withSwitch) {
      auto* itemSwitch = PObjSwitch::CreateNamed(PItem::kSwitchName);
      itemSwitch->CreateFrame();
      character->AddChild(itemSwitch);
      auto* grabbed = PObject::CreateNamed(PItem::kGrabbedName);
      grabbed->CreateFrame();
      // The object has no geometry of its own here, so its box is frozen and its extents are given
      // by hand.
      grabbed->SetLocalBoxFrozen(1);
      grabbed->GetLocalBoundingBox()->Set({-half, -half, -half}, {half, half, half});
      itemSwitch->AddChild(grabbed);
    }
    Init(*character);
    Item* item = Item::CreateNamed(name);
    // back() is the char ref of the character made above, so no other character may be made
    // between the two lines.
    item->AttachCharRef(charRefs.back());
    // The item is not a child of the character and Init has already run, so it is initialised by
    // hand and has to be freed through owned.
    item->InitOnce(character);
    owned.push_back(item);
    return item;
  }

  // A 1 m dynamic box actor of the character, initialised.
  PPxActor* Box(PCharacter& character, const char* name, bool trigger) {
    PPxActor* actor = PPxActor::CreateNamed(name);
    PPxShape* shape = PPxShape::CreateNamed("shape");
    shape->SetKind(PPxShape::kBox);
    shape->GetBox().Set({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    actor->SetShape(shape);
    actor->SetStatic(0);
    const int on = trigger ? 1 : 0;
    // SetAttribute takes the address of the value, hence the named int instead of a literal.
    actor->SetAttribute("TriggerShape", &on);
    actor->CreateFrame();
    character.AddChild(actor);
    actor->CaptureInitialTransform();
    // The test that uses these boxes never runs Init on their character, so both initialisation
    // steps are run here, once the actor hangs under it.
    actor->InitOnce(&character);
    actor->PostInitOnce(&character);
    return actor;
  }

  // "itemLayer" of the level, made on first use.
  PLayer* ItemLayer() {
    // The layer is made once per test and then reused, so the templates gather in one place in the
    // order in which they were made. It is tied to the level by a layer ref of the same name. A
    // test without templates leaves the level without this layer.
    if (m_itemLayer == nullptr) {
      PLayerRef* ref = PLayerRef::Create(POstrelInventory::kItemLayer);
      m_itemLayer = PLayer::Create(POstrelInventory::kItemLayer);
      ref->BindMainGroup(level, m_itemLayer);
      level->GetLayerRefs().Add(ref);
    }
    return m_itemLayer;
  }

  // A template entity of the layer bound to a char ref of that name, with one item of the type.
  PEntity* Template(const char* entity, const char* charRef, int type) {
    PCharacter* character = MakeCharacter(charRef);
    Init(*character);
    // The item's name differs from its entity's: "bomb" holds "bombItem". Template look-up goes by
    // the entity's name, so asking for "bomb" yields this item.
    auto* item = PActionItem::CreateNamed((std::string(entity) + "Item").c_str());
    item->SetItemType(type);
    item->SetAddToInventory(1);
    auto* node = PEntity::CreateNamed(entity);
    // The link is needed both ways: the entity lists the item among its behaviours, and the item
    // points back to the entity.
    node->AddBehaviour(item);
    item->SetEntity(node);
    node->SetCharRef(charRefs.back());
    ItemLayer()->AddChild(node);
    ItemLayer()->AddChild(item);
    return node;
  }

  // The inventory comes without any templates. A test first makes those it needs and then calls
  // SetupTemplates, which picks up what stands in the item layer at that moment.
  POstrelInventory* MakeInventory() {
    auto* inventory = POstrelInventory::CreateNamed("inventory");
    owned.push_back(inventory);
    return inventory;
  }

  RecordingCampaign campaign;
  PLevelPhysics* physics = nullptr;
  PLevel* level = nullptr;
  std::vector<PBehaviour*> owned;

 private:
  PLayer* m_itemLayer = nullptr;
};

TEST(ItemTypes, TheTableGivesNameIconAndGhostIconAndNothingOutsideIt) {
  // Besides entries from within the table, 27 and -1 lie just past its two ends. There the name
  // and icon are empty, but the ghost icon is still "iconDead", the same one the key at 3 has.
  const struct {
    int type;
    const char* name;
    const char* icon;
    const char* ghost;
  } cases[] = {
      {0, "OilSplash", "PlaceableOilSplashIcon", "PlaceableOilSplashIconGhost"},
      {3, "Key", "carKeyIcon", "iconDead"},
      {4, "ExplosiveBarrel", "ExplosiveBarrelIcon", "ExplosiveBarrelIconGhost"},
      {9, "EarthquakeBomb", "earthquakeBombIcon", "earthQuakeBombIconGhost"},
      {16, "JumpPad", "JumpPadIcon", "jumoPadRingIconGhost"},
      {23, "ArmyStopper", "RadioTxBlueIcon", "ufoBallIconGhost"},
      {26, "CarSwarm", "CarSwarmIcon", "CarSwarmIconGhost"},
      {27, "", "", "iconDead"},
      {-1, "", "", "iconDead"},
  };
  // The comparison is by content, and a null pointer does not equal "" here, so the functions have
  // to return a real empty string for a type outside the table.
  for (const auto& c : cases) {
    EXPECT_STREQ(PActionItem::ItemTypeToName(c.type), c.name) << c.type;
    EXPECT_STREQ(PActionItem::ItemTypeToIconName(c.type), c.icon) << c.type;
    EXPECT_STREQ(PActionItem::ItemTypeToGhostIconName(c.type), c.ghost) << c.type;
  }
  // Without a text of the key the plain name.
  EXPECT_STREQ(PActionItem::ItemTypeToDisplayName(3), "Key");
  // The count guards the set of static types without naming them, so adding or removing one means
  // changing the 7. The custom level tests also depend on the barrel being in the set and the
  // earthquake bomb not.
  int statics = 0;
  for (int type = 0; type < PActionItem::kTypeCount; ++type) {
    statics += PActionItem::IsStaticPlacementType(type) ? 1 : 0;
  }
  EXPECT_EQ(statics, 7);
}

TEST_F(ItemsTest, ThePlacementTestPassesOnlyOverlappingTheFreeGroups) {
  PActionItem* item = MakeItem("barrel", 0.5f);
  // Groups 5, 10 and 21 never block. Another group passes only if it is the item's valid group: 7
  // with valid group 7 is free, while 31 with valid group 5 is not. One blocking box is enough, as
  // 5 together with 0 shows.
  const struct {
    std::vector<int> groups;  // one box of the scene in each, overlapping the item's box
    int validGroup;
    bool free;
  } cases[] = {
      {{}, -1, true},
      {{5}, -1, true},
      {{10}, -1, true},
      {{21}, -1, true},
      {{7}, 7, true},
      {{7}, -1, false},
      {{0}, -1, false},
      {{11}, -1, false},
      {{31}, 5, false},
      {{5, 21}, -1, true},
      {{5, 0}, -1, false},
      // More shapes than the one-shape buffer holds: an overflow also blocks.
      {{0, 3}, -1, false},
  };
  PxScene* scene = physics->GetScene();
  ASSERT_NE(scene, nullptr);
  for (const auto& c : cases) {
    std::vector<PxRigidActor*> boxes;
    for (int group : c.groups) {
      // The box is centred 0.2 from the item's centre and the item reaches 0.5, so they overlap in
      // each case and the group alone decides the result.
      boxes.push_back(AddStaticBox(PxVec3(0.2f, 0.0f, 0.0f), PxVec3(0.3f, 0.3f, 0.3f), group));
    }
    item->SetValidIntersectGroup(c.validGroup);
    item->UpdateCanUse();
    EXPECT_EQ(item->GetCanUse(), c.free)
        << testing::PrintToString(c.groups) << " valid " << c.validGroup;
    // Each case must leave the scene empty again. A group 0 box left behind would block the cases
    // after it and turn their expected true into false.
    for (PxRigidActor* box : boxes) {
      scene->removeActor(*box);
      box->release();
    }
  }
  // A box of the scene beside the item's does not count.
  PxRigidActor* aside = AddStaticBox(PxVec3(3.0f, 0.0f, 0.0f), PxVec3(0.3f, 0.3f, 0.3f), 0);
  item->UpdateCanUse();
  EXPECT_TRUE(item->GetCanUse());
  scene->removeActor(*aside);
  aside->release();
}

TEST_F(ItemsTest, WithoutSwitchOrWithAnEmptyBoxTheSpotIsFree) {
  // The block surrounds the origin, where all three items stand, and is of the blocking group 0.
  // The item "boxed" is the control: it must be refused, or the two free results would prove
  // nothing.
  PxRigidActor* block = AddStaticBox(PxVec3(0.0f, 0.0f, 0.0f), PxVec3(1.0f, 1.0f, 1.0f), 0);
  PActionItem* bare = MakeItem("bare", 0.5f, false);
  PActionItem* empty = MakeItem("empty", 0.0f);
  PActionItem* boxed = MakeItem("boxed", 0.5f);
  for (PActionItem* item : {bare, empty, boxed}) {
    item->UpdateCanUse();
  }
  EXPECT_TRUE(bare->GetCanUse());
  EXPECT_TRUE(empty->GetCanUse());
  EXPECT_FALSE(boxed->GetCanUse());
  physics->GetScene()->removeActor(*block);
  block->release();
}

TEST_F(ItemsTest, AReusableItemHeldAgainHasCollisionOffAndTriggerVisualsHidden) {
  PCharacter* character = MakeCharacter("ramp");
  PPxActor* solid = Box(*character, "solid", false);
  PPxActor* sensor = Box(*character, "sensor", true);
  PPxActor* wheel = Box(*character, "wheel", false);
  // The wheel gets its own group before the item is initialised. Grabbing and dropping may move
  // only actors of the item's groups, so the 6 has to survive all three steps.
  wheel->SetGroup(6, true);
  auto* item = PActionItem::CreateNamed("ramp");
  owned.push_back(item);
  item->SetIsReusable(1);
  item->AttachCharRef(charRefs.back());
  // The boxes are already on the character at this point, so the item can find them when it is
  // initialised.
  item->InitOnce(character);
  // The third step repeats the first after a drop. It is the one that needs the item to be
  // reusable, since an item that stays down would keep collision on and the dropped group.
  const struct {
    bool grab;
    int on;
    int group;
  } steps[] = {{true, 0, PItem::kGrabbedGroup},
               {false, 1, PItem::kDroppedGroup},
               {true, 0, PItem::kGrabbedGroup}};
  for (const auto& step : steps) {
    if (step.grab) {
      item->Grab();
    } else {
      item->Drop(false);
    }
    EXPECT_EQ(solid->GetCollisionEnabled(), step.on) << step.grab;
    EXPECT_EQ(sensor->GetVisible(), step.on) << step.grab;
    EXPECT_EQ(solid->GetGroup(), step.group) << step.grab;
    EXPECT_EQ(wheel->GetGroup(), 6) << "another group stays";
  }
}

TEST_F(ItemsTest, DroppingTwiceChangesNothingTheSecondTime) {
  PActionItem* item = MakeItem("oil", 0.5f);
  item->Grab();
  // The placed position is set while the item is held; the drop then keeps it as the placed pose,
  // which is read back as 4 below.
  item->SetPlacedPosition(PVec3{4.0f, 0.0f, 2.0f});
  item->Drop(false);
  ASSERT_EQ(item->GetStateIndex(), PItem::ITEM_DROPPED);
  const PVec3 placed = item->GetPlacedMatrix().GetPos();
  EXPECT_FLOAT_EQ(placed.x, 4.0f);
  // A second change into ITEM_DROPPED would make the previous state ITEM_DROPPED as well, so
  // comparing this value reveals a repeat that the current state alone would hide.
  const int previous = item->GetPreviousStateIndex();
  // The char ref is moved off the placed spot before the second drop. If that drop took effect, it
  // would either store 9 as the placed pose or pull the char ref back to 4, and both are checked.
  item->GetCharRef()->SetPosition(PVec3{9.0f, 0.0f, 9.0f});
  item->Drop(false);
  EXPECT_EQ(item->GetStateIndex(), PItem::ITEM_DROPPED);
  EXPECT_EQ(item->GetPreviousStateIndex(), previous) << "no second change of state";
  EXPECT_FLOAT_EQ(item->GetPlacedMatrix().GetPos().x, 4.0f) << "the placed pose stays";
  EXPECT_FLOAT_EQ(item->GetCharRef()->GetPosition().x, 9.0f) << "nothing is moved back";
}

TEST_F(ItemsTest, TheArmyStopperWorksOncePerMissionAndNotWithoutACountdown) {
  auto* stopper = MakeItem<PArmyStopperItem>("stopper", 0.3f);
  auto* second = MakeItem<PArmyStopperItem>("stopper2", 0.3f);
  EXPECT_FALSE(stopper->CanBeDropped()) << "no mission level location runs";
  campaign.countdown = true;
  EXPECT_TRUE(stopper->CanBeDropped());
  // Using the first stopper sets the suppression in the campaign, not in the item. That is why the
  // second stopper, which was never used, is refused as well and becomes usable again as soon as
  // the campaign clears the flag.
  stopper->Use();
  EXPECT_TRUE(campaign.suppressed);
  EXPECT_FALSE(second->CanBeDropped()) << "the countdown is suppressed already";
  campaign.suppressed = false;  // the mission re-arms its countdown
  EXPECT_TRUE(second->CanBeDropped());
}

TEST_F(ItemsTest, TheBehaviourItemSwitchesTheFirstBehaviourOfItsName) {
  auto* entity = PEntity::CreateNamed("switcher");
  owned.push_back(entity);
  auto* item = PBehaviourItem::CreateNamed("switcherItem");
  auto* first = PBehaviour::CreateNamed("target");
  auto* second = PBehaviour::CreateNamed("target");
  // The item is cast so that the braced list has one element type; the loop could not deduce it
  // from mixed pointer types. The order matters too: of the two behaviours called "target", the
  // one added first has to win.
  for (PBehaviour* behaviour : {static_cast<PBehaviour*>(item), first, second}) {
    entity->AddBehaviour(behaviour);
    behaviour->SetEntity(entity);
    owned.push_back(behaviour);
  }
  first->SetActive(false);
  second->SetActive(false);
  // The name is resolved in PostInitOnce, so that call is repeated after each change of name. With
  // an unknown name there is no target: the item cannot be dropped, and a reset must leave the
  // behaviours alone.
  item->SetTargetBehaviourName("missing");
  item->PostInitOnce(nullptr);
  EXPECT_FALSE(item->CanBeDropped());
  item->ResetTransform();
  EXPECT_FALSE(first->GetActive());

  item->SetTargetBehaviourName("target");
  item->PostInitOnce(nullptr);
  ASSERT_EQ(item->GetTargetBehaviour(), first);
  EXPECT_TRUE(item->CanBeDropped());
  // Dropping this item only switches its target on, without going through the item states, and
  // ResetTransform switches the target off again.
  const int state = item->GetStateIndex();
  item->Drop(false);
  EXPECT_TRUE(first->GetActive());
  EXPECT_FALSE(second->GetActive());
  EXPECT_EQ(item->GetStateIndex(), state) << "the item keeps its state";
  item->ResetTransform();
  EXPECT_FALSE(first->GetActive());
}

// The two barrel templates share a type and stand in the layer in this order, which decides which
// of them the inventory keeps.
TEST_F(ItemsTest, ALaterTemplateOfATypeReplacesTheEarlierAndTemplatesHide) {
  PEntity* early = Template("barrelA", "barrelA", PActionItem::kExplosiveBarrel);
  PEntity* late = Template("barrelB", "barrelB", PActionItem::kExplosiveBarrel);
  PEntity* bomb = Template("bomb", "bomb", PActionItem::kEarthquakeBomb);
  POstrelInventory* inventory = MakeInventory();
  inventory->SetupTemplates(nullptr);
  EXPECT_EQ(inventory->GetTemplate(PActionItem::kExplosiveBarrel), late);
  EXPECT_EQ(inventory->GetTemplate(PActionItem::kEarthquakeBomb), bomb);
  // Three templates were made but two are counted, because the later barrel took the earlier one's
  // place.
  EXPECT_EQ(inventory->GetTemplateCount(), 2);
  EXPECT_NE(inventory->GetSlot(PActionItem::kExplosiveBarrel), nullptr);
  EXPECT_EQ(inventory->GetSlot(PActionItem::kOilSplash), nullptr);
  // The replaced barrel is checked too: it is no longer in use as a template, yet it must not stay
  // visible in the level.
  for (PEntity* entity : {early, late, bomb}) {
    EXPECT_EQ(entity->GetCharRefNode()->GetVisible(), 0) << entity->GetName();
  }
  EXPECT_EQ(inventory->GetItemTemplateByName("bomb"), bomb->GetBehaviours().GetAt(0));
  EXPECT_EQ(inventory->GetItemTemplateByName("Bomb"), nullptr) << "names match exactly";
}

TEST_F(ItemsTest, SpawnedItemsAreNamedByOneCounterOverAllTemplates) {
  Template("carTemplate", "car", PActionItem::kCarController);
  Template("rampTemplate", "ramp", PActionItem::kRamp);
  POstrelInventory* inventory = MakeInventory();
  inventory->SetupTemplates(nullptr);
  // The name is the template's char ref name followed by the shared counter, so the spawns run
  // car1, ramp2, car3. A counter per template would give car1, ramp1, car2. The entity's name,
  // such as "carTemplate", plays no part.
  const struct {
    int type;
    const char* name;
  } spawns[] = {{PActionItem::kCarController, "car1"},
                {PActionItem::kRamp, "ramp2"},
                {PActionItem::kCarController, "car3"}};
  for (const auto& spawn : spawns) {
    PActionItem* item = inventory->SpawnItemOfType(spawn.type);
    ASSERT_NE(item, nullptr) << spawn.name;
    EXPECT_EQ(item->GetItemType(), spawn.type);
    ASSERT_NE(item->GetCharRef(), nullptr) << spawn.name;
    EXPECT_STREQ(item->GetCharRef()->GetName(), spawn.name);
    EXPECT_NE(item->GetBehaviourEntity(), inventory->GetTemplate(spawn.type)) << "a new entity";
  }
  EXPECT_EQ(inventory->SpawnItemOfType(PActionItem::kBlackCow), nullptr) << "no template";
  EXPECT_EQ(inventory->SpawnItemByName("nothing"), nullptr);
}

TEST_F(ItemsTest, PricesTakeTheDiscountTruncatedAndPaymentsComeFromTheTotal) {
  campaign.discount = 0.8f;
  // At a factor of 0.8 a cost of 7 comes to 5.6 and is cut to 5, not rounded to 6; 25 gives 20 and
  // 1000 gives 800.
  const struct {
    int cost;
    int price;
  } prices[] = {{25, 20}, {7, 5}, {0, 0}, {1000, 800}};
  for (const auto& c : prices) {
    PInventoryItem slot(PActionItem::kRamp);
    slot.SetCost(c.cost);
    EXPECT_EQ(slot.GetPrice(), c.price) << c.cost;
  }
  POstrelInventory* inventory = MakeInventory();
  PInventoryItem slot(PActionItem::kRamp);
  slot.SetCost(25);
  // The price is 25 x 0.8 = 20. The first payment takes 30 down to 10; the second is refused, and
  // a refused payment must leave the total untouched.
  campaign.total = 30;
  EXPECT_TRUE(inventory->PayForItem(&slot));
  EXPECT_EQ(campaign.total, 10);
  EXPECT_FALSE(inventory->PayForItem(&slot)) << "10 does not pay 20";
  EXPECT_EQ(campaign.total, 10);
  // No cost is set for this slot, so it can be had with a total of 0, and paying for it succeeds
  // without changing that total.
  PInventoryItem free(PActionItem::kOilSplash);
  campaign.total = 0;
  EXPECT_TRUE(free.IsAffordable());
  EXPECT_TRUE(inventory->PayForItem(&free));
  EXPECT_EQ(campaign.total, 0);
}

TEST_F(ItemsTest, AnItemComingIntoReachIsAnnouncedOnce) {
  Template("barrel", "barrel", PActionItem::kExplosiveBarrel);
  POstrelInventory* inventory = MakeInventory();
  inventory->SetupTemplates(nullptr);
  PInventoryItem* slot = inventory->GetSlot(PActionItem::kExplosiveBarrel);
  ASSERT_NE(slot, nullptr);
  slot->SetCost(100);
  // The raise passes the price of 100, but the slot holds no item yet, so nothing may be
  // announced.
  inventory->NotifyNewAffordableItems(90, 110);
  EXPECT_TRUE(campaign.queued.empty()) << "nothing in stock";
  inventory->AddToSlot(inventory->SpawnItemOfType(PActionItem::kExplosiveBarrel));
  // A raise counts when it starts below the price of 100 and reaches it. 90 to 110 crosses it, 110
  // to 120 started above it, 0 to 99 falls short, 99 to 100 just reaches it, and 100 to 100 gains
  // nothing. The third number is the running total of dialogs, not the number for that raise.
  const struct {
    int from, to;
    std::size_t announced;
  } raises[] = {{90, 110, 1}, {110, 120, 1}, {0, 99, 1}, {99, 100, 2}, {100, 100, 2}};
  for (const auto& raise : raises) {
    inventory->NotifyNewAffordableItems(raise.from, raise.to);
    EXPECT_EQ(campaign.queued.size(), raise.announced) << raise.from << " to " << raise.to;
  }
  EXPECT_EQ(campaign.queued.front(), "itemAvailDialog: /global/items/newItemAvail");
}

TEST_F(ItemsTest, CoinsPayOutAtMostOnceASecondAndAPreparationDropsTheRestUnpaid) {
  POstrelInventory* inventory = MakeInventory();
  CoinLog log;
  inventory->RegisterEventIdListener(eOstrelItemEvent::eNumCoinsChanged, &log);
  // The first coins are paid out on the spot at 100 points each, so 3 coins give 300 and the count
  // is back at 0.
  g_now = 5.0f;
  inventory->AddCoins(3);
  EXPECT_EQ(campaign.awarded, std::vector<int>({300}));
  EXPECT_EQ(inventory->GetCoinCount(), 0);
  g_now = 5.5f;
  inventory->AddCoins(3);
  inventory->AddCoins(3);
  EXPECT_EQ(campaign.awarded.size(), 1u) << "within the second the coins only count";
  EXPECT_EQ(inventory->GetCoinCount(), 6);
  // This is 1.1 s after the payout at 5.0 but only 0.6 s after the last coins at 5.5, so the
  // second runs from the last payout and new coins do not prolong it. The 6 waiting coins and the
  // 3 new ones pay 900 together.
  g_now = 6.1f;
  inventory->AddCoins(3);
  EXPECT_EQ(campaign.awarded, std::vector<int>({300, 900}));
  g_now = 6.5f;
  inventory->AddCoins(3);
  // More than a second has passed since the last payout, so the 3 remaining coins would be paid if
  // more came in now. Preparing the mission sets them to 0 without an award.
  g_now = 9.0f;
  inventory->PrepareForMission(nullptr);
  EXPECT_EQ(inventory->GetCoinCount(), 0);
  EXPECT_EQ(campaign.awarded.size(), 2u) << "no payout of nothing";
  // A change is thrown with the count before any payout: 3 at 5.0, then 3 and 6, then 9 at 6.1.
  // The payouts themselves throw no 0; the only 0 comes from the preparation at the end.
  EXPECT_EQ(log.counts, std::vector<int>({3, 3, 6, 9, 3, 0}));
  // The log is a local and is gone when the test returns, while the inventory lives until
  // TearDown, so it must not stay registered.
  inventory->DeregisterEventIdListener(eOstrelItemEvent::eNumCoinsChanged, &log);
}

TEST_F(ItemsTest, SelectingTheNextOptionWalksTheStockedSlotsRoundInTypeOrder) {
  // The templates are made, and later stocked, in an order other than the type order, so the walk
  // below cannot pass by following the order of creation.
  for (int type : {PActionItem::kRamp, PActionItem::kOilSplash, PActionItem::kEarthquakeBomb}) {
    const std::string name = PActionItem::ItemTypeToName(type);
    Template(name.c_str(), (name + "Ref").c_str(), type);
  }
  POstrelInventory* inventory = MakeInventory();
  inventory->SetupTemplates(nullptr);
  inventory->SelectNextOption(1);
  EXPECT_EQ(inventory->GetSelectedOption(), nullptr) << "no stock, no option";
  for (int type : {PActionItem::kRamp, PActionItem::kOilSplash, PActionItem::kEarthquakeBomb}) {
    inventory->AddToSlot(inventory->SpawnItemOfType(type));
  }
  // With nothing selected, a step of 1 lands on the first stocked slot. The fourth step wraps from
  // the ramp to the oil splash, and the step of -1 after it wraps the other way. Types without
  // stock are passed over.
  const struct {
    int step;
    int type;
  } walk[] = {{1, PActionItem::kOilSplash}, {1, PActionItem::kEarthquakeBomb},
              {1, PActionItem::kRamp},      {1, PActionItem::kOilSplash},
              {-1, PActionItem::kRamp},     {-1, PActionItem::kEarthquakeBomb}};
  for (const auto& move : walk) {
    inventory->SelectNextOption(move.step);
    ASSERT_NE(inventory->GetSelectedOption(), nullptr);
    EXPECT_EQ(inventory->GetSelectedOption()->GetType(), move.type) << move.step;
  }
  // Selecting an option shows the dialog named after its type with "_Selected" added, and the
  // current item becomes the first one in that slot's stock.
  EXPECT_EQ(campaign.shown.back(), "EarthquakeBomb_Selected");
  EXPECT_EQ(inventory->GetCurrentItem(),
            inventory->GetSlot(PActionItem::kEarthquakeBomb)->GetFirstItem());
}

// ---- Drops, coins and item boxes ----

// Every drop and coin event heard, in order.
class DropLog : public PDNode {
 public:
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    heard.push_back(eventId);
    // All ids are logged in order, but only the points event is read as carrying an int; the cast
    // is unchecked, so the other events must not reach it.
    if (eventId == eOstrelPointsEvent::eCoinPointsReceived) {
      points.push_back(static_cast<PIntEventParameter*>(parameter)->GetValue());
    }
    return 0;
  }
  std::vector<int> heard;
  std::vector<int> points;
};

// An inventory whose drop instances are characters the test made, handed out in turn.
class DropInventory : public POstrelInventory {
 public:
  POCharRef* PlayDropInstance(PSpecialFXCharServer*, const PVec3& position, const PQuat&) override {
    // Each instance is handed out once. When the list is used up the answer is null, which the
    // inventory takes as no free drop. A test may append to the list later to make more available,
    // and next doubles as the number of drops handed out so far.
    if (next >= instances.size()) {
      return nullptr;
    }
    POCharRef* charRef = instances[next++];
    charRef->SetPosition(position);
    return charRef;
  }
  std::vector<POCharRef*> instances;
  std::size_t next = 0;
};

class DropsTest : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    level->SetNodeState(PNode::kInitialized);
    for (int id : {eOstrelItemEvent::eDropSpawned, eOstrelMissionEvent::eDropPickedUp,
                   eOstrelPointsEvent::eCoinPointsReceived}) {
      // The events are heard globally, so the log can be in place before the drops that send them
      // exist. It is a member of the fixture, hence the matching removal in TearDown.
      RegisterGlobalEventListener(id, &log);
    }
  }
  void TearDown() override {
    for (int id : {eOstrelItemEvent::eDropSpawned, eOstrelMissionEvent::eDropPickedUp,
                   eOstrelPointsEvent::eCoinPointsReceived}) {
      DeregisterGlobalEventListener(id, &log);
    }
    // The setting is not part of the fixture and would carry over into the next test. It is put
    // back here so that this also happens when a test stops at a failed assertion.
    GetSettings()->SetInputControls(0);
    ItemsTest::TearDown();
  }

  // A drop of the class on its own character at the point: a 1 m body (unless told not to)
  // and, for an item drop, the icon object.
  template <class Drop>
  Drop* MakeDrop(const char* name, PVec3 at, bool body = true, bool icon = true,
                 bool manual = false, int type = PActionItem::kExplosiveBarrel) {
    // Test characters do not follow their char refs: the body stands at the point.
    PCharacter* character = MakeCharacter(name);
    if (body) {
      PPxActor* actor = PPxActor::CreateNamed((std::string(name) + "Body").c_str());
      PPxShape* shape = PPxShape::CreateNamed("shape");
      shape->SetKind(PPxShape::kBox);
      shape->GetBox().Set({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
      actor->SetShape(shape);
      actor->SetStatic(0);
      actor->SetTransformCharRef(1);  // the body carries the drop
      actor->CreateFrame();
      actor->SetPosition(at);
      character->AddChild(actor);
      // The initial transform is taken only after the body has been moved to its point and added
      // to the character, so that point is what counts as its starting pose.
      actor->CaptureInitialTransform();
    }
    if (icon) {
      AddObject(*character, PItemDrop::kIconName, {-0.2f, -0.2f, -0.2f}, {0.2f, 0.2f, 0.2f});
    }
    Drop* drop = Drop::CreateNamed(name);
    // This has to be set before Init, because a manual drop already goes to DROPPED while its
    // character is being initialised.
    drop->SetManualSpawn(manual);
    // Only item drops carry an item type. The branch is discarded at compile time for the other
    // classes, so the coin needs no such method.
    if constexpr (std::is_same_v<Drop, PItemDrop>) {
      drop->SetItemType(type);
    }
    character->AddChild(drop);
    Init(*character);
    return drop;
  }

  DropLog log;
};

// With the defaults a coin sends 1000 points as it is picked up; on touch screens it collects
// itself: PICKEDUP after a second lying, INACTIVE (announced) 0.9-1.2 s later, rising.
TEST_F(DropsTest, OnTouchScreensACoinCollectsItselfAndSendsItsPoints) {
  GetSettings()->SetInputControls(2);
  PCoin* coin = MakeDrop<PCoin>("coin", {0.0f, 1.0f, 0.0f}, true, false);
  EXPECT_EQ(coin->GetStateIndex(), PDrop::INACTIVE);
  EXPECT_EQ(coin->GetActor()->GetGroup(), PCoin::kCoinGroup);
  EXPECT_GE(coin->GetCollectDuration(), 0.9f);
  EXPECT_LE(coin->GetCollectDuration(), 1.2f);
  coin->SetStateIndex(PDrop::DROPPED);
  EXPECT_EQ(log.heard, std::vector<int>({eOstrelItemEvent::eDropSpawned}));
  EXPECT_EQ(coin->GetCharRef()->GetVisible(), 1);
  float lying = 0.0f;
  // The limit of 3 s keeps a coin that is never picked up from hanging the test.
  while (coin->GetStateIndex() == PDrop::DROPPED && lying < 3.0f) {
    coin->FrameMove(0.1f);
    lying += 0.1f;
  }
  // The tolerance is smaller than a step of 0.1, so the pick-up has to come on the tenth step; it
  // only allows for the rounding of the added floats.
  EXPECT_NEAR(lying, 1.0f, 0.051f) << "picked up once the second has passed";
  // The points are sent at the pick-up, before the coin has flown anywhere.
  EXPECT_EQ(log.points, std::vector<int>({1000}));
  float flying = 0.0f;
  while (coin->GetStateIndex() == PDrop::PICKEDUP && flying < 3.0f) {
    coin->FrameMove(0.05f);
    flying += 0.05f;
    coin->FrameMovePhysics(0.05f);
  }
  EXPECT_EQ(coin->GetStateIndex(), PDrop::INACTIVE);
  EXPECT_GE(flying, 0.9f);
  // The longest duration is 1.2 s, and one step of 0.05 is added because the end is noticed only
  // at a whole step.
  EXPECT_LE(flying, 1.25f);
  EXPECT_EQ(log.heard.back(), eOstrelMissionEvent::eDropPickedUp);
  EXPECT_EQ(coin->GetCharRef()->GetVisible(), 0);
}

// Off touch screens a picked-up drop flies to the UFO at the cursor's height + 2 (no UFO and
// no cursor: above the origin): within 1.5 it is collected in that step, farther it flies at 75.
TEST_F(DropsTest, APickedUpDropArrivesWithinOneAndAHalfAndFliesAtSeventyFiveOtherwise) {
  // The target is (0, 2, 0). The first drop is 0.5 away and the second about 1.41, since it is 1
  // off in both x and z, so both arrive. The third is 18 above and has to fly.
  const struct {
    PVec3 at;
    bool arrives;
  } cases[] = {
      {{0.0f, 2.5f, 0.0f}, true}, {{1.0f, 2.0f, 1.0f}, true}, {{0.0f, 20.0f, 0.0f}, false}};
  int n = 0;
  for (const auto& c : cases) {
    PItemDrop* drop = MakeDrop<PItemDrop>(("drop" + std::to_string(n++)).c_str(), c.at);
    drop->SetStateIndex(PDrop::DROPPED);
    drop->SetStateIndex(PDrop::PICKEDUP);
    EXPECT_EQ(drop->GetActor()->GetCollisionEnabled(), 0);
    drop->FrameMovePhysics(phystest::kDt);
    EXPECT_EQ(drop->GetStateIndex(), c.arrives ? PDrop::INACTIVE : PDrop::PICKEDUP) << c.at.y;
    if (!c.arrives) {
      const PxVec3 v = drop->GetActor()->GetDynamicActor()->getLinearVelocity();
      EXPECT_NEAR(v.magnitude(), PDrop::kFlySpeed, 0.01f);
      EXPECT_LT(v.y, -74.0f) << "straight down to the target";
    }
  }
}

// A drop without a body cannot fly: picking it up collects it at once (announced).
TEST_F(DropsTest, ADropWithoutABodyIsCollectedAtOnce) {
  PItemDrop* drop = MakeDrop<PItemDrop>("bodiless", {0.0f, 5.0f, 0.0f}, false);
  drop->SetStateIndex(PDrop::DROPPED);
  // No frame is run after this: with no body to move, the change to PICKEDUP goes straight on to
  // INACTIVE inside the same call.
  drop->SetStateIndex(PDrop::PICKEDUP);
  EXPECT_EQ(drop->GetStateIndex(), PDrop::INACTIVE);
  EXPECT_EQ(log.heard.back(), eOstrelMissionEvent::eDropPickedUp);
}

// A manual item drop takes an item of its type from the inventory, shows its icon and lies in
// the level; it comes back after every physics reset. Without its icon object it stays away.
TEST_F(DropsTest, AManualDropReappearsAfterEveryReset) {
  Template("barrel", "barrel", PActionItem::kExplosiveBarrel);
  POstrelInventory* inventory = MakeInventory();
  inventory->SetupTemplates(nullptr);
  // The templates have to be set up before this drop is made, because it takes its item from the
  // inventory while it is being initialised.
  PItemDrop* drop = MakeDrop<PItemDrop>("manual", {3.0f, 1.0f, 0.0f}, true, true, true);
  EXPECT_EQ(drop->GetStateIndex(), PDrop::DROPPED);
  ASSERT_NE(drop->GetItem(), nullptr);
  EXPECT_EQ(drop->GetItem()->GetItemType(), PActionItem::kExplosiveBarrel);
  for (int reset = 0; reset < 3; ++reset) {
    // The drop is still on its way when the reset comes, so the reset has to break off the pick-up
    // and put the drop back.
    drop->SetStateIndex(PDrop::PICKEDUP);
    drop->GetCharacter()->ResetPhysics();
    EXPECT_EQ(drop->GetStateIndex(), PDrop::DROPPED) << reset;
    EXPECT_EQ(drop->GetCharRef()->GetVisible(), 1);
  }
  PItemDrop* iconless = MakeDrop<PItemDrop>("iconless", {0.0f, 1.0f, 0.0f}, true, false, true);
  EXPECT_EQ(iconless->GetStateIndex(), PDrop::INACTIVE);
  iconless->GetCharacter()->ResetPhysics();
  EXPECT_EQ(iconless->GetStateIndex(), PDrop::INACTIVE);
}

// The inventory spawns drops DROPPED and lists them by kind; a picked-up coin pays 3 coins (300
// points after a quiet second), a picked-up item drop gives its item into the stock.
TEST_F(DropsTest, TheInventorySpawnsDropsAndPaysForThemWhenPickedUp) {
  Template("barrel", "barrel", PActionItem::kExplosiveBarrel);
  auto* inventory = new DropInventory;
  // The class is created with new, so its name is set by hand and it is freed through owned like
  // the others.
  inventory->SetName("inventory");
  owned.push_back(inventory);
  inventory->SetupTemplates(nullptr);
  inventory->PostInitOnce(nullptr);
  PCoin* coin = MakeDrop<PCoin>("coin", {0.0f, 1.0f, 0.0f}, true, false);
  PItemDrop* item = MakeDrop<PItemDrop>("item", {0.0f, 1.0f, 0.0f});
  inventory->instances = {coin->GetCharRef(), item->GetCharRef()};
  inventory->QueueCoins(1, {4.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(inventory->GetQueuedCoinSpawns(), 0) << "no step in flight: spawned at once";
  EXPECT_EQ(coin->GetStateIndex(), PDrop::DROPPED);
  EXPECT_EQ(coin->GetDropKind(), PDrop::kCoinKind);
  // The server may be null, since the overridden PlayDropInstance ignores it and takes the next
  // character from the list. That was the last of the two instances, so the next call finds none
  // free.
  EXPECT_EQ(inventory->SpawnDrop(nullptr, {}, {0.0f, 0.0f, 0.0f, 1.0f}), item);
  EXPECT_EQ(item->GetDropKind(), PDrop::kItemKind);
  EXPECT_EQ(inventory->SpawnDrop(nullptr, {}, {0.0f, 0.0f, 0.0f, 1.0f}), nullptr) << "none free";
  std::vector<PObject*> coins;
  inventory->CollectDropObjects(coins, PDrop::kCoinKind);
  EXPECT_EQ(coins, std::vector<PObject*>({coin->GetCharRef()}));
  // This drop was not made as a manual one, so it is given the item it has to hand over.
  item->SetItem(inventory->SpawnItemOfType(PActionItem::kExplosiveBarrel));
  g_now = 10.0f;
  // The flight is skipped by setting both states directly. Going from PICKEDUP to INACTIVE is what
  // makes the inventory pay: 3 coins at 100 points, 300 in all.
  coin->SetStateIndex(PDrop::PICKEDUP);
  coin->SetStateIndex(PDrop::INACTIVE);
  EXPECT_EQ(campaign.awarded, std::vector<int>({300}));
  item->SetStateIndex(PDrop::PICKEDUP);
  item->SetStateIndex(PDrop::INACTIVE);
  EXPECT_EQ(inventory->GetSlot(PActionItem::kExplosiveBarrel)->GetStock().GetCount(), 1);
  EXPECT_EQ(inventory->GetDropCount(), 0);
}

// A box holding three items opens when its debris switch shows "debris", releases three item
// drops at one pose after the next physics step, once; an intact switch closes it again.
TEST_F(DropsTest, ABoxOfThreeReleasesThreeDropsOnceAndClosesWithTheIntactChild) {
  Template("barrel", "barrel", PActionItem::kExplosiveBarrel);
  auto* inventory = new DropInventory;
  inventory->SetName("inventory");
  owned.push_back(inventory);
  // There are four drops for a box of three, so a release too many would show as a fourth instance
  // used instead of being hidden by an empty list.
  for (int i = 0; i < 4; ++i) {
    inventory->instances.push_back(
        MakeDrop<PItemDrop>(("boxDrop" + std::to_string(i)).c_str(), {0.0f, 1.0f, 0.0f})
            ->GetCharRef());
  }
  PCharacter* character = MakeCharacter("box", {5.0f, 3.0f, 5.0f});
  auto* box = PItemBox::CreateNamed("itemBox");
  box->SetItemType(PActionItem::kExplosiveBarrel);
  box->SetNumItems(3);
  character->AddChild(box);
  box->PreInitOnce(character);
  Init(*character);
  // The box is initialised before the inventory has its templates and is filled only by this call.
  // The next test takes the opposite order, and the box fills as it is initialised.
  inventory->SetupTemplates(nullptr);
  EXPECT_EQ(box->GetHeldCount(), 3) << "filled at the inventory's set-up";
  PStringEventParameter debris("debris");
  // The parameter names the child that the switch now shows: "debris" opens the box and "intact"
  // closes it.
  box->OnEvent(eObjectEvent::kGroupId, eObjectEvent::eObjSwitchChanged, nullptr, &debris);
  EXPECT_EQ(box->GetStateIndex(), PItemBox::OPENED);
  EXPECT_EQ(campaign.shown, std::vector<std::string>({PItemBox::kOpenedDialog}));
  EXPECT_EQ(inventory->next, 0u) << "nothing before the step";
  box->FrameMovePhysics(phystest::kDt);
  EXPECT_EQ(inventory->next, 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(inventory->instances[i]->GetVisible(), 1);
  }
  box->FrameMovePhysics(phystest::kDt);
  EXPECT_EQ(inventory->next, 3u) << "once";
  PStringEventParameter intact("intact");
  box->OnEvent(eObjectEvent::kGroupId, eObjectEvent::eObjSwitchChanged, nullptr, &intact);
  EXPECT_EQ(box->GetStateIndex(), PItemBox::CLOSED);
  box->FrameMovePhysics(phystest::kDt);
  EXPECT_EQ(inventory->next, 3u);
}

// A box whose drops cannot be spawned keeps its items (logged) and releases them when it opens
// again with drops free; a released item is never released twice.
TEST_F(DropsTest, ABoxWithoutFreeDropsKeepsItsItems) {
  Template("barrel", "barrel", PActionItem::kExplosiveBarrel);
  auto* inventory = new DropInventory;
  inventory->SetName("inventory");
  owned.push_back(inventory);
  inventory->SetupTemplates(nullptr);
  PCharacter* character = MakeCharacter("box", {5.0f, 3.0f, 5.0f});
  auto* box = PItemBox::CreateNamed("itemBox");
  box->SetItemType(PActionItem::kExplosiveBarrel);
  box->SetNumItems(2);
  character->AddChild(box);
  Init(*character);
  ASSERT_EQ(box->GetHeldCount(), 2);
  box->SetStateIndex(PItemBox::OPENED);
  box->FrameMovePhysics(phystest::kDt);
  // Opening alone releases nothing when no drop can be had; the two items have to stay in the box
  // for a later opening.
  EXPECT_EQ(box->GetReleasedCount(), 0);
  inventory->instances.push_back(MakeDrop<PItemDrop>("lateDrop", {0.0f, 1.0f, 0.0f})->GetCharRef());
  // The box is closed and opened again because the earlier opening has had its try. One instance
  // is free now, so one of the two items comes out.
  box->SetStateIndex(PItemBox::CLOSED);
  box->SetStateIndex(PItemBox::OPENED);
  box->FrameMovePhysics(phystest::kDt);
  EXPECT_EQ(box->GetReleasedCount(), 1) << "one drop free: one item out, one kept";
  inventory->instances.push_back(MakeDrop<PItemDrop>("lastDrop", {0.0f, 1.0f, 0.0f})->GetCharRef());
  box->SetStateIndex(PItemBox::CLOSED);
  box->SetStateIndex(PItemBox::OPENED);
  box->FrameMovePhysics(phystest::kDt);
  EXPECT_EQ(box->GetReleasedCount(), 2);
  // Three openings have used two instances for two items; had the first item been released again,
  // the list or the released count would not match.
  EXPECT_EQ(inventory->next, 2u) << "the first item not again";
}

// ---- Custom item levels ----

class CustomLevelTest : public ItemsTest {
 protected:
  // Barrels (a static type) and bombs as the mission's start items, spawned and in stock.
  POstrelInventory* Prepared() {
    // The entity names are the same strings as the start item names below, which is how the
    // mission's start items find their templates.
    Template("PlaceableExplosiveBarrel", "barrel", PActionItem::kExplosiveBarrel);
    Template("EarthquakeBombItem", "bomb", PActionItem::kEarthquakeBomb);
    campaign.mission = &m_mission;
    campaign.startNames = {"PlaceableExplosiveBarrel", "EarthquakeBombItem"};
    campaign.startQuantities = {2, 1};
    POstrelInventory* inventory = MakeInventory();
    inventory->SetupTemplates(&m_mission);
    inventory->PrepareForMission(&m_mission);
    return inventory;
  }
  int Stock(POstrelInventory& inventory, int type) {
    PInventoryItem* slot = inventory.GetSlot(type);
    // The -1 keeps a missing slot apart from a slot with an empty stock, which gives 0.
    return slot != nullptr ? slot->GetStock().GetCount() : -1;
  }
  // The item put down at the pose, as the player would.
  void Put(PActionItem* item, PVec3 at, PQuat rotation) {
    // The item has to be held before it can be put down, and the pose has to be set before the
    // change to ITEM_DROPPED, which uses it. The states are set directly, without a call to Grab
    // or Drop.
    item->SetStateIndex(PItem::ITEM_GRABBED);
    item->SetPlacedPosition(at);
    item->SetPlacedRotation(rotation);
    item->SetGrabbedVisible(true);
    item->SetStateIndex(PItem::ITEM_DROPPED);
  }

  // Both nodes only serve as keys to pass around; the recording campaign ignores them and keeps a
  // single list of placements.
  PNode m_mission;
  PNode m_level;
};

// The items the player put down are saved with their types and poses; placing the level again
// takes them out of the stock and puts one of each type at each saved pose.
TEST_F(CustomLevelTest, ASavedLevelReplaysTypesAndPoses) {
  POstrelInventory* inventory = Prepared();
  ASSERT_EQ(Stock(*inventory, PActionItem::kExplosiveBarrel), 2);
  ASSERT_EQ(Stock(*inventory, PActionItem::kEarthquakeBomb), 1);
  // A quarter turn about the y axis: the sine and cosine of 45 degrees are both 0.7071.
  const PQuat turned{0.0f, 0.70710677f, 0.0f, 0.70710677f};
  // One of the two barrels is put down and the other stays in stock, so two of the three items
  // should be saved.
  const struct {
    PActionItem* item;
    PVec3 at;
    PQuat rotation;
  } put[] = {{static_cast<PActionItem*>(campaign.spawned[0].GetAt(1)), {4.0f, 0.0f, -2.0f}, turned},
             {static_cast<PActionItem*>(campaign.spawned[1].GetAt(0)),
              {-6.0f, 1.5f, 3.0f},
              PQuat{0.0f, 0.0f, 0.0f, 1.0f}}};
  for (const auto& p : put) {
    Put(p.item, p.at, p.rotation);
  }
  campaign.editMode = true;
  inventory->SavePlaceItems(&m_level);
  ASSERT_EQ(campaign.placements.size(), 2u) << "only what lies in the level";
  EXPECT_EQ(campaign.placements[0].type, PActionItem::kExplosiveBarrel);
  EXPECT_EQ(campaign.placements[1].type, PActionItem::kEarthquakeBomb);

  // The level played again: everything back in stock, then placed from the records.
  for (PBaseArray<PNode>& items : campaign.spawned) {
    for (PNode* node : items) {
      // All items are moved far away first, so one found at a saved pose below can only have got
      // there through PlaceItems.
      static_cast<PActionItem*>(node)->GetCharRef()->SetPosition(PVec3{50.0f, 0.0f, 50.0f});
    }
  }
  inventory->PlaceItems(&m_level);
  // Placing takes one barrel from 2 and one bomb from 1. The edit mode is still on, so the barrel
  // left over is not emptied out as a static type.
  EXPECT_EQ(Stock(*inventory, PActionItem::kExplosiveBarrel), 1);
  EXPECT_EQ(Stock(*inventory, PActionItem::kEarthquakeBomb), 0);
  for (const auto& p : put) {
    const int type = p.item->GetItemType();
    bool found = false;
    for (PBaseArray<PNode>& items : campaign.spawned) {
      for (PNode* node : items) {
        auto* item = static_cast<PActionItem*>(node);
        const PVec3 at = item->GetCharRef()->GetPosition();
        const PQuat q = item->GetCharRef()->GetQuaternion();
        // Placing may use the other barrel rather than the one that was put down, so the search
        // goes over all spawned items by type and pose. The rotations differ only in y and w, as x
        // and z are 0 in both, so these two are enough.
        found =
            found || (item->GetItemType() == type && item->GetStateIndex() == PItem::ITEM_DROPPED &&
                      std::fabs(at.x - p.at.x) < 1e-4f && std::fabs(at.y - p.at.y) < 1e-4f &&
                      std::fabs(at.z - p.at.z) < 1e-4f && std::fabs(q.y - p.rotation.y) < 1e-4f &&
                      std::fabs(q.w - p.rotation.w) < 1e-4f);
      }
    }
    EXPECT_TRUE(found) << "type " << type << " at " << p.at.x;
  }
}

// Outside the edit mode the static types (the barrel among them) are emptied from the stock
// once the level is placed; in the edit mode only the car controller's slot is.
TEST_F(CustomLevelTest, TheStaticTypesAreEmptiedOutsideEditMode) {
  // Nothing is placed in either case, so the stock starts at 2 barrels and 1 bomb. Outside the
  // edit mode the barrels drop to 0, while the bomb, which is not a static type, stays at 1.
  const struct {
    bool editMode;
    int barrels, bombs;
  } cases[] = {{false, 0, 1}, {true, 2, 1}};
  for (const auto& c : cases) {
    // Each case gets a fresh inventory. The templates are made again in the same layer, where the
    // later ones replace those of the case before.
    POstrelInventory* inventory = Prepared();
    campaign.editMode = c.editMode;
    campaign.placements.clear();
    inventory->PlaceItems(&m_level);
    EXPECT_EQ(Stock(*inventory, PActionItem::kExplosiveBarrel), c.barrels) << c.editMode;
    EXPECT_EQ(Stock(*inventory, PActionItem::kEarthquakeBomb), c.bombs) << c.editMode;
  }
}

}  // namespace itemstest
