// The float setter by char-ref index: the value of the number that ends the char ref's name in
// its repeating range, and its input map, which stores animated range values without setting
// the target again.
#include <gtest/gtest.h>

#include <memory>

#include "GameLevelFixture.h"
#include "anim/PValuePtr.h"
#include "game/world/PAttributeSetterFloatByCharRefIndex.h"
#include "physics/level/PPxForceField.h"

namespace setterindextest {

class CharRefIndexSetterTest : public gametest::GameLevelFixture {
 protected:
  // A clone of that char-ref name whose blast radius the setter sets over the range, from 0 to
  // 1 (the defaults); the setter is prepared with its character.
  PPxExplosion* Clone(const char* name, int start, int end,
                      PAttributeSetterFloatByCharRefIndex** out = nullptr) {
    PCharacter* character = MakeCharacter(name);
    auto* blast = PPxExplosion::CreateNamed("blast");
    blast->m_radius = -1.0f;
    character->AddChild(blast);
    auto* setter = PAttributeSetterFloatByCharRefIndex::CreateNamed("sizeByIndex");
    setter->SetAttribute("TargetName", "blast");
    setter->SetAttribute("TargetAttributeName", "Radius");
    setter->SetCharRefIndexStart(start);
    setter->SetCharRefIndexEnd(end);
    character->AddChild(setter);
    setter->PreInitOnce(character);
    if (out != nullptr) {
      *out = setter;
    }
    return blast;
  }
};

TEST_F(CharRefIndexSetterTest, TheNameNumberPicksItsPlaceInTheRepeatingRange) {
  const struct {
    const char* name;
    int start, end;
    float value;
  } cases[] = {
      {"house12", 5, 10, 0.4f},                           // 2 of 5 places on
      {"house3", 5, 10, 0.0f},                            // below the range: clamped to the start
      {"house9", 5, 10, 0.8f},                            // the last number: (length - 1) / length
      {"house10", 5, 10, 0.0f},                           // the range repeats
      {"house15", 5, 10, 0.0f}, {"house7", 0, 10, 0.7f},  // the defaults' range
      {"houseA", 0, 10, 0.0f},                            // no number
      {"42", 0, 10, 0.2f},                                // all digits
      {"house7", 5, 5, 0.0f},                             // an empty range keeps the start value
      {"house12", 10, 5, 0.0f},  // a reversed range: at or above its start, the start value
      {"house7", 10, 5, 0.6f},   // below it, between the two ends
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " in " << c.start << ".." << c.end);
    EXPECT_NEAR(Clone(c.name, c.start, c.end)->m_radius, c.value, 1e-6f);
  }
}

TEST_F(CharRefIndexSetterTest, WithoutACharRefTheTargetKeepsTheStartValue) {
  auto character = std::make_unique<PCharacter>();
  auto* blast = PPxExplosion::CreateNamed("blast");
  character->AddChild(blast);
  auto* setter = PAttributeSetterFloatByCharRefIndex::CreateNamed("sizeByIndex");
  setter->SetAttribute("TargetName", "blast");
  setter->SetAttribute("TargetAttributeName", "Radius");
  setter->SetStartValue(3.0f);
  character->AddChild(setter);
  setter->PreInitOnce(character.get());
  EXPECT_FLOAT_EQ(blast->m_radius, 3.0f);
}

// The game's creator makes the setter's map; bound names (in any case) store the animated
// values, an unknown one is ignored, and the target changes only when the setter is prepared.
TEST_F(CharRefIndexSetterTest, TheInputMapStoresTheRangeWithoutSettingTheTarget) {
  PAttributeSetterFloatByCharRefIndex* setter = nullptr;
  PPxExplosion* blast = Clone("house12", 0, 10, &setter);
  EXPECT_NEAR(blast->m_radius, 0.2f, 1e-6f);
  EXPECT_EQ(GetOstrelMapCreator().CreateMap(PAttributeSetterFloat::s_typeId), nullptr);
  std::unique_ptr<PIMap> map(GetInputMapperMaster()->CreateMapFor(setter));
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->IsOfType(PIMapAttributeSetterFloatByCharRefIndex::s_typeId));
  PIntPtr start;
  start.SetValue(5);
  PIntPtr end;
  end.SetValue(10);
  PFloatPtr last;
  last.SetValue(2.0f);
  PFloatPtr ignored;
  map->BindAttribute("charRefIndexStart", &start);
  map->BindAttribute("CHARREFINDEXEND", &end);
  map->BindAttribute("endvalue", &last);
  map->BindAttribute("Radius", &ignored);
  map->Apply(0.0f);
  EXPECT_EQ(setter->GetCharRefIndexStart(), 5);
  EXPECT_EQ(setter->GetCharRefIndexEnd(), 10);
  EXPECT_FLOAT_EQ(setter->GetEndValue(), 2.0f);
  EXPECT_NEAR(blast->m_radius, 0.2f, 1e-6f) << "stored only";
  setter->PreInitOnce(charRefs.back()->GetCharacter());
  EXPECT_NEAR(blast->m_radius, 0.8f, 1e-6f) << "2 of 5 places on the way to 2";
}

}  // namespace setterindextest
