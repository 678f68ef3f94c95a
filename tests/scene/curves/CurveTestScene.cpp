/*
 * Gives the curve tests a freshly filled node factory and builds named, placed objects for them.
 */
#include "CurveTestScene.h"

#include "engine/PNodeFactory.h"
#include "registry/RegisterTypes.h"

void CurveSceneTest::SetUp() {
  // Reset comes first so that what an earlier test registered is gone before the types are
  // registered again.
  GetNodeFactory()->Reset();
  RegisterTypeNames();
  RegisterEngineTypes();
}

void CurveSceneTest::SetUpObject(PObject* object, PDNode* parent, const char* name,
                                 const PVec3& position) {
  object->SetName(name);
  if (parent != nullptr) {
    parent->AddChild(object);
  }
  object->CreateFrame();
  object->SetPosition(position);
}

void ExpectVec(const PVec3& v, float x, float y, float z, float tolerance) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}
