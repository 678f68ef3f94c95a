/*
 * Checks a switch node that selects one of its child objects to show, and a level-of-detail node
 * that makes the same selection from a distance. An index, a child's name, a text event or a
 * distance leads to a current index, and that index decides the children's visible flags, which
 * the tests read back as a list of 0s and 1s. A listener node records what the switch announces.
 * Distance thresholds come from direct calls or from user data, and the last test follows them and
 * the selection through a record and a clone.
 */
#include "scene/nodes/PObjSwitch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NodeRecord.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PSettings.h"
#include "engine/PAttributeTypes.h"
#include "registry/RegisterTypes.h"
#include "render/rw/RpUserDataArray.h"

namespace {

// Records the named events and the switch events it hears.
class SwitchListener : public PDNode {
 public:
  void EventIn(const char* name, PDNode* sender) override { named.push_back(name); }
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    // The id is compared first, so the parameter is only touched for a switch event, which has to
    // bring one. A switch event without a string is not recorded.
    if (eventId == eObjectEvent::eObjSwitchChanged && parameter->AsStringParameter() != nullptr) {
      selected.push_back(parameter->AsStringParameter()->GetText());
    }
    return 0;
  }
  // Both lists keep growing through a test, so later checks look at the last entry.
  std::vector<std::string> named;
  std::vector<std::string> selected;
};

class PObjSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
  }
  // Child objects named lod0 ... lod<n-1>.
  static void AddLevels(PObject* parent, int n) {
    for (int i = 0; i < n; ++i) {
      PObject* child = PObject::CreateNamed(("lod" + std::to_string(i)).c_str());
      parent->AddChild(child);
    }
  }
  static std::vector<int> Visibility(PObject* parent) {
    std::vector<int> shown;
    for (int i = 0; i < parent->GetNumChildObjects(); ++i) {
      shown.push_back(parent->GetChildObject(i)->GetVisible());
    }
    return shown;
  }
};

TEST_F(PObjSwitchTest, LevelByDistance) {
  PObjLOD lod;
  AddLevels(&lod, 3);
  lod.GetThresholds().Add(10.0f);
  lod.GetThresholds().Add(20.0f);
  // Thresholds 10 and 20 make three levels, and a distance equal to a threshold stays on the
  // nearer one: 20 gives level 1, 20.5 gives level 2. The cases go up and down, so a level shown
  // earlier must also be hidden again.
  const struct {
    float distance;
    int level;
  } cases[] = {{15.0f, 1}, {20.0f, 1}, {20.5f, 2}, {5.0f, 0}, {10.0f, 0}, {1000.0f, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(lod.SelectByDistance(c.distance, 1), c.level) << c.distance;
    EXPECT_EQ(lod.GetWhich(), c.level);
    std::vector<int> expected(3, 0);
    expected[c.level] = 1;
    EXPECT_EQ(Visibility(&lod), expected) << c.distance;
  }
  EXPECT_EQ(lod.SelectByDistance(15.0f, 0), 1);
  EXPECT_EQ(lod.GetWhich(), 2) << "without apply nothing is selected";
  EXPECT_FLOAT_EQ(lod.GetMaxDistance(), 20.0f);
}

TEST_F(PObjSwitchTest, LevelClampedToTheLastChild) {
  PObjLOD lod;
  AddLevels(&lod, 2);
  // Three thresholds describe four levels, but there are only two children. A distance of 25 falls
  // in level 2 and 99 in level 3; both are cut to index 1.
  for (float t : {10.0f, 20.0f, 30.0f}) {
    lod.GetThresholds().Add(t);
  }
  EXPECT_EQ(lod.SelectByDistance(25.0f, 1), 1);
  EXPECT_EQ(lod.SelectByDistance(99.0f, 1), 1);
  EXPECT_EQ(Visibility(&lod), (std::vector<int>{0, 1}));

  PObjLOD bare;
  AddLevels(&bare, 2);
  EXPECT_EQ(bare.GetWhich(), -1) << "nothing selected at construction";
  PSettings* settings = GetSettings();
  // The settings are shared beyond this test, so the old value is kept and put back. A failed
  // EXPECT does not leave the function, so the restore still runs.
  const int packed = settings->GetLoadCharBinaries();
  settings->SetLoadCharBinaries(0);
  // The returned 0 does not prove that a level was selected: the current index stays at -1.
  EXPECT_EQ(bare.SelectByDistance(5.0f, 1), 0);
  EXPECT_EQ(bare.GetWhich(), -1) << "no level defined without thresholds";
  settings->SetLoadCharBinaries(1);
  EXPECT_EQ(bare.SelectByDistance(5.0f, 1), 0);
  EXPECT_EQ(bare.GetWhich(), 0) << "packed characters show their first level";
  settings->SetLoadCharBinaries(packed);
  EXPECT_FLOAT_EQ(bare.GetMaxDistance(), 100.0f);
  EXPECT_FLOAT_EQ(bare.GetThreshold(0), 0.0f);
  bare.SetThreshold(0, 3.0f);
  EXPECT_EQ(bare.GetThresholdCount(), 0) << "an index outside the list is ignored";
}

TEST_F(PObjSwitchTest, ThresholdsFromUserDataOnce) {
  PObjLOD lod;
  RpUserDataArray* data = RpUserDataArray::Create();
  ASSERT_TRUE(RpUserDataArray::Init(data, "thresholds", RpUserDataArray::kFormatFloat, 2));
  RpUserDataArray::SetFloat(data, 0, 8.0f);
  RpUserDataArray::SetFloat(data, 1, 16.0f);
  // The 1 reports that values were taken. The second call finds them already there, so the count
  // stays 2 instead of growing to 4.
  EXPECT_EQ(lod.ReadUserData(data, "thresholds"), 1);
  EXPECT_EQ(lod.ReadUserData(data, "thresholds"), 0) << "a second read adds nothing";
  EXPECT_EQ(lod.ReadUserData(data, "Thresholds"), 0);
  ASSERT_EQ(lod.GetThresholdCount(), 2);
  EXPECT_FLOAT_EQ(lod.GetThreshold(1), 16.0f);
  delete data;
}

TEST_F(PObjSwitchTest, WhichSelectsAndTellsListeners) {
  PObjSwitch sw;
  AddLevels(&sw, 3);
  SwitchListener listener;
  // The listener signs up twice, once in general and once for the switch event's id; a single
  // SetWhich then fills both of its lists.
  sw.RegisterEventListener(&listener);
  sw.RegisterEventIdListener(eObjectEvent::eObjSwitchChanged, &listener);

  sw.SetWhich(2);
  EXPECT_EQ(Visibility(&sw), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(listener.named, (std::vector<std::string>{"switched"}));
  EXPECT_EQ(listener.selected, (std::vector<std::string>{"lod2"}));

  sw.EventIn("Which lod0", nullptr);
  EXPECT_EQ(sw.GetWhich(), 0);
  sw.EventIn("Which lod7", nullptr);
  EXPECT_EQ(sw.GetWhich(), 0) << "no child of that name: nothing changes";
  EXPECT_EQ(sw.SetWhichByName("lod9"), -1);

  // Unlike an unknown name, an index past the last child is not ignored: it hides the current
  // child and is still announced.
  sw.SetWhich(5);
  EXPECT_EQ(Visibility(&sw), (std::vector<int>{0, 0, 0})) << "outside the list: all hidden";
  EXPECT_EQ(listener.selected.back(), "") << "and no name in the event";

  sw.SetVisible(0);
  // The choice is remembered while the switch is invisible, so child 1 appears once the switch is
  // shown again.
  sw.SetWhich(1);
  EXPECT_EQ(Visibility(&sw), (std::vector<int>{0, 0, 0})) << "an invisible switch hides all";
  sw.SetVisibleIncludeChilds(1);
  EXPECT_EQ(Visibility(&sw), (std::vector<int>{0, 1, 0}));
  // Showing a child directly adds to what is visible and does not hide the selected one.
  sw.ShowChild(2, 1);
  EXPECT_EQ(Visibility(&sw), (std::vector<int>{0, 1, 1}));
}

TEST_F(PObjSwitchTest, WhichAttributeRecordAndClone) {
  PObjLOD lod;
  lod.SetName("lod");
  AddLevels(&lod, 2);
  lod.GetThresholds().Add(12.0f);
  PNodeFactory& factory = *GetNodeFactory();
  // Attribute values are passed by address without a type, so the variable must match the
  // attribute's type, here an int.
  const int one = 1;
  factory.SetAttribute(&lod, "Which", &one);
  EXPECT_EQ(*static_cast<int*>(factory.GetAttribute(&lod, "Which")), 1);
  EXPECT_EQ(factory.GetAttributeType(&lod, "Which"), ATTRTYPE_INT);
  EXPECT_EQ(factory.GetAttributeType(&lod, "Visible"), ATTRTYPE_BOOL) << "then PObject's";

  PNode* node = ReadRecord(WriteRecord(lod));
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->IsOfType(PObjLOD::s_typeId));
  auto* read = static_cast<PObjLOD*>(node);
  EXPECT_EQ(read->GetWhich(), 1);
  EXPECT_EQ(read->GetThresholdCount(), 0) << "thresholds are not in the record";
  delete node;

  // The clone keeps the threshold that the record drops, and brings the children with their
  // visibility.
  PNode* copy = lod.Clone(nullptr);
  ASSERT_TRUE(copy->IsOfType(PObjLOD::s_typeId));
  auto* clone = static_cast<PObjLOD*>(copy);
  EXPECT_STREQ(clone->GetName(), "lod");
  EXPECT_EQ(clone->GetWhich(), 1);
  EXPECT_EQ(clone->GetThresholdCount(), 1);
  EXPECT_EQ(Visibility(clone), (std::vector<int>{0, 1}));
  delete copy;
}

}  // namespace
