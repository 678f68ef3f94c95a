#pragma once
// Char refs and their characters as the collision queries see them, set up by hand: each
// char ref listed in `characters` has a character with a root object and an object list.
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "scene/query/PCollisionCharRefs.h"

class FakeCollisionCharRefs : public ICollisionCharRefs {
 public:
  struct Character {
    PObject* root = nullptr;
    std::vector<PObject*> objects;
  };

  bool HasCharacter(PObject* charRef) override { return characters.count(charRef) != 0; }
  PObject* GetRootObject(PObject* charRef) override {
    auto it = characters.find(charRef);
    return it != characters.end() ? it->second.root : nullptr;
  }
  int GetObjectCount(PObject* charRef) override {
    auto it = characters.find(charRef);
    return it != characters.end() ? int(it->second.objects.size()) : 0;
  }
  PObject* GetObject(PObject* charRef, int index) override {
    return characters.at(charRef).objects.at(size_t(index));
  }
  // Refused: the (char ref, object) pairs in `refused` (object null: the char ref itself),
  // under any code but `acceptedCode` when that is not -1.
  int AcceptsCollision(PObject* charRef, int code, PObject* object) override {
    asked.emplace_back(charRef, code);
    if (acceptedCode != -1 && code == acceptedCode) {
      return 1;
    }
    return refused.count({charRef, object}) != 0 ? 0 : 1;
  }
  int GetCharRefUserFlags(PObject* charRef) override {
    auto it = userFlags.find(charRef);
    return it != userFlags.end() ? it->second : 1;
  }
  int GetGatheredFlag(PObject* charRef) override { return gathered[charRef]; }
  void SetGatheredFlag(PObject* charRef, int flag) override { gathered[charRef] = flag; }
  int GetPathDriven(PObject* charRef) override { return pathDriven.count(charRef) != 0; }
  float GetDynamicObjectRadius(PObject* charRef) override {
    auto it = radius.find(charRef);
    return it != radius.end() ? it->second : -1.0f;
  }
  PObject* GetCustomCollisionObject(PObject* charRef) override { return nullptr; }

  std::map<PObject*, Character> characters;
  std::set<std::pair<PObject*, PObject*>> refused;
  int acceptedCode = -1;
  std::vector<std::pair<PObject*, int>> asked;
  // Unlisted char refs have user flags 1.
  std::map<PObject*, int> userFlags;
  std::map<PObject*, int> gathered;
  std::set<PObject*> pathDriven;
  std::map<PObject*, float> radius;
};
