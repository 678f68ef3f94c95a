#pragma once

// The particle system's side of the program: the worker threads switched by the setting
// "ParticlesMultiThreaded", the frame's wait and kick, and what the render queues and the
// settings ask of it. Main thread only.

// Starts (count workers, clamped to 1..32) or stops the particle workers; each thread that
// could not be made is reported, and its emitters run on the main thread.
void SetParticlesMultiThreaded(bool on, int count);
// The running workers; 0 with multithreading off.
int GetParticleWorkerCount();
// A count above 0: the setting on and the workers started again with that many; 0 or less:
// the setting and the workers off.
void RestartParticleWorkers(int count);
// Processor cores - 1, at least 1.
int GetDefaultParticleWorkerCount();
// The frame's wait (before the engine's update) and kick (after it), while the setting is on.
void WaitForParticleWorkers();
void KickParticleWorkers();
// What the render queues (their wait) and the settings (the switch) ask of the particles.
class IParticleWorkers;
class IGraphics;
IParticleWorkers& ParticleWorkersProvider();
IGraphics& GraphicsProvider();
// Stops the workers; the frame's wait and kick then do nothing.
void StopParticleWorkers();
