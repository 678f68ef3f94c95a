/*
 * Points the player at dropped debris and coins around the cursor. PostInitOnce finds the cursor
 * and the emitter, and Bind registers this object as the emitter's particle field. FrameMove then
 * picks the nearest target and plays the emitter while the collect button is held. UpdateField
 * does the drawing side: it takes over the emitter's particles and places one per dropped actor
 * around the cursor, in that actor's direction.
 */
#include "game/frontend/PCoinRadar.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/PMath.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "game/frontend/PHUDItemTouch.h"
#include "game/world/PDrops.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "gfx/particles/PParticleEmitter.h"
#include "physics/level/PPxActor.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"

PNODE_DESCRIPTION(PCoinRadar) {
  static constexpr PClassDescription kDescription{.typeName = "CoinRadar", .scratchGets = true};
};
PNODE_DEFINE(PCoinRadar);

namespace {

// Null both without a gameplay and when the running one is of another kind, so callers have to
// test the result.
PPlaceItemsAction* ActionGameplay() {
  return dynamic_cast<PPlaceItemsAction*>(PPlaceItemsGameplay::GetGlobal());
}

bool CollectHeld() {
  PControllerMaster* master = GetControllerMaster();
  PController* controller = master != nullptr ? master->GetActiveController() : nullptr;
  return controller != nullptr && controller->IsButtonDown(PCoinRadar::kCollectButton) != 0;
}

}  // namespace

PCoinRadar::PCoinRadar() { SetFrameMoveMode(kFrameMove); }

PNode* PCoinRadar::Clone(PNode* target) { return PCloneFromRows<PBehaviour>(*this, target); }

// The cast relies on Bind, which accepts nothing but a PParticleEmitter for this handle.
PParticleEmitter* PCoinRadar::GetEmitter() const {
  return static_cast<PParticleEmitter*>(m_emitterShape.Get());
}

void PCoinRadar::PostInitOnce(PDNode* group) {
  PBehaviour::PostInitOnce(group);
  PLevelCharacters* characters = GetCurrentLevelCharacters();
  PCharacter* cursor =
      characters != nullptr ? characters->GetCharacterByName(kCursorCharacter) : nullptr;
  auto* object =
      cursor != nullptr ? dynamic_cast<PObject*>(cursor->GetObjectByName(kEmitterObject)) : nullptr;
  // Any failed lookup ends as null, which Bind accepts; without an emitter, FrameMove still
  // searches for targets but UpdateField returns at once.
  PShape* shape = object != nullptr ? object->GetShape() : nullptr;
  Bind(cursor != nullptr ? cursor->GetCharRef() : nullptr,
       shape != nullptr && shape->IsOfType(PParticleEmitter::s_typeId)
           ? static_cast<PParticleEmitter*>(shape)
           : nullptr);
}

void PCoinRadar::Bind(POCharRef* cursor, PParticleEmitter* emitter) {
  m_cursor = cursor;
  m_emitterShape = emitter;
  // The flag and the emitter are both reset to off, so a button already held counts as a change in
  // the next FrameMove and starts the emitter.
  m_emitting = false;
  if (emitter != nullptr) {
    emitter->SetParticleField(this);
    emitter->SetPlay(0);
  }
}

void PCoinRadar::FrameMove(float dt) {
  PBehaviour::FrameMove(dt);
  PPlaceItemsAction* gameplay = ActionGameplay();
  PHUDItemTouch* toolbar = PHUDItemTouch::GetCurrent();
  // Without touch input the search runs each frame; with it, only in the toolbar's collect mode.
  // When it is skipped, m_target keeps the result of the last search.
  if (GetSettings()->GetUseTouchInput() == 0 ||
      (toolbar != nullptr && toolbar->GetMode() == PHUDItemTouch::kCollectDebris)) {
    FindTarget(gameplay);
  }
  PParticleEmitter* emitter = GetEmitter();
  if (emitter == nullptr) {
    return;
  }
  const bool held = CollectHeld();
  // Must come before m_emitting is updated, because the old value is what marks the release.
  // Particles still alive are removed at that moment.
  if (!held && m_emitting) {
    emitter->KillParticles();
  }
  if (held != m_emitting) {
    emitter->SetPlay(held ? 1 : 0);
    m_emitting = held;
  }
}

void PCoinRadar::FindTarget(PPlaceItemsAction* gameplay) {
  m_target = nullptr;
  PPxActor* debris = nullptr;
  float debrisDistance2 = -1.0f;
  if (gameplay != nullptr) {
    for (const auto& entry : gameplay->GetDroppedActors()) {
      PPxActor* actor = entry != nullptr ? entry->actor.Get() : nullptr;
      // Squared distances are enough to rank the debris, so only the winner needs a square root;
      // on a tie the earlier entry stays.
      if (actor != nullptr && (debris == nullptr || entry->distance2 < debrisDistance2)) {
        debris = actor;
        debrisDistance2 = entry->distance2;
      }
    }
  }
  const float debrisDistance = debris != nullptr ? std::sqrt(debrisDistance2) : kNoDebrisDistance;
  PObject* coin = nullptr;
  float coinDistance = 1e10f;
  POCharRef* cursor = m_cursor.Get();
  if (POstrelInventory* inventory = POstrelInventory::GetGlobal(); inventory != nullptr) {
    std::vector<PObject*> coins;
    inventory->CollectDropObjects(coins, PDrop::kCoinKind);
    const PVec3 at = cursor != nullptr ? cursor->GetWorldPositionValue() : PVec3{};
    for (PObject* each : coins) {
      const PVec3 to = each->GetWorldPositionValue();
      const float d = Vec3Length(PVec3{to.x - at.x, to.y - at.y, to.z - at.z});
      if (d < coinDistance) {
        coin = each;
        coinDistance = d;
      }
    }
  }
  // Both distances are plain lengths here. With a debris distance2 of 25 the debris is 5 away: a
  // coin at 4 wins, a coin at 5 loses, since ties go to the debris. If neither exists, m_target
  // stays null and m_targetPosition keeps its old value.
  if (coin != nullptr && (debris == nullptr || coinDistance < debrisDistance)) {
    m_target = coin;
    m_targetPosition = coin->GetWorldPositionValue();
  } else if (debris != nullptr) {
    m_target = debris;
    m_targetPosition = debris->GetWorldPositionValue();
  }
}

void PCoinRadar::UpdateField(float dt) {
  PParticleEmitter* emitter = GetEmitter();
  POCharRef* cursor = m_cursor.Get();
  PPlaceItemsAction* gameplay = ActionGameplay();
  if (emitter == nullptr) {
    return;
  }
  // The radar alone spawns the emitter's particles.
  emitter->StopOwnEmission();
  std::vector<PParticle*>& particles = emitter->GetParticles();
  // Slots below this count belong to drops in this update and the rest are killed at the end;
  // drops beyond the number of particles get none.
  std::size_t used = 0;
  if (cursor != nullptr && gameplay != nullptr) {
    const PVec3 at = cursor->GetWorldPositionValue();
    const float reach = kRadiusShare * gameplay->GetCollectRadius();
    for (const auto& entry : gameplay->GetDroppedActors()) {
      if (used >= particles.size()) {
        break;
      }
      if (entry == nullptr) {
        continue;
      }
      PParticle& particle = *particles[used];
      const float dx = entry->offset.x;
      const float dz = entry->offset.z;
      // The lower bound keeps the division by h below defined when a drop lies exactly at the
      // cursor.
      const float h = std::max(std::sqrt(dx * dx + dz * dz), 0.000001f);
      // Only a slot whose life has run out is initialised again; a live one is just moved.
      if (particle.remainingLife < 0.0f) {
        emitter->InitParticle(particle, int(used));
      }
      const float life = particle.lifeSpan;
      // Distance is shown as age. With a life of 2, a drop at distance 0 gets lived 1 and age 0.5,
      // and one at kFarDistance or beyond gets lived 2 and age 1.
      const float lived = RemapClamped(h, 0.0f, kFarDistance, life * 0.5f, life);
      particle.remainingLife = life - lived;
      particle.age = life > 0.0f ? lived / life : 1.0f;
      // Pulls drops outside the reach back onto its edge: with h 10 and reach 4, o is 0.4. Inside
      // the reach o is 1.
      const float o = std::min(h, reach) / h;
      // Draws near drops further inward, from 0.8 at the cursor up to 1 at kFarDistance. At half
      // that distance m is 0.9, so an edge radius of 4 becomes 3.6.
      const float m = std::min(h / kFarDistance * 0.2f + 0.8f, 1.0f);
      particle.position = PVec3{at.x + dx * o * m, at.y + kParticleHeight, at.z + dz * o * m};
      // The position is set outright on each update, so the previous position and both velocities
      // are levelled to leave no motion of the particle's own.
      particle.previousPosition = particle.position;
      particle.velocity = PVec3{0.0f, 0.0f, 0.0f};
      particle.inheritedVelocity = PVec3{0.0f, 0.0f, 0.0f};
      ++used;
    }
  }
  // Also clears the whole display when the cursor or the gameplay is missing, since used is then
  // still 0.
  for (std::size_t i = used; i < particles.size(); ++i) {
    particles[i]->Kill();
  }
}
