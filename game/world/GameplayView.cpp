/*
 * Answers the questions the gameplay loop puts to the cursor, the cameras, the UFO, the physics
 * scene and the game's texts. Many of the functions are thin forwards that accept a null object
 * and then do nothing or return a neutral value, so the loop need not test for a missing cursor or
 * camera. The two item searches do the real work: each queries the physics scene under its lock
 * and passes the shapes it hits through ItemOfActor, which decides what counts as a usable item.
 * Nothing is kept between calls; the state lives in the objects asked.
 */
#include "game/world/GameplayView.h"

#include <cfloat>
#include <cstring>

#include "core/PMath.h"
#include "engine/PSettings.h"
#include "game/world/PActionItem.h"
#include "game/world/PDrops.h"
#include "game/world/POstrelCamera.h"
#include "game/world/POstrelCursor.h"
#include "game/world/PStreetHelpers.h"
#include "game/world/PUFOCharacter.h"
#include "gfx/PMaterial.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/combine/PMeshCombine.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "platform/px/PxPhysics.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PShape.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenuCursor.h"

namespace gameplayview {

namespace {

// Group numbers serve as bit positions in the first word of the query filter: (1 << 5) | (1 << 11)
// = 32 + 2048 = 2080. PhysX then considers only shapes whose own query filter data shares a bit
// with that word.
constexpr int kTriggerGroup = 5;
constexpr int kRestingItemGroup = 11;
// Size of the hit buffers on the stack in both searches. PhysX reports more hits than fit with a
// negative count; the searches then read the full buffer, so items beyond the first 100 hits are
// not looked at.
constexpr int kMaxHits = 100;
constexpr float kTouchSweepRadius = 3.0f;

PCamera* CurrentCamera() {
  PCameraMaster* cameras = GetCameraMaster();
  return cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
}

// The usable item whose entity holds the actor's char ref: an action item allowed in the
// current play mode, on an actor with collision.
PActionItem* ItemOfActor(PPxActor* actor) {
  if (actor == nullptr || actor->GetCollisionEnabled() == 0) {
    return nullptr;
  }
  // Walks from the physics actor to the game object: actor, character, char ref, entity. Each link
  // may be missing, and a null is carried down to the one test below.
  PCharacter* character = actor->GetCharacter();
  POCharRef* charRef = character != nullptr ? character->GetCharRef() : nullptr;
  PDNode* node = charRef != nullptr ? charRef->GetEntity() : nullptr;
  if (node == nullptr || !node->IsOfType(PEntity::s_typeId)) {
    return nullptr;
  }
  // An entity can carry several behaviours, so an action item that the current mode forbids does
  // not end the search; a later one that is allowed still wins.
  for (PBehaviour* behaviour : static_cast<PEntity*>(node)->GetBehaviours()) {
    if (behaviour != nullptr && behaviour->IsOfType(PActionItem::s_typeId)) {
      auto* item = static_cast<PActionItem*>(behaviour);
      if (item->IsAllowedInCurrentMode()) {
        return item;
      }
    }
  }
  return nullptr;
}

// Collects depth first, a parent ahead of its children. A char ref that has been found is still
// searched below, so nested char refs are collected too.
void CollectCharRefs(PDNode* node, std::vector<POCharRef*>& out) {
  if (node == nullptr) {
    return;
  }
  if (node->IsOfType(POCharRef::s_typeId)) {
    out.push_back(static_cast<POCharRef*>(node));
  }
  for (PDNode* child : node->GetChildren()) {
    CollectCharRefs(child, out);
  }
}

// The length test comes first because text + n - m would otherwise point before the string. For
// "glass_fadeIn" n is 12 and m is 6, so the comparison starts at offset 6 and matches "fadeIn".
bool EndsWith(const char* text, const char* tail) {
  const std::size_t n = std::strlen(text);
  const std::size_t m = std::strlen(tail);
  return n >= m && std::strcmp(text + n - m, tail) == 0;
}

}  // namespace

PVec3 CursorPosition(POstrelCursor* cursor) {
  return cursor != nullptr ? cursor->GetPosition() : PVec3{0.0f, 0.0f, 0.0f};
}

bool IsCursorVisible(POstrelCursor* cursor) { return cursor != nullptr && cursor->IsVisible(); }

float CursorHalfSize(POstrelCursor* cursor) {
  const float half = cursor != nullptr ? cursor->GetHalfSize() : 0.0f;
  // Callers get a size above zero in every case: 0.2 stays 0.2, while 0, a negative value or a
  // missing cursor gives 1.
  return half > 0.0f ? half : 1.0f;
}

float CursorYaw(POstrelCursor* cursor, POstrelCamera* camera) {
  if (camera != nullptr) {
    return camera->GetRotation().value;
  }
  // Without a gameplay camera the yaw comes from the current engine camera: its forward axis is
  // flattened to y = 0 so that pitch does not count. With no camera object either, the yaw is 0.
  PCamera* current = CurrentCamera();
  PObject* object = current != nullptr ? current->GetOwnerObject() : nullptr;
  if (object == nullptr) {
    return 0.0f;
  }
  const PVec3 at = object->GetWorldMatrix().GetAt();
  return YawFromDirection(PVec3{at.x, 0.0f, at.z});
}

void FadeAllBackIn(POstrelCursor* cursor) {
  if (cursor != nullptr) {
    cursor->FadeAllBackIn();
  }
}

void UpdatePicking(POstrelCursor* cursor) {
  if (cursor != nullptr) {
    cursor->UpdatePicking();
  }
}

void SetIconState(POstrelCursor* cursor, bool valid, PItem* item) {
  if (cursor != nullptr) {
    cursor->SetIconState(valid, item);
  }
}

void UpdateCameraNow(POstrelCamera* camera) {
  if (camera != nullptr) {
    camera->Update(0.0f, true);
  }
}

POCharRef* FindBarrierCharRef(POstrelCamera* camera, const char* prefix) {
  return camera != nullptr && prefix != nullptr ? camera->FindBarrierCharRef(prefix) : nullptr;
}

void ResetCamera(POstrelCamera* camera) {
  if (camera != nullptr) {
    camera->Reset();
  }
}

// Runs the same reset as ResetCamera, so a change there applies here as well.
void TakeOverCurrentCamera(POstrelCamera* camera) { ResetCamera(camera); }

void SetBuildingHighlight(PDNode* building, float value) {
  if (building != nullptr && building->IsOfType(POstrelBuilding::s_typeId)) {
    static_cast<POstrelBuilding*>(building)->SetHighlight(value);
  }
}

PVec3 CameraTargetPoint() {
  // The gameplay camera's target goes first and the engine camera's look-at point is the fallback.
  // With neither, the result is the origin, which a caller cannot tell from a real point there.
  if (POstrelCamera* camera = GetOstrelCamera()) {
    return camera->GetTargetPosition();
  }
  PVec3 out{0.0f, 0.0f, 0.0f};
  if (PCamera* camera = CurrentCamera()) {
    camera->GetLookAtPoint(out);
  }
  return out;
}

bool UFOConnectionPoint(PVec3& out) {
  PUFOCharacter* ufo = GetUFOCharacter();
  // A UFO without a connection locator also counts as no point, and out is left untouched whenever
  // the result is false.
  PObject* locator = ufo != nullptr ? ufo->GetItemConnectionLocator() : nullptr;
  if (locator == nullptr) {
    return false;
  }
  out = locator->GetWorldPositionValue();
  return true;
}

bool UFOBodyPosition(PVec3& out) {
  PUFOCharacter* ufo = GetUFOCharacter();
  if (ufo == nullptr) {
    return false;
  }
  out = ufo->GetPosition();
  return true;
}

void HideFadeInShapes(PGroup* layer) {
  std::vector<POCharRef*> charRefs;
  CollectCharRefs(layer, charRefs);
  for (POCharRef* charRef : charRefs) {
    PCharacter* character = charRef->GetCharacter();
    if (character == nullptr) {
      continue;
    }
    for (PMaterial* material : character->GetMaterials()) {
      if (material == nullptr || !EndsWith(material->GetName(), "fadeIn")) {
        continue;
      }
      const PArray<PShape>& shapes = material->GetShapes();
      for (int i = 0; i < shapes.GetCount(); ++i) {
        PShape* shape = shapes[i];
        // Only shapes the mesh combiner refuses are hidden. The flag is set on the owner object,
        // so whatever else that object shows goes with the shape.
        if (shape != nullptr && PMeshCombine::CanCombineShape(shape) == 0) {
          if (PObject* object = shape->GetOwnerObject()) {
            object->SetVisible(0);
          }
        }
      }
    }
  }
}

PPxActor* DropActor(PDrop* drop) {
  PDNode* entity = drop != nullptr ? drop->GetEntity() : nullptr;
  PObject* charRef = entity != nullptr && entity->IsOfType(PEntity::s_typeId)
                         ? static_cast<PEntity*>(entity)->GetCharRefNode()
                         : nullptr;
  PBaseArray<PPxActor> actors;
  CollectItemActors(charRef, actors);
  return actors.GetCount() > 0 ? actors.GetAt(0) : nullptr;
}

PActionItem* NearestItemAround(PLevelPhysics* physics, const PVec3& at, float r) {
  PxScene* scene = physics != nullptr ? physics->GetScene() : nullptr;
  if (scene == nullptr) {
    return nullptr;
  }
  // PhysX takes the radius and then the half height without the round ends. With r = 2 the capsule
  // reaches 20 + 2 = 22 units each way along its axis and 2 units across it.
  const PxCapsuleGeometry capsule(r, 10.0f * r);
  const PxTransform pose(PxVec3(at.x, at.y, at.z));
  const PxSceneQueryFilterData filter(
      PxFilterData((1u << kTriggerGroup) | (1u << kRestingItemGroup), 0, 0, 0),
      PxSceneQueryFilterFlag::eDYNAMIC);
  PxShape* hits[kMaxHits] = {};
  // The lock covers the query and the loop, because the hits point at live shapes whose actors and
  // positions are read afterwards. A return added in between would have to unlock first.
  physics->LockScene();
  PxI32 count = scene->overlapMultiple(capsule, pose, hits, kMaxHits, filter);
  if (count < 0) {
    count = kMaxHits;
  }
  PActionItem* best = nullptr;
  float nearest = FLT_MAX;
  for (PxI32 i = 0; i < count; ++i) {
    PPxActor* actor = PPxActor::FromPxShape(hits[i]);
    PActionItem* item = ItemOfActor(actor);
    if (item == nullptr) {
      continue;
    }
    const PVec3 p = actor->GetWorldPositionValue();
    const PVec3 d{p.x - at.x, p.y - at.y, p.z - at.z};
    const float distance = Vec3Length(d);
    // Measured to the actor's position, not to its surface. The strict comparison keeps the
    // earlier hit on a tie: with distances 4, 2.5 and 2.5 the second one stays.
    if (distance < nearest) {
      nearest = distance;
      best = item;
    }
  }
  physics->UnlockScene();
  return best;
}

PActionItem* SweepForItem(PLevelPhysics* physics) {
  PxScene* scene = physics != nullptr ? physics->GetScene() : nullptr;
  PCamera* camera = CurrentCamera();
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetController(0) : nullptr;
  if (scene == nullptr || camera == nullptr || controller == nullptr) {
    return nullptr;
  }
  const float* pointer = controller->GetPointerPosition();
  const PVec2 touch{pointer[0], pointer[1]};
  PVec3 near{}, far{};
  // Two points under the same touch, at depths 10 and 20, give the direction of the view ray. The
  // sweep starts at the nearer one.
  camera->ScreenToWorld(touch, 10.0f, near);
  camera->ScreenToWorld(touch, 20.0f, far);
  PVec3 direction{far.x - near.x, far.y - near.y, far.z - near.z};
  if (Vec3Length(direction) <= 0.0f) {
    return nullptr;
  }
  Vec3Normalize(direction, direction);
  // A level or rising ray never comes down to the ground; turning it away here also keeps the
  // division below from dividing by zero.
  if (direction.y >= 0.0f) {
    return nullptr;
  }
  // Length along the unit direction to the plane y = 0: from a height of 50 with direction.y =
  // -0.5 it is -50 / -0.5 = 100.
  const float distance = -near.y / direction.y;
  const PxSphereGeometry sphere(kTouchSweepRadius);
  const PxSceneQueryFilterData filter(
      PxFilterData((1u << kTriggerGroup) | (1u << kRestingItemGroup), 0, 0, 0),
      PxSceneQueryFilterFlag::eSTATIC | PxSceneQueryFilterFlag::eDYNAMIC);
  PxSweepHit hits[kMaxHits];
  bool blocking = false;
  physics->LockScene();
  PxI32 count = scene->sweepMultiple(sphere, PxTransform(PxVec3(near.x, near.y, near.z)),
                                     PxVec3(direction.x, direction.y, direction.z), distance, 0,
                                     hits, kMaxHits, blocking, filter);
  if (count < 0) {
    count = kMaxHits;
  }
  PActionItem* found = nullptr;
  // Stops at the first hit that leads to a usable item, in the order the hits come back; other
  // shapes are passed over.
  for (PxI32 i = 0; i < count && found == nullptr; ++i) {
    found = ItemOfActor(PPxActor::FromPxShape(hits[i].shape));
  }
  physics->UnlockScene();
  return found;
}

const char* TextOf(const char* key) {
  PRessourceMaster* master = GetRessourceMaster();
  const char* text = master != nullptr ? master->GetText(key, 0) : nullptr;
  // Never returns null, which lets FormatText search the result without a test.
  return text != nullptr ? text : "";
}

PString FormatText(const char* key, const char* argument) {
  const char* text = TextOf(key);
  PString out;
  // Replaces only the first "%s" and does no other formatting, so percent signs in the argument
  // stay as they are. "Buy %s now" with "5" becomes "Buy " + "5" + " now"; the + 2 below skips the
  // marker itself. A null argument counts as empty.
  const char* at = std::strstr(text, "%s");
  if (at == nullptr) {
    out = text;
    return out;
  }
  out.AppendN(text, int(at - text));
  out += argument != nullptr ? argument : "";
  out += at + 2;
  return out;
}

}  // namespace gameplayview
