// The save-game tree and the game state's save and load through the application's save slot:
// defaults, description texts, round trip, the slot's size, and refused slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/IResourceMaster.h"
#include "engine/LogCapture.h"
#include "engine/PSettings.h"
#include "GameStateFixture.h"
#include "gamemodule/PSaveGameData.h"
#include "registry/RegisterTypes.h"
#include "render/stream/PStream.h"
#include "scene/level/PMainGroup.h"
#include "services/save/CSaveSlot.h"

namespace {

// Localised texts from a table.
class TableTexts : public PNullResourceMaster {
 public:
  std::map<std::string, std::string> texts;
  const char* GetText(const char* keyPath, int) override {
    auto it = texts.find(keyPath);
    return it != texts.end() ? it->second.c_str() : nullptr;
  }
};

float g_now = 0.0f;
float TestClock() { return g_now; }

class SaveGameTest : public GameStateFixture {
 protected:
  void SetUp() override {
    g_now = 100.0f;
    PSGData::SetClock(&TestClock);
    char dir[] = "/tmp/korvanta-save-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_folder = dir;
    m_slot = new CSaveSlot(CSaveSlot::kApplicationCapacity);
    m_slot->SetFolder(m_folder.c_str());
    SetApplicationSaveSlot(m_slot);
    m_texts.texts = {{"global/saveLoad/playTime", "Play time %d:%d:%d"},
                     {"global/saveLoad/profileDetails", "Profiles: %s"},
                     {"global/saveLoad/noProfilesDetails", "No profiles"}};
    InstallResourceMaster(&m_texts);
    GameStateFixture::SetUp();
  }
  void TearDown() override {
    GameStateFixture::TearDown();
    SetApplicationSaveSlot(nullptr);
    delete m_slot;
    InstallResourceMaster(nullptr);
    PSGData::SetClock(nullptr);
    std::filesystem::remove_all(m_folder);
  }
  std::string DataFile() const { return m_folder + "/datasav0.bin"; }
  std::vector<char> ReadDataFile() const {
    std::ifstream in(DataFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void WriteDataFile(const std::vector<char>& bytes) const {
    std::ofstream(DataFile(), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  // A saved game whose first profile is "Ana" (used) and whose music volume is 0.25.
  void SaveKnownGame() {
    ASSERT_EQ(m_state->SaveNewGame(0), 1);
    PSGData* data = m_state->GetSaveData();
    data->GetProfiles()[0]->SetName("Ana");
    data->GetProfiles()[0]->SetUsed(true);
    data->GetPreferences()->SetMusicVol(0.25f);
    data->SetPlayTime(42.0f);
    ASSERT_EQ(m_state->SaveGame(0, 0), 1);
  }

  // Stores a fresh game's record, with the float the tree holds as marker (set by mark)
  // overwritten by bad, into the slot with a correct check.
  template <typename Mark>
  void StoreRecordWithFloat(Mark mark, float marker, float bad) {
    PSGData tree;
    tree.InitDefaults();
    mark(tree, marker);
    PStream stream;
    stream.OpenWriteMemory();
    stream.SetWriteNames(true);
    tree.WriteToStream(&stream);
    const std::uint32_t length = stream.GetWriteCount();
    std::string record(reinterpret_cast<const char*>(stream.GetMemory().data), length);
    stream.Close();
    const std::size_t at = record.find(std::string(reinterpret_cast<const char*>(&marker), 4));
    ASSERT_NE(at, std::string::npos);
    std::memcpy(record.data() + at, &bad, 4);
    ASSERT_EQ(PGameState::StoreSaveRecord(*m_slot, record.data(), length), 1);
    ASSERT_EQ(m_slot->Write("", ""), 1);
  }

  std::string m_folder;
  CSaveSlot* m_slot = nullptr;
  TableTexts m_texts;
};

TEST_F(SaveGameTest, ANewSaveHoldsFifteenResetProfilesAndTheCurrentVolumes) {
  GetSettings()->SetOptionsMusicVolume(0.5f);
  GetSettings()->SetVoiceGain(0.4f);
  GetSettings()->SetOptionsSoundVolume(0.3f);
  ASSERT_EQ(m_state->GetSaveData(), nullptr);
  ASSERT_EQ(m_state->SaveNewGame(0), 1);
  PSGData* data = m_state->GetSaveData();
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->GetProfiles().GetCount(), 15);
  for (PSGProfile* profile : data->GetProfiles()) {
    EXPECT_STREQ(profile->GetName(), "");
    EXPECT_EQ(profile->GetUsed(), 0);
    EXPECT_EQ(profile->GetWiiUsed(), 0);
    EXPECT_EQ(profile->GetIsFirstTimeSetup(), 1);
  }
  EXPECT_FLOAT_EQ(data->GetPreferences()->GetMusicVol(), 0.5f);
  EXPECT_FLOAT_EQ(data->GetPreferences()->GetSpeechVol(), 0.4f);
  EXPECT_FLOAT_EQ(data->GetPreferences()->GetFXVol(), 0.3f);
  EXPECT_EQ(std::filesystem::file_size(DataFile()),
            std::uintmax_t(CSaveSlot::kApplicationCapacity));
  // The game state hands the tree out by name.
  EXPECT_EQ(m_state->GetAttribute("SaveData"), data);
}

TEST_F(SaveGameTest, DescriptionShowsWholeHoursMinutesSecondsAndTheUsedProfiles) {
  PSGData data;
  data.SetPlayTime(3725.5f);
  PString title;
  PString details;
  data.GetDescription(title, details);
  EXPECT_STREQ(title.c_str(), "Play time 1:2:5");
  EXPECT_STREQ(details.c_str(), "No profiles");

  data.InitDefaults();
  data.GetProfiles()[0]->SetName("Ana");
  data.GetProfiles()[0]->SetUsed(true);
  data.GetProfiles()[3]->SetName("Bo");
  data.GetProfiles()[3]->SetUsed(true);
  g_now += 10.0f;  // the play time runs on with the clock
  data.GetDescription(title, details);
  EXPECT_STREQ(title.c_str(), "Play time 1:2:15");
  EXPECT_STREQ(details.c_str(), "Profiles: Ana, Bo");

  // A play time past what an int holds shows the most seconds there are, negative ones none.
  for (const auto& [seconds, shown] :
       {std::pair{1.5e29f, "Play time 596523:14:7"}, std::pair{-5.0f, "Play time 0:0:0"}}) {
    PSGData other;
    other.SetPlayTime(seconds);
    other.GetDescription(title, details);
    EXPECT_STREQ(title.c_str(), shown) << seconds;
  }
}

TEST(LocalisedFormat, ValuesFillOnlyTheirOwnConversions) {
  const int ints[3] = {1, 2, 5};
  const char* const texts[1] = {"Ana"};
  const struct {
    const char* format;
    const char* out;
  } cases[] = {
      {"%d:%02d:%02d", "1:02:05"},  {"%d %% %s", "1 % Ana"},
      {"%s %s", "Ana %s"},           // a text without a value stays literal
      {"%d %x %n %d", "1 %x %n 2"},  // unknown conversions are copied, never read
      {"%d%d%d%d", "125%d"},        {"trailing %", "trailing %"},
  };
  for (const auto& c : cases) {
    PString out;
    FormatLocalisedText(out, c.format, ints, 3, texts, 1);
    EXPECT_STREQ(out.c_str(), c.out) << c.format;
  }
}

TEST_F(SaveGameTest, SaveAndLoadRoundTripAndLoadingAppliesTheVolumes) {
  SaveKnownGame();
  PSGData* saved = m_state->GetSaveData();
  saved->GetProfiles()[0]->SetName("changed after saving");
  GetSettings()->SetMusicGain(0.9f);

  ASSERT_EQ(m_state->LoadGame(0), 1);
  PSGData* loaded = m_state->GetSaveData();
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(loaded, saved);
  ASSERT_EQ(loaded->GetProfiles().GetCount(), 15);
  EXPECT_STREQ(loaded->GetProfiles()[0]->GetName(), "Ana");
  EXPECT_EQ(loaded->GetProfiles()[0]->GetUsed(), 1);
  EXPECT_EQ(loaded->GetProfiles()[1]->GetUsed(), 0);
  EXPECT_FLOAT_EQ(loaded->GetPlayTime(), 42.0f);
  EXPECT_FLOAT_EQ(loaded->GetPreferences()->GetMusicVol(), 0.25f);
  EXPECT_FLOAT_EQ(GetSettings()->GetMusicGain(), 0.25f);
  EXPECT_FLOAT_EQ(GetSettings()->GetOptionsMusicVolume(), 0.25f);
}

TEST_F(SaveGameTest, SavingWithoutATreeMakesOne) {
  ASSERT_EQ(m_state->SaveGame(0, 0), 1);
  ASSERT_NE(m_state->GetSaveData(), nullptr);
  EXPECT_EQ(m_state->GetSaveData()->GetProfiles().GetCount(), 15);
}

TEST_F(SaveGameTest, ATreeLargerThanTheSlotIsNotWrittenAndTheOldSaveStays) {
  SaveKnownGame();
  const std::vector<char> before = ReadDataFile();
  // 20 KB of profile names: the record no longer fits with its check.
  PSGData* data = m_state->GetSaveData();
  const std::string longName(1500, 'x');
  for (PSGProfile* profile : data->GetProfiles()) {
    profile->SetName(longName.c_str());
  }
  EXPECT_EQ(m_state->SaveGame(0, 0), 0);
  EXPECT_EQ(ReadDataFile(), before);
  EXPECT_EQ(m_state->GetSaveData(), data);  // the tree stays in memory
  ASSERT_EQ(m_state->LoadGame(0), 1);
  EXPECT_STREQ(m_state->GetSaveData()->GetProfiles()[0]->GetName(), "Ana");
}

TEST_F(SaveGameTest, DamagedSlotsAreRefusedAndThePreviousGameAndVolumesStay) {
  SaveKnownGame();
  const std::vector<char> good = ReadDataFile();
  ASSERT_EQ(good.size(), std::size_t(CSaveSlot::kApplicationCapacity));
  // The record's length is the header's second word.
  const std::uint32_t length = std::uint8_t(good[4]) | std::uint8_t(good[5]) << 8 |
                               std::uint8_t(good[6]) << 16 |
                               std::uint32_t(std::uint8_t(good[7])) << 24;
  ASSERT_GT(length, 100u);

  std::vector<std::vector<char>> damaged;
  damaged.emplace_back(good.begin(), good.begin() + good.size() / 2);  // truncated file
  for (std::uint32_t at : {0u, 4u, 13u, length / 2, length - 1, length + 2, length + 10}) {
    std::vector<char> flipped = good;
    flipped[at] = char(flipped[at] ^ 0x10);  // one bit flipped in the record or its check
    damaged.push_back(flipped);
  }
  damaged.emplace_back(good.size(), '\0');  // never written

  PSGData* current = m_state->GetSaveData();
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    GetSettings()->SetMusicGain(0.75f);
    WriteDataFile(damaged[i]);
    EXPECT_EQ(m_state->LoadGame(0), 0) << "case " << i;
    EXPECT_EQ(m_state->GetSaveData(), current) << "case " << i;
    EXPECT_FLOAT_EQ(GetSettings()->GetMusicGain(), 0.75f) << "case " << i;
  }
  std::filesystem::remove(DataFile());
  EXPECT_EQ(m_state->LoadGame(0), 0);
  EXPECT_EQ(m_state->GetSaveData(), current);
}

// A slot with a correct check whose music volume is not a finite number loads with the
// volume refused: the settings keep their gain and the preference its default.
TEST_F(SaveGameTest, NonFiniteVolumesInASlotAreRefusedAndTheGainStays) {
  const float marker = 0.123f;
  for (const float bad :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    StoreRecordWithFloat([](PSGData& tree, float v) { tree.GetPreferences()->SetMusicVol(v); },
                         marker, bad);

    GetSettings()->SetMusicGain(0.75f);
    GetSettings()->SetOptionsMusicVolume(0.75f);
    ASSERT_EQ(m_state->LoadGame(0), 1);
    EXPECT_FLOAT_EQ(GetSettings()->GetMusicGain(), 0.75f);
    EXPECT_FLOAT_EQ(GetSettings()->GetOptionsMusicVolume(), 0.75f);
    EXPECT_TRUE(std::isfinite(m_state->GetSaveData()->GetPreferences()->GetMusicVol()));
  }
}

// The play time, read by the save data's own record reader, refuses a value that is not a
// finite number as the attribute rows do: the game loads with its play time at the default
// and the description shows no garbage hours.
TEST_F(SaveGameTest, ANonFinitePlayTimeInASlotIsRefusedAndLogged) {
  for (const float bad :
       {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
    StoreRecordWithFloat([](PSGData& tree, float v) { tree.SetPlayTime(v); }, 4321.5f, bad);
    LogCapture log;
    ASSERT_EQ(m_state->LoadGame(0), 1);
    PSGData* loaded = m_state->GetSaveData();
    EXPECT_FLOAT_EQ(loaded->GetPlayTime(), PSGData().GetPlayTime());
    EXPECT_TRUE(log.Contains("'PlayTime' of SGData")) << log.Text();
    EXPECT_TRUE(log.Contains("is not a finite number")) << log.Text();
  }
}

// A slot whose record carries a correct check but names another class where a save class
// belongs is refused, and the other class is never created.
TEST_F(SaveGameTest, RecordsOfOtherClassesAreRefusedWithoutBeingCreated) {
  const struct {
    const char* from;
    const char* to;  // of the same length, so every record size stays right
  } cases[] = {
      {"PSGPreferences", "PLevelLocation"},  // its constructor would register it
      {"PSGProfile", "PGameState"},
      {"PSGData", "PSGDatx"},  // no class of that name
  };
  for (const auto& c : cases) {
    PSGData tree;
    tree.InitDefaults();
    PStream stream;
    stream.OpenWriteMemory();
    stream.SetWriteNames(true);
    tree.WriteToStream(&stream);
    const std::uint32_t length = stream.GetWriteCount();
    std::string record(reinterpret_cast<const char*>(stream.GetMemory().data), length);
    stream.Close();
    const std::size_t at = record.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    record.replace(at, std::strlen(c.to), c.to);
    ASSERT_EQ(PGameState::StoreSaveRecord(*m_slot, record.data(), length), 1);
    ASSERT_EQ(m_slot->Write("", ""), 1);

    EXPECT_EQ(m_state->LoadGame(0), 0) << c.to;
    EXPECT_EQ(m_state->GetSaveData(), nullptr) << c.to;
    EXPECT_EQ(m_state->GetLevelLocationPtr(), nullptr) << c.to;
  }
}

}  // namespace
