/*
 * Moves upright boxes and capsules through a scene by sweeping a convex shape and sliding it along
 * what it meets. The manager builds each controller with a kinematic actor and a separate sweep
 * shape, and its list of controllers also tells their actors from others in a hit. A move clears
 * the flags, runs passes that each advance m_position and may add flag bits, and hands the final
 * position to the actor last.
 */
#include "platform/px/PxController.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/px/PxBullet.h"

namespace {

// Passes of one move, and the gap kept beyond the skin so that the next sweep starts clear.
constexpr int kMaxSlides = 8;
constexpr float kGap = 0.001f;
// Keeps Slide from dividing by a length near zero when minDist is 0, and lets move treat a tiny
// sideways part as none.
constexpr float kTiny = 1e-5f;

PxVec3 ToFloat(const PxExtendedVec3& v) { return PxVec3(float(v.x), float(v.y), float(v.z)); }

// The rotation that turns +X onto +Y: capsule shapes lie along X.
const PxQuat& Upright() {
  static const PxQuat q = PxQuat::fromAxisAngle(PxVec3(0.0f, 0.0f, 1.0f), 1.57079633f);
  return q;
}

}  // namespace

bool PxControllerDesc::isValid() const {
  return slopeLimit >= 0.0f && contactOffset > 0.0f && stepOffset >= 0.0f &&
         upDirection.magnitude() > 0.0f;
}

bool PxCapsuleControllerDesc::isValid() const {
  return PxControllerDesc::isValid() && radius > 0.0f && height >= 0.0f;
}

bool PxBoxControllerDesc::isValid() const {
  return PxControllerDesc::isValid() && halfHeight > 0.0f && halfSideExtent > 0.0f &&
         halfForwardExtent > 0.0f;
}

// ---- controller ----

PxController::PxController(PxControllerManager& manager, PxScene& scene,
                           const PxControllerDesc& desc, PxRigidDynamic& actor,
                           btConvexShape* shape)
    : userData(desc.userData),
      m_manager(&manager),
      m_scene(&scene),
      m_type(desc.getType()),
      m_actor(&actor),
      m_shape(shape),
      m_position(desc.position),
      m_up(desc.upDirection.getNormalized()),
      m_slopeLimit(desc.slopeLimit),
      m_contactOffset(desc.contactOffset),
      m_stepOffset(desc.stepOffset),
      m_report(desc.callback),
      m_interaction(desc.interactionMode) {
  if (m_type == PxControllerShapeType::eCAPSULE) {
    const auto& capsule = static_cast<const PxCapsuleControllerDesc&>(desc);
    m_radius = capsule.radius;
    m_height = capsule.height;
  } else {
    const auto& box = static_cast<const PxBoxControllerDesc&>(desc);
    m_half = PxVec3(box.halfForwardExtent, box.halfHeight, box.halfSideExtent);
  }
}

// Only the sweep shape is freed here; the actor is left to release, since takeActor may have given
// it away.
PxController::~PxController() { delete m_shape; }

void PxController::release() {
  // Leaving the list comes first: purgeControllers loops until the list is empty and would reach a
  // deleted controller if the entry stayed.
  m_manager->Forget(this);
  if (m_actor != nullptr) {
    m_actor->userData = nullptr;
    m_actor->release();
  }
  delete this;
}

// With m_actor null, release leaves the actor alive, PlaceActor does nothing and findController no
// longer links the actor to this controller.
PxRigidDynamic* PxController::takeActor() {
  PxRigidDynamic* actor = m_actor;
  m_actor = nullptr;
  return actor;
}

void PxController::PlaceActor() {
  if (m_actor != nullptr) {
    m_actor->setKinematicTarget(PxTransform(ToFloat(m_position)));
  }
}

bool PxController::setPosition(const PxExtendedVec3& position, bool placeActor) {
  m_position = position;
  if (m_actor != nullptr && placeActor) {
    const PxTransform pose(ToFloat(position));
    m_actor->setGlobalPose(pose, true);
    m_actor->setKinematicTarget(pose);
  }
  return true;
}

bool PxController::Sweep(const PxVec3& from, const PxVec3& dir, float distance,
                         const PxControllerFilters& filters, PxSweepHit& hit) {
  auto* scene = static_cast<PxSceneImpl*>(m_scene);
  PxSceneQueryFilterData filter;
  filter.flags = filters.filterFlags;
  if (filters.filterData != nullptr) {
    filter.data = *filters.filterData;
  }
  const PxControllerManager& manager = *m_manager;
  const bool exclude = m_interaction == PxCCTInteractionMode::eEXCLUDE;
  // The controller's own actor sits inside the swept volume and could block it at once, so it is
  // skipped in both interaction modes.
  const std::function<bool(const PxRigidActor&)> skip = [&](const PxRigidActor& actor) {
    return &actor == m_actor || (exclude && manager.findController(actor) != nullptr);
  };
  return scene->SweepConvex(*m_shape, PxTransform(from), dir, distance, filter,
                            filters.filterCallback, skip, hit);
}

void PxController::Report(const PxSweepHit& hit, const PxVec3& dir, float length) {
  if (m_report == nullptr || hit.shape == nullptr) {
    return;
  }
  if (PxController* other = m_manager->findController(hit.shape->getActor())) {
    PxControllersHit controllers;
    controllers.controller = this;
    controllers.other = other;
    m_report->onControllerHit(controllers);
    return;
  }
  PxControllerShapeHit shapeHit;
  shapeHit.controller = this;
  shapeHit.shape = hit.shape;
  shapeHit.worldPos = PxExtendedVec3(hit.impact.x, hit.impact.y, hit.impact.z);
  shapeHit.worldNormal = hit.normal;
  shapeHit.dir = dir;
  shapeHit.length = length;
  m_report->onShapeHit(shapeHit);
}

// Sweeps, steps up to the obstacle, turns the rest of the motion along the surface and repeats.
// The result is the length of the path, not the distance between its ends. A bit of 0 lets a pass
// hit things without marking the flags, though reports are still sent.
float PxController::Slide(const PxVec3& motion, float minDist, bool sideways, PxU32 bit,
                          const PxControllerFilters& filters, PxSweepHit* last) {
  PxVec3 position = ToFloat(m_position);
  PxVec3 remaining = motion;
  float travelled = 0.0f;
  const float stop = std::max(minDist, kTiny);
  for (int i = 0; i < kMaxSlides; ++i) {
    const float length = remaining.magnitude();
    if (length < stop) {
      break;
    }
    const PxVec3 dir = remaining * (1.0f / length);
    PxSweepHit hit;
    if (!Sweep(position, dir, length + kGap, filters, hit)) {
      position += remaining;
      travelled += length;
      break;
    }
    // The step ends kGap short of the hit: with 0.5 to go and a hit at 0.3 it is 0.299, and 0.201
    // is left. A hit nearer than 0.001 gives 0, not a step back.
    const float step = std::clamp(hit.distance - kGap, 0.0f, length);
    position += dir * step;
    travelled += step;
    m_flags |= bit;
    if (last != nullptr) {
      *last = hit;
    }
    Report(hit, dir, length);
    PxVec3 normal = hit.normal;
    // The dot product is the cosine of the slope. At a limit of 0.707 a 30 degree ramp (0.866)
    // keeps its normal, while a 60 degree one (0.5) and all ceilings (negative) are flattened.
    if (sideways && normal.dot(m_up) < m_slopeLimit) {
      // Too steep to walk on: it blocks like a wall.
      normal = (normal - m_up * normal.dot(m_up)).getNormalized();
      // A flat ceiling has no horizontal part to slide along, so the pass ends here.
      if (normal.isZero()) {
        break;
      }
    }
    remaining = dir * (length - step);
    // Removes the part that points into the surface: 0.5 along +X against a normal of (-0.8, 0,
    // 0.6) leaves (0.18, 0, 0.24), a length of 0.3.
    remaining = remaining - normal * remaining.dot(normal);
    if (sideways) {
      // A sideways pass never climbs: height comes from the step pass only.
      const float rise = remaining.dot(m_up);
      if (rise > 0.0f) {
        remaining = remaining - m_up * rise;
      }
    }
  }
  m_position = PxExtendedVec3(position.x, position.y, position.z);
  return travelled;
}

float PxController::FootHeight() const {
  const float below =
      m_type == PxControllerShapeType::eCAPSULE ? m_height * 0.5f + m_radius : m_half.y;
  return ToFloat(m_position).dot(m_up) - below - m_contactOffset;
}

PxU32 PxController::move(const PxVec3& disp, float minDist, float,
                         const PxControllerFilters& filters, const PxObstacleContext*) {
  m_flags = 0;
  const PxVec3 vertical = m_up * disp.dot(m_up);
  const PxVec3 side = disp - vertical;
  const bool sideways = side.magnitude() > kTiny;
  const PxExtendedVec3 start = m_position;
  // Taken before the lift, since the step height is measured from where the move began.
  const float foot = FootHeight();
  float lifted = 0.0f;
  if (sideways && m_stepOffset > 0.0f) {
    lifted = Slide(m_up * m_stepOffset, 0.0f, false, 0, filters, nullptr);
  }
  if (sideways) {
    Slide(side, minDist, true, PxControllerFlag::eCOLLISION_SIDES, filters, nullptr);
  }
  // After a lift of 0.5, a fall of 0.1 has 0.6 to go down. A rise of 0.7 leaves 0.2 up, but a rise
  // of 0.3 leaves 0.2 down and takes the other branch.
  const PxVec3 last = vertical - m_up * lifted;
  if (last.dot(m_up) > 0.0f) {
    Slide(last, minDist, false, PxControllerFlag::eCOLLISION_UP, filters, nullptr);
  } else {
    // Down by the lift and the move's own fall: a step is taken back down. A step onto
    // something higher than the step offset is no step: the move runs again without it.
    PxSweepHit ground;
    // After a lift minDist is replaced by 0; a drop shorter than minDist would otherwise be
    // skipped and leave the controller hanging at the lifted height.
    Slide(last, lifted > 0.0f ? 0.0f : minDist, false, PxControllerFlag::eCOLLISION_DOWN, filters,
          &ground);
    if (lifted > 0.0f && ground.shape != nullptr &&
        ground.impact.dot(m_up) - foot > m_stepOffset + kGap) {
      // Position and flags are reset, but reports already sent stay sent, so a listener can hear
      // of one shape twice.
      m_position = start;
      m_flags = 0;
      Slide(side, minDist, true, PxControllerFlag::eCOLLISION_SIDES, filters, nullptr);
      Slide(vertical, minDist, false, PxControllerFlag::eCOLLISION_DOWN, filters, nullptr);
    }
  }
  PlaceActor();
  return m_flags;
}

// ---- manager ----

PxControllerManager* PxCreateControllerManager(PxFoundation&) { return new PxControllerManager; }

PxControllerManager::~PxControllerManager() { purgeControllers(); }

void PxControllerManager::release() { delete this; }

PxController* PxControllerManager::createController(PxPhysics& physics, PxScene* scene,
                                                    const PxControllerDesc& desc) {
  if (scene == nullptr || !desc.isValid() || desc.material == nullptr) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER,
              "createController: a scene, a material and a valid description are needed");
    return nullptr;
  }
  const PxVec3 at = ToFloat(desc.position);
  PxRigidDynamic* actor = physics.createRigidDynamic(PxTransform(at));
  if (actor == nullptr) {
    return nullptr;
  }
  actor->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, true);
  const float skin = desc.contactOffset;
  // The actor's shape has the bare size, the sweep shape is larger by the skin: radius 0.3 with
  // skin 0.1 sweeps at 0.4. btCapsuleShape already stands along Y, so only the actor's capsule
  // needs turning.
  btConvexShape* sweep = nullptr;
  PxShape* shape = nullptr;
  if (desc.getType() == PxControllerShapeType::eCAPSULE) {
    const auto& capsule = static_cast<const PxCapsuleControllerDesc&>(desc);
    shape = actor->createShape(PxCapsuleGeometry(capsule.radius, capsule.height * 0.5f),
                               *desc.material, PxTransform(Upright()));
    sweep = new btCapsuleShape(capsule.radius + skin, capsule.height);
  } else {
    const auto& box = static_cast<const PxBoxControllerDesc&>(desc);
    const PxVec3 half(box.halfForwardExtent, box.halfHeight, box.halfSideExtent);
    shape = actor->createShape(PxBoxGeometry(half), *desc.material);
    sweep = new btBoxShape(ToBt(half + PxVec3(skin, skin, skin)));
    sweep->setMargin(std::min(skin, sweep->getMargin()));
  }
  if (shape == nullptr) {
    delete sweep;
    actor->release();
    return nullptr;
  }
  auto* controller = new PxController(*this, *scene, desc, *actor, sweep);
  controller->setPosition(desc.position);
  m_controllers.push_back(controller);
  return controller;
}

PxController* PxControllerManager::getController(PxU32 index) const {
  return index < m_controllers.size() ? m_controllers[index] : nullptr;
}

PxController* PxControllerManager::findController(const PxRigidActor& actor) const {
  for (PxController* controller : m_controllers) {
    if (controller->getActor() == &actor) {
      return controller;
    }
  }
  return nullptr;
}

// Later entries move down by one, so indices used with getController change after a release.
void PxControllerManager::Forget(PxController* controller) {
  m_controllers.erase(std::remove(m_controllers.begin(), m_controllers.end(), controller),
                      m_controllers.end());
}

void PxControllerManager::purgeControllers() {
  // Each release removes its own entry through Forget, which is what ends the loop.
  while (!m_controllers.empty()) {
    m_controllers.back()->release();
  }
}
