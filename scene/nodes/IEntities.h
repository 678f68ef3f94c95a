#pragma once
#include "core/PInstalled.h"

class PDNode;
class TiXmlElement;

class PNullEntities;

// Entities as groups see them.
class IEntities {
 public:
  using Null = PNullEntities;  // the default while no provider is installed
  virtual ~IEntities() = default;
  // The entity's behaviour of that name, or null.
  virtual PDNode* GetBehaviourByName(PDNode* entity, const char* name) = 0;
  // Reads the entity's readback attributes from its element; false on failure.
  virtual bool ReadReadBack(PDNode* entity, TiXmlElement* element) = 0;
};
inline IEntities& Entities() { return PInstalled<IEntities>::Get(); }
inline void InstallEntities(IEntities* entities) { PInstalled<IEntities>::Install(entities); }

// The default IEntities, in place while no provider is installed.
class PNullEntities : public IEntities {
 public:
  PDNode* GetBehaviourByName(PDNode* entity, const char* name) override { return nullptr; }
  bool ReadReadBack(PDNode* entity, TiXmlElement* element) override { return false; }
};
