/*
 * Takes lights from their float record through the hardware slots to the shader lights. The
 * setters and the frame fill the record, SetHardwareSlot enters the light in g_RpLights and raises
 * its changed mark, and UpdateLights, while that mark is set, sums the ambient and counts the lit
 * lights. WriteShaderRecord and UploadLights then pack lit lights into g_ShaderLights. These
 * tables are global, so the fixture resets them around its tests; the last test uses the drawing
 * fixture because it counts GL calls.
 */
#include "render/rw/RpLight.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/PRenderMath.h"
#include "render/device/DeviceState.h"
#include "render/device/GLStateShadow.h"
#include "render/device/RenderLighting.h"
#include "render/rw/RwDrawFixture.h"
#include "render/rw/RwFrame.h"
#include "render/shaders/CShader.h"
#include "render/shaders/CShaderMaster.h"
#include "render/shaders/ShaderFeatures.h"

namespace {

constexpr float kEps = 1e-5f;

// A light of one reference that leaves its slot, and destroys the frame it hangs on, when the
// test ends.
struct Light {
  explicit Light(int type) : light(RpLight::Create(type)) {}
  // The frame is fetched before SetFrame detaches it, since the light no longer leads to it
  // afterwards. The release comes last because the calls before it still use the light. A test
  // that hangs a frame on a Light must not destroy that frame itself.
  ~Light() {
    RwFrame* frame = RpLight::GetFrame(light);
    RwShape::SetFrame(light, nullptr);
    RwFrame::Destroy(frame);
    RpLight::Release(light);
  }
  RpLight* operator->() const { return light; }
  RpLight* light;
};

void SetColour(RpLight* light, float r, float g, float b) {
  const float rgb[3] = {r, g, b};
  RpLight::SetColor(light, rgb);
}

// Fresh light slots and shader records around each test, with lighting on outside any shadow
// pass and the global ambient black.
class RpLightTest : public ::testing::Test {
 protected:
  // UpdateLights would find no active light with lighting at 0 or in a shadow pass. The loop also
  // clears the fourth ambient entry, so a test that needs it sets it.
  void SetUp() override {
    RpLightResetSlots();
    g_ShaderLights = ShaderLightState{};
    g_DeviceState.lighting = 1;
    g_DeviceState.shadowPass = 0;
    for (float& c : g_ShadingParams.globalAmbient) {
      c = 0.0f;
    }
  }
  // Runs after the Light objects of the test body are gone. g_ShaderLimited is put back because
  // the ambient test sets it to 1.
  void TearDown() override {
    RpLightResetSlots();
    g_ShaderLights = ShaderLightState{};
    g_ShaderLimited = 0;
    g_DeviceState = tagDEVICESTATE{};
  }
};

}  // namespace

// Type 5 is stored as 4, the others keep their number. A fresh record has position (0, 0, 0, 1) in
// entries 0 to 3 and direction (1, 0, 0) in 4 to 6.
TEST_F(RpLightTest, CreationAndTypeResetThePlacement) {
  struct Case {
    int type, stored;
  };
  for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 4}, Case{5, 4}}) {
    Light light(c.type);
    ASSERT_NE(light.light, nullptr);
    EXPECT_EQ(RpLight::GetType(light.light), c.stored) << c.type;
    EXPECT_EQ(light->RwObject::GetType(), RwShape::kKindLight);
    EXPECT_EQ(light->GetRefCount(), 1);
    EXPECT_EQ(RpLight::GetHardwareSlot(light.light), -1);
    const float* r = RpLight::GetRecord(light.light);
    const float expected[24] = {0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0};
    for (int i = 0; i < 24; ++i) {
      EXPECT_EQ(r[i], expected[i]) << "type " << c.type << " entry " << i;
    }
  }

  // A new type puts position and direction back; colours and cones stay.
  Light light(RpLight::kTypeDirectional);
  RwFrame* frame = RwFrame::Create();
  PMatrix m;
  MatrixRotateX(m, 0.5f);
  m.GetPos() = {4, 5, 6};
  RwFrame::Transform(frame, m, 0);
  RwShape::SetFrame(light.light, frame);
  SetColour(light.light, 0.5f, 0.25f, 0.25f);
  // The frame is still attached, yet the position goes back to 0 and not to (4, 5, 6): SetType
  // does not apply the frame again. Entry 4 shows the same for the direction, because (0, 0, -1)
  // turned about x keeps x at 0, while the default has 1 there.
  RpLight::SetType(light.light, RpLight::kTypeSoftSpot);
  EXPECT_EQ(RpLight::GetType(light.light), RpLight::kTypeSpot);
  const float* r = RpLight::GetRecord(light.light);
  EXPECT_EQ(r[0], 0.0f);
  EXPECT_EQ(r[3], 1.0f);
  EXPECT_EQ(r[4], 1.0f);
  EXPECT_EQ(r[5], 0.0f);
  EXPECT_FLOAT_EQ(r[RpLight::kDiffuse + 3], 1.0f);
}

TEST_F(RpLightTest, FramePlacesEveryLightAndTurnsOnlyDirectionalAndSpotLights) {
  // A quarter turn about x, then a move to (1, 2, 3).
  PMatrix m;
  MatrixRotateX(m, static_cast<float>(M_PI / 2));
  m.GetPos() = {1, 2, 3};
  // The expected direction is computed with the same matrix, so the check does not depend on which
  // way a positive angle turns.
  PVec3 down{0, 0, -1};
  PVec3 turned;
  Vec3TransformVector(turned, down, m);

  struct Case {
    int type;
    bool turns;
  };
  for (const Case c :
       {Case{1, true}, Case{2, false}, Case{3, false}, Case{4, true}, Case{5, true}}) {
    Light light(c.type);
    RwFrame* frame = RwFrame::Create();
    RwFrame::Transform(frame, m, 0);
    RwShape::SetFrame(light.light, frame);
    const float* r = RpLight::GetRecord(light.light);
    EXPECT_FLOAT_EQ(r[0], 1.0f) << c.type;
    EXPECT_FLOAT_EQ(r[1], 2.0f);
    EXPECT_FLOAT_EQ(r[2], 3.0f);
    EXPECT_FLOAT_EQ(r[3], 1.0f);
    const PVec3 expected = c.turns ? turned : PVec3{1, 0, 0};
    EXPECT_NEAR(r[4], expected.x, kEps) << c.type;
    EXPECT_NEAR(r[5], expected.y, kEps) << c.type;
    EXPECT_NEAR(r[6], expected.z, kEps) << c.type;
    // GetDirection turns the frame's (0, 0, -1) for every type, without translation.
    PVec3 direction;
    RpLight::GetDirection(light.light, direction);
    EXPECT_NEAR(direction.x, turned.x, kEps);
    EXPECT_NEAR(direction.y, turned.y, kEps);
    EXPECT_NEAR(direction.z, turned.z, kEps);
  }
}

TEST_F(RpLightTest, ColoursConesAndFactors) {
  Light light(RpLight::kTypeSpot);
  SetColour(light.light, 0.25f, 0.5f, 1.0f);
  const float specular[3] = {0.125f, 0.125f, 0.25f};
  RpLight::SetSpecularColor(light.light, specular);
  // Cones are stored as cosines. pi / 3 is 60 degrees and so is 45 + 15, so entries 16 and 17 both
  // hold 0.5.
  RpLight::SetInnerCone(light.light, static_cast<float>(M_PI / 3));
  // Half a 90-degree cone plus a 15-degree soft edge, as the light nodes pass it.
  RpLight::SetOuterCone(light.light, (45.0f + 15.0f) * 0.017453292f);
  RpLight::SetFactors(light.light, 1.0f, 0.5f, 0.25f);
  const float* r = RpLight::GetRecord(light.light);
  // The fourth entry of a colour is the sum of its components: 0.25 + 0.5 + 1 = 1.75 for diffuse,
  // 0.125 + 0.125 + 0.25 = 0.5 for specular.
  EXPECT_FLOAT_EQ(r[11], 1.75f);
  EXPECT_FLOAT_EQ(r[15], 0.5f);
  EXPECT_NEAR(r[16], 0.5f, kEps);
  EXPECT_NEAR(r[17], 0.5f, kEps);
  EXPECT_FLOAT_EQ(r[21], 0.5f);
  EXPECT_FLOAT_EQ(r[22], 0.25f);
}

TEST_F(RpLightTest, HardwareSlotsRefuseOutOfRangeAndRepeatedSwitches) {
  Light a(RpLight::kTypePoint);
  Light b(RpLight::kTypePoint);

  // 8 and -1 lie just outside slots 0 to 7. A refused switch leaves the light off and the changed
  // mark down, so UpdateLights has nothing to redo.
  for (int index : {8, -1}) {
    RpLight::SetHardwareSlot(a.light, index, 1);
    EXPECT_EQ(RpLight::GetOn(a.light), 0) << index;
    EXPECT_EQ(g_RpLights.changed, 0) << index;
  }

  RpLight::SetHardwareSlot(a.light, 7, 1);
  EXPECT_EQ(g_RpLights.slots[7], a.light);
  EXPECT_EQ(RpLight::GetHardwareSlot(a.light), 7);
  EXPECT_EQ(g_RpLights.changed, 1);

  // Already on: switching it on into another slot is ignored.
  g_RpLights.changed = 0;
  RpLight::SetHardwareSlot(a.light, 2, 1);
  EXPECT_EQ(g_RpLights.slots[2], nullptr);
  EXPECT_EQ(RpLight::GetHardwareSlot(a.light), 7);
  EXPECT_EQ(g_RpLights.changed, 0);

  RpLight::SetHardwareSlot(b.light, 0, 1);
  RpLight::SetHardwareSlot(a.light, 7, 0);
  EXPECT_EQ(g_RpLights.slots[7], nullptr);
  EXPECT_EQ(g_RpLights.slots[0], b.light);
  EXPECT_EQ(g_RpLights.changed, 1);

  // A light that goes away leaves its slot.
  {
    // The inner block ends the light's life while the test still runs. A slot left filled would
    // point at a released light.
    Light c(RpLight::kTypeDirectional);
    RpLight::SetHardwareSlot(c.light, 3, 1);
    EXPECT_EQ(g_RpLights.slots[3], c.light);
  }
  EXPECT_EQ(g_RpLights.slots[3], nullptr);
}

// Red ambient is 0.1 global + 0.2 from the ambient light = 0.3, and the fourth entry stays at the
// global 1 although the light's own is 0.6. Two of the four slotted lights count as active: the
// ambient one goes into the sum, the black one gives nothing, and a specular colour alone is
// enough.
TEST_F(RpLightTest, UpdateSumsAmbientLightsAndCountsLitOnes) {
  g_ShadingParams.globalAmbient[0] = 0.1f;
  g_ShadingParams.globalAmbient[3] = 1.0f;
  g_ShaderLimited = 1;  // the bit follows the lights in use
  Light ambient(RpLight::kTypeAmbient);
  Light lit(RpLight::kTypePoint);
  Light black(RpLight::kTypePoint);
  Light specularOnly(RpLight::kTypeSpot);
  SetColour(ambient.light, 0.2f, 0.2f, 0.2f);
  SetColour(lit.light, 1, 1, 1);
  const float white[3] = {1, 1, 1};
  RpLight::SetSpecularColor(specularOnly.light, white);
  RpLight::SetHardwareSlot(ambient.light, 0, 1);
  RpLight::SetHardwareSlot(lit.light, 1, 1);
  RpLight::SetHardwareSlot(black.light, 2, 1);
  RpLight::SetHardwareSlot(specularOnly.light, 5, 1);

  UpdateLights();
  EXPECT_NEAR(g_RpLights.ambient[0], 0.3f, kEps);
  EXPECT_NEAR(g_RpLights.ambient[1], 0.2f, kEps);
  EXPECT_NEAR(g_RpLights.ambient[2], 0.2f, kEps);
  EXPECT_FLOAT_EQ(g_RpLights.ambient[3], 1.0f);
  // The shaders and the fixed-function light model get the same sum.
  float shaderAmbient[4];
  GetShaderAmbient(shaderAmbient);
  EXPECT_NEAR(shaderAmbient[0], 0.3f, kEps);
  EXPECT_NEAR(shaderAmbient[2], 0.2f, kEps);
  EXPECT_FLOAT_EQ(shaderAmbient[3], 1.0f);
  EXPECT_EQ(g_RpLights.active, 2);
  EXPECT_EQ(g_RpLights.vertexLightBits, SHADERF_LIGHT2);
  EXPECT_EQ(g_RpLights.pixelLightBits, SHADERF_LIGHT2);
  EXPECT_EQ(g_RpLights.changed, 0);
  EXPECT_EQ(RpLight::IsActive(ambient.light), 0);
  EXPECT_EQ(RpLight::IsActive(black.light), 0);
  EXPECT_EQ(RpLight::IsActive(specularOnly.light), 1);

  // Nothing changes while the slots are not marked changed.
  g_DeviceState.lighting = 0;
  UpdateLights();
  EXPECT_EQ(g_RpLights.active, 2);

  // Lighting off or a shadow pass: only the global ambient, no active light.
  struct Case {
    int lighting, shadowPass;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}}) {
    g_DeviceState.lighting = c.lighting;
    g_DeviceState.shadowPass = c.shadowPass;
    // A change of lighting or shadow pass is not noticed by itself, as the check above shows, so
    // the mark is raised by hand.
    g_RpLights.changed = 1;
    UpdateLights();
    EXPECT_NEAR(g_RpLights.ambient[0], 0.1f, kEps);
    EXPECT_EQ(g_RpLights.ambient[1], 0.0f);
    GetShaderAmbient(shaderAmbient);
    EXPECT_EQ(shaderAmbient[1], 0.0f);
    EXPECT_EQ(g_RpLights.active, 0);
    EXPECT_EQ(g_RpLights.vertexLightBits, 0u);
  }
}

TEST_F(RpLightTest, ShaderRecordsOfDirectionalPointAndInactiveLights) {
  Light directional(RpLight::kTypeDirectional);
  RwFrame* frame = RwFrame::Create();
  PMatrix m;
  MatrixRotateX(m, static_cast<float>(M_PI / 2));  // (0, 0, -1) becomes (0, -1, 0)
  RwFrame::Transform(frame, m, 0);
  RwShape::SetFrame(directional.light, frame);
  SetColour(directional.light, 1, 1, 1);
  PVec3 d;
  RpLight::GetDirection(directional.light, d);
  ASSERT_NEAR(d.y, -1.0f, kEps);

  Light point(RpLight::kTypePoint);
  SetColour(point.light, 0.5f, 0, 0);
  Light black(RpLight::kTypePoint);
  RpLight::SetHardwareSlot(directional.light, 0, 1);
  RpLight::SetHardwareSlot(point.light, 1, 1);
  RpLight::SetHardwareSlot(black.light, 2, 1);

  // The return value is the next free index, here 0 + 1. The direction (0, -1, 0) is reversed and
  // pushed 1000000 units out, which gives position (0, 1000000, 0) with a fourth entry of 0.
  // Positions may be off by 1 because the rounding error of the quarter turn is multiplied by the
  // same million. The diffuse sum is 1 + 1 + 1 = 3.
  EXPECT_EQ(RpLight::WriteShaderRecord(directional.light, 0), 1);
  const tagSHADERLIGHT& r = g_ShaderLights.lights[0];
  EXPECT_NEAR(r.position[0], 0.0f, 1.0f);
  EXPECT_NEAR(r.position[1], 1000000.0f, 1.0f);
  EXPECT_NEAR(r.position[2], 0.0f, 1.0f);
  EXPECT_EQ(r.position[3], 0.0f);  // entry 7
  EXPECT_NEAR(r.direction[1], 1.0f, kEps);
  EXPECT_FLOAT_EQ(r.diffuse[3], 3.0f);
  EXPECT_EQ(r.spot[2], 1.0f);         // entry 18
  EXPECT_EQ(r.attenuation[0], 1.0f);  // factors

  // A black light writes nothing; nor does an index past the array.
  g_ShaderLights.lights[1].position[0] = 42.0f;
  // The marker 42 must survive, and the index comes back unchanged so that the next lit light can
  // take the place.
  EXPECT_EQ(RpLight::WriteShaderRecord(black.light, 1), 1);
  EXPECT_EQ(g_ShaderLights.lights[1].position[0], 42.0f);
  EXPECT_EQ(RpLight::WriteShaderRecord(point.light, kShaderLights), kShaderLights);

  // A point light as it stands.
  EXPECT_EQ(RpLight::WriteShaderRecord(point.light, 1), 2);
  const float* in = RpLight::GetRecord(point.light);
  // The shader light is compared as a plain float array, so its leading floats must keep the order
  // of the light's record.
  const auto* out = reinterpret_cast<const float*>(&g_ShaderLights.lights[1]);
  for (int i = 0; i < RpLight::kRecordFloats; ++i) {
    EXPECT_EQ(out[i], in[i]) << i;
  }
}

// The shader library reads the slotted lights once the render layer has started.
TEST_F(RwDrawTest, ShaderLightsComeFromTheSlottedLights) {
  g_DeviceState.lighting = 1;
  Light point(RpLight::kTypePoint);
  Light black(RpLight::kTypePoint);
  Light spot(RpLight::kTypeSpot);
  SetColour(point.light, 1, 0, 0);
  SetColour(spot.light, 0, 1, 0);
  // The slots have gaps and the first holds a black light. The upload closes them up: the point
  // light becomes shader light 0, the spot light 1, and the third GL light is switched off.
  RpLight::SetHardwareSlot(black.light, 0, 1);
  RpLight::SetHardwareSlot(point.light, 3, 1);
  RpLight::SetHardwareSlot(spot.light, 6, 1);
  UpdateLights();
  ASSERT_EQ(g_RpLights.active, 2);

  InvalidateGLState();  // so that GL hears every light switch
  glrec::Clear();
  UploadLights(nullptr, nullptr);
  EXPECT_EQ(g_ShaderLights.lights[0].diffuse[0], 1.0f);
  EXPECT_EQ(g_ShaderLights.lights[1].diffuse[1], 1.0f);
  EXPECT_EQ(glrec::CountText("glEnable(16384)"), 1);   // GL_LIGHT0
  EXPECT_EQ(glrec::CountText("glEnable(16385)"), 1);   // GL_LIGHT1
  EXPECT_EQ(glrec::CountText("glDisable(16386)"), 1);  // GL_LIGHT2
}
