/*
 * Runs the game's sound: a music and an ambient stream, the sound effects and the waves behind
 * them, following the level through load, start and unload. A request for an effect goes from a
 * name to a voice info, which picks a wave name, then to the wave dictionary or a wave file, and
 * ends in a virtual voice handed to the new effect. Streams have to exist before gains, pauses or
 * pitch can reach them. On the way down effects go first, because they point at both waves and
 * voice infos.
 */
#include "audio/PAudioMaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/PAudioStream.h"
#include "audio/PSoundFX.h"
#include "audio/PVoiceInfo.h"
#include "audio/rw/RwaDevice.h"
#include "audio/rw/RwaVirtualVoice.h"
#include "audio/rw/RwaWave.h"
#include "core/CLogFile.h"
#include "core/PContentNames.h"
#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "engine/IScriptHost.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/debug/PDebugMaster.h"
#include "gfx/PRessourceMaster.h"
#include "services/media/CWMFile.h"

namespace {

// Lives outside the master, so it can be set before GetAudioMaster first creates one. Reset
// switches it on for a moment to get its cleanup done.
bool g_audioEnabled = true;
// Lets LoadVoiceInfos create the effects of the whole list a single time; Reset arms it again.
int g_firstLoad = 1;

// An out-of-range value is not clamped to the nearer end: 1.5 gives 1, and so does -0.2.
float GainOrOne(float x) { return x < 0.0f || x > 1.0f ? 1.0f : x; }

// The text after the last '/' or '\\'.
const char* FilePart(const char* name) {
  // Starting at the whole name covers a name without separators. "steps/grass" gives "grass", and
  // a name ending in a separator gives an empty string. The result points into the argument and
  // lives as long as it does.
  const char* part = name;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\') {
      part = c + 1;
    }
  }
  return part;
}

// Gives the attribute table a free function that still goes through AddVoiceInfo, so infos that
// arrive this way meet its reload and ownership rules.
void AddVoiceInfoNode(PAudioMaster& m, PVoiceInfo* info) { m.AddVoiceInfo(info); }
void AddMusicPoolNode(PAudioMaster& m, PMusicPool* pool) { m.AddMusicPool(pool); }
void AddStreamNode(PAudioMaster& m, PAudioStream* stream) { m.GetAudioStreams().Add(stream); }
PBaseArray<PNode>& StreamsOf(PAudioMaster& m) { return m.GetAudioStreams(); }
float MusicGainOf(PAudioMaster& m) { return m.GetMusicGain(); }
float SoundGainOf(PAudioMaster& m) { return m.GetSoundGain(); }
void SetMusicGainOf(PAudioMaster& m, float gain) { m.SetMusicGain(gain); }
void SetSoundGainOf(PAudioMaster& m, float gain) { m.SetSoundGain(gain); }

}  // namespace

PNODE_DESCRIPTION(PAudioMaster) {
  using T = PAudioMaster;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&MusicGainOf, &SetMusicGainOf>("MusicGain").Listed(0),
      Attr::Float<&SoundGainOf, &SetSoundGainOf>("SoundGain").Listed(1),
      Attr::Bool<&T::m_pauseStreams, &T::SetPauseStreams>("PauseStreams").Listed(2),
      Attr::NodeList<&StreamsOf, &AddStreamNode>("AudioStreams").Listed(3),
      Attr::NodeList<&T::m_musicPools, &AddMusicPoolNode>("MusicPools").Listed(4),
      Attr::NodeList<&T::m_voiceInfos, &AddVoiceInfoNode>("VoiceInfos").Listed(5),
      Script::Action<&T::DumpActiveVoices>("DumpActiveVoices"),
      Script::Method<&T::GetVoiceInfos>("GetVoiceInfos"),
      Script::Method<&T::GetAudioStreams>("GetAudioStreams"),
      Script::Action<&T::ReloadVoiceInfos>("ReloadVoiceInfos"),
      Script::Action<&T::SetAmbientStreamName>("SetAmbientStreamName"),
      Script::Action<&T::StartAmbientStream>("StartAmbientStream"),
      Script::Action<&T::StopAmbientStream>("StopAmbientStream"),
      Script::Method<&T::GetAmbientStream>("GetAmbientStream"),
      Script::Method<&T::GetMusicStream>("GetMusicStream"),
      Script::Action<&T::SetMusicGain>("SetMusicGain"),
      Script::Action<&T::SetSoundGain>("SetSoundGain"),
      Script::Action<&T::SetAmbientVolume>("SetAmbientVolume"),
      Script::Method<&T::GetMusicGain>("GetMusicGain"),
      Script::Method<&T::GetSoundGain>("GetSoundGain"),
      Script::Method<&T::GetAmbientVolume>("GetAmbientVolume"),
      Script::Action<&T::SoundMute>("SoundMute"),
      Script::Action<&T::SoundUnMute>("SoundUnMute"),
      Script::Method<&T::IsSoundMute>("IsSoundMute"),
      Script::Action<&T::SetPauseStreams>("SetPauseStreams"),
      Script::Method<&T::GetPauseStreams>("GetPauseStreams"),
      Script::Action<&T::AddVoiceInfo>("AddVoiceInfo"),
      Script::Action<&T::AddMusicPool>("AddMusicPool"),
      Script::Action<&T::AddAmbientMusicPool>("AddAmbientMusicPool"),
      Script::Action<&T::StartMusicFromPool>("StartMusicFromPool"),
      Script::Method<&T::GetMusicPools>("GetMusicPools"),
  };
  // Creation is switched off here because the one instance comes from GetAudioMaster.
  static constexpr PClassDescription kDescription{
      .typeName = "AudioMaster", .rows = kRows, .creatable = false};
};
PNODE_DEFINE(PAudioMaster);

PAudioMaster* GetAudioMaster() {
  // Never destroyed: its streams' players may be gone before the exit handlers run.
  static PAudioMaster* master = new PAudioMaster;
  return master;
}

void SetAudioEnabled(bool enabled) { g_audioEnabled = enabled; }
bool IsAudioEnabled() { return g_audioEnabled; }

PAudioMaster::PAudioMaster() {
  SetName("AudioMaster");
  // Room for 1024 effects before the vector has to grow; it is not a limit.
  m_effects.reserve(1024);
}

// Reset and not Shutdown, which would return at once with audio switched off and leave everything
// allocated.
PAudioMaster::~PAudioMaster() { Reset(); }

// --- Life cycle and frame ---

void PAudioMaster::Init() {
  if (!g_audioEnabled) {
    return;
  }
  PSettings* settings = GetSettings();
  settings->SetPlatformIfNecessary();
  // These two targets keep their waves from level to level. The same flag turns on the one-time
  // effect creation in LoadVoiceInfos.
  if (settings->GetPlatformTarget() == 4 || settings->GetPlatformTarget() == 5) {
    m_freeWavesAtLevelEnd = 0;
  }
  // The voice layer is bound to the application's sound device when the device opens.
  CreateStream(kMusicStream, "MusicStream");
  CreateStream(kAmbientStream, "AmbientStream");
  // Gains come after the streams, since ApplyMusicGain skips a stream that does not exist yet. A
  // stored gain outside the range, say 1.7, comes back as 1 and is written to the settings.
  SetMusicGain(settings->GetMusicGain());
  SetSoundGain(settings->GetSoundGain());
}

PAudioStream* PAudioMaster::CreateStream(int key, const char* name) {
  // A stream is kept while its player is still in the application's list; otherwise it is torn
  // down and built anew under the same key.
  if (PAudioStream* existing = GetStream(key)) {
    auto* pc = static_cast<PPCAudioStream*>(existing);
    if (IsInMediaPlayerList(pc->GetMediaPlayer())) {
      return existing;
    }
    // The application deleted its players without this master's shutdown: a new stream.
    pc->SetMediaPlayer(nullptr);
    // The player was detached first, so neither the cleanup nor the delete can reach an object
    // that is already gone.
    existing->FinalCleanup();
    delete existing;
    m_streams.erase(key);
  }
  auto* stream = new PPCAudioStream;
  stream->InitOnce(nullptr);
  auto* player = new CWMFile(key);
  // The listing is also the sign of life that this method and Shutdown look for: a player left out
  // of the list would be taken for deleted.
  GetMediaPlayerList().push_back(player);
  stream->SetMediaPlayer(player);
  stream->SetName(name);
  m_streams[key] = stream;
  return stream;
}

// Starts a voice selection that Update completes. The flag folds repeated requests into one: three
// calls before the next Update start a single selection.
void PAudioMaster::RequestVoiceUpdate() {
  if (g_audioEnabled && m_voiceUpdateRequested == 0) {
    RequestVoiceSelection();
    m_voiceUpdateRequested = 1;
  }
}

// Does nothing unless a request is pending, and clears the flag so that the next
// RequestVoiceUpdate can start a new selection.
void PAudioMaster::Update() {
  if (g_audioEnabled && m_voiceUpdateRequested != 0) {
    UpdateVirtualVoices();
    m_voiceUpdateRequested = 0;
  }
}

void PAudioMaster::FrameMove(float dt) {
  if (!g_audioEnabled) {
    return;
  }
  PSettings* settings = GetSettings();
  // The settings can hold back the streams' own frame work; the pitch change below runs
  // regardless.
  if (settings->GetBuildDistributionData() == 0 && settings->GetAudioStreamEnabled() != 0) {
    for (auto& [key, stream] : m_streams) {
      stream->FrameMove(dt);
    }
  }
  if (m_pitch != m_pitchTarget) {
    const float step = dt * 0.25f;
    // The pitch moves by at most a quarter of dt per call, so dt 0.1 gives a step of 0.025. The
    // last step lands exactly on the target; without that the pitch would swing around it and the
    // comparison above would keep finding a difference.
    if (std::abs(m_pitchTarget - m_pitch) <= step) {
      m_pitch = m_pitchTarget;
    } else {
      m_pitch += m_pitchTarget > m_pitch ? step : -step;
    }
    // ApplyPitch takes no value, so the global factor must be in place before the effects are
    // visited. The streams are handed the pitch directly.
    SetGlobalPitchFactor(m_pitch);
    for (PSoundFX* effect : m_effects) {
      effect->ApplyPitch();
    }
    for (auto& [key, stream] : m_streams) {
      stream->SetPitch(m_pitch);
    }
  }
}

// The velocity is accepted for the interface and ignored.
void PAudioMaster::SetListener(const PMatrix& matrix, const PVec3& position, const PVec3&) {
  if (!g_audioEnabled) {
    return;
  }
  RwaListener::SetOrientation(matrix);
  RwaListener::SetPosition(position);
}

// Pauses the players and keeps its own flag, apart from the stream pause of SetPauseStreams, so
// thawing the engine leaves m_pauseStreams as it was.
void PAudioMaster::SetEngineFrozen(int frozen) {
  if (!g_audioEnabled || frozen == m_engineFrozen) {
    return;
  }
  m_engineFrozen = frozen;
  for (auto& [key, stream] : m_streams) {
    stream->SetPlayerPaused(frozen);
  }
}

void PAudioMaster::OnLevelLoad(const char* dataPath) {
  if (!g_audioEnabled) {
    return;
  }
  // The dictionary has to be current before the voice infos load, because that load may create
  // effects at once and they look up their waves. The streams then stay paused until
  // OnLevelStarted.
  ReadLevelWaveDictionary(dataPath);
  LoadVoiceInfos();
  SetPauseStreams(1);
}

void PAudioMaster::OnLevelStarted() {
  if (!g_audioEnabled) {
    return;
  }
  // The pause is lifted before Play, and m_pauseStreams is back at 0 for the next level load to
  // set.
  SetPauseStreams(0);
  if (PAudioStream* music = GetMusicStream()) {
    music->Play();
  }
  if (PAudioStream* ambient = GetAmbientStream()) {
    ambient->Play();
  }
}

// Deletes directly and not through DeleteSoundFX, which would erase from the vector this loop is
// walking.
void PAudioMaster::DeleteEffects() {
  for (PSoundFX* effect : m_effects) {
    effect->Release();
    delete effect;
  }
  m_effects.clear();
}

// With all set, the check for effects still bound to an info is skipped, so the effects must be
// gone by then; DeleteVoiceInfos relies on its callers for that.
void PAudioMaster::DeleteRetiredVoiceInfos(bool all) {
  auto inUse = [this](PVoiceInfo* info) {
    return std::any_of(m_effects.begin(), m_effects.end(),
                       [info](PSoundFX* e) { return e->GetVoiceInfo() == info; });
  };
  // Write position of an in-place compaction: from A (used), B (free), C (used) the loop deletes
  // B, moves C into its slot, and the erase below drops the leftover tail.
  auto keep = m_retiredVoiceInfos.begin();
  for (PVoiceInfo* info : m_retiredVoiceInfos) {
    if (!all && inUse(info)) {
      *keep++ = info;
    } else {
      info->FinalCleanup();
      delete info;
    }
  }
  m_retiredVoiceInfos.erase(keep, m_retiredVoiceInfos.end());
}

void PAudioMaster::OnLevelUnload() {
  if (!g_audioEnabled) {
    return;
  }
  // The ambient stream is stopped here; the music stream is left alone and can play on across the
  // change of level.
  if (PAudioStream* ambient = GetAmbientStream()) {
    ambient->StopAndWaitUntilStopped();
  }
  // Effects first: they hold wave and voice info pointers that the next two steps would leave
  // dangling.
  DeleteEffects();
  if (m_freeWavesAtLevelEnd != 0) {
    ReleaseWaves();
  }
  DeleteVoiceInfos();
  // Takes the stored gain into the field alone, so the stream keeps its present gain until
  // SetAmbientVolume is called.
  m_ambientVolume = GetSettings()->GetAmbientGain();
}

void PAudioMaster::SaveWaveDictionaries(const char* dataPath) {
  if (!g_audioEnabled || m_waveDict == nullptr) {
    return;
  }
  PSettings* settings = GetSettings();
  if (dataPath == nullptr) {
    dataPath = "";
  }
  // The file name is appended without a separator, so the path must end in one: "levels/a/" gives
  // "levels/a/waves2_psp.dic". With both exports on, both files are written.
  if (settings->GetEnablePSPExport() != 0) {
    WriteWaveDictionary(m_waveDict, (PString(dataPath) + "waves2_psp.dic").c_str());
  }
  if (settings->GetEnableWiiExport() != 0) {
    WriteWaveDictionary(m_waveDict, (PString(dataPath) + "waves2_wii.dic").c_str());
  }
}

void PAudioMaster::Shutdown() {
  if (!g_audioEnabled) {
    return;
  }
  // The master owns its pools and deletes them here. Lists are emptied and pointers nulled along
  // the way, so a second Shutdown finds nothing left to delete.
  for (PNode* pool : m_musicPools) {
    pool->FinalCleanup();
    delete pool;
  }
  m_musicPools.Clear();
  if (m_ambientPool != nullptr) {
    m_ambientPool->FinalCleanup();
    delete m_ambientPool;
    m_ambientPool = nullptr;
  }
  for (auto& [key, stream] : m_streams) {
    // A player the application deleted already is not touched.
    auto* pc = static_cast<PPCAudioStream*>(stream);
    // Has to come before the stop below, which would otherwise work on a deleted player.
    if (!IsInMediaPlayerList(pc->GetMediaPlayer())) {
      pc->SetMediaPlayer(nullptr);
    }
    stream->StopAndWaitUntilStopped();
  }
  // A second loop, so that both streams have stopped before the first player is deleted.
  for (auto& [key, stream] : m_streams) {
    // The stream's player goes with it, out of the application's list.
    auto* pc = static_cast<PPCAudioStream*>(stream);
    if (CWMFile* player = pc->GetMediaPlayer()) {
      std::vector<CWMFile*>& players = GetMediaPlayerList();
      // Out of the shared list before the delete, or the application would later delete the same
      // player again.
      players.erase(std::remove(players.begin(), players.end(), player), players.end());
      pc->SetMediaPlayer(nullptr);
      delete player;
    }
    stream->FinalCleanup();
    delete stream;
  }
  m_streams.clear();
  // This list holds the same pointers as the map and would be left with deleted streams.
  m_streamList.Clear();
  DeleteEffects();
  DeleteVoiceInfos();
  // The dictionary goes with the master, releasing its waves.
  ReleaseWaves();
}

void PAudioMaster::ReleaseWaves() {
  if (m_waveDict != nullptr) {
    // The current dictionary is a process-wide setting. It is cleared if it is this one, so that
    // it does not outlive the release, and another owner's dictionary stays in place.
    if (RwaWaveDict::GetCurrent() == m_waveDict) {
      RwaWaveDict::SetCurrent(nullptr);
    }
    m_waveDict->Release();
    m_waveDict = nullptr;
  }
  // Gives back the reference that LoadWaveFile took for each of these waves.
  for (RwaOsWave* wave : m_loadedWaves) {
    wave->Release();
  }
  m_loadedWaves.clear();
}

// Call after DeleteEffects: no check is made here for effects that still point at an info.
void PAudioMaster::DeleteVoiceInfos() {
  for (PNode* info : m_voiceInfos) {
    info->FinalCleanup();
    delete info;
  }
  m_voiceInfos.Clear();
  DeleteRetiredVoiceInfos(true);
}

void PAudioMaster::Reset() {
  // Audio is forced on because Shutdown returns at once when it is off; the caller's setting is
  // restored right after.
  const bool enabled = g_audioEnabled;
  g_audioEnabled = true;
  Shutdown();
  g_audioEnabled = enabled;
  // These values repeat the member initialisers in the header, and the two have to be changed
  // together.
  m_mute = 0;
  m_soundGain = 0.0f;
  m_musicGain = 0.2f;
  m_musicGainFactor = 1.0f;
  m_ambientVolume = 0.3f;
  m_ambientStreamName = "";
  m_ambientLocation = "";
  m_ambientLocationCount = 0;
  m_pauseStreams = 0;
  m_engineFrozen = 0;
  m_reloading = 0;
  m_pitch = 1.0f;
  m_pitchTarget = 1.0f;
  m_freeWavesAtLevelEnd = 1;
  m_voiceUpdateRequested = 0;
  g_firstLoad = 1;
  // Matches the sound gain of 0 set above; SetSoundGain brings both up again.
  SetGlobalEffectGain(0.0f);
  SetGlobalPitchFactor(1.0f);
}

// --- Gains, mute and pause ---

void PAudioMaster::SetMusicGain(float gain) {
  if (!g_audioEnabled) {
    return;
  }
  m_musicGain = GainOrOne(gain);
  PSettings* settings = GetSettings();
  // Writes when the value differs, so applying the settings' own gain in Init does not write it
  // back.
  if (settings->GetMusicGain() != m_musicGain) {
    settings->SetMusicGain(m_musicGain);
  }
  ApplyMusicGain();
}

void PAudioMaster::ApplyMusicGain() {
  if (PAudioStream* music = GetMusicStream()) {
    music->SetGain(m_mute != 0 ? 0.0f : m_musicGainFactor * m_musicGain);
  }
}

void PAudioMaster::SetSoundGain(float gain) {
  if (!g_audioEnabled) {
    return;
  }
  m_soundGain = GainOrOne(gain);
  // Effects run at half the nominal gain, so 0.8 becomes 0.4. The global value is set before the
  // loop because ApplyVolume is given none.
  SetGlobalEffectGain(m_soundGain * 0.5f);
  for (PSoundFX* effect : m_effects) {
    effect->ApplyVolume();
  }
  PSettings* settings = GetSettings();
  if (settings->GetSoundGain() != m_soundGain) {
    settings->SetSoundGain(m_soundGain);
  }
}

// Does not look at the mute: muting pauses the ambient stream and leaves its gain alone, so a
// volume set meanwhile is kept.
void PAudioMaster::SetAmbientVolume(float volume) {
  if (!g_audioEnabled) {
    return;
  }
  m_ambientVolume = GainOrOne(volume);
  if (PAudioStream* ambient = GetAmbientStream()) {
    ambient->SetGain(m_ambientVolume);
  }
  PSettings* settings = GetSettings();
  if (settings->GetAmbientGain() != m_ambientVolume) {
    settings->SetAmbientGain(m_ambientVolume);
  }
}

// Music is muted by gain, effects by their own flag and the ambient stream by pausing. Calls are
// not counted, so one SoundUnMute ends any number of mutes.
void PAudioMaster::SoundMute() {
  if (!g_audioEnabled || m_mute != 0) {
    return;
  }
  m_mute = 1;
  ApplyMusicGain();
  for (PSoundFX* effect : m_effects) {
    effect->SetMuted(1);
  }
  if (PAudioStream* ambient = GetAmbientStream()) {
    ambient->SetPause(1);
  }
}

void PAudioMaster::SoundUnMute() {
  if (!g_audioEnabled || m_mute == 0) {
    return;
  }
  m_mute = 0;
  ApplyMusicGain();
  for (PSoundFX* effect : m_effects) {
    effect->SetMuted(0);
  }
  if (PAudioStream* ambient = GetAmbientStream()) {
    ambient->SetPause(0);
  }
}

// The early return compares the raw values, so callers should keep to 0 and 1.
void PAudioMaster::SetPauseStreams(int pause) {
  if (!g_audioEnabled || pause == m_pauseStreams) {
    return;
  }
  m_pauseStreams = pause;
  for (auto& [key, stream] : m_streams) {
    stream->SetPause(pause);
  }
}

// --- Streams and pools ---

PAudioStream* PAudioMaster::GetStream(int key) const {
  // Uses find and not the index operator, which would insert a null stream that the loops over
  // m_streams would then call into.
  const auto at = m_streams.find(key);
  return at != m_streams.end() ? at->second : nullptr;
}

// The caller gets a reference to a shared list, which the next call clears and refills; the
// streams in it still belong to the master.
PBaseArray<PNode>& PAudioMaster::GetAudioStreams() {
  m_streamList.Clear();
  for (auto& [key, stream] : m_streams) {
    m_streamList.Add(stream);
  }
  return m_streamList;
}

void PAudioMaster::StartAmbientStream() {
  if (!g_audioEnabled) {
    return;
  }
  PAudioStream* ambient = GetAmbientStream();
  if (ambient == nullptr) {
    return;
  }
  const char* name = !m_ambientLocation.IsEmpty()     ? m_ambientLocation.c_str()
                     : !m_ambientStreamName.IsEmpty() ? m_ambientStreamName.c_str()
                                                      : nullptr;
  int track = 0;
  if (name != nullptr && m_ambientPool != nullptr) {
    // A negative index, for a name the pool does not hold, is raised to track 0.
    track = std::max(m_ambientPool->IndexOfFile(name), 0);
  }
  ambient->PlayTrackNumber(track);
}

void PAudioMaster::EnterAmbientLocation(const char* name) {
  if (!g_audioEnabled || name == nullptr) {
    return;
  }
  // Entering the same location again is counted, so overlapping areas of one name do not start the
  // track anew.
  if (m_ambientLocation == name) {
    ++m_ambientLocationCount;
    return;
  }
  // A different name replaces the location without remembering it. After entering A twice and then
  // B, the count is 1 for B; later leaves of A are ignored, and leaving B falls back to the
  // ambient stream name, not to A.
  m_ambientLocation = name;
  m_ambientLocationCount = 1;
  StartAmbientStream();
}

void PAudioMaster::LeaveAmbientLocation(const char* name) {
  if (!g_audioEnabled || name == nullptr || !(m_ambientLocation == name)) {
    return;
  }
  // Holds the count from before the decrement: leaving at 2 keeps the location with 1 left,
  // leaving at 1 clears it and picks the track again.
  const int count = m_ambientLocationCount--;
  if (count <= 1) {
    m_ambientLocation = "";
    m_ambientLocationCount = 0;
    StartAmbientStream();
  }
}

// Takes ownership. Shutdown deletes the list entry by entry, so a pool belongs in it once.
void PAudioMaster::AddMusicPool(PMusicPool* pool) {
  if (pool != nullptr) {
    m_musicPools.Add(pool);
  }
}

void PAudioMaster::AddAmbientMusicPool(PMusicPool* pool) {
  // Passing the present pool again must change nothing, since the code below would delete it and
  // then keep the pointer. Any other pool replaces the old one, which is deleted.
  if (pool == nullptr || pool == m_ambientPool) {
    return;
  }
  if (m_ambientPool != nullptr) {
    m_ambientPool->FinalCleanup();
    delete m_ambientPool;
  }
  m_ambientPool = pool;
}

// --- Waves ---

RwaOsWave* PAudioMaster::FindWave(const char* name) {
  // A lookup before any level has loaded creates an empty dictionary and makes it current.
  if (m_waveDict == nullptr) {
    m_waveDict = RwaWaveDict::Create();
    RwaWaveDict::SetCurrent(m_waveDict);
  }
  return static_cast<RwaOsWave*>(m_waveDict->FindWave(name));
}

// Returns a wave carrying one reference for the caller, or null. The extension is added here, so
// "click" asks for "click.wav".
RwaOsWave* PAudioMaster::LoadWaveFile(const char* name, int is3D) {
  // The name comes from content: it stays below the sound folder, and while an outside load
  // runs it is a plain base name.
  PString folder = GetDataRootPath();
  folder += "sounds/";
  PString path;
  const bool trusted = IsScriptTrustedLoad();
  if (!ResolveContentName("sound", GetDataRootPath(), folder.c_str(),
                          (PString(name != nullptr ? name : "") + ".wav").c_str(), trusted, path)) {
    return nullptr;
  }
  auto* wave = new RwaOsWave;
  // Taken before the load so that both ways out balance: a failed load gives the reference back, a
  // good one passes it to the caller.
  wave->AddRef();
  if (!wave->LoadFromFile(path.c_str(), name, is3D)) {
    wave->Release();
    return nullptr;
  }
  return wave;
}

RwaOsWave* PAudioMaster::GetWave(const char* name, int is3D) {
  // The dictionary is asked for the bare name, the file loader for the full one: "steps/grass" is
  // looked up as "grass" and loaded as "steps/grass".
  RwaOsWave* wave = FindWave(FilePart(name));
  // With dictionaries in use a miss is final: null is returned and no file is tried.
  if (GetSettings()->GetLoadSoundDictionary() != 0 || wave != nullptr) {
    return wave;
  }
  wave = LoadWaveFile(name, is3D);
  if (wave != nullptr) {
    m_loadedWaves.push_back(wave);
    int32_t bytes = 0;
    // Summed afresh over the waves loaded from files; waves found in the dictionary are not part
    // of the figure.
    for (RwaOsWave* loaded : m_loadedWaves) {
      bytes += int32_t(loaded->GetSamples().size());
    }
    GetDebugMaster()->GetFrameStats().soundWaveBytes = bytes;
  }
  return wave;
}

// A dictionary kept from an earlier level is reused, and the new level's file is read into it. It
// is made current even when it already existed.
void PAudioMaster::ReadLevelWaveDictionary(const char* dataPath) {
  if (m_waveDict == nullptr) {
    m_waveDict = RwaWaveDict::Create();
  }
  RwaWaveDict::SetCurrent(m_waveDict);
  if (GetSettings()->GetLoadSoundDictionary() != 0) {
    PString path = dataPath != nullptr ? dataPath : "";
    path += "waves2_win.dic";
    ReadWaveDictionary(m_waveDict, path.c_str());
  }
}

// --- Sound effects ---

PSoundFX* PAudioMaster::CreateSoundFX(const char* name, int is3D, int useVoiceInfo) {
  if (name == nullptr) {
    name = "";
  }
  PString waveName = name;
  PVoiceInfo* voiceInfo = nullptr;
  if (useVoiceInfo != 0) {
    voiceInfo = static_cast<PVoiceInfo*>(m_voiceInfos.FindByName(FilePart(name)));
    if (voiceInfo != nullptr) {
      // Creating a voice info's effects can lead back into this method; the guard keeps that from
      // starting the creation again.
      if (GetSettings()->GetCreateBinaries() != 0 && m_createBinariesGuard == 0) {
        m_createBinariesGuard = 1;
        voiceInfo->CreateSoundFXs();
        m_createBinariesGuard = 0;
      }
      // The choice is made once, at creation: this effect is built on the wave drawn here.
      waveName = voiceInfo->GetRandomWaveName();
    }
  }
  RwaOsWave* wave = GetWave(waveName.c_str(), is3D);
  RwaVirtualVoice* voice = nullptr;
  // A missing wave still yields an effect, with null voice and wave, so callers get an object back
  // in either case.
  if (wave != nullptr) {
    voice = RwaVirtualVoice::Create();
    voice->AddRef();
    voice->SetWave(wave);
  }
  PSoundFX* effect = is3D != 0
                         ? static_cast<PSoundFX*>(new PSound3DFX(voice, wave, waveName.c_str()))
                         : new PSound2DFX(voice, wave, waveName.c_str());
  if (voiceInfo != nullptr) {
    effect->SetVoiceInfo(voiceInfo);
  } else {
    effect->ApplyVolume();
  }
  // SoundMute reaches the effects that exist when it is called, so one created during a mute has
  // to be muted here.
  if (m_mute != 0) {
    effect->SetMuted(1);
  }
  m_effects.push_back(effect);
  return effect;
}

// Returns a shared effect if one matches, so callers may hold the same pointer and a DeleteSoundFX
// by one ends it for the others. The kind is compared by value, so is3D must be exactly what Is3D
// returns.
PSoundFX* PAudioMaster::GetSoundFX(const char* name, int is3D) {
  for (PSoundFX* effect : m_effects) {
    if (effect->GetName() == name && effect->Is3D() == is3D) {
      return effect;
    }
  }
  return CreateSoundFX(name, is3D, 1);
}

void PAudioMaster::DeleteSoundFX(PSoundFX* effect) {
  if (effect == nullptr) {
    return;
  }
  const auto at = std::find(m_effects.begin(), m_effects.end(), effect);
  if (at != m_effects.end()) {
    m_effects.erase(at);
  }
  effect->Release();
  delete effect;
  // This effect may have been the last user of a retired voice info. The sweep has to follow the
  // erase above, because it searches the effect list.
  if (!m_retiredVoiceInfos.empty()) {
    DeleteRetiredVoiceInfos(false);
  }
}

// --- Voice infos ---

int PAudioMaster::LoadVoiceInfos() {
  // Infos of an earlier load stay alive while effects use them.
  for (PNode* node : m_voiceInfos) {
    m_retiredVoiceInfos.push_back(static_cast<PVoiceInfo*>(node));
  }
  m_voiceInfos.Clear();
  // Infos without a bound effect go right away; the others wait until DeleteSoundFX removes their
  // last effect or DeleteVoiceInfos clears everything.
  DeleteRetiredVoiceInfos(false);
  PString binary = GetDataRootPath();
  binary += "resources/VoiceInfos.prb";
  const int result = GetRessourceMaster()->LoadConfig(
      binary.c_str(), "../media/config/VoiceInfos.xml", m_voiceInfos, 0);
  // Done once, and only where waves outlive the level: the effects are deleted at the level's end,
  // but waves loaded for them stay.
  if (g_firstLoad != 0 && m_freeWavesAtLevelEnd == 0) {
    for (PNode* node : m_voiceInfos) {
      static_cast<PVoiceInfo*>(node)->CreateSoundFXs();
    }
    g_firstLoad = 0;
  }
  return result;
}

void PAudioMaster::ReloadVoiceInfos(int) {
  m_reloading = 1;
  LoadVoiceInfos();
  m_reloading = 0;
}

void PAudioMaster::AddVoiceInfo(PVoiceInfo* info) {
  if (info == nullptr) {
    return;
  }
  // Outside a reload the list takes the info over, and DeleteVoiceInfos deletes it later.
  if (m_reloading == 0) {
    m_voiceInfos.Add(info);
    return;
  }
  // Copies distances, volume and relative pitch into the listed info of that name, whose address
  // stays valid for effects bound to it.
  if (auto* same = static_cast<PVoiceInfo*>(m_voiceInfos.FindByName(info->GetName()))) {
    if (same != info) {
      same->SetDistanceRange(info->GetMinDistance(), info->GetMaxDistance());
      same->SetVolume(info->GetVolume());
      same->SetRelativePitchRange(info->GetRelativeMinPitch(), info->GetRelativeMaxPitch());
      same->UpdateSounds();
    }
  }
  // An info that did not enter the list is deleted here, so the caller must not use it afterwards.
  // The test spares one that is listed itself.
  if (m_voiceInfos.IndexOf(info) < 0) {
    info->FinalCleanup();
    delete info;
  }
}

PVoiceInfo* PAudioMaster::GetVoiceInfo(const char* name) {
  auto* info = static_cast<PVoiceInfo*>(m_voiceInfos.FindByName(name));
  // Effect creation is requested on each successful lookup, so this is more than a getter;
  // searching GetVoiceInfos() by name avoids it.
  if (info != nullptr) {
    info->CreateSoundFXs();
  }
  return info;
}

void PAudioMaster::DumpActiveVoices() {
  // The unchecked cast relies on this list holding nothing but voice infos.
  for (PNode* node : m_voiceInfos) {
    static_cast<PVoiceInfo*>(node)->DumpActiveSounds();
  }
}
