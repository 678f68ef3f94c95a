/*
 * Keeps the list of emitters that share one set of emission parameters and tells them about
 * changes. The list holds plain pointers and owns nothing, so an emitter has to leave before it
 * dies, as its destructor does. Writing a field tells nobody: the writer calls NotifyEmitters,
 * which stays silent until SetReady has run.
 */
#include "gfx/particles/sim/PParticleEmitData.h"

#include <algorithm>
#include <cstring>

#include "gfx/particles/sim/PParticleEmitterCore.h"

// An emitter added twice is told twice and has to be removed twice.
void PParticleEmitData::AddEmitter(PParticleEmitterCore* emitter) { m_emitters.push_back(emitter); }

void PParticleEmitData::RemoveEmitter(PParticleEmitterCore* emitter) {
  auto it = std::find(m_emitters.begin(), m_emitters.end(), emitter);
  if (it != m_emitters.end()) {
    m_emitters.erase(it);
  }
}

bool PParticleEmitData::HasEmitter(const PParticleEmitterCore* emitter) const {
  return std::find(m_emitters.begin(), m_emitters.end(), emitter) != m_emitters.end();
}

void PParticleEmitData::NotifyEmitters() {
  // Changes made before this point are not queued; the single notification from SetReady covers
  // them all.
  if (Ready == 0) {
    return;
  }
  // By index: an emitter may leave or join while it is told.
  for (std::size_t i = 0; i < m_emitters.size(); ++i) {
    m_emitters[i]->DataHasChanged();
  }
}

void PParticleEmitData::SetReady() {
  Ready = 1;
  NotifyEmitters();
}

void PParticleEmitData::CopyTo(PParticleEmitData& o) const {
  // The emitters of o are not told, so o.NotifyEmitters has to follow before a new count or life
  // span reaches them.
  o.ParticleCount = ParticleCount;
  o.Gravity = Gravity;
  o.Friction = Friction;
  o.FrictionRandom = FrictionRandom;
  o.KeepPosition = KeepPosition;
  o.Speed = Speed;
  o.SpeedRandom = SpeedRandom;
  o.LifeSpan = LifeSpan;
  o.LifeSpanRandom = LifeSpanRandom;
  o.Size = Size;
  o.SizeRandom = SizeRandom;
  o.EndSizeFactor = EndSizeFactor;
  o.Inertia = Inertia;
  o.Explode = Explode;
  o.AnimatedTextures = AnimatedTextures;
  std::memcpy(o.ColorStart, ColorStart, sizeof ColorStart);
  std::memcpy(o.ColorMidA, ColorMidA, sizeof ColorMidA);
  std::memcpy(o.ColorMidB, ColorMidB, sizeof ColorMidB);
  std::memcpy(o.ColorEnd, ColorEnd, sizeof ColorEnd);
  o.ColorMidATime = ColorMidATime;
  o.ColorMidBTime = ColorMidBTime;
  o.SpreadFactor = SpreadFactor;
  o.ViewAlign = ViewAlign;
  o.Billboard = Billboard;
  o.RotateSpritesSpeed = RotateSpritesSpeed;
  o.RotateSpeedRandom = RotateSpeedRandom;
  o.RotateInitial = RotateInitial;
  o.RotateInitialRandom = RotateInitialRandom;
  o.Axis = Axis;
}
