#pragma once
#include <vector>

#include "scene/nodes/IPxNodes.h"

class PPxActor;
class PxConvexMesh;
class PxShape;
class PxTriangleMesh;

// The collision shape of an object of a physics actor: builds the actor's PhysX shapes from
// its kind and its mesh box (plane, sphere, capsule, box) or from the cooked convex or
// triangle mesh read with the scene, and keeps collision meshes of hidden actors from being
// drawn.
//
// Record after the shape part: has cooked data (int32), [byte count (int32), the cooked
// bytes]. Only the reader handles the extension; the writer writes the shape part alone.
class PPxShape : public IPxShape {
  PNODE_CLASS(PPxShape, IPxShape)

 public:
  enum Kind { kPlane = 0, kSphere = 1, kCapsule = 2, kBox = 3, kConvex = 5, kTriangleMesh = 6 };

  // The node behind a PhysX shape the level physics made (its user data), as a scene query's
  // hit gives it; null for any other shape.
  static PPxShape* FromPxShape(const PxShape* shape);

  ~PPxShape() override;
  PNode* Clone(PNode* target) override;
  // The shape record, then the cooked block; 0 when the block cannot be read whole.
  int ReadFromStream(PStream* stream) override;
  // The base, then the actor is forgotten.
  void InitOnce(PDNode* group) override;
  void SetVisible(int visible) override;

  // Appends the PhysX shapes built for the actor to list (none without physics).
  void CreatePhysicsShapes(std::vector<PxShape*>& list, PPxActor& actor);
  // Shown when visible and not Hidden and, on an actor, IgnoreHiddenActor or the actor not
  // Hidden.
  void UpdateVisibility();

  int GetKind() const { return m_kind; }
  void SetKind(int kind) { m_kind = kind; }
  int GetCollectShapes() const { return m_collectShapes; }
  void SetCollectShapes(int flag) { m_collectShapes = flag != 0 ? 1 : 0; }
  float GetMass() const { return m_mass; }
  void SetMass(float mass) { m_mass = mass; }
  float GetDensity() const { return m_density; }
  // Stores nothing: the density is not taken from outside.
  void SetDensity(float) {}
  int GetHidden() const { return m_hidden; }
  void SetHidden(int hidden);
  int GetDrain() const { return m_drain; }
  void SetDrain(int flag) { m_drain = flag != 0 ? 1 : 0; }
  int GetIgnoreHiddenActor() const { return m_ignoreHiddenActor; }
  void SetIgnoreHiddenActor(int flag) { m_ignoreHiddenActor = flag != 0 ? 1 : 0; }
  // Negative: the actor's group applies.
  int GetGroup() const { return m_group; }
  void SetGroup(int group) { m_group = group; }
  PPxActor* GetActor() const { return m_actor; }
  // The first PhysX shape built; it carries the filter data and flags.
  PxShape* GetPxShape() const { return m_pxShape; }
  PxConvexMesh* GetConvexMesh() const { return m_convex; }
  PxTriangleMesh* GetTriangleMesh() const { return m_triangles; }

 private:
  // The kind's geometry on the actor's PhysX actor, appended to built.
  void BuildShapes(PPxActor& actor, std::vector<PxShape*>& built);
  void BuildCookedMesh(PPxActor& actor, std::vector<PxShape*>& built);
  void ReleaseCookedMesh();

  int m_kind = kPlane;
  int m_collectShapes = 0;
  float m_mass = 0.0f;
  float m_density = 0.0f;
  int m_hidden = 0;
  int m_drain = 0;
  int m_ignoreHiddenActor = 0;
  int m_group = -1;
  PPxActor* m_actor = nullptr;
  PxShape* m_pxShape = nullptr;
  PxConvexMesh* m_convex = nullptr;
  PxTriangleMesh* m_triangles = nullptr;
  bool m_ownsCooked = false;
};
