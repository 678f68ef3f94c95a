#pragma once
#include "core/PInstalled.h"

class PNullImportMaster;

// The import master: its texture and group dictionaries at engine shutdown.
class IImportMaster {
 public:
  using Null = PNullImportMaster;  // the default while no provider is installed
  virtual ~IImportMaster() = default;
  virtual bool TextureDictionaryLoaded() = 0;
  virtual void FinishTextureDictionary() = 0;
  virtual void DropDictionaries() = 0;
};
inline IImportMaster& ImportMaster() { return PInstalled<IImportMaster>::Get(); }
inline void InstallImportMaster(IImportMaster* master) {
  PInstalled<IImportMaster>::Install(master);
}

// The default IImportMaster, in place while no provider is installed.
class PNullImportMaster : public IImportMaster {
 public:
  bool TextureDictionaryLoaded() override { return false; }
  void FinishTextureDictionary() override {}
  void DropDictionaries() override {}
};
