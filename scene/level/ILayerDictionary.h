#pragma once
#include "core/PInstalled.h"

class PLayer;

class PNullLayerDictionary;

// The level's layer dictionary: layers stored whole, handed out by name.
class ILayerDictionary {
 public:
  using Null = PNullLayerDictionary;  // the default while no provider is installed
  virtual ~ILayerDictionary() = default;
  virtual void Load(const char* file) = 0;
  // Prepares the dictionary for saving under that file name.
  virtual void PrepareSave(const char* file) = 0;
  // The layer stored under that name, or null; the caller owns what it is handed.
  virtual PLayer* TakeLayer(const char* name) = 0;
  // The finishing pass at unload.
  virtual void Finish() = 0;
};

// The default ILayerDictionary, in place while no provider is installed.
class PNullLayerDictionary : public ILayerDictionary {
 public:
  void Load(const char* file) override {}
  void PrepareSave(const char* file) override {}
  PLayer* TakeLayer(const char* name) override { return nullptr; }
  void Finish() override {}
};
