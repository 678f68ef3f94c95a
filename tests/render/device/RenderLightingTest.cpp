/*
 * Checks the light switch, the default light and material, and the choice of point lights. Setters
 * change g_Lighting and g_ShadingParams, and the tests compare those records with what GL reports,
 * because the two may differ on purpose when lighting is switched off in the device settings.
 * Point lights are collected in an array first; SetupPointLights then sorts it by distance and
 * hands as many as the budget allows to GL.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/device/DeviceState.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderLighting.h"
#include "render/device/RenderTestFixture.h"

namespace {
bool LightingGLEnabled(GLenum cap) { return g_GL.glIsEnabled(cap) == GL_TRUE; }
}  // namespace

TEST_F(RenderDeviceTest, LightingSwitchSaveAndRestore) {
  // The returned 1 is the flag from before the call, which RestoreLighting then brings back.
  EXPECT_EQ(SetLightingEnabled(0), 1);
  EXPECT_FALSE(LightingGLEnabled(GL_LIGHTING));
  RestoreLighting();
  EXPECT_EQ(g_Lighting.enabled, 1);
  EXPECT_TRUE(LightingGLEnabled(GL_LIGHTING));
  RestoreLighting();  // swaps back
  EXPECT_EQ(g_Lighting.enabled, 0);
  EXPECT_FALSE(LightingGLEnabled(GL_LIGHTING));

  // With the "Lighting" switch off the flag is recorded but GL stays unlit.
  g_DeviceState.lighting = 0;
  SetLightingEnabled(1);
  EXPECT_EQ(g_Lighting.enabled, 1);
  EXPECT_FALSE(LightingGLEnabled(GL_LIGHTING));
  // The current colour follows the material diffuse.
  float colour[4];
  g_GL.glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[0], 0.5f);
}

TEST_F(RenderDeviceTest, DefaultLightAndMaterial) {
  float d[4];
  GetLightDirection(d);
  // Each component of a unit vector along a cube diagonal, about 0.577. The fourth component is 0,
  // which marks a direction and not a position.
  const float k = 1.0f / std::sqrt(3.0f);
  EXPECT_NEAR(d[0], k, 1e-6);
  EXPECT_NEAR(d[1], -k, 1e-6);
  EXPECT_EQ(d[3], 0.0f);
  // This call changes the light between the two readings: x is +k both before and after, so the
  // second is not simply the first one negated.
  InitLighting(1);
  GetNegatedLightDirection(d);
  EXPECT_NEAR(d[0], k, 1e-6);
  EXPECT_NEAR(d[2], k, 1e-6);
  EXPECT_FLOAT_EQ(g_ShadingParams.materialAmbient[0], 0.25f);
  EXPECT_FLOAT_EQ(g_ShadingParams.materialDiffuse[0], 1.0f);

  SetMaterialColourPacked(0x800000FFu);
  EXPECT_FLOAT_EQ(g_ShadingParams.materialDiffuse[0], 1.0f);
  EXPECT_FLOAT_EQ(g_ShadingParams.materialDiffuse[1], 0.0f);
  EXPECT_NEAR(g_ShadingParams.materialDiffuse[3], 128.0f / 255, 1e-6);
  // Plants a value the packed colour would overwrite with 0. It survives because the setter
  // compares with the last packed colour, so a direct write to the material lasts until a
  // different colour is set.
  g_ShadingParams.materialDiffuse[1] = 0.7f;
  SetMaterialColourPacked(0x800000FFu);  // the same colour is not applied again
  EXPECT_FLOAT_EQ(g_ShadingParams.materialDiffuse[1], 0.7f);

  g_ShadingParams.globalAmbient[0] = 0.5f;
  g_DeviceState.shadowPass = 1;
  float ambience[4];
  GetGlobalAmbience(ambience);
  // In the shadow pass the ambience is scaled by a quarter: 0.5 * 0.25 = 0.125. With shadows
  // switched off, the fourth component falls from 0.25 to 0.
  EXPECT_FLOAT_EQ(ambience[0], 0.125f);
  EXPECT_FLOAT_EQ(ambience[3], 0.25f);
  g_DeviceState.shadows = 0;
  GetGlobalAmbience(ambience);
  EXPECT_EQ(ambience[3], 0.0f);
}

TEST_F(RenderDeviceTest, PointLightsNearestFirstWithinTheBudget) {
  // One more than the array holds; the 65th light is dropped without harm to the count.
  for (int i = 0; i < 65; ++i) {
    AddPointLight(0, 0, 0, 1, 0xFFFFFFFFu);
  }
  EXPECT_EQ(g_Lighting.pointLightCount, 64);
  ClearPointLights();

  // No lights: only the budget's GL light is switched off.
  const float origin[4] = {0, 0, 0, 1};
  glrec::Clear();
  SetupPointLights(origin);
  EXPECT_EQ(glrec::Calls().size(), 1u) << glrec::Dump();
  // 16385 is GL_LIGHT1, so the budget in this setup is a single point light.
  EXPECT_EQ(glrec::CountText("glDisable(16385)"), 1);

  AddPointLight(10, 0, 0, 3, 0xFF0000FFu);
  AddPointLight(2, 0, 0, 3, 0x80FF0000u);
  AddPointLight(0, 5, 0, 3, 0xFFFFFFFFu);
  // This names slot 1, not a particular light. SetupPointLights sorts in place, so the colour
  // checks must come before it. Alpha 128/255 scales blue 255 down to 128, and the ambient part
  // gets half of that, 64.
  const tagLIGHT& blue = g_Lighting.pointLights[1];
  EXPECT_NEAR(blue.diffuse[2], 128.0f / 255, 1e-6);
  EXPECT_NEAR(blue.ambient[3], 64.0f / 255, 1e-6);
  EXPECT_FLOAT_EQ(blue.attenuation[2], 0.001f);
  SetupPointLights(origin);
  EXPECT_FLOAT_EQ(g_Lighting.pointLights[0].position[0], 2.0f);
  EXPECT_FLOAT_EQ(g_Lighting.pointLights[1].position[1], 5.0f);
  EXPECT_FLOAT_EQ(g_Lighting.pointLights[2].position[0], 10.0f);
  EXPECT_TRUE(LightingGLEnabled(GL_LIGHT1));
  EXPECT_FALSE(LightingGLEnabled(GL_LIGHT2));
  // The distances are 1 to the light at x = 10, 7 to the one at x = 2 and about 10.3 to the third,
  // so the farthest light from the origin is the nearest here.
  const float near[3] = {9, 0, 0};
  EXPECT_EQ(FindNearestLight(near), &g_Lighting.pointLights[2]);
  SetLightingEnabled(0);
  EXPECT_EQ(FindNearestLight(near), nullptr);
}

TEST_F(RenderDeviceTest, PointLightsLessThanAUnitApartStillSortNearestFirst) {
  // Distances 3.6, 3.2, 2.9 and 3.4 differ by less than 1: an integer comparison would call
  // them all equal and leave them as added.
  const float xs[] = {3.6f, 3.2f, 2.9f, 3.4f};
  for (float x : xs) {
    AddPointLight(x, 0, 0, 3, 0xFFFFFFFFu);
  }
  const float origin[4] = {0, 0, 0, 1};
  SetupPointLights(origin);
  const float sorted[] = {2.9f, 3.2f, 3.4f, 3.6f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(g_Lighting.pointLights[i].position[0], sorted[i]) << i;
  }
  ClearPointLights();
}
