/*
 * Describes how a set of test classes expose their attributes and registers them after resetting
 * the factory. Rows reach a value through a member, accessor functions or a lambda. A name without
 * a row passes along a chain to another class unless the description ends the chain, and the
 * classes differ mainly in that path. RegisterTestClasses must run before the factory is asked
 * about these types.
 */
#include "TestNodeClasses.h"

#include <initializer_list>

#include "engine/PNodeDescription.h"

// The numbers given to Listed are independent of row order: Position has 6 though Ints, further
// down, has 3. Rows such as Flag carry none.
PNODE_DESCRIPTION(PTestBase) {
  static constexpr PClassRow kRows[] = {
      Attr::Float<&Self::m_speed, &Self::m_speed>("Speed").Listed(0),
      Attr::Int<&Self::m_count, &Self::m_count>("Count").Listed(1),
      Attr::Bool<&Self::m_flag, &Self::m_flag>("Flag"),
      Attr::Bool<&Self::m_switch, &Self::m_switch>("Switch"),
      Attr::String<&Self::m_label, &Self::m_label>("Label").Listed(2),
      Attr::Vec3<&Self::m_position, &Self::m_position>("Position").Listed(6),
      Attr::Color<&Self::m_color, &Self::m_color>("Color"),
      Attr::Quat<&Self::m_rotation, &Self::m_rotation>("Rotation"),
      Attr::IntList<&Self::m_ints, &Self::m_ints>("Ints").Listed(3),
      Attr::FloatList<&Self::m_floats, &Self::m_floats>("Floats"),
      Attr::StringList<&Self::m_strings, &Self::m_strings>("Strings").Listed(4),
      Attr::NodeList<&Self::m_nodes, &Self::m_nodes>("Nodes").Listed(5),
      Attr::Node<&Self::m_partner, &Self::m_partner>("Partner"),
  };
  static constexpr PClassDescription kDescription{.typeName = "TestBase", .rows = kRows};
};
PNODE_DEFINE(PTestBase);

// Ratio and Level take 7 and 8, after the base's 0 to 6. Setting Count to 3 stores 3 through the
// base, and getting it then gives 300. Secret turns 0 into 1 and stores other values unchanged.
// FirstFriend has no setter.
PNODE_DESCRIPTION(PTestLeaf) {
  static constexpr PClassRow kRows[] = {
      Attr::Int<&Self::GetLevel, &Self::SetLevel>("Level").Listed(8),
      Attr::Float<&Self::GetRatio, &Self::SetRatio>("Ratio").Listed(7),
      Attr::Bool<&Self::IsOpen, &Self::SetOpen>("Open"),
      Attr::String<&Self::GetTitle, &Self::SetTitle>("Title"),
      Attr::Vec3<&Self::GetOffset, &Self::SetOffset>("Offset"),
      Attr::NodeList<&Self::GetFriends, &Self::AddFriend>("Friends"),
      Attr::Node<&Self::GetFirstFriend>("FirstFriend"),
      // Hides the base's Count; set has no case, so it passes on to the base.
      Attr::Int<+[](PTestLeaf& self) { return self.m_count * 100; }>("Count"),
      Attr::Int<+[](PTestLeaf& self) { return self.m_secret; },
                +[](PTestLeaf& self, int v) { self.m_secret = v == 0 ? 1 : v; }>("Secret"),
  };
  static constexpr PClassDescription kDescription{.typeName = "TestLeaf", .rows = kRows};
};
PNODE_DEFINE(PTestLeaf);

// The chain ends here, so the name has to be offered by a row of the class itself.
PNODE_DESCRIPTION(PTestOwnName) {
  static constexpr PClassRow kRows[] = {PNodeNameRow()};
  static constexpr PClassDescription kDescription{
      .typeName = "TestOwnName", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PTestOwnName);

// With neither rows nor a chain, a lookup ends here without a match.
PNODE_DESCRIPTION(PTestSilent) {
  static constexpr PClassDescription kDescription{.typeName = "TestSilent", .chain = kChainEnd};
};
PNODE_DEFINE(PTestSilent);

// Get and listing go on to PTestBase, but set goes to PNode and so bypasses the rows of PTestBase:
// Speed can be read here, while setting it does not reach that row.
PNODE_DESCRIPTION(PTestSplit) {
  static constexpr PClassDescription kDescription{
      .typeName = "TestSplit",
      .setChain = kChainTo<PNode>,
      .getChain = kChainTo<PTestBase>,
      .listChain = kChainTo<PTestBase>,
  };
};
PNODE_DEFINE(PTestSplit);

PNODE_DESCRIPTION(PTestMap) {
  static constexpr PClassDescription kDescription{.typeName = "TestMap", .importMap = true};
};
PNODE_DEFINE(PTestMap);

PNODE_DESCRIPTION(PTestAbstract) {
  static constexpr PClassDescription kDescription{.typeName = "TestAbstract"};
};
PNODE_DEFINE(PTestAbstract);

PNODE_DESCRIPTION(PTestProperty) {
  // Ignores a negative gain, and NaN too, for which the comparison is false: -1 leaves the old
  // gain, 0 is passed on.
  static void SetGainFromFile(PTestProperty & node, float gain) {
    if (gain >= 0.0f) {
      node.SetGain(gain);
    }
  }
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_FLOAT, "Gain", &Self::GetGain, &Self::SetGain, &SetGainFromFile>(),
      Script::Action<&Self::Reset>("Reset"),
      Attr::Property<ATTRTYPE_INT, "Level", &Self::GetLevel, &Self::SetLevel>()
          .SetterFirst()
          .Listed(0),
      Attr::Pair<"Label", &Self::GetLabel, &Self::SetLabel>(),
  };
  static constexpr PClassDescription kDescription{.typeName = "TestProperty", .rows = kRows};
};
PNODE_DEFINE(PTestProperty);

bool RegisterTestClasses() {
  GetNodeFactory()->Reset();
  bool ok = RegisterNodeClass(PNode::GetClassInfo()) == 1;
  for (const PNodeClassInfo* info :
       {&PTestBase::GetClassInfo(), &PTestLeaf::GetClassInfo(), &PTestOwnName::GetClassInfo(),
        &PTestSilent::GetClassInfo(), &PTestSplit::GetClassInfo(), &PTestMap::GetClassInfo(),
        &PTestAbstract::GetClassInfo(), &PTestProperty::GetClassInfo()}) {
    // The call stands left of &&, so the remaining classes are still registered after one has
    // failed.
    ok = RegisterNodeClass(*info) != 0 && ok;
  }
  return ok;
}
