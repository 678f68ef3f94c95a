// A small physics scene in an editor level: a game state of the test's own with an editor
// level location, its edited layer and the editor cursor, and placed objects whose characters
// hold static boxes of the scene.
#pragma once
#include <gtest/gtest.h>

#include "GameTypesOnce.h"

#include <vector>

#include "editor/PCementCursor.h"
#include "editor/PCementDefs.h"
#include "editor/PCementLevelLocation.h"
#include "engine/game/IMainGroupView.h"
#include "gamemodule/PGameState.h"
#include "physics/level/PhysicsTestWorld.h"
#include "scene/chars/PCharacter.h"
#include "scene/level/PLayer.h"

namespace cementscene {

// The physics fixture's level with a game state of the test's own.
class EditorView : public phystest::LevelView {
 public:
  PGameStateBase* GetGameState() const override { return state; }
  PGameStateBase* state = nullptr;
};

class CementSceneFixture : public phystest::LevelFixture {
 protected:
  void SetUp() override {
    RegisterGameTypesOnce();
    m_previousView = &GetMainGroupView();
    phystest::LevelFixture::SetUp();
    Level("cementScene");
    m_state = PGameState::CreateNamed("GameState");
    m_view.level = GetMainGroupView().GetLevel();
    m_view.state = m_state;
    m_levelView = &GetMainGroupView();
    InstallMainGroupView(&m_view);
    m_location = PCementLevelLocation::CreateNamed("editor");
    m_state->SetLevelLocation(m_location);
    m_layer = PLayer::Create("edited");
    m_location->SetEditLayer(m_layer);
    m_cursor = PCementCursor::CreateNamed("cursor");
  }
  void TearDown() override {
    for (PxRigidActor* actor : m_actors) {
      GetMainGroupLevelPhysics()->GetScene()->removeActor(*actor);
      actor->release();
    }
    delete m_cursor;
    m_layer->FinalCleanup();
    delete m_layer;
    m_state->SetLevelLocation(nullptr);
    delete m_location;
    InstallMainGroupView(m_levelView);
    m_state->FinalCleanup();
    delete m_state;
    phystest::LevelFixture::TearDown();
    InstallMainGroupView(m_previousView);  // the fixture leaves the default view
  }

  // A placed object of the edited layer whose character holds a static box of the scene
  // (none with a zero half size), with the definition as its character's info when given.
  POCharRef* Building(const char* name, const PxVec3& centre, const PxVec3& half,
                      PCementCharDef* definition = nullptr) {
    POCharRef* charRef = POCharRef::CreateNamed(name);
    charRef->CreateFrame();
    charRef->SetCharFileName(name);
    m_layer->AddChild(charRef);
    charRef->SetParentGroup(m_layer);
    auto* character = new PCharacter;
    character->SetName(name);
    character->AttachCharRef(charRef);
    PObject* root = PObject::CreateNamed("root");
    root->CreateFrame();
    root->SetLocalBoxFrozen(1);
    root->GetLocalBoundingBox()->Set(
        PVec3{centre.x - half.x, centre.y - half.y, centre.z - half.z},
        PVec3{centre.x + half.x, centre.y + half.y, centre.z + half.z});
    character->AddChild(root);
    if (definition != nullptr) {
      character->AddChild(definition);
      character->SetCharInfo(definition);
      definition->SetOwner(character);
    }
    if (half.x > 0.0f) {
      auto* body = new phystest::FakeActor;
      body->SetName("body");
      character->AddChild(body);
      body->SetParentGroup(character);
      m_actors.push_back(AddStaticBox(centre, half, 1, body));
    }
    return charRef;
  }

  EditorView m_view;
  IMainGroupView* m_levelView = nullptr;
  IMainGroupView* m_previousView = nullptr;
  PGameState* m_state = nullptr;
  PCementLevelLocation* m_location = nullptr;
  PLayer* m_layer = nullptr;
  PCementCursor* m_cursor = nullptr;
  std::vector<PxRigidActor*> m_actors;
};

}  // namespace cementscene
