#pragma once
#include "core/PInstalled.h"

class PNullGraphics;

// The graphics features, the render device's loaders and the texture layer.
class IGraphics {
 public:
  using Null = PNullGraphics;  // the default while no provider is installed
  virtual ~IGraphics() = default;
  virtual int ParticlesMultiThreaded() = 0;  // the process-wide particle switch
  // Stores the switch and applies it with the current worker count.
  virtual void SetParticlesMultiThreaded(int flag) = 0;
  virtual void SetFullResolutionTextures(int on) = 0;  // full-resolution texture loading
  // With offsets on, a source model's further shapes are stored as offsets from its first.
  virtual void SetShapeOffsets(int on) = 0;
  virtual void DeleteTextureLayerObjects() = 0;  // what the engine master releases at shutdown
};
inline IGraphics& Graphics() { return PInstalled<IGraphics>::Get(); }
inline void InstallGraphics(IGraphics* graphics) { PInstalled<IGraphics>::Install(graphics); }

// The default IGraphics, in place while no provider is installed.
class PNullGraphics : public IGraphics {
 public:
  int ParticlesMultiThreaded() override { return 0; }
  void SetParticlesMultiThreaded(int flag) override {}
  void SetFullResolutionTextures(int on) override {}
  void SetShapeOffsets(int on) override {}
  void DeleteTextureLayerObjects() override {}
};
