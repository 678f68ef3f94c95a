#pragma once
// What the behaviour, state machine and game class tests share: the engine's classes with
// group fakes, a fake script host, and a node that records what reaches it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/PDNode.h"
#include "engine/PEventParameter.h"
#include "fakes/SceneNodeFakes.h"
#include "fakes/ScriptHostFake.h"

// Records the named and numeric events it receives ("name from sender", "60001 'text'").
class RecordingNode : public PDNode {
 public:
  explicit RecordingNode(const char* name = "recorder") { SetName(name); }
  void EventIn(const char* name, PDNode* sender) override {
    events.push_back(std::string(name) + " from " +
                     (sender != nullptr ? sender->GetName() : "None"));
  }
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    std::string text = std::to_string(eventId);
    if (parameter != nullptr && parameter->AsStringParameter() != nullptr) {
      text += std::string(" '") + parameter->AsStringParameter()->GetText() + "'";
    }
    events.push_back(text);
    return 0;
  }
  std::vector<std::string> events;
};

class BehaviourTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterEngineWithGroupFakes(); }
  template <class T>
  static T* Make(const char* name) {
    T* node = new T;
    node->SetName(name);
    return node;
  }
  FakeScriptHost host;
};
