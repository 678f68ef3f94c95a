// The undo history: the redo tail, moves and rotations undone and redone, and the objects
// that creation and deletion records own while they are out of the level.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/PCementHistory.h"
#include "editor/PCementLevelLocation.h"
#include "gamemodule/GameStateFixture.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLayer.h"

namespace {

class CementHistoryTest : public GameStateFixture {
 protected:
  void SetUp() override {
    GameStateFixture::SetUp();
    m_location = PCementLevelLocation::CreateNamed("editor");
    m_layer = PLayer::Create("edited");
    m_location->SetEditLayer(m_layer);
    m_history = PCementHistoryManager::CreateNamed("history");
  }
  void TearDown() override {
    delete m_history;
    m_layer->FinalCleanup();
    delete m_layer;
    delete m_location;
    GameStateFixture::TearDown();
  }

  // A placed object with its character in the edited layer, as the painter leaves it.
  POCharRef* Place(const char* name) {
    POCharRef* object = POCharRef::CreateNamed(name);
    object->CreateFrame();
    m_layer->AddChild(object);
    PCharacter::CreateNamed(name)->AttachCharRef(object);
    return object;
  }
  // What the editor's delete does before it records: hidden and out of the layer.
  static void TakeOut(POCharRef* object) {
    object->SetVisible(0);
    object->GetParent()->RemoveChild(object);
  }

  PCementLevelLocation* m_location = nullptr;
  PLayer* m_layer = nullptr;
  PCementHistoryManager* m_history = nullptr;
};

TEST_F(CementHistoryTest, ACreationAfterUndoDropsTheUndoneRecordAndItsObject) {
  POCharRef* a = Place("A");
  PCementHistoryManager::RecordCreate(a);
  POCharRef* b = Place("B");
  PCementHistoryManager::RecordCreate(b);
  PNodeHandle<POCharRef> bHandle(b);
  m_history->UndoHistory();
  EXPECT_EQ(b->GetParent(), nullptr);
  EXPECT_EQ(b->GetVisible(), 0);
  EXPECT_STREQ(m_history->GetNextRecord()->GetDescription(), "Created B");
  POCharRef* c = Place("C");
  PCementHistoryManager::RecordCreate(c);
  EXPECT_EQ(bHandle.Get(), nullptr) << "the undone creation owned B";
  ASSERT_EQ(m_history->GetRecordCount(), 2);
  EXPECT_STREQ(m_history->GetRecord(0)->GetName(), "A");
  EXPECT_STREQ(m_history->GetRecord(1)->GetName(), "C");
  EXPECT_EQ(m_history->GetCurrentIndex(), 1);
  EXPECT_EQ(m_history->GetNextRecord(), nullptr);
  // Redo of a creation puts the object back into the edited layer.
  m_history->UndoHistory();
  m_history->RedoHistory();
  EXPECT_EQ(c->GetParent(), m_layer);
  EXPECT_EQ(c->GetVisible(), 1);
  EXPECT_EQ(m_history->GetCurrentRecord()->GetUndone(), 0);
}

TEST_F(CementHistoryTest, MovesAndRotationsGoBackAndForth) {
  POCharRef* a = Place("A");
  const PVec3 p0{0, 0, 0}, p1{5, 0, 0}, p2{5, 0, 10};
  PCementHistoryManager::RecordMove(a, p0, p1);
  PCementHistoryManager::RecordMove(a, p1, p2);
  const PQuat q0{0, 0, 0, 1}, q1{0, 0.7071068f, 0, 0.7071068f};
  PCementHistoryManager::RecordRotate(a, q0, q1);
  a->SetPosition(p2);
  a->SetQuaternion(q1);
  EXPECT_STREQ(m_history->GetCurrentRecord()->GetDescription(), "Rotated: A");
  for (int i = 0; i < 3; ++i) {
    m_history->UndoHistory();
  }
  EXPECT_EQ(a->GetPosition().x, 0.0f);
  EXPECT_EQ(a->GetPosition().z, 0.0f);
  EXPECT_EQ(a->GetQuaternion().w, 1.0f);
  EXPECT_EQ(m_history->GetCurrentRecord(), nullptr);
  m_history->UndoHistory();  // nothing left: nothing happens
  EXPECT_EQ(m_history->GetCurrentIndex(), -1);
  EXPECT_STREQ(m_history->GetNextRecord()->GetDescription(), "Moved: A");
  m_history->RedoHistory();
  m_history->RedoHistory();
  EXPECT_EQ(a->GetPosition().x, 5.0f);
  EXPECT_EQ(a->GetPosition().z, 10.0f);
  m_history->RedoHistory();
  EXPECT_FLOAT_EQ(a->GetQuaternion().y, 0.7071068f);
  m_history->RedoHistory();  // nothing after the last
  EXPECT_EQ(m_history->GetCurrentIndex(), 2);
}

// A deleted object lives in its record: destroying the history destroys it, unless the
// deletion was undone, which puts it (and its entity) back into the edited layer.
TEST_F(CementHistoryTest, ADeletionOwnsItsObjectUntilUndone) {
  POCharRef* kept = Place("kept");
  PEntity* entity = PEntity::Create("door");
  m_layer->AddChild(entity);
  kept->SetEntity(entity);
  POCharRef* gone = Place("gone");
  PNodeHandle<POCharRef> goneHandle(gone);
  TakeOut(kept);
  m_layer->RemoveChild(entity);
  PCementHistoryManager::RecordDelete(kept);
  EXPECT_STREQ(m_history->GetCurrentRecord()->GetDescription(), "Deleted kept (entity door)");
  m_history->UndoHistory();
  EXPECT_EQ(kept->GetParent(), m_layer);
  EXPECT_EQ(entity->GetParent(), m_layer);
  EXPECT_EQ(kept->GetVisible(), 1);
  TakeOut(gone);
  PCementHistoryManager::RecordDelete(gone);
  delete m_history;
  m_history = nullptr;
  EXPECT_EQ(goneHandle.Get(), nullptr);
  EXPECT_EQ(kept->GetParent(), m_layer);
  EXPECT_EQ(PCementHistoryManager::GetCurrent(), nullptr);
  // Without a history a record is dropped, not kept anywhere.
  PCementHistoryManager::RecordMove(kept, PVec3{0, 0, 0}, PVec3{1, 0, 0});
}

// Records hold their objects by handle: an object destroyed behind the history's back makes
// its undo and redo do nothing.
TEST_F(CementHistoryTest, AnObjectDestroyedElsewhereLeavesItsRecordHarmless) {
  POCharRef* a = Place("A");
  PCementHistoryManager::RecordMove(a, PVec3{0, 0, 0}, PVec3{5, 0, 0});
  PCementHistoryManager::RecordCreate(a);
  m_layer->RemoveChild(a);
  delete a;
  m_history->UndoHistory();
  m_history->UndoHistory();
  EXPECT_EQ(m_history->GetCurrentIndex(), -1);
  m_history->RedoHistory();
  m_history->RedoHistory();
  EXPECT_EQ(m_history->GetCurrentIndex(), 1);
  EXPECT_STREQ(m_history->GetCurrentRecord()->GetDescription(), "Created A");
}

}  // namespace

namespace {

// The editor location of the game hears of every edit.
class EditCountingLocation : public PCementLevelLocation {
 public:
  void OnLevelEdited() override { ++edits; }
  int edits = 0;
};

TEST_F(CementHistoryTest, EachRecordedUndoneOrRedoneChangeTellsTheEditorLocation) {
  auto location = std::make_unique<EditCountingLocation>();
  ASSERT_EQ(PCementLevelLocation::GetCurrent(), location.get());
  POCharRef* a = Place("A");
  PCementHistoryManager::RecordCreate(a);
  PCementHistoryManager::RecordMove(a, PVec3{0.0f, 0.0f, 0.0f}, PVec3{1.0f, 0.0f, 0.0f});
  EXPECT_EQ(location->edits, 2);
  m_history->UndoHistory();
  m_history->RedoHistory();
  EXPECT_EQ(location->edits, 4);
  m_history->RedoHistory();  // nothing to redo: no edit
  EXPECT_EQ(location->edits, 4);
}

}  // namespace
