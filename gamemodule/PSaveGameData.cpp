/*
 * Holds the contents of a save slot as a tree of nodes and moves it to and from a stream. PSGData
 * owns the profiles and embeds the preferences and the global unlock, which in turn owns its
 * reward objects. Writing nests each part as a record of its own; reading goes through
 * ReadRecordInto, which checks class and size and sets the stream's error flag, so one damaged
 * record stops the rest of the load. InitDefaults fills a new game instead, and GetDescription
 * builds the slot's texts with FormatLocalisedText.
 */
#include "gamemodule/PSaveGameData.h"

#include <cstdio>
#include <cstring>

#include "core/PDataPaths.h"
#include "core/PSystem.h"
#include "engine/PConfigList.h"
#include "engine/PEngineLog.h"
#include "engine/IResourceMaster.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "gamemodule/PScriptLists.h"
#include "render/stream/PStream.h"

namespace {

// The smallest node record: a header by type id and an empty name.
constexpr std::uint32_t kMinRecordBytes = 12;

// For log messages: a stream without a file name still gets a readable label.
const char* StreamName(PStream* stream) {
  const char* name = stream->GetFileName().c_str();
  return *name != '\0' ? name : "(save slot)";
}

// Shared by all save data in the process; null means the system time. Set it before making a
// PSGData, since the constructor already takes a time stamp from it.
float (*g_clock)() = nullptr;
float Now() { return g_clock != nullptr ? g_clock() : GetTimeSeconds(); }

// count records of class T read into new nodes handed to add; false (error flag) at the
// first refused or damaged record, whose node is freed.
template <class T, class Add>
bool ReadOwnedRecords(PStream* stream, Add add) {
  std::int32_t count = 0;
  // The count is checked at 12 bytes per record before anything is allocated: with 120 bytes left,
  // a count of 11 would need 132 and is refused.
  if (!stream->ReadCount(count, kMinRecordBytes)) {
    PENGINE_ERROR("save data in '%s': a list claims more records than the bytes left",
                  StreamName(stream));
    stream->SetError("record count past the bytes left");
    return false;
  }
  for (int i = 0; i < count; ++i) {
    auto* node = new T;
    if (!PSGData::ReadRecordInto(stream, node)) {
      // Until add takes it the node belongs to this loop, so a failed one is freed here. Records
      // added earlier stay with their owner.
      delete node;
      return false;
    }
    add(node);
  }
  return true;
}

}  // namespace

// --- Unlocked object ---

PNODE_DESCRIPTION(PSGUnlockedObject) {
  using T = PSGUnlockedObject;
  // The attribute rows go through the class's setters, while the script actions for the two flags
  // store the number in the field as given.
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&T::m_eventParams, &T::m_eventParams>("EventParams").Listed(0),
      Attr::Int<&T::GetEventType, &T::SetEventType>("EventType").Listed(1),
      Attr::Bool<&T::GetUnlocked, &T::SetUnlocked>("Unlocked").Listed(2),
      Attr::Bool<&T::GetNew, &T::SetNew>("New").Listed(3),
      Script::Method<&T::GetEventType>("GetEventType"),
      Script::Action<&T::SetEventType>("SetEventType"),
      Script::Method<&T::GetEventParams>("GetEventParams"),
      Script::Action<+[](T& object, int index, const char* text) {
        SetScriptListAt(object.GetEventParams(), index, text);
      }>("SetEventParams"),
      Script::Method<&T::GetUnlocked>("GetUnlocked"),
      Script::Action<+[](T& object, int on) { object.m_unlocked = on; }>("SetUnlocked"),
      Script::Method<&T::GetNew>("GetNew"),
      Script::Action<+[](T& object, int on) { object.m_new = on; }>("SetNew"),
  };
  static constexpr PClassDescription kDescription{.typeName = "SGUnlockedObject", .rows = kRows};
};
PNODE_DEFINE(PSGUnlockedObject);

// A null target makes a new node of the same name. A target of another class gets just what
// PNode::Clone copies, because the cast is valid for this type alone.
PNode* PSGUnlockedObject::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PNode::Clone(target);
  if (target->IsOfType(s_typeId)) {
    auto* copy = static_cast<PSGUnlockedObject*>(target);
    copy->SetName(GetName());
    copy->SetEventType(m_eventType);
    copy->m_unlocked = m_unlocked;
  }
  return target;
}

// --- Profile ---

PNODE_DESCRIPTION(PSGProfile) {
  using T = PSGProfile;
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&T::GetIsFirstTimeSetup, &T::SetIsFirstTimeSetup>("IsFirstTimeSetup").Listed(0),
      Attr::Bool<&T::GetUsed, &T::SetUsed>("Used").Listed(1),
      Attr::Bool<&T::GetWiiUsed, &T::SetWiiUsed>("WiiUsed").Listed(2),
      Script::Method<&T::GetUsed>("GetUsed"),
      Script::Action<+[](T& profile, int on) { profile.m_used = on; }>("SetUsed"),
      Script::Method<&T::GetWiiUsed>("GetWiiUsed"),
      Script::Action<+[](T& profile, int on) { profile.m_wiiUsed = on; }>("SetWiiUsed"),
      Script::Method<&T::GetIsFirstTimeSetup>("GetIsFirstTimeSetup"),
      Script::Action<+[](T& profile, int on) { profile.m_isFirstTimeSetup = on; }>(
          "SetIsFirstTimeSetup"),
  };
  static constexpr PClassDescription kDescription{.typeName = "SGProfile", .rows = kRows};
};
PNODE_DEFINE(PSGProfile);

PNode* PSGProfile::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PNode::Clone(target);
  if (target->IsOfType(s_typeId)) {
    auto* copy = static_cast<PSGProfile*>(target);
    copy->SetName(GetName());
    copy->m_used = m_used;
  }
  return target;
}

// Empties the slot's name and both used flags; the first-time-setup flag keeps its value.
void PSGProfile::Reset() {
  SetName("");
  m_used = 0;
  m_wiiUsed = 0;
}

// --- Preferences ---

PNODE_DESCRIPTION(PSGPreferences) {
  using T = PSGPreferences;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::GetMusicVol, &T::SetMusicVol>("MusicVol").Listed(0),
      Attr::Float<&T::GetSpeechVol, &T::SetSpeechVol>("SpeechVol").Listed(1),
      Attr::Float<&T::GetFXVol, &T::SetFXVol>("FXVol").Listed(2),
      Script::Method<&T::GetMusicVol>("GetMusicVol"),
      Script::Method<&T::GetSpeechVol>("GetSpeechVol"),
      Script::Method<&T::GetFXVol>("GetFXVol"),
      Script::Action<&T::SetMusicVol>("SetMusicVol"),
      Script::Action<&T::SetSpeechVol>("SetSpeechVol"),
      Script::Action<&T::SetFXVol>("SetFXVol"),
  };
  static constexpr PClassDescription kDescription{.typeName = "SGPreferences", .rows = kRows};
};
PNODE_DEFINE(PSGPreferences);

// Stores the volume and also passes it to the settings, both as the saved option and as the
// current gain. The attribute row uses this setter, so setting the attribute changes the engine's
// volume too.
void PSGPreferences::SetMusicVol(float volume) {
  m_musicVol = volume;
  GetSettings()->SetOptionsMusicVolume(volume);
  GetSettings()->SetMusicGain(volume);
}

void PSGPreferences::SetSpeechVol(float volume) {
  m_speechVol = volume;
  GetSettings()->SetVoiceGain(volume);
}

void PSGPreferences::SetFXVol(float volume) {
  m_fxVol = volume;
  GetSettings()->SetOptionsSoundVolume(volume);
}

// Writes the fields directly instead of calling the setters, so values just read from the settings
// are not pushed back into them.
void PSGPreferences::InitFromSettings() {
  const PSettings* settings = GetSettings();
  m_musicVol = settings->GetOptionsMusicVolume();
  m_fxVol = settings->GetOptionsSoundVolume();
  m_speechVol = settings->GetVoiceGain();
}

// --- Global unlock ---

PNODE_DESCRIPTION(PSGGlobalUnlock) {
  using T = PSGGlobalUnlock;
  static void Append(T & unlock, PSGUnlockedObject * object) { unlock.AddReward(object); }
  // Has to count exactly what Write emits: 4 bytes for the number of rewards, then each reward's
  // record. Two rewards of 40 bytes give 84.
  static int Size(PStream * stream, PNode * node) {
    auto& unlock = static_cast<T&>(*node);
    int size = 4;
    for (PSGUnlockedObject* object : unlock.m_rewards) {
      size += object->GetStreamSize(stream);
    }
    return size;
  }
  static void Write(PStream * stream, PNode * node) {
    auto& unlock = static_cast<T&>(*node);
    stream->WriteInt(unlock.m_rewards.GetCount());
    for (PSGUnlockedObject* object : unlock.m_rewards) {
      object->WriteToStream(stream);
    }
  }
  // The old rewards are freed first, so a load replaces the list instead of adding to it. If a
  // record fails, the ones before it remain and the stream's error flag tells the caller.
  static void Read(PStream * stream, PNode * node) {
    auto& unlock = static_cast<T&>(*node);
    unlock.ClearRewards();
    ReadOwnedRecords<PSGUnlockedObject>(
        stream, [&](PSGUnlockedObject* object) { unlock.AddReward(object); });
  }
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&T::m_rewards, &Append>("PS3TrophyRewards").Listed(0),
      Script::NodeArray<&T::GetRewards, POwnedNodeListOps<PSGUnlockedObject, T, &T::GetRewards>>(
          "GetPS3TrophyRewards"),
  };
  static constexpr PClassDescription kDescription{.typeName = "SGGlobalUnlock",
                                                  .rows = kRows,
                                                  .block = PBlockForm::kCustom,
                                                  .blockSize = &Size,
                                                  .blockWrite = &Write,
                                                  .blockRead = &Read};
};
PNODE_DEFINE(PSGGlobalUnlock);

PSGGlobalUnlock::~PSGGlobalUnlock() { ClearRewards(); }

// Takes ownership: the object is deleted by ClearRewards or the destructor, so it must come from
// new and be in one list only. Null is ignored.
void PSGGlobalUnlock::AddReward(PSGUnlockedObject* object) {
  if (object != nullptr) {
    m_rewards.Add(object);
  }
}

void PSGGlobalUnlock::ClearRewards() {
  for (PSGUnlockedObject* object : m_rewards) {
    delete object;
  }
  m_rewards.Clear();
}

// Replaces the rewards with those in the data file. Each node that was read is either adopted by
// the list or deleted here, so none is left without an owner.
void PSGGlobalUnlock::LoadTrophyRewards() {
  ClearRewards();
  PString path = GetDataRootPath();
  path += kTrophyRewardsFile;
  PBaseArray<PNode> nodes;
  ReadConfigListBinary(path.c_str(), nodes);
  for (PNode* node : nodes) {
    if (node != nullptr && node->IsOfType(PSGUnlockedObject::s_typeId)) {
      AddReward(static_cast<PSGUnlockedObject*>(node));
    } else if (node != nullptr) {
      PENGINE_ERROR("'%s': a %s is no unlockable object (dropped)", path.c_str(),
                    node->GetTypeName());
      delete node;
    }
  }
}

// --- Save data ---

PNODE_DESCRIPTION(PSGData) {
  using T = PSGData;
  static void Append(T & data, PSGProfile * profile) { data.AddProfile(profile); }
  // The two fours are the play time and the profile count. A field added to Write has to be added
  // here and to Read as well, at the same place in the order.
  static int Size(PStream * stream, PNode * node) {
    auto& data = static_cast<T&>(*node);
    int size = 4 + 4;
    for (PSGProfile* profile : data.m_profiles) {
      size += profile->GetStreamSize(stream);
    }
    return size + data.m_preferences.GetStreamSize(stream) +
           data.m_globalUnlock.GetStreamSize(stream);
  }
  // The order is the format: play time, count, profiles, preferences, global unlock. Read takes
  // them in the same order, with no tags to find a part by.
  static void Write(PStream * stream, PNode * node) {
    auto& data = static_cast<T&>(*node);
    stream->WriteFloat(data.m_playTime);
    stream->WriteInt(data.m_profiles.GetCount());
    for (PSGProfile* profile : data.m_profiles) {
      profile->WriteToStream(stream);
    }
    data.m_preferences.WriteToStream(stream);
    data.m_globalUnlock.WriteToStream(stream);
  }
  static void Read(PStream * stream, PNode * node) {
    auto& data = static_cast<T&>(*node);
    // Read into a local first, so a cut-off stream or a refused value leaves the present play time
    // as it was.
    const float playTime = stream->ReadFloat();
    if (stream->HasError()) {
      return;
    }
    if (PAttrFiniteOrRefused(stream, node, "PlayTime", &playTime, 1)) {
      data.m_playTime = playTime;
    }
    data.ClearProfiles();
    // After a failed record the position in the stream means nothing for the next part, so reading
    // ends here; the same holds for the preferences before the global unlock below.
    if (!ReadOwnedRecords<PSGProfile>(stream,
                                      [&](PSGProfile* profile) { data.AddProfile(profile); })) {
      return;
    }
    if (PSGData::ReadRecordInto(stream, &data.m_preferences)) {
      PSGData::ReadRecordInto(stream, &data.m_globalUnlock);
    }
  }
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_playTime, &T::m_playTime>("PlayTime").Listed(0),
      Attr::NodeList<&T::m_profiles, &Append>("Profiles").Listed(1),
      Attr::Node<&T::GetPreferences>("Preferences").Listed(2),
      Attr::Node<&T::GetGlobalUnlock>("GlobalUnlock").Listed(3),
      Script::NodeArray<&T::GetProfiles, POwnedNodeListOps<PSGProfile, T, &T::GetProfiles>>(
          "GetProfiles"),
      Script::Method<&T::GetPreferences>("GetPreferences"),
      // The embedded records cannot be replaced: the setters take a node and do nothing.
      Script::Action<+[](T&, PNode*) {}>("SetPreferences"),
      Script::Method<&T::GetGlobalUnlock>("GetGlobalUnlock"),
      Script::Action<+[](T&, PNode*) {}>("SetGlobalUnlock"),
      Script::Method<&T::GetPlayTime>("GetPlayTime"),
      Script::Action<&T::SetPlayTime>("SetPlayTime"),
  };
  static constexpr PClassDescription kDescription{.typeName = "SGData",
                                                  .rows = kRows,
                                                  .block = PBlockForm::kCustom,
                                                  .blockSize = &Size,
                                                  .blockWrite = &Write,
                                                  .blockRead = &Read};
};
PNODE_DEFINE(PSGData);

// Time is counted from construction: the first UpdatePlayTime adds what has passed since this
// stamp.
PSGData::PSGData() : m_lastTimeStamp(Now()) {}

PSGData::~PSGData() { ClearProfiles(); }

void PSGData::SetClock(float (*now)()) { g_clock = now; }

// Takes ownership of the profile, which ClearProfiles later deletes; null is ignored.
void PSGData::AddProfile(PSGProfile* profile) {
  if (profile != nullptr) {
    m_profiles.Add(profile);
  }
}

void PSGData::ClearProfiles() {
  for (PSGProfile* profile : m_profiles) {
    delete profile;
  }
  m_profiles.Clear();
}

// Frees the old profiles, makes kProfileCount empty ones, and takes volumes and rewards from the
// current settings and the data file. Pointers to earlier profiles are invalid afterwards.
void PSGData::InitDefaults() {
  ClearProfiles();
  m_profiles.SetCapacity(kProfileCount);
  for (int i = 0; i < kProfileCount; ++i) {
    m_profiles.Add(PSGProfile::CreateNamed(""));
  }
  m_preferences.InitFromSettings();
  m_globalUnlock.LoadTrophyRewards();
  for (PSGProfile* profile : m_profiles) {
    profile->Reset();
  }
}

// Adds the time since the last stamp and moves the stamp, so calling it often counts nothing
// twice: with the stamp at 100, a call at 130 adds 30 and a second call at 130 adds 0.
void PSGData::UpdatePlayTime() {
  const float now = Now();
  m_playTime += now - m_lastTimeStamp;
  m_lastTimeStamp = now;
}

// Also brings the play time up to date, so asking for the description changes the save data.
void PSGData::GetDescription(PString& title, PString& details) {
  UpdatePlayTime();
  // Whole seconds, held to what an int holds: a slot may carry any finite play time.
  const double seconds = m_playTime;
  // The limits are tested before the cast, since converting a double outside the range of int is
  // undefined. Negative values and NaN fail the first test and give 0.
  const int total = seconds > 0.0 ? (seconds < 2147483647.0 ? int(seconds) : 2147483647) : 0;
  // Hours, minutes and seconds: 3725 gives 1, 2 and 5, shown by the fallback format as "1:02:05".
  const int clock[3] = {total / 3600, total % 3600 / 60, total % 60};
  IResourceMaster& texts = ResourceMaster();
  const char* playTime = texts.GetText("global/saveLoad/playTime", 0);
  FormatLocalisedText(title, playTime != nullptr ? playTime : "%d:%02d:%02d", clock, 3, nullptr, 0);
  PString names;
  for (PSGProfile* profile : m_profiles) {
    if (profile->GetUsed() != 0) {
      // The separator goes in before every name but the first, so unused profiles leave no stray
      // commas.
      if (!names.IsEmpty()) {
        names += ", ";
      }
      names += profile->GetName();
    }
  }
  details = "";
  if (names.IsEmpty()) {
    const char* none = texts.GetText("global/saveLoad/noProfilesDetails", 0);
    details = none != nullptr ? none : "";
    return;
  }
  const char* format = texts.GetText("global/saveLoad/profileDetails", 0);
  // The names go in as an argument, not as part of the format, so a percent sign in a profile name
  // is shown as it is.
  const char* const list[1] = {names.c_str()};
  FormatLocalisedText(details, format != nullptr ? format : "%s", nullptr, 0, list, 1);
}

// Reads one record into an existing node. The header must name the target's own class; the node
// then reads its content, and the bytes used are compared with the size in the header. Any failure
// sets the stream's error flag and returns false, and the target may by then be partly filled.
bool PSGData::ReadRecordInto(PStream* stream, PNode* target) {
  // Taken before the header is read, because the record's size includes the header.
  const std::uint32_t start = stream->GetReadCount();
  SNodeRecordHeader header;
  if (!stream->ReadRecordHeader(header)) {
    PENGINE_ERROR("save data in '%s': a %s record is cut off", StreamName(stream),
                  target->GetTypeName());
    stream->SetError("save record cut off");
    return false;
  }
  // A header carries either a type id or, when that is 0, a class name. Names have a leading P
  // that type names lack: "PSGProfile" matches the type name "SGProfile".
  const bool byName = header.typeId == 0;
  const bool same = byName
                        ? header.className.c_str()[0] == 'P' &&
                              std::strcmp(header.className.c_str() + 1, target->GetTypeName()) == 0
                        : header.typeId == target->GetUpperType();
  if (!same) {
    PENGINE_ERROR("save data in '%s': a record of %s%.200s where a %s belongs (refused)",
                  StreamName(stream), byName ? "" : "another type id, not ",
                  byName ? header.className.c_str() : target->GetTypeName(), target->GetTypeName());
    stream->SetError("save record of a wrong class");
    return false;
  }
  const std::int32_t size = header.size;
  const int read = target->ReadFromStream(stream);
  const std::uint32_t used = stream->GetReadCount() - start;
  // A node that read more than its record holds has taken bytes of the next one, so this counts as
  // damage even when the stream itself reports no error.
  if (read == 0 || stream->HasError() || used > std::uint32_t(size)) {
    PENGINE_ERROR("save data in '%s': the %s record is damaged or runs past its %d bytes",
                  StreamName(stream), target->GetTypeName(), size);
    stream->SetError("save record damaged");
    return false;
  }
  // A record may hold more than the node reads. The remainder is skipped so that the next record
  // starts at the right byte: of 60 bytes with 48 used, 12 are skipped. The header is already in
  // the used count, hence headerSize 0.
  if (used < std::uint32_t(size)) {
    SNodeRecordHeader rest;
    rest.size = size - std::int32_t(used);
    rest.headerSize = 0;
    stream->SkipRecordRest(rest);
  }
  return !stream->HasError();
}

// Expands a format that comes from text resources without handing it to printf. Integers and texts
// are taken from two separate arrays, each in its own order, and a conversion that is unknown or
// has no argument left is copied as written. A null format gives an empty result. The output is
// emptied first, so neither format nor texts may point into it.
void FormatLocalisedText(PString& out, const char* format, const int* ints, int intCount,
                         const char* const* texts, int textCount) {
  out = "";
  int nextInt = 0;
  int nextText = 0;
  const char* p = format != nullptr ? format : "";
  while (*p != '\0') {
    // Plain text up to the next percent sign or the end is copied as one piece.
    if (*p != '%') {
      const char* run = p;
      while (*p != '\0' && *p != '%') {
        ++p;
      }
      PString piece;
      piece.SetN(run, int(p - run));
      out += piece.c_str();
      continue;
    }
    if (p[1] == '%') {
      out += "%";
      p += 2;
      continue;
    }
    // "%", flags, width: the whole spec of one conversion.
    const char* spec = p++;
    bool zero = false;
    bool left = false;
    // Zero and minus affect the padding; the other flags are accepted and have no effect.
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) {
      zero = zero || *p == '0';
      left = left || *p == '-';
      ++p;
    }
    int width = 0;
    while (*p >= '0' && *p <= '9') {
      // Digits stop counting once the width reaches 64, so a long number cannot overflow: "999"
      // goes 9, 99, stays at 99, and is then cut to 64.
      width = width < 64 ? width * 10 + (*p - '0') : width;
      ++p;
    }
    width = width < 64 ? width : 64;
    const char conversion = *p;
    // Includes the conversion letter unless the text ends first: a trailing "%5" has length 2, so
    // the scan stops on the terminator and not past it.
    const int length = int(p - spec) + (conversion != '\0' ? 1 : 0);
    if ((conversion == 'd' || conversion == 'i' || conversion == 'u') && nextInt < intCount) {
      // The longest int, "-2147483648", takes 11 characters and the terminator.
      char digits[16];
      std::snprintf(digits, sizeof digits, "%d", ints[nextInt++]);
      // Zero or negative when the number already fills the width; the loop then adds nothing and
      // no digit is cut. "%02d" with 5 gets one zero, "05".
      const int pad = width - int(std::strlen(digits));
      PString padding;
      for (int i = 0; i < pad; ++i) {
        padding += zero && !left ? "0" : " ";
      }
      // Left alignment wins over zero padding, and its padding is always spaces, since zeros after
      // the digits would change the number.
      if (left) {
        out += digits;
        out += padding.c_str();
      } else if (zero && digits[0] == '-') {
        // The sign goes before the zeros: "%05d" with -42 gives "-0042", not "00-42".
        out += "-";
        out += padding.c_str();
        out += digits + 1;
      } else {
        out += padding.c_str();
        out += digits;
      }
    } else if (conversion == 's' && nextText < textCount) {
      // Width and flags of a text conversion are dropped: the text goes in whole.
      out += texts[nextText++];
    } else {
      // Copies the part scanned so far; what follows is then read as plain text. "%.2f" stops at
      // the dot, so "%." is copied here and "2f" by the next pass, which leaves the text
      // unchanged.
      PString literal;
      literal.SetN(spec, length);
      out += literal.c_str();
    }
    p = spec + length;
  }
}
