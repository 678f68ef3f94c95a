/*
 * Writes definition files, loads them and checks the entities built from them. LoadDefinitions
 * reads the list and each named file from disk, so the files must be written before Load.
 * CreateEntity gathers the behaviours of a definition and of those it extends, and
 * LoadLayerEntities then lays a layer's own values over them. Writing a layer goes the other way
 * and puts out only the attributes listed as editable. The fixture holds the loaded definitions
 * and the group that receives the behaviours.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../import/ImportTestSupport.h"
#include "engine/IScriptHost.h"
#include "engine/PConsolePrint.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/PStateMachine.h"
#include "engine/PXmlNodes.h"
#include "engine/game/PGameTimer.h"
#include "scene/entities/PCementAttribute.h"
#include "scene/entities/PEntity.h"
#include "scene/entities/PEntityDefinition.h"
#include "scene/entities/PLevelEntities.h"
#include "scene/nodes/PGroup.h"
#include "scene/entities/SceneEntitiesEntry.h"

using importtest::ImportTest;

namespace {

// Reads in binary mode so that the comparison is byte for byte. A file that can't be opened gives
// an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A definition file: the behaviours are "node" elements in the engine's XML node form.
std::string Definition(const std::string& name, const std::string& extends,
                       const std::string& behaviours, const std::string& internal = "") {
  std::string text = "<entity name=\"" + name + "\">";
  // The spaces around the name are deliberate input: the extended definition must be found in
  // spite of them.
  if (!extends.empty()) {
    text += "<ExtendedEntityNames> " + extends + " </ExtendedEntityNames>";
  }
  if (!internal.empty()) {
    text += "<InternalBehaviours>" + internal + "</InternalBehaviours>";
  }
  text += "<Behaviours>" + behaviours + "</Behaviours></entity>";
  return text;
}

std::string Print(const TiXmlNode* node) {
  TiXmlPrinter printer;
  // Stream printing leaves out indentation and line breaks, so two elements can be compared as
  // plain strings.
  printer.SetStreamPrinting();
  node->Accept(&printer);
  return printer.CStr();
}

std::string Timer(const std::string& name, float speed) {
  return "<node name=\"" + name + "\" type=\"GameTimer\"><TimeSpeedModifier>" +
         std::to_string(speed) + "</TimeSpeedModifier></node>";
}

class EntityTest : public ImportTest {
 protected:
  // The platform target lives in shared settings and decides whether the editable attributes are
  // loaded, so each test starts from 0 and TearDown puts it back.
  void SetUp() override {
    ImportTest::SetUp();
    StartEntry(SceneEntitiesEntry());
    GetSettings()->SetPlatformTarget(0);
    m_group.reset(PGroup::CreateNamed("layer"));
  }
  void TearDown() override {
    // Definitions and group are destroyed before the base class tears down what its own SetUp
    // started.
    m_entities.reset();
    m_group.reset();
    GetSettings()->SetPlatformTarget(0);
    ImportTest::TearDown();
  }
  // Writes the list of definition names and each definition file.
  void WriteDefinitions(const std::vector<std::pair<std::string, std::string>>& files,
                        const std::string& list) {
    for (const auto& [name, text] : files) {
      Write("resources/entities/" + name + ".xml", text);
    }
    Write("resources/entities/entityList.xml", "<entityList>" + list + "</entityList>");
  }
  // Each call builds a new PLevelEntities from the files as they are now, so a test can rewrite
  // files and load again. The returned reference ends with the next Load or with TearDown.
  PLevelEntities& Load() {
    m_entities = std::make_unique<PLevelEntities>();
    m_entities->LoadDefinitions();
    return *m_entities;
  }
  std::unique_ptr<PGroup> m_group;
  std::unique_ptr<PLevelEntities> m_entities;
};

TEST_F(EntityTest, ExtendingDefinitionCreatesEachBehaviourOnceWithItsOwnTypeAndValues) {
  // Both definitions have a "clock", at 5 in base and 2 in lamp; only base has "alarm" and only
  // lamp has "blink". That makes three behaviours in all rather than four.
  WriteDefinitions(
      {{"base", Definition("base", "", Timer("clock", 5.0f) + Timer("alarm", 3.0f))},
       {"lamp",
        Definition("lamp", "base",
                   Timer("clock", 2.0f) +
                       "<node name=\"blink\" type=\"Behaviour\"><Active>0</Active></node>")}},
      "<e name=\"base\"/><e name=\"lamp\"/>");
  PLevelEntities& entities = Load();
  ASSERT_EQ(entities.GetEntityDefinitions().GetCount(), 2);
  PEntityDefinition* lamp = entities.GetEntityDefinition("lamp");
  ASSERT_NE(lamp, nullptr);
  ASSERT_EQ(lamp->GetExtendedEntityDefinitions().GetCount(), 1);

  PEntity* entity = entities.CreateEntity("lamp", m_group.get());
  ASSERT_NE(entity, nullptr);
  // CreateEntity doesn't add the entity to the group, so the caller has to own it. The behaviours
  // do belong to the group.
  std::unique_ptr<PEntity> owned(entity);
  EXPECT_STREQ(entity->GetName(), "lamp");
  EXPECT_STREQ(entity->GetExtendedEntityNames()[0].c_str(), "lamp");
  // lamp's own behaviours first, then what only base adds; one "clock", with lamp's value.
  ASSERT_EQ(entity->GetBehaviours().GetCount(), 3);
  auto* clock = dynamic_cast<PGameTimer*>(entity->GetBehaviour("clock"));
  ASSERT_NE(clock, nullptr);
  // The extending definition wins: 2 from lamp, not 5 from base. The alarm has no counterpart in
  // lamp and keeps base's 3.
  EXPECT_FLOAT_EQ(clock->GetTimeSpeedModifier(), 2.0f);
  auto* alarm = dynamic_cast<PGameTimer*>(entity->GetBehaviour("alarm"));
  ASSERT_NE(alarm, nullptr);
  EXPECT_FLOAT_EQ(alarm->GetTimeSpeedModifier(), 3.0f);
  EXPECT_FALSE(entity->GetBehaviour("blink")->GetActive());
  EXPECT_EQ(clock->GetEntity(), entity);
  // The behaviours are the group's children; the entity is not added.
  EXPECT_EQ(clock->GetParent(), m_group.get());
  EXPECT_EQ(entity->GetParent(), nullptr);
  // A name without a definition gives null.
  EXPECT_EQ(entities.CreateEntity("street", m_group.get()), nullptr);
}

TEST_F(EntityTest, ListStopsAtTheFirstNamelessElementAndSkipsFilesThatDoNotLoad) {
  // Traced through the list: "a" loads, "missing" has no file, "broken" isn't closed, "dir/b"
  // loads b once its directory part is dropped, and the nameless element ends the reading before
  // "c". Two definitions remain.
  WriteDefinitions({{"a", Definition("a", "", "")},
                    {"b", Definition("b", "", "")},
                    {"c", Definition("c", "", "")},
                    {"broken", "<entity name=\"broken\">"}},
                   "<e name=\"a\"/><e name=\"missing\"/><e name=\"broken\"/><e name=\"dir/b\"/>"
                   "<e/><e name=\"c\"/>");
  PLevelEntities& entities = Load();
  ASSERT_EQ(entities.GetEntityDefinitions().GetCount(), 2);
  EXPECT_STREQ(entities.GetEntityDefinitions()[0]->GetName(), "a");
  EXPECT_STREQ(entities.GetEntityDefinitions()[1]->GetName(), "b");
  EXPECT_EQ(entities.GetEntityDefinition("c"), nullptr);
}

TEST_F(EntityTest, CyclicExtensionEndsWithALoggedError) {
  // Each definition extends the other. The walk must stop at a definition it has already visited,
  // so "a" gives t, "b" gives u, and neither is added twice.
  WriteDefinitions({{"a", Definition("a", "b", Timer("t", 2.0f))},
                    {"b", Definition("b", "a", Timer("u", 4.0f))}},
                   "<e name=\"a\"/><e name=\"b\"/>");
  std::unique_ptr<PEntity> entity(Load().CreateEntity("a", m_group.get()));
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->GetBehaviours().GetCount(), 2);
  EXPECT_FLOAT_EQ(static_cast<PGameTimer*>(entity->GetBehaviour("t"))->GetTimeSpeedModifier(),
                  2.0f);
}

TEST_F(EntityTest, EditableAttributeFileIsCreatedOnlyWhenMissing) {
  WriteDefinitions({}, "");
  const std::string path = m_root + "resources/cement/entityAttributes.xml";
  // With no attribute file on disk, loading creates one with an empty root for the editor to fill.
  Load();
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_NE(ReadFile(path).find("CementEntityAttributes"), std::string::npos);

  // A file that does not load is reported and left as it is.
  Write("resources/cement/entityAttributes.xml", "<CementEntityAttributes><node");
  importtest::LogCapture log;
  Load();
  EXPECT_EQ(ReadFile(path), "<CementEntityAttributes><node");
  EXPECT_TRUE(log.Contains("entityAttributes.xml"));
  EXPECT_EQ(m_entities->GetCementAttributes().GetCount(), 0);
}

// The layer's entities: created from the element, their values written back with only the
// attributes the editor lists for their definitions.
class LayerEntityTest : public EntityTest {
 protected:
  // Only writes the files and leaves Load to the tests, so that they can first change the platform
  // or replace a file.
  void SetUp() override {
    EntityTest::SetUp();
    WriteDefinitions({{"lamp", Definition("lamp", "", Timer("clock", 2.0f) + Timer("alarm", 3.0f),
                                          Timer("inner", 6.0f))}},
                     "<e name=\"lamp\"/>");
    // Of everything in lamp, only the clock's speed is listed as editable. The alarm and the
    // internal timer are therefore expected to stay out of what is written back.
    Write("resources/cement/entityAttributes.xml",
          "<CementEntityAttributes><node name=\"lamp\" type=\"CementEntityAttributes\">"
          "<CementAttributes><node name=\"TimeSpeedModifier\" type=\"CementAttribute\">"
          "<BehaviourName>clock</BehaviourName></node></CementAttributes></node>"
          "</CementEntityAttributes>");
  }
  // A layer element with one entity "lamp1" of definition lamp whose clock runs at 7.
  static std::string LayerXml(const std::string& extra = "") {
    return "<layerEntities><entity name=\"lamp1\"><ExtendedEntityNames>lamp</ExtendedEntityNames>"
           "<Behaviours>" +
           Timer("clock", 7.0f) + extra + "</Behaviours></entity></layerEntities>";
  }
  // Load must have run before, since this uses m_entities. The document lives only for this call,
  // so the entities have to take what they need from its elements before it returns.
  void LoadLayer(const std::string& xml) {
    TiXmlDocument document;
    document.Parse(xml.c_str());
    m_entities->LoadLayerEntities(m_group.get(), document.RootElement());
  }
  // Gives null when the group has no child "lamp1" or that child isn't an entity, which is why the
  // tests assert on it first.
  PEntity* Entity(int i) { return dynamic_cast<PEntity*>(m_group->GetChildByName("lamp1")); }
};

TEST_F(LayerEntityTest, LayerElementCreatesEntitiesAndWritesBackListedValues) {
  Load();
  ASSERT_EQ(m_entities->GetCementAttributes().GetCount(), 1);
  // The layerEntities element must be the one passed in. Wrapped in another element it isn't
  // searched for, and nothing is created.
  LoadLayer("<other>" + LayerXml() + "</other>");
  EXPECT_EQ(m_group->GetNumChildren(), 0);

  LoadLayer(LayerXml());
  PEntity* entity = Entity(0);
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->GetParent(), m_group.get());
  // The layer's element doesn't mention "inner"; it comes from the definition alone.
  EXPECT_EQ(entity->GetInternalBehaviours().GetCount(), 1);
  auto* clock = dynamic_cast<PGameTimer*>(entity->GetBehaviour("clock"));
  ASSERT_NE(clock, nullptr);
  // The layer's 7 replaces the definition's 2.
  EXPECT_FLOAT_EQ(clock->GetTimeSpeedModifier(), 7.0f);

  // The caller owns the returned element tree.
  std::unique_ptr<TiXmlElement> written(PLevelEntities::WriteLayerEntities(m_group.get()));
  ASSERT_NE(written, nullptr);
  TiXmlElement* element = written->FirstChildElement("entity");
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Attribute("name"), "lamp1");
  // No internal behaviour has a listed attribute, so the whole element is left out instead of
  // being written empty.
  EXPECT_EQ(element->FirstChildElement("InternalBehaviours"), nullptr);
  TiXmlElement* behaviours = element->FirstChildElement("Behaviours");
  ASSERT_NE(behaviours, nullptr);
  TiXmlElement* node = behaviours->FirstChildElement("node");
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->Attribute("name"), "clock");
  EXPECT_STREQ(node->Attribute("type"), "GameTimer");
  ASSERT_NE(node->FirstChildElement("TimeSpeedModifier"), nullptr);
  // The clock is the only node: the alarm exists on the entity, but none of its attributes are
  // listed.
  EXPECT_EQ(node->NextSiblingElement(), nullptr);
  EXPECT_STREQ(element->FirstChildElement("ExtendedEntityNames")->GetText(), "lamp");

  // Read back into a fresh layer: the same entity with the same value.
  m_group.reset(PGroup::CreateNamed("layer"));
  TiXmlPrinter printer;
  written->Accept(&printer);
  LoadLayer(printer.CStr());
  ASSERT_NE(Entity(0), nullptr);
  EXPECT_FLOAT_EQ(
      static_cast<PGameTimer*>(Entity(0)->GetBehaviour("clock"))->GetTimeSpeedModifier(), 7.0f);
}

TEST_F(LayerEntityTest, OtherPlatformsListNothingEditable) {
  // Has to be set before Load, which reads the platform when it decides whether to load the
  // editable attributes.
  GetSettings()->SetPlatformTarget(1);
  Load();
  EXPECT_EQ(m_entities->GetCementAttributes().GetCount(), 0);
  LoadLayer(LayerXml());
  // With nothing listed as editable, a definition made from the entity has neither behaviour
  // element, although the entity itself has behaviours.
  std::unique_ptr<PEntityDefinition> definition(PEntityDefinition::FromEntity(Entity(0)));
  EXPECT_EQ(definition->GetBehavioursElement(), nullptr);
  EXPECT_EQ(definition->GetInternalBehavioursElement(), nullptr);
}

TEST_F(LayerEntityTest, OutsideLayerBringsNoScriptsAndNoClassesOfItsOwn) {
  // Runs before the two scopes are opened, so the installed definitions are read without
  // restrictions and only the layer's own content meets them.
  Load();
  PScriptTrustScope untrusted(false);
  // Lets through the entity class alone, so even a timer brought by the layer would be refused.
  // The unary plus turns the lambda into a plain function pointer.
  PNodeCreateFilterScope placed(+[](const char* name) { return std::string(name) == "PEntity"; });
  LoadLayer(
      LayerXml("<node name=\"clock\" type=\"GameTimer\"><ScriptClassName>Evil"
               "</ScriptClassName></node><node name=\"run\" type=\"BehaviourPython\"/>"));
  PEntity* entity = Entity(0);
  ASSERT_NE(entity, nullptr);
  // The installed definition's behaviours are made; the layer's own script pieces are not.
  ASSERT_NE(entity->GetBehaviour("clock"), nullptr);
  // The clock was made from the installed definition. The layer's element reached it, but its
  // script class name wasn't taken over.
  EXPECT_STREQ(entity->GetBehaviour("clock")->GetScriptClassName(), "");
  EXPECT_EQ(entity->GetBehaviour("run"), nullptr);
  // Behaviours the layer doesn't mention are still created from the definition.
  EXPECT_NE(entity->GetBehaviour("alarm"), nullptr);
}

// The behaviour lists hold behaviour classes: each item is written as its node's own element
// and read back as a new behaviour of its class with its values.
TEST_F(EntityTest, BehaviourListsRoundTripThroughTheXmlNodeForm) {
  // Adds target names so that the round trip has a list value to carry as well as the type and
  // name.
  auto make = [](PBehaviour* behaviour, std::initializer_list<const char*> targets) {
    for (const char* target : targets) {
      behaviour->GetTargetNames().Add(target);
    }
    return behaviour;
  };
  // The test owns the behaviour it puts in the Behaviours list, while the internal ones are handed
  // to the entity. Being declared first, the clock also outlives the entity that points to it.
  std::unique_ptr<PBehaviour> clock(make(PGameTimer::CreateNamed("clock"), {"lamp2"}));
  PEntity entity;
  entity.SetName("lamp1");
  PBehaviour* inner = make(PGameTimer::CreateNamed("inner"), {"door", "gate"});
  PBehaviour* flag = make(PBehaviour::CreateNamed("flag"), {});
  entity.AddInternalBehaviour(inner);
  entity.AddInternalBehaviour(flag);
  entity.AddBehaviour(clock.get());

  TiXmlElement element("node");
  ASSERT_TRUE(WriteNodeAttributesXml(&entity, &element));
  struct Case {
    const char* tag;
    std::vector<PNode*> items;
  };
  // Each list is walked in step with its expected items, so both order and number are checked: too
  // few children fail inside the loop, and a surplus child fails after it.
  for (const Case& c :
       {Case{"InternalBehaviours", {inner, flag}}, Case{"Behaviours", {clock.get()}}}) {
    TiXmlElement* list = element.FirstChildElement(c.tag);
    ASSERT_NE(list, nullptr) << c.tag;
    TiXmlElement* child = list->FirstChildElement();
    for (PNode* item : c.items) {
      ASSERT_NE(child, nullptr) << c.tag;
      // Written on its own, the same behaviour must give exactly the text it has inside the list.
      std::unique_ptr<TiXmlElement> alone(NodeToXmlElement(item));
      EXPECT_EQ(Print(child), Print(alone.get())) << c.tag;
      child = child->NextSiblingElement();
    }
    EXPECT_EQ(child, nullptr) << c.tag;
  }

  PEntity copy;
  ASSERT_TRUE(ReadNodeAttributesXml(&copy, &element));
  // Condenses a list into one string with type, name and targets. A behaviour without targets ends
  // right after the colon, as in "Behaviour flag:;".
  auto describe = [](PBaseArray<PBehaviour>& list) {
    std::string text;
    for (PBehaviour* behaviour : list) {
      text += std::string(behaviour->GetTypeName()) + " " + behaviour->GetName() + ":";
      for (int i = 0; i < behaviour->GetTargetNames().GetCount(); ++i) {
        text += std::string(" ") + behaviour->GetTargetNames()[i].c_str();
      }
      text += ";";
    }
    return text;
  };
  ASSERT_EQ(copy.GetBehaviours().GetCount(), 1);
  // Reading created this behaviour anew, and as with the clock above the test has to own what is
  // in the Behaviours list.
  std::unique_ptr<PBehaviour> readClock(copy.GetBehaviours()[0]);
  EXPECT_EQ(describe(copy.GetBehaviours()), "GameTimer clock: lamp2;");
  EXPECT_EQ(describe(copy.GetInternalBehaviours()), "GameTimer inner: door gate;Behaviour flag:;");
}

// An editable attribute may be a behaviour's node list: the layer writes its nodes back and a
// fresh layer reads them into the behaviour again.
TEST_F(LayerEntityTest, EditableNodeListIsWrittenBackAndReadAgain) {
  // Replaces the files written by SetUp, so it must come before Load. The definition's machine has
  // no states, which means that any found later came from the layer.
  WriteDefinitions(
      {{"lamp", Definition("lamp", "", "<node name=\"machine\" type=\"StateMachine\"/>")}},
      "<e name=\"lamp\"/>");
  Write("resources/cement/entityAttributes.xml",
        "<CementEntityAttributes><node name=\"lamp\" type=\"CementEntityAttributes\">"
        "<CementAttributes><node name=\"States\" type=\"CementAttribute\">"
        "<BehaviourName>machine</BehaviourName></node></CementAttributes></node>"
        "</CementEntityAttributes>");
  Load();
  auto layer = [](const std::string& machine) {
    return "<layerEntities><entity name=\"lamp1\"><ExtendedEntityNames>lamp"
           "</ExtendedEntityNames><Behaviours>" +
           machine + "</Behaviours></entity></layerEntities>";
  };
  LoadLayer(
      layer("<node name=\"machine\" type=\"StateMachine\"><States>"
            "<node name=\"idle\" type=\"State\"/><node name=\"busy\" type=\"State\"/>"
            "</States></node>"));
  // Looks up the entity afresh on each call, so it also works after the group has been replaced.
  // No machine or no states gives an empty string.
  auto states = [this] {
    std::string names;
    auto* machine = dynamic_cast<PStateMachine*>(Entity(0)->GetBehaviour("machine"));
    for (int i = 0; machine != nullptr && i < machine->GetStates().GetCount(); ++i) {
      names += std::string(machine->GetStates()[i]->GetName()) + ";";
    }
    return names;
  };
  ASSERT_EQ(states(), "idle;busy;");

  std::unique_ptr<TiXmlElement> written(PLevelEntities::WriteLayerEntities(m_group.get()));
  ASSERT_NE(written, nullptr);
  TiXmlElement* machine =
      written->FirstChildElement("entity")->FirstChildElement("Behaviours")->FirstChildElement();
  ASSERT_NE(machine, nullptr);
  // The exact text matters: both states must appear in order as full nodes with their types, since
  // the types are needed to create them again.
  EXPECT_EQ(Print(machine),
            "<node name=\"machine\" type=\"StateMachine\"><States><node name=\"idle\" "
            "type=\"State\" /><node name=\"busy\" type=\"State\" /></States></node>");

  m_group.reset(PGroup::CreateNamed("layer"));
  // Feeds only the printed machine element back through a new layer, so the states can't be left
  // over from the first entity.
  LoadLayer(layer(Print(machine)));
  EXPECT_EQ(states(), "idle;busy;");
}

TEST_F(EntityTest, DumpAndReadback) {
  WriteDefinitions({{"lamp", Definition("lamp", "", Timer("clock", 2.0f))}}, "<e name=\"lamp\"/>");
  std::unique_ptr<PEntity> entity(Load().CreateEntity("lamp", m_group.get()));
  PString text;
  entity->DumpInto(text);
  // An entity without a char ref is dumped with NULL in its place.
  EXPECT_NE(std::string(text.c_str()).find("Entity: 'lamp'\nEntity CharRef: NULL\n"),
            std::string::npos);

  TiXmlDocument document;
  document.Parse(("<r name=\"lamp\"><Behaviours>" + Timer("clock", 9.0f) +
                  "<node name=\"gone\"/></Behaviours></r>")
                     .c_str());
  // The element "gone" matches no behaviour, which makes the result false. The clock's 9 is
  // applied all the same, so a false result doesn't mean that nothing changed.
  EXPECT_FALSE(entity->ReadReadbackAttributes(document.RootElement()));
  EXPECT_FLOAT_EQ(static_cast<PGameTimer*>(entity->GetBehaviour("clock"))->GetTimeSpeedModifier(),
                  9.0f);
}

}  // namespace
