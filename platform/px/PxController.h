#pragma once
#include <vector>

#include "platform/px/PxPhysics.h"

// Character controllers: a box or capsule that is moved by sweeping it through the scene and
// sliding along what it meets, instead of being simulated. Each controller carries a kinematic
// actor of its shape (upright, centred on the controller's position) that others collide with;
// the caller adds that actor to its scene and removes it. Moves run on the main thread while no
// step is in flight; their sweeps take the scene's step lock.

class btConvexShape;
class PxController;
class PxControllerManager;

// A position in double precision.
struct PxExtendedVec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  constexpr PxExtendedVec3() = default;
  constexpr PxExtendedVec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
};

struct PxControllerShapeType {
  enum Enum { eBOX = 0, eCAPSULE = 1 };
};

// What happens when a controller meets another one: its volume blocks (include), is passed
// through (exclude).
struct PxCCTInteractionMode {
  enum Enum { eINCLUDE = 0, eEXCLUDE = 1 };
};

// The sides on which the last move met something.
struct PxControllerFlag {
  enum Enum { eCOLLISION_SIDES = 1 << 0, eCOLLISION_UP = 1 << 1, eCOLLISION_DOWN = 1 << 2 };
};

// A shape a move met: the point and normal there, the move's direction and its length.
struct PxControllerShapeHit {
  PxController* controller = nullptr;
  PxShape* shape = nullptr;
  PxExtendedVec3 worldPos;
  PxVec3 worldNormal;
  PxVec3 dir;
  float length = 0.0f;
};

// Another controller a move met.
struct PxControllersHit {
  PxController* controller = nullptr;
  PxController* other = nullptr;
};

struct PxControllerObstacleHit {
  PxController* controller = nullptr;
  const void* userData = nullptr;
};

// Told, during a move, of each shape and controller the move met.
class PxUserControllerHitReport {
 public:
  virtual ~PxUserControllerHitReport() = default;
  virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
  virtual void onControllerHit(const PxControllersHit& hit) = 0;
  virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;
};

// What a move may meet: the filter words and flags of its sweeps (a pre-filter callback when
// the flags ask for it). activeGroups is kept for callers; every group takes part here.
struct PxControllerFilters {
  PxU32 activeGroups = 0xFFFFFFFFu;
  const PxFilterData* filterData = nullptr;
  PxSceneQueryFilterCallback* filterCallback = nullptr;
  PxU32 filterFlags = PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC;
};

// Static obstacles of a move (none are used here).
class PxObstacleContext {};

// The description a controller is made from; the shape's sizes are in the derived kinds.
class PxControllerDesc {
 public:
  virtual ~PxControllerDesc() = default;
  PxControllerShapeType::Enum getType() const { return m_type; }
  virtual bool isValid() const;

  PxExtendedVec3 position;
  PxVec3 upDirection{0.0f, 1.0f, 0.0f};
  // Cosine of the steepest slope still walked on.
  float slopeLimit = 0.707f;
  // The skin kept between the controller and what it meets.
  float contactOffset = 0.1f;
  // The highest step climbed while moving sideways.
  float stepOffset = 0.5f;
  PxUserControllerHitReport* callback = nullptr;
  PxMaterial* material = nullptr;
  PxCCTInteractionMode::Enum interactionMode = PxCCTInteractionMode::eINCLUDE;
  void* userData = nullptr;

 protected:
  explicit PxControllerDesc(PxControllerShapeType::Enum type) : m_type(type) {}

 private:
  PxControllerShapeType::Enum m_type;
};

// An upright capsule: radius, and the height of its cylinder between the two caps.
class PxCapsuleControllerDesc : public PxControllerDesc {
 public:
  PxCapsuleControllerDesc() : PxControllerDesc(PxControllerShapeType::eCAPSULE) {}
  bool isValid() const override;
  float radius = 0.0f;
  float height = 0.0f;
};

// An upright box: half of its height (along up), of its side (Z) and forward (X) extents.
class PxBoxControllerDesc : public PxControllerDesc {
 public:
  PxBoxControllerDesc() : PxControllerDesc(PxControllerShapeType::eBOX) {}
  bool isValid() const override;
  float halfHeight = 1.0f;
  float halfSideExtent = 0.5f;
  float halfForwardExtent = 0.5f;
};

// One character controller (made by the manager).
class PxController : public PxAllocated {
 public:
  PxControllerShapeType::Enum getType() const { return m_type; }
  // Moves by the displacement: an up pass of the step offset when moving sideways, the
  // sideways pass sliding along walls (slopes steeper than the limit act as walls), and the
  // vertical pass that takes the step back down; each pass slides along what it meets and
  // stops once less than minDist is left. A step that lands on a point higher than the step
  // offset above the foot is undone and the move made without it. Each shape met goes to the hit report. Returns the
  // PxControllerFlag bits of the sides that met something.
  PxU32 move(const PxVec3& disp, float minDist, float elapsedTime,
             const PxControllerFilters& filters, const PxObstacleContext* obstacles = nullptr);
  const PxExtendedVec3& getPosition() const { return m_position; }
  // Places the controller without a sweep; its actor is placed too (placeActor: only while
  // no step is in flight), else it follows at the next move.
  bool setPosition(const PxExtendedVec3& position, bool placeActor = true);
  PxRigidDynamic* getActor() const { return m_actor; }
  void setStepOffset(float offset) { m_stepOffset = offset; }
  float getStepOffset() const { return m_stepOffset; }
  float getContactOffset() const { return m_contactOffset; }
  float getSlopeLimit() const { return m_slopeLimit; }
  void setInteraction(PxCCTInteractionMode::Enum mode) { m_interaction = mode; }
  PxCCTInteractionMode::Enum getInteraction() const { return m_interaction; }
  PxU32 getCollisionFlags() const { return m_flags; }
  PxScene* getScene() const { return m_scene; }
  PxControllerManager& getManager() const { return *m_manager; }
  // The capsule's radius and cylinder height, or the box's half extents (x forward, y height,
  // z side).
  float getRadius() const { return m_radius; }
  float getHeight() const { return m_height; }
  const PxVec3& getHalfExtents() const { return m_half; }
  // Deletes the controller; its actor goes with it unless the caller took it (takeActor).
  void release();
  // The actor is the caller's from now on (to be released through its own queue).
  PxRigidDynamic* takeActor();

  void* userData = nullptr;

 private:
  friend class PxControllerManager;
  PxController(PxControllerManager& manager, PxScene& scene, const PxControllerDesc& desc,
               PxRigidDynamic& actor, btConvexShape* shape);
  ~PxController();
  // One pass: slides the volume along the motion; the length travelled. Sideways passes make
  // steep surfaces into walls; flags gets bit on a hit.
  float Slide(const PxVec3& motion, float minDist, bool sideways, PxU32 bit,
              const PxControllerFilters& filters, PxSweepHit* last);
  // Height (along up) of the lowest point of the volume with its skin.
  float FootHeight() const;
  bool Sweep(const PxVec3& from, const PxVec3& dir, float distance,
             const PxControllerFilters& filters, PxSweepHit& hit);
  void Report(const PxSweepHit& hit, const PxVec3& dir, float length);
  void PlaceActor();

  PxControllerManager* m_manager;
  PxScene* m_scene;
  PxControllerShapeType::Enum m_type;
  PxRigidDynamic* m_actor;
  btConvexShape* m_shape;
  PxExtendedVec3 m_position;
  PxVec3 m_up;
  float m_slopeLimit;
  float m_contactOffset;
  float m_stepOffset;
  float m_radius = 0.0f;
  float m_height = 0.0f;
  PxVec3 m_half;
  PxUserControllerHitReport* m_report;
  PxCCTInteractionMode::Enum m_interaction;
  PxU32 m_flags = 0;
};

// Makes and holds the controllers of every scene.
class PxControllerManager : public PxAllocated {
 public:
  // A controller of the description in the scene, with its kinematic actor (not yet in the
  // scene); null (reported) for an invalid description.
  PxController* createController(PxPhysics& physics, PxScene* scene, const PxControllerDesc& desc);
  PxU32 getNbControllers() const { return static_cast<PxU32>(m_controllers.size()); }
  PxController* getController(PxU32 index) const;
  // The controller whose actor this is, or null.
  PxController* findController(const PxRigidActor& actor) const;
  // Releases every controller.
  void purgeControllers();
  void release();

 private:
  friend class PxController;
  friend PxControllerManager* PxCreateControllerManager(PxFoundation& foundation);
  PxControllerManager() = default;
  ~PxControllerManager();
  void Forget(PxController* controller);
  std::vector<PxController*> m_controllers;
};

PxControllerManager* PxCreateControllerManager(PxFoundation& foundation);
