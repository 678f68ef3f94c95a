/*
 * Runs character imports against a fake character owner and checks what the global import master
 * leaves behind. The fixture loads a level, installs the fake and wraps ImportCharacter in a short
 * helper. The fake makes and deletes characters, noting the import group and the texture
 * dictionary that are current at the moment of deletion. Other tests cover the animation lists and
 * the stack of texture dictionaries. The master outlives a single test, so TearDown empties it
 * before the level goes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../level/LevelTestSupport.h"
#include "ImportTestSupport.h"
#include "render/stream/PStream.h"
#include "engine/PSettings.h"
#include "render/rw/RwTexDictionary.h"
#include "render/rw/RwTexture.h"
#include "scene/import/PImportMaster.h"
#include "scene/import/PSceneLoader.h"
#include "scene/import/PTextureDictionary.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace {

// A character is a group that answers itself as its character.
class FakeCharacter : public PGroup {
 public:
  PGroup* GetCharacter() override { return this; }
};

// Characters as the import master sees them, with what happens to them recorded.
class FakeCharacters : public PNullImportCharacters {
 public:
  // The name is recorded before anything else, so a test can tell an import that failed after
  // making a character from one that never made any.
  PGroup* CreateCharacter(const char* name) override {
    created.push_back(name);
    auto* character = new FakeCharacter;
    character->SetName(name);
    return character;
  }
  void DeleteCharacter(PGroup* character) override {
    // The state while the half-built character goes: still the import's own.
    groupAtDelete = GetImportMaster().GetCurrentImportGroup();
    dictionaryAtDelete = RwTexDictionary::GetCurrent();
    deleted = true;
    delete character;
  }
  void SetTextureDictionary(PGroup* character, PTextureDictionary* dictionary) override {
    // The added reference is the one that Release gives back. Taking it before the reset keeps the
    // dictionary alive even if the same one is set twice.
    dictionary->AddRef();
    textures.reset(dictionary);
  }
  std::vector<std::string> created;
  bool deleted = false;
  PGroup* groupAtDelete = nullptr;
  RwTexDictionary* dictionaryAtDelete = nullptr;
  struct Release {
    void operator()(PTextureDictionary* d) const { d->Release(); }
  };
  std::unique_ptr<PTextureDictionary, Release> textures;
};

class ImportMasterTest : public leveltest::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    // The fake is installed before the level loads, so characters needed from then on come from
    // it.
    InstallImportCharacters(&m_characters);
    m_level = Load();
    ASSERT_NE(m_level, nullptr);
  }
  void TearDown() override {
    // Lists, dictionaries and the current group live in the global master and would carry over
    // into the next test. The group is set to null because tests point it at objects on their own
    // stack.
    GetImportMaster().Clear();
    GetImportMaster().ClearAnimationLists();
    GetImportMaster().SetCurrentImportGroup(nullptr);
    InstallImportCharacters(nullptr);
    LevelTest::TearDown();
  }
  PGroup* Import(const char* name, int useDictionary = 0) {
    PImportSettings settings;
    settings.ImportLights = 0;
    PGroup* character =
        GetImportMaster().ImportCharacter(name, &settings, useDictionary, 0, nullptr);
    // ImportCharacter puts ImportLights in the passed settings back to 1. The helper checks this
    // after successful and failed imports alike.
    EXPECT_EQ(settings.ImportLights, 1);
    return character;
  }
  FakeCharacters m_characters;
  PLevel* m_level = nullptr;
};

TEST_F(ImportMasterTest, FailedImportRestoresTheImportState) {
  // The scene file is found, the model is not: the half-built character goes.
  GetSettings()->SetLoadCharBinaries(0);
  // An empty scene file is enough to get past the search, so the import makes its character and
  // then fails on the model.
  Write("characters/hero.prc", "");
  RwTexDictionary* before = RwTexDictionary::Create();
  // The dictionary, the search path and the group get values that are easy to recognise, so that
  // the checks below can tell restored state from cleared state.
  RwTexDictionary::SetCurrent(before);
  SetTextureSearchPath("before\\;");
  PGroup group;
  GetImportMaster().SetCurrentImportGroup(&group);

  EXPECT_EQ(Import("hero"), nullptr);
  ASSERT_EQ(m_characters.created.size(), 1u);
  EXPECT_TRUE(m_characters.deleted);
  // Deletion runs before the caller's state comes back: at that moment neither the group nor the
  // dictionary is the caller's. Restoring earlier would let the character's cleanup act on the
  // wrong ones.
  EXPECT_NE(m_characters.groupAtDelete, &group);
  EXPECT_NE(m_characters.dictionaryAtDelete, before);
  EXPECT_EQ(RwTexDictionary::GetCurrent(), before);
  EXPECT_STREQ(GetTextureSearchPath(), "before\\;");
  EXPECT_EQ(GetImportMaster().GetCurrentImportGroup(), &group);
  RwTexDictionary::Destroy(before);
}

TEST_F(ImportMasterTest, PackedCharacterIsFoundWithTheSuffixFirst) {
  GetSettings()->SetLoadCharBinaries(1);
  GetSettings()->SetClumpInstancing(1);
  GetSettings()->SetFileNameSuffix("Touch");
  // This empty file only has to be found by the search, under the name with the suffix.
  Write("characters/heroTouch.pcb", "");
  {
    // With clump instancing the record is read from the "_win" file; the name stays.
    PGroup stored;
    stored.SetName("stored");
    auto* body = new PObject;
    body->SetName("body");
    stored.AddChild(body);
    PStream stream;
    ASSERT_EQ(stream.OpenWrite((m_root + "characters/heroTouch_win.pcb").c_str()), 1);
    stored.WriteToStream(&stream);
    ASSERT_EQ(stream.Close(), 1);
  }
  std::unique_ptr<PGroup> hero(Import("hero"));
  ASSERT_NE(hero, nullptr);
  // The name comes from the file that was found, "heroTouch", and not from the stored record,
  // which calls itself "stored".
  EXPECT_STREQ(hero->GetName(), "heroTouch");
  EXPECT_NE(hero->GetChildByName("body"), nullptr);
  EXPECT_NE(m_characters.textures, nullptr);
  EXPECT_EQ(GetImportMaster().GetCurrentImportGroup(), nullptr);

  importtest::LogCapture log;
  EXPECT_EQ(Import("villain"), nullptr);
  // When neither name exists, the message gives the plain name without the suffix. The created
  // count stays at 1, so no character is made before a file is found.
  EXPECT_TRUE(log.Contains("villain.pcb")) << log.Text();
  EXPECT_FALSE(log.Contains("villainTouch")) << log.Text();
  EXPECT_EQ(m_characters.created.size(), 1u);
}

TEST_F(ImportMasterTest, DictionaryImportNeverTouchesFiles) {
  GetSettings()->SetLoadCharDictionary(1);
  // The scene file is there on purpose: an import from the dictionary must fail without falling
  // back to it, and without making a character.
  Write("characters/hero.prc", "");
  GetImportMaster().LoadCharDictionary(m_root.c_str());
  EXPECT_EQ(Import("hero", 1), nullptr);
  EXPECT_TRUE(m_characters.created.empty());
}

TEST_F(ImportMasterTest, AnimationListsAndTrackPlacement) {
  // With no current import group the answer is 1.
  EXPECT_EQ(GetImportMaster().TracksWithClips(), 1);
  GetImportMaster().AddAnimation("hero", "walk");
  GetImportMaster().AddAnimation("hero", "walk");
  GetImportMaster().AddAnimation("hero", "run");
  // Adding "walk" twice keeps one entry, so three calls give a list of 2. An unknown character
  // gets an empty list.
  EXPECT_EQ(GetImportMaster().GetAnimationList("hero").GetCount(), 2);
  EXPECT_EQ(GetImportMaster().GetAnimationList("nobody").GetCount(), 0);

  FakeCharacter hero;
  hero.SetName("hero");
  GetImportMaster().SetCurrentImportGroup(&hero);
  EXPECT_EQ(GetImportMaster().TracksWithClips(), 1);
  // The list is looked up by the group's name at the time of the call, so renaming the same group
  // to one without a list turns 1 into 0.
  hero.SetName("nobody");
  EXPECT_EQ(GetImportMaster().TracksWithClips(), 0);
}

TEST_F(ImportMasterTest, TextureDictionaryStack) {
  GetSettings()->SetDestroyTexturesOnRemoveLevel(1);
  PImportMaster& master = GetImportMaster();
  // Starts the counts below from zero, whatever loading the level in SetUp left on the stack.
  master.Clear();
  // No such file exists, so the result is 0, but an empty dictionary is still pushed and made
  // current. Each push therefore needs its pop, even after a failed load.
  EXPECT_EQ(master.LoadTextureDictionary((m_root + "global").c_str()), 0);
  PTextureDictionary* first = master.GetCurrentTextureDictionary();
  master.LoadTextureDictionary((m_root + "levels/city").c_str());
  EXPECT_EQ(master.GetTextureDictionaryCount(), 2);
  EXPECT_EQ(RwTexDictionary::GetCurrent(), master.GetCurrentTextureDictionary()->GetDictionary());
  master.PopTextureDictionary();
  EXPECT_EQ(master.GetCurrentTextureDictionary(), first);
  EXPECT_EQ(RwTexDictionary::GetCurrent(), first->GetDictionary());
  // With dictionaries kept over levels, the current one stays.
  GetSettings()->SetDestroyTexturesOnRemoveLevel(0);
  // The result is 1 though there is no "other" file: nothing is read or pushed, and the count
  // stays at 1.
  EXPECT_EQ(master.LoadTextureDictionary((m_root + "other").c_str()), 1);
  EXPECT_EQ(master.GetTextureDictionaryCount(), 1);
  master.Clear();
  EXPECT_EQ(master.GetTextureDictionaryCount(), 0);
  EXPECT_EQ(master.GetCurrentTextureDictionary(), nullptr);
}

}  // namespace
