/*
 * Runs a level's particles through one master, which is made on first request and kept in the
 * level's state.
 */
#include "gfx/particles/PParticleMaster.h"
#include "gfx/particles/sim/PParticleWorkers.h"
#include "scene/level/PLevel.h"
#include "scene/world/PLevelContents.h"

PParticleMaster* PLevelContents::GetParticleMaster(PLevel& level) {
  LevelState& state = Get(level);
  if (state.particles == nullptr) {
    state.particles = CreatePParticleMaster("LevelParticles");
  }
  return state.particles;
}

void PLevelContents::InitParticles(PLevel& level) { GetParticleMaster(level)->Init(); }

// A level that hasn't asked for a master yet is skipped here; a frame step doesn't make one.
void PLevelContents::FrameMoveParticles(PLevel& level, float dt) {
  LevelState* state = Find(&level);
  if (state != nullptr && state->particles != nullptr) {
    state->particles->FrameMove(dt);
  }
}

void PLevelContents::WaitForParticleWorkers() { PParticleWorkers::Wait(); }
