#pragma once
// Fakes of the neighbour services the game state and the main group reach through
// their interfaces (engine/I*.h): the resource master's localised texts, the game's statistics and
// the level's import master. Each is installed while it lives and puts the default back after.
#include <string>
#include <utility>
#include <vector>

#include "engine/IGameStats.h"
#include "engine/IImportMaster.h"
#include "engine/IResourceMaster.h"

// The child elements of text elements below "/global/": path -> (name, text or null).
class FakeResourceTexts : public PNullResourceMaster {
 public:
  struct Child {
    std::string name;
    const char* text;  // null: an element without text
  };
  FakeResourceTexts() { InstallResourceMaster(this); }
  ~FakeResourceTexts() override { InstallResourceMaster(nullptr); }
  void VisitChildTexts(const char* path, void* context, ChildVisitor visit) override {
    visited.push_back(path);
    for (const auto& element : elements) {
      if (element.first == path) {
        for (const Child& child : element.second) {
          visit(context, child.name.c_str(), child.text);
        }
      }
    }
  }
  std::vector<std::pair<std::string, std::vector<Child>>> elements;
  std::vector<std::string> visited;  // the paths asked for
};

// The game's statistics: "name+amount" per increment.
class FakeGameStats : public IGameStats {
 public:
  FakeGameStats() { InstallGameStats(this); }
  ~FakeGameStats() override { InstallGameStats(nullptr); }
  void IncrementStat(const char* name, int amount) override {
    increments.push_back(std::string(name) + "+" + std::to_string(amount));
  }
  std::vector<std::string> increments;
};

// The import master's texture dictionary at shutdown: counts the finishes.
class FakeImportDictionaries : public PNullImportMaster {
 public:
  FakeImportDictionaries() { InstallImportMaster(this); }
  ~FakeImportDictionaries() override { InstallImportMaster(nullptr); }
  void FinishTextureDictionary() override { ++finished; }
  int finished = 0;
};
