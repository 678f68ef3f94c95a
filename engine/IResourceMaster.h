#pragma once
#include "core/PInstalled.h"

class PNode;

class PNullResourceMaster;

// The resource master: localised texts, languages and configuration lists.
class IResourceMaster {
 public:
  using Null = PNullResourceMaster;  // the default while no provider is installed
  // Receives the child elements of a text element in order: their names and texts (null for
  // an element without text).
  using ChildVisitor = void (*)(void* context, const char* name, const char* text);

  virtual ~IResourceMaster() = default;
  virtual PNode* Node() = 0;          // the master node scripts are handed
  virtual void SetInitialised() = 0;  // node state 1
  virtual void FinalCleanup() = 0;    // logs the missing textures
  virtual const char* LanguageCode() = 0;
  virtual const char* DefaultLanguageCode() = 0;
  virtual bool KnowsLanguage(const char* code) = 0;
  virtual bool IsTextKeyExisting(const char* keyPath) = 0;
  virtual const char* GetText(const char* keyPath, int convert) = 0;
  // Visits the child elements of the element at path below "/global/" ("menu_hint").
  virtual void VisitChildTexts(const char* path, void* context, ChildVisitor visit) = 0;
};
inline IResourceMaster& ResourceMaster() { return PInstalled<IResourceMaster>::Get(); }
inline void InstallResourceMaster(IResourceMaster* master) {
  PInstalled<IResourceMaster>::Install(master);
}

// The default IResourceMaster, in place while no provider is installed.
class PNullResourceMaster : public IResourceMaster {
 public:
  PNode* Node() override { return nullptr; }
  void SetInitialised() override {}
  void FinalCleanup() override {}
  const char* LanguageCode() override { return nullptr; }
  const char* DefaultLanguageCode() override { return nullptr; }
  bool KnowsLanguage(const char* code) override { return false; }
  bool IsTextKeyExisting(const char* keyPath) override { return false; }
  const char* GetText(const char* keyPath, int convert) override { return nullptr; }
  void VisitChildTexts(const char* path, void* context, ChildVisitor visit) override {}
};
