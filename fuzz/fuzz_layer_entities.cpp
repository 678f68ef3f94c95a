// Layer entities from outside data: any text is parsed and read as a "layerEntities" element
// into a layer, against installed definitions that extend each other, with the classes the
// level editor places; the entities are written back and read again.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzImport.h"
#include "engine/IScriptHost.h"
#include "scene/entities/PEntityDefinition.h"
#include "scene/entities/PLevelEntities.h"
#include "scene/entities/SceneEntitiesEntry.h"

namespace {

// Installed definitions: lamp extends base, base extends lamp (a cycle).
// The documents outlive the definitions, which point into them; each run parses them afresh
// (Parse alone would append another root to the document every run).
PEntityDefinition* Definition(TiXmlDocument& document, const char* text) {
  document.Clear();
  document.Parse(text);
  auto* definition = new PEntityDefinition;
  definition->ReadFromElement(document.RootElement());
  return definition;
}

void ReadLayer(PLevelEntities& entities, const char* text) {
  TiXmlDocument document;
  document.Parse(text);
  if (document.Error() || document.RootElement() == nullptr) {
    return;
  }
  PScriptTrustScope untrusted(false);
  PNodeCreateFilterScope placed(&AdmitPlacedClass);
  std::unique_ptr<PGroup> layer(PLayer::Create("layer"));
  entities.LoadLayerEntities(layer.get(), document.RootElement());
  std::unique_ptr<TiXmlElement> written(PLevelEntities::WriteLayerEntities(layer.get()));
  if (written == nullptr) {
    return;
  }
  std::unique_ptr<PGroup> again(PLayer::Create("again"));
  entities.LoadLayerEntities(again.get(), written.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 16)) {
    return 0;
  }
  RegisterImportFuzzClasses();
  StartEntry(SceneEntitiesEntry());
  static TiXmlDocument lampText;
  static TiXmlDocument baseText;
  PLevelEntities entities;
  entities.AddEntityDefinition(
      Definition(lampText,
                 "<entity name=\"lamp\"><ExtendedEntityNames>base</ExtendedEntityNames><Behaviours>"
                 "<node name=\"clock\" type=\"GameTimer\"/></Behaviours></entity>"));
  entities.AddEntityDefinition(
      Definition(baseText,
                 "<entity name=\"base\"><ExtendedEntityNames>lamp</ExtendedEntityNames><Behaviours>"
                 "<node name=\"blink\" type=\"Behaviour\"/></Behaviours></entity>"));
  for (PEntityDefinition* definition : entities.GetEntityDefinitions()) {
    definition->ResolveExtended();
  }
  ReadLayer(entities, std::string(reinterpret_cast<const char*>(data), size).c_str());
  return 0;
}
