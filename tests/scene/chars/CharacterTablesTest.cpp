// The attribute tables of the character classes, the proximity sensor and the animation
// controllers: what each enumerates, the size of its own block, and the record written,
// read and written again byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../nodes/NodeRecord.h"
#include "../nodes/NodeTable.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "registry/RegisterTypes.h"
#include "scene/chars/PSharedCharacter.h"

namespace {

using nodetable::Listed;
using nodetable::OwnBlockSize;
using nodetable::Set;

// What the players and the transform behaviours enumerate before their subclasses' rows.
std::vector<std::string> PlayerNames() {
  // ScriptClassName adds nothing to a class's own block: the classes below that list it alone have
  // size 0. The other sixteen names are the player's own rows, and at four bytes each they make
  // the 64 expected for PAniPlayer. A row added here has to raise that number too.
  return {"ScriptClassName",
          "AniControlTarget",
          "PingPong",
          "Play",
          "PlayForward",
          "Loop",
          "Pause",
          "Time",
          "FramesPerSecond",
          "StartTime",
          "EndTime",
          "Clip",
          "WeightMultipleClips",
          "BlendClip",
          "BlendWeight",
          "LevelTimeTriggered",
          "MoveAlways"};
}
std::vector<std::string> TransformNames() {
  // Ten rows follow ScriptClassName, which gives the 40 fixed bytes expected for PTransformObject.
  // PAimConstraintBehaviour enumerates the same names before its own.
  return {"ScriptClassName",
          "SrcObjectName",
          "SrcLayerName",
          "SrcCharRefName",
          "DstObjectName",
          "DstLayerName",
          "DstCharRefName",
          "Position",
          "LocalScale",
          "LocalOrientation",
          "RenderDstCharRefIntoScreen"};
}

// The settings are shared by the whole process and the tests here change them, so the fixture
// resets them on both sides of each test.
class CharacterTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The function-local static runs the registration once, however many tests use the fixture.
    // The comma expression only gives the call a value to store.
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    GetSettings()->ResetToDefaults();
  }
  // Runs after a failed ASSERT as well, so a multiplier set by one test cannot leak into the next.
  void TearDown() override { GetSettings()->ResetToDefaults(); }
};

// Each case gives a type name, the attributes to set, the names it must enumerate and the size of
// its own block. That size counts four bytes for each of the class's own rows plus the characters
// of its strings, without terminators. What a base class writes is left out.
TEST_F(CharacterTablesTest, EveryClassListsItsRowsSizesItsBlockAndRoundTrips) {
  const std::vector<nodetable::TableCase> cases = {
      {"PCharacter", [](PNode&) {}, {}, 0},
      {"POCharRef",
       [](PNode& n) {
         Set(n, "InitialVisibility", 0);
         // Three rows make 12 bytes, then "dirt" adds 4 and "paint" 5, 21 in all.
         Set(n, "DualTextureName", "dirt");
         Set(n, "TextureName", "paint");
       },
       {"InitialVisibility", "DualTextureName", "TextureName"},
       12 + 4 + 5},
      {"PCharInfoDNode",
       [](PNode& n) {
         Set(n, "RenderPriority", 3);
         Set(n, "LODThreshold2", 30.0f);
         // Thirteen rows after ScriptClassName make 52 bytes; "lamp" and "box" add 4 and 3. The
         // numeric values set here change no size, as their rows are of fixed width.
         Set(n, "CharName", "lamp");
         Set(n, "ShowcaseBBoxName", "box");
         Set(n, "HideOnLowMem", 1);
       },
       {"ScriptClassName", "RenderPriority", "CombineGeometry", "DynamicObjectRadius",
        "FadeAwayCamDistance", "LODThreshold0", "LODThreshold1", "LODThreshold2", "LODThreshold3",
        "LODThreshold4", "CharName", "ShowcaseBBoxName", "DefaultActorGroup", "HideOnLowMem"},
       52 + 4 + 3},
      {"PLevelCharacters", [](PNode&) {}, {"ScriptClassName"}, 0},
      {"PSharedCharacter", [](PNode&) {}, {}, 0},
      {"PSharedCharacterBehaviour",
       [](PNode& n) {
         Set(n, "CharacterFileName", "cars/taxi");
         Set(n, "EntityName", "taxi");
         Set(n, "CharCount", 3);
       },
       {"ScriptClassName", "CharacterFileName", "EntityName", "CharCount"},
       12 + 9 + 4},
      {"PSharedCharacterServer",
       [](PNode& n) {
         // Half of an odd count is not whole, so with the 0.5 multiplier set below, a record that
         // stored the scaled count instead of the authored one would show it.
         Set(n, "CharCount", 5);
         Set(n, "BehaviourName", "drive");
         Set(n, "TransformObjectName", "spawn");
         Set(n, "SharedCharacterName", "taxis");
         Set(n, "FixedBehaviourPlacements", 1);
       },
       {"ScriptClassName", "CharCount", "BehaviourName", "TransformObjectName",
        "SharedCharacterName", "FixedBehaviourPlacements"},
       20 + 5 + 5 + 5},
      {"PProxyFullInstanceData", [](PNode&) {}, {}, 0},
      {"PProxyGroup", [](PNode&) {}, {}, 0},
      {"PProxymitySensor", [](PNode& n) { Set(n, "Event", "entered"); }, {"Event"}, 4 + 7},
      {"PAniControllerBase", [](PNode&) {}, {"ScriptClassName"}, 0},
      {"PAniController", [](PNode& n) { Set(n, "Blending", 0); }, {"ScriptClassName"}, 0},
      {"PAniPlayer",
       [](PNode& n) {
         // The only string set, so it alone adds to the 64 fixed bytes; the numbers are already
         // counted there.
         Set(n, "AniControlTarget", "walk");
         Set(n, "Loop", 1);
         Set(n, "StartTime", 0.5f);
         Set(n, "EndTime", 2.0f);
         Set(n, "BlendWeight", 0.25f);
       },
       PlayerNames(), 64 + 4},
      {"PAniRefPlayer",
       [](PNode& n) {
         Set(n, "LayerName", "city");
         Set(n, "TransformName", "door");
       },
       [] {
         // Called on the spot, so the case holds a finished list: the player's names first, then
         // the two of this class. The size covers only those two rows, 8 bytes, plus "city" and
         // "door".
         std::vector<std::string> names = PlayerNames();
         names.insert(names.end(), {"LayerName", "TransformName"});
         return names;
       }(),
       8 + 4 + 4},
      {"PAniMixer", [](PNode&) {}, {"ScriptClassName", "Anims"}, 4},
      {"PAniMixer",
       [](PNode& n) {
         // Setting Anims twice appends rather than replaces. The block is a 4-byte part that is
         // there even with no entries, as the case above shows, then 4 bytes and the characters
         // for each entry: 4 + (4 + 3) + (4 + 4) = 19.
         Set(n, "Anims", "run");
         Set(n, "Anims", "jump");
       },
       {"ScriptClassName", "Anims"},
       4 + 7 + 8},
      {"PDynamic",
       [](PNode& n) { Set(n, "Gravity", 9.8f); },
       {"Weight", "GoalWeight", "Gravity", "AngleLimit"},
       16},
      {"PFollowParentBehaviour",
       [](PNode& n) { Set(n, "ParentName", "arm"); },
       {"ParentName"},
       4 + 3},
      {"PTransformObject",
       [](PNode& n) {
         Set(n, "SrcObjectName", "a");
         Set(n, "DstCharRefName", "bcd");
         // LocalScale takes a flag here, not a vector. The type test below likewise expects a bool
         // for this class's Position, and every row fits in four bytes.
         Set(n, "LocalScale", 1);
       },
       TransformNames(), 40 + 1 + 3},
      {"PAimConstraintBehaviour", [](PNode& n) { Set(n, "Scale", 1); },
       [] {
         // Only Scale belongs to this class, hence a size of 4 although eleven inherited names
         // come before it.
         std::vector<std::string> names = TransformNames();
         names.emplace_back("Scale");
         return names;
       }(),
       4},
      {"PTransformCharRef",
       [](PNode& n) {
         Set(n, "CharRefName", "car");
         Set(n, "LayerName", "street");
       },
       {"CharRefName", "LayerName"},
       8 + 3 + 6},
      {"PBlendShapeDNode",
       [](PNode& n) {
         Set(n, "Weight3", 0.5f);
         Set(n, "BlendShapeName", "smile");
       },
       {"Weight1", "Weight2", "Weight3", "Weight4", "Weight5", "Weight6", "BlendShapeName"},
       28 + 5},
      {"PRenderCharRefBehaviour",
       [](PNode& n) { Set(n, "CharacterFileName", "cars/taxi"); },
       {"CharacterFileName"},
       4 + 9},
      {"PFullInstanceAniBehaviour",
       [](PNode& n) { Set(n, "SpecialFXTriggerName", "boom"); },
       {"ScriptClassName", "SpecialFXTriggerName"},
       4 + 4},
      {"PFullInstanceAniData", [](PNode& n) { Set(n, "AniClip", 2); }, {}, 0},
  };
  // Scaled counts must not drift through a record.
  GetSettings()->SetSharedCharacterCountMultiplier(0.5f);
  // The setters stored in the cases cannot run before this call, so the counts 3 and 5 are set
  // with the multiplier already at 0.5.
  nodetable::ExpectTables(cases);
}

TEST_F(CharacterTablesTest, NamesTheClassesDoNotKnowEndWhereTheirTablesSay) {
  // Type lookup reaches further than enumeration: POCharRef lists three names above, yet it also
  // answers for Position, Character, Entity and CharRefUserDatas.
  nodetable::ExpectTypes({
      {"PProxymitySensor", "Position", 1000},
      {"PProxymitySensor", "Visible", 1000},
      {"PProxymitySensor", "Name", 1000},
      {"PSharedCharacter", "Name", 1000},
      {"PProxyGroup", "Name", 1000},
      {"PProxyFullInstanceData", "Name", 1000},
      {"PCharacter", "Name", ATTRTYPE_STRING},
      {"POCharRef", "Position", ATTRTYPE_FLOAT3},
      {"POCharRef", "Character", ATTRTYPE_NODE},
      {"POCharRef", "Entity", ATTRTYPE_NODE},
      {"POCharRef", "CharRefUserDatas", ATTRTYPE_NODE_LIST},
      {"PCharInfoDNode", "ScriptClassName", ATTRTYPE_STRING},
      {"PLevelCharacters", "Characters", ATTRTYPE_NODE_LIST},
      {"PAniController", "CurrentTime", ATTRTYPE_FLOAT},
      {"PAniControllerBase", "Blending", 1000},
      {"PDynamic", "ScriptClassName", 1000},
      {"PDynamic", "Active", 1000},
      {"PFollowParentBehaviour", "ScriptClassName", 1000},
      {"PTransformCharRef", "Active", 1000},
      {"PAniPlayer", "ScriptClassName", ATTRTYPE_STRING},
      {"PAniPlayer", "Active", ATTRTYPE_BOOL},
      {"PTransformObject", "Position", ATTRTYPE_BOOL},
      {"PAniMixer", "RenderDebug", ATTRTYPE_BOOL},
      {"PFullInstanceAniData", "Switch", ATTRTYPE_INT},
  });
}

TEST_F(CharacterTablesTest, CharRefUserDataListIsMadeOnFirstSetAndCharacterCannotBeSet) {
  PNodeFactory& factory = *GetNodeFactory();
  PNode* charRef = factory.CreateNodeByTypeName("POCharRef");
  ASSERT_NE(charRef, nullptr);
  EXPECT_EQ(factory.GetAttribute(charRef, "CharRefUserDatas"), nullptr);
  // Lives on the stack and outlives the char ref, which is deleted before the end of the test, so
  // the list never holds a dangling pointer.
  PDNode data;
  factory.SetAttribute(charRef, "CharRefUserDatas", &data);
  auto* list = static_cast<PBaseArray<PNode>*>(factory.GetAttribute(charRef, "CharRefUserDatas"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->GetAt(0), &data);
  PDNode other;
  // The set is expected to have no effect, and the getter still returns null.
  factory.SetAttribute(charRef, "Character", &other);
  EXPECT_EQ(factory.GetAttribute(charRef, "Character"), nullptr) << "no character is loaded";
  const float factor = 0.25f;
  factory.SetAttribute(charRef, "FadeAwayFactor", &factor);
  EXPECT_FLOAT_EQ(*static_cast<float*>(factory.GetAttribute(charRef, "FadeAwayFactor")), 0.25f);
  delete charRef;  // the user data is not owned
}

TEST_F(CharacterTablesTest, SharedCountsScaleOnceAndPersistAsAuthored) {
  struct Case {
    float multiplier;
    // With this at 1 the multiplier is not applied: 3 at 0.5 stays 3, while with 0 it becomes 2.
    int createBinaries;
    int count, inForce;
  };
  // A count past the pool bound is held to it in force; read back from a record it is held to
  // the bound there too (logged with the file), and from then on persists as read.
  for (const Case& c : {Case{0.5f, 0, 3, 2}, Case{0.1f, 0, 1, 1}, Case{0.5f, 1, 3, 3},
                        Case{1.0f, 0, 2147483647, kMaxSharedCharCount}}) {
    // Both settings are in place before any count is set, so the setters, the clone and the reads
    // all work under the same values.
    GetSettings()->SetSharedCharacterCountMultiplier(c.multiplier);
    GetSettings()->SetCreateBinaries(c.createBinaries);
    PSharedCharacterBehaviour behaviour;
    PSharedCharacterServer server;
    behaviour.SetCharCount(c.count);
    server.SetCharCount(c.count);
    const int persistedCount = std::min(c.count, kMaxSharedCharCount);
    // The authored 3 must give 2 in the clone. Had the clone been given the already scaled 2, a
    // second halving would leave 1.
    PNode* clone = server.Clone(nullptr);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(static_cast<PSharedCharacterServer*>(clone)->GetCharCount(), c.inForce)
        << "a clone scales the authored count once";
    delete clone;
    for (PNode* node : {static_cast<PNode*>(&behaviour), static_cast<PNode*>(&server)}) {
      SCOPED_TRACE(node->GetTypeName());
      // Written, read and written again with the multiplier still in force: no drift.
      std::vector<std::uint8_t> bytes = WriteRecord(*node);
      // The second round reads what the first copy wrote, so a count that shrinks a little on each
      // pass would be caught.
      for (int round = 0; round < 2; ++round) {
        PNode* copy = ReadRecord(bytes);
        ASSERT_NE(copy, nullptr);
        // The attribute gives the authored count, while GetCharCount gives the scaled one: 3 and 2
        // in the first case.
        const int* persisted =
            static_cast<const int*>(GetNodeFactory()->GetAttribute(copy, "CharCount"));
        ASSERT_NE(persisted, nullptr);
        EXPECT_EQ(*persisted, persistedCount) << c.multiplier << " x " << c.count;
        // The copy has the class of the node it was written from, so comparing addresses picks the
        // right cast.
        const int inForce = node == &behaviour
                                ? static_cast<PSharedCharacterBehaviour*>(copy)->GetCharCount()
                                : static_cast<PSharedCharacterServer*>(copy)->GetCharCount();
        EXPECT_EQ(inForce, c.inForce) << c.multiplier << " x " << c.count;
        const std::vector<std::uint8_t> again = WriteRecord(*copy);
        // A count above the bound is lowered by the first read, so the first rewrite may differ
        // from the original record. From the second round on the bytes must match.
        if (round > 0 || c.count == persistedCount) {
          EXPECT_EQ(again, bytes);
        }
        bytes = again;
        delete copy;
      }
    }
  }
}

}  // namespace
