#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "core/PVector.h"
#include "engine/PBehaviour.h"  // before PGroup.h, which needs it whole
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/curves/PCurve.h"

class POCharRef;

// A character group: it lists its objects, answers itself as the character, keeps the
// objects it is asked to keep, and has an inverse root matrix when one is given.
class TestCharacter : public PGroup {
 public:
  PGroup* GetCharacter() override { return this; }
  void OnObjectAdded(PObject* object) override { GetObjects().Add(object); }
  void RegisterShapeObject(PObject* object) override { kept.push_back(object); }
  const float* GetInverseRootMatrix() override { return hasInverse ? inverse.m : nullptr; }

  std::vector<PObject*> kept;
  bool hasInverse = false;
  PMatrix inverse{};
};

// A layer-like group: it lists its objects and records the curve objects it is told about.
class TestLayer : public PGroup {
 public:
  void RegisterCurveObject(PObject* object) override { curves.push_back(object); }
  void OnObjectAdded(PObject* object) override { GetObjects().Add(object); }
  std::vector<PObject*> curves;
};

// An object that answers as a char ref.
class TestCharRef : public PObject {
 public:
  POCharRef* AsCharRef() override { return reinterpret_cast<POCharRef*>(this); }
};

// Every type registered; nodes made here are deleted by the test that made them.
class CurveSceneTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // A new object added to the parent (a group or an object, when given), with a frame at the
  // position.
  template <class O = PObject>
  static O* MakeObject(PDNode* parent, const char* name, const PVec3& position) {
    O* object = new O();
    SetUpObject(object, parent, name, position);
    return object;
  }
  static void SetUpObject(PObject* object, PDNode* parent, const char* name, const PVec3& position);
  // A curve through the points, shape of the object and initialised for it.
  template <class C = PCurve>
  static C* HangCurve(PObject* object, std::initializer_list<PVec3> points) {
    C* curve = C::CreateNamed("curve");
    for (const PVec3& p : points) {
      curve->AddPoint(p);
    }
    object->SetShape(curve);
    curve->InitForObject(object);
    return curve;
  }
};

void ExpectVec(const PVec3& v, float x, float y, float z, float tolerance = 1e-4f);
