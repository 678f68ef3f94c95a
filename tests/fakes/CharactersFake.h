#pragma once
// A stand-in for the character subsystem while it is not built: char refs named by the test
// get a character loaded through the import master (model, texture dictionary and scene
// file), placed where the char ref stands, initialised into the level's render queues and
// queued every scene pass. Everything else of the level's contents is the real provider's.
#include <string>
#include <utility>
#include <vector>

#include "scene/import/PImportMaster.h"
#include "scene/world/PLevelContents.h"

namespace fakes {

class CharactersFake : public ILevelContents, public IImportCharacters {
 public:
  // (char ref name, character file name) pairs; the char refs are looked up in the level.
  explicit CharactersFake(std::vector<std::pair<std::string, std::string>> charRefs)
      : m_charRefs(std::move(charRefs)) {}
  ~CharactersFake() override;
  // Installs itself over the real contents provider and as the import's characters.
  void Install();
  void Uninstall();

  // The characters loaded, in char-ref order.
  const std::vector<PGroup*>& GetCharacters() const { return m_characters; }

  // IImportCharacters.
  PGroup* CreateCharacter(const char* name) override;
  void SetClump(PGroup* character, RpClump* clump) override;
  void SetTextureDictionary(PGroup* character, PTextureDictionary* dictionary) override;

  // The characters' steps of ILevelContents.
  void InitCharacters(PLevel& level, IRenderQueueContainer* queues) override;
  void QueueVisibleCharacters(PLevel& level, PCamera* camera) override;
  void CleanupCharacters(PLevel& level) override;

  // The rest goes to the real provider.
  void CreateOctree(PLevel& level) override { Real().CreateOctree(level); }
  void BuildOctree(PLevel& level, const float min[3], const float max[3], int depth) override {
    Real().BuildOctree(level, min, max, depth);
  }
  void DeleteOctree(PLevel& level) override { Real().DeleteOctree(level); }
  PLevelOctreeSceneManager* GetOctree(PLevel& level) override { return Real().GetOctree(level); }
  void AttachOctreeEntry(PLevel& level, PObject* charRef) override {
    Real().AttachOctreeEntry(level, charRef);
  }
  void UnregisterCharRef(PLevel& level, PObject* charRef) override {
    Real().UnregisterCharRef(level, charRef);
  }
  PNode* CreateWorld(PLevel& level, const char* name, bool collision) override {
    return Real().CreateWorld(level, name, collision);
  }
  void LoadWorld(PLevel& level, PNode* world) override { Real().LoadWorld(level, world); }
  bool GetWorldBoundingBox(PNode* world, float min[3], float max[3]) override {
    return Real().GetWorldBoundingBox(world, min, max);
  }
  PNode* GetLevelNode(PLevel& level, LevelNodeKind kind) override {
    return Real().GetLevelNode(level, kind);
  }
  void SetLightLevel(PLevel& level) override { Real().SetLightLevel(level); }
  void InitAmbientLight(PLevel& level) override { Real().InitAmbientLight(level); }
  void CreateDefaultLights(PLevel& level) override { Real().CreateDefaultLights(level); }
  void CleanupLight(PLevel& level) override { Real().CleanupLight(level); }
  void CleanupAmbientLight(PLevel& level) override { Real().CleanupAmbientLight(level); }
  void OnLayerVisibilityChanged(PObject* object) override {
    Real().OnLayerVisibilityChanged(object);
  }
  PDNode* CreateLevelEntities(PLevel& level) override { return Real().CreateLevelEntities(level); }
  void LoadEntityDefinitions(PLevel& level, PDNode* entities) override {
    Real().LoadEntityDefinitions(level, entities);
  }
  bool IsEntity(PNode* node) override { return Real().IsEntity(node); }
  void GetEntityBehaviours(PDNode* entity, PBaseArray<PDNode>& nodes) override {
    Real().GetEntityBehaviours(entity, nodes);
  }
  void ReadLayerEntities(PLevel& level, PLayer* layer, TiXmlElement* element) override {
    Real().ReadLayerEntities(level, layer, element);
  }
  void LoadGroupEntities(PLevel& level, PGroup* group, const char* xmlFile) override {
    Real().LoadGroupEntities(level, group, xmlFile);
  }

 private:
  static PLevelContents& Real() { return GetLevelContents(); }

  std::vector<std::pair<std::string, std::string>> m_charRefs;
  std::vector<PGroup*> m_characters;
  std::vector<RpClump*> m_clumps;
  std::vector<PTextureDictionary*> m_dictionaries;
};

}  // namespace fakes
