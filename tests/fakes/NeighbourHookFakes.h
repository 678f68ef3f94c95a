#pragma once
// Fakes of the neighbour services the game state and the main group reach through
// engine/PNeighbourHooks.h: the resource master's localised texts, the game's statistics and
// the level's import master. Each fills its entries while it lives and empties them after.
#include <string>
#include <utility>
#include <vector>

#include "engine/PNeighbourHooks.h"

// The child elements of text elements below "/global/": path -> (name, text or null).
class FakeResourceTexts {
 public:
  struct Child {
    std::string name;
    const char* text;  // null: an element without text
  };
  FakeResourceTexts() {
    s_current = this;
    g_ResourceMasterHooks.visitChildTexts = &Visit;
  }
  ~FakeResourceTexts() {
    g_ResourceMasterHooks.visitChildTexts = nullptr;
    s_current = nullptr;
  }
  std::vector<std::pair<std::string, std::vector<Child>>> elements;
  std::vector<std::string> visited;  // the paths asked for

 private:
  static void Visit(const char* path, void* context,
                    void (*visit)(void*, const char*, const char*)) {
    s_current->visited.push_back(path);
    for (const auto& element : s_current->elements) {
      if (element.first == path) {
        for (const Child& child : element.second) {
          visit(context, child.name.c_str(), child.text);
        }
      }
    }
  }
  static inline FakeResourceTexts* s_current = nullptr;
};

// The game's statistics: "name+amount" per increment.
class FakeGameStats {
 public:
  FakeGameStats() {
    s_current = this;
    g_GameHooks.incrementStat = [](const char* name, int amount) {
      s_current->increments.push_back(std::string(name) + "+" + std::to_string(amount));
    };
  }
  ~FakeGameStats() {
    g_GameHooks.incrementStat = nullptr;
    s_current = nullptr;
  }
  std::vector<std::string> increments;

 private:
  static inline FakeGameStats* s_current = nullptr;
};

// The import master's texture dictionary at shutdown: counts the finishes.
class FakeImportDictionaries {
 public:
  FakeImportDictionaries() {
    s_current = this;
    g_LevelHooks.finishTextureDictionary = [] { ++s_current->finished; };
  }
  ~FakeImportDictionaries() {
    g_LevelHooks.finishTextureDictionary = nullptr;
    s_current = nullptr;
  }
  int finished = 0;

 private:
  static inline FakeImportDictionaries* s_current = nullptr;
};
