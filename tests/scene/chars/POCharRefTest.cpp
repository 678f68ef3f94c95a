#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../nodes/NodeRecord.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeHandle.h"
#include "registry/RegisterTypes.h"
#include "scene/chars/PCharInfoDNode.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PGroupCalls.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"

namespace {

// Counts the char ref events it hears.
class Listener : public PDNode {
 public:
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    events.push_back(eventId);
    return 1;
  }
  std::vector<int> events;
};

class CharRefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
  }
};

TEST_F(CharRefTest, InitialVisibilityHoldsAfterInitAndReset) {
  PGroup group;
  auto* charRef = POCharRef::CreateNamed("ref");
  charRef->SetInitialVisibility(0);
  group.AddChild(charRef);
  charRef->InitOnce(&group);
  EXPECT_EQ(charRef->GetVisible(), 0);
  charRef->SetVisible(1);
  charRef->ResetState();
  EXPECT_EQ(charRef->GetVisible(), 0);
}

// One eVisibilityChanged for a change seen through the group, none for the flag it has.
TEST_F(CharRefTest, VisibilityEventsOnlyOnChange) {
  PGroup group;
  auto* charRef = POCharRef::CreateNamed("ref");
  group.AddChild(charRef);
  PCharacter* character = PCharacter::CreateNamed("crate");
  character->AttachCharRef(charRef);
  Listener listener;
  charRef->RegisterEventIdListener(eOCharRefEvent::eVisibilityChanged, &listener);
  charRef->SetVisible(1);
  EXPECT_TRUE(listener.events.empty());
  charRef->SetVisible(0);
  EXPECT_EQ(listener.events, std::vector<int>{eOCharRefEvent::eVisibilityChanged});
  EXPECT_EQ(character->GetVisible(), 0);
  group.RemoveChild(charRef);
  delete charRef;  // the character goes with its last char ref
}

// A character answers what its objects and shapes ask of their parent group: the char ref
// that shows it, its root object and its char info's render priority (a plain group has
// none). So at initialisation a top-level object besides the root hangs from the char ref,
// and a shape without a render priority of its own takes the char info's.
TEST_F(CharRefTest, ACharacterAnswersWhatItsObjectsAskOfTheirGroup) {
  PCharInfoDNode info;
  info.SetRenderPriority(7);
  PGroup group;
  auto* charRef = POCharRef::CreateNamed("ref");
  charRef->CreateFrame();
  group.AddChild(charRef);
  PCharacter* character = PCharacter::CreateNamed("crate");
  auto* root = PObject::CreateNamed("root");
  auto* lid = PObject::CreateNamed("lid");
  auto* marker = PObject::CreateNamed("marker");
  PShape* shape = PShape::CreateNamed("lidShape");
  lid->SetShape(shape);
  root->AddChild(lid);
  character->AddChild(root);
  character->AddChild(marker);
  int priority = -1;
  for (PDNode* asked : {static_cast<PDNode*>(&group), static_cast<PDNode*>(character)}) {
    EXPECT_EQ(PGroupCalls::CharacterCharRef(asked), nullptr) << asked->GetName();
    EXPECT_FALSE(PGroupCalls::CharacterRenderPriority(asked, priority)) << asked->GetName();
  }
  EXPECT_EQ(PGroupCalls::CharacterRootObject(&group), nullptr);
  EXPECT_EQ(PGroupCalls::CharacterRootObject(character), root);

  character->SetCharInfo(&info);
  character->AttachCharRef(charRef);
  EXPECT_EQ(PGroupCalls::CharacterCharRef(character), charRef);
  ASSERT_TRUE(PGroupCalls::CharacterRenderPriority(character, priority));
  EXPECT_EQ(priority, 7);
  character->InitOnce(character);
  character->PostInitOnce(character);
  EXPECT_EQ(shape->GetRenderPriority(), 7);
  EXPECT_EQ(marker->GetParentObject(), charRef);
  EXPECT_EQ(root->GetParentObject(), nullptr);
  EXPECT_EQ(lid->GetParentObject(), root);
  character->FinalCleanup();
}

// The extension goes from the file name when written, and stays gone; a dot in a folder name
// is no extension. Sizing the record before writing it takes away no more than the write does.
TEST_F(CharRefTest, RecordDropsTheExtension) {
  struct Case {
    const char* name;
    const char* written;
  };
  const Case cases[] = {{"props\\crate.prc", "props/crate"},
                        {"my.props/crate", "my.props/crate"},
                        {"props/crate.v2.prc", "props/crate.v2"},
                        {"crate", "crate"}};
  for (const Case& c : cases) {
    POCharRef charRef;
    charRef.SetName("ref");
    charRef.SetCharFileName(c.name);
    charRef.SetCharName("Crate");
    const std::vector<std::uint8_t> bytes = WriteRecord(charRef);
    EXPECT_STREQ(charRef.GetCharFileName(), c.written);
    PNode* read = ReadRecord(bytes);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(static_cast<PObject*>(read)->AsCharRef(), nullptr);
    EXPECT_STREQ(static_cast<POCharRef*>(read)->GetCharFileName(), c.written);
    EXPECT_STREQ(static_cast<POCharRef*>(read)->GetCharName(), "Crate");
    delete read;
  }
}

TEST_F(CharRefTest, UserDataAndCallbacksStartEmpty) {
  POCharRef charRef;
  EXPECT_EQ(charRef.GetCharRefUserDataCount(), 0);
  EXPECT_EQ(charRef.GetCharRefUserDatas(), nullptr);
  EXPECT_EQ(charRef.GetCharRefUserData(0), nullptr);
  EXPECT_EQ(charRef.CollisionCallback(1, nullptr), 1);
  auto* owned = new PDNode;
  PDNode kept;
  charRef.AddUserData(owned, 1);
  charRef.AddUserData(&kept, 0);
  EXPECT_EQ(charRef.GetCharRefUserDataCount(), 2);
  EXPECT_EQ(charRef.GetCharRefUserDataByType(PDNode::s_typeId), owned);
  // The owned node goes with the char ref (ASan would see a leak otherwise).
}

// A second char ref of a file gets a clone of the first one's character: its entity's
// behaviours are cloned into it once, owned by the cloned entity's character, not shared or
// lost: each goes with its character.
TEST_F(CharRefTest, ACloneOfACharacterHasItsOwnEntityBehaviours) {
  auto* source = new PCharacter;
  source->SetName("car");
  PEntity* entity = PEntity::Create("carEntity");
  PBehaviour* driver = PBehaviour::CreateNamed("driver");
  driver->SetEntity(entity);
  entity->AddBehaviour(driver);
  source->AddChild(entity);
  source->AddChild(driver);
  auto* copy = new PCharacter;
  source->CloneInto(copy);
  auto* cloned = dynamic_cast<PEntity*>(copy->GetChildByName("carEntity"));
  ASSERT_NE(cloned, nullptr);
  ASSERT_EQ(cloned->GetBehaviours().GetCount(), 1);
  PBehaviour* own = cloned->GetBehaviours()[0];
  EXPECT_NE(own, driver);
  EXPECT_STREQ(own->GetName(), "driver");
  EXPECT_EQ(own->GetParentGroup(), copy);
  EXPECT_EQ(own->GetEntity(), cloned);
  int drivers = 0;
  for (int i = 0; i < copy->GetNumChildren(); ++i) {
    drivers += std::strcmp(copy->GetChild(i)->GetName(), "driver") == 0 ? 1 : 0;
  }
  EXPECT_EQ(drivers, 1) << "once, not also as a plain child";
  EXPECT_EQ(entity->GetBehaviours()[0], driver) << "the source keeps its own";
  const PNodeHandle<PBehaviour> ownHandle(own);
  const PNodeHandle<PBehaviour> driverHandle(driver);
  copy->FinalCleanup();
  EXPECT_EQ(own->GetParentGroup(), nullptr) << "the clean-up takes it out of the children";
  delete copy;
  EXPECT_EQ(ownHandle.Get(), nullptr);
  EXPECT_EQ(driverHandle.Get(), driver);
  source->FinalCleanup();
  delete source;
  EXPECT_EQ(driverHandle.Get(), nullptr);
}

// Internal behaviours handed to a character belong to their entity: the character's
// clean-up takes them out, and only the entity deletes them (once; ASan sees a second).
TEST_F(CharRefTest, InternalBehavioursGoWithTheirEntityNotWithTheCharacter) {
  PGroup layer;
  PEntity* outside = PEntity::Create("outside");
  layer.AddChild(outside);
  auto* character = new PCharacter;
  PEntity* inside = PEntity::Create("inside");
  character->AddChild(inside);
  PBehaviour* handed[2] = {PBehaviour::CreateNamed("a"), PBehaviour::CreateNamed("b")};
  PEntity* owners[2] = {outside, inside};
  for (int i = 0; i < 2; ++i) {
    handed[i]->SetEntity(owners[i]);
    owners[i]->AddInternalBehaviour(handed[i]);
    character->AddChild(handed[i]);
  }
  const PNodeHandle<PBehaviour> kept(handed[0]);
  const PNodeHandle<PBehaviour> gone(handed[1]);
  character->FinalCleanup();
  delete character;
  EXPECT_EQ(gone.Get(), nullptr) << "deleted by the entity inside the character";
  ASSERT_EQ(kept.Get(), handed[0]);
  EXPECT_EQ(handed[0]->GetParentGroup(), nullptr);
}

}  // namespace
