#pragma once
#include "core/PInstalled.h"

class PGroup;

class PNullImportGroup;

// The import master's current group (the group whose records are being read).
class IImportGroup {
 public:
  using Null = PNullImportGroup;  // the default while no provider is installed
  virtual ~IImportGroup() = default;
  virtual PGroup* GetCurrentGroup() = 0;
  virtual void SetCurrentGroup(PGroup* group) = 0;
};
inline IImportGroup& ImportGroup() { return PInstalled<IImportGroup>::Get(); }
inline void InstallImportGroup(IImportGroup* import) { PInstalled<IImportGroup>::Install(import); }

// The default IImportGroup, in place while no provider is installed.
class PNullImportGroup : public IImportGroup {
 public:
  PGroup* GetCurrentGroup() override { return nullptr; }
  void SetCurrentGroup(PGroup* group) override {}
};
