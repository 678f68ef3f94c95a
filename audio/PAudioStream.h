#pragma once
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PStateMachine.h"

class CWMFile;

// A streamed track (music or ambience): a state machine over a media player with the stream
// operations scripts and the audio master call. This class answers every operation with its
// do-nothing default; PPCAudioStream plays through the platform's media player.
class PAudioStream : public PStateMachine {
  PNODE_CLASS(PAudioStream, PStateMachine)

 public:
  virtual void StopAndWaitUntilStopped() {}
  virtual int IsStopped() { return 1; }
  virtual void Play() {}
  virtual void PlayFile(const char* name) {}
  virtual void PlayTrackNumber(int number) {}
  virtual int GetTrackState(int which) { return -1; }
  virtual void Stop() {}
  virtual void FadeOut() {}
  virtual void FadeIn() {}
  virtual void SetLoop(int loop) {}
  virtual int GetLoop() { return 0; }
  virtual void SetPause(int pause) {}
  virtual int GetPause() { return 0; }
  virtual void SetStartTime(float seconds) {}
  virtual float GetStartTime() { return 1.0f; }
  virtual int GetFading() { return 0; }
  virtual void SetFading(int fading) {}
  virtual void SetPitch(float pitch) {}
  virtual float GetPitch() { return 1.0f; }
  virtual void SetGain(float gain) {}
  virtual float GetGain() { return 1.0f; }
  virtual float GetPosition() { return 0.0f; }
  virtual void SetPosition(float seconds) {}
  virtual int IsValid() { return 1; }
  virtual void SetMediaPlayer(CWMFile* player) {}
  virtual const char* GetMediaFileName() { return nullptr; }
  virtual void SetMediaFileName(const char* name) {}
  virtual const char* GetCurrentMediaPlatformSpecificFilePath() { return nullptr; }
  virtual int GetMediaState(int which) { return 0; }
  virtual const char* GetStreamStatusName() { return nullptr; }
  virtual const char* GetStreamMediaStatusName() { return nullptr; }
  virtual const char* GetStreamRenderStatusName() { return nullptr; }
  virtual const char* GetCurrentWantedPlayStateName() { return nullptr; }
  virtual int GetQueuedTrack() { return -1; }
  virtual const char* GetQueuedName() { return "empty"; }
  virtual int IsMediaRunning() { return 0; }
  virtual void SetPlayerPaused(int paused) {}
  // The path of the file last given to PlayFile ("sounds/" + its name); empty before.
  virtual const char* GetCurrentFilePath() { return ""; }
};

// The stream of this platform: seven states, NOMEDIA, STARTMEDIA, BUFFER, FADEIN, PLAY,
// FADEOUT and STOP, stepped one at a time toward the wanted state, over a media player that
// opens files on its own worker (the stream only reads its flags). The fade states time one
// second of frame time and leave the gain alone. A track queued by number or name while
// media plays starts once the player has closed. Main thread only.
class PPCAudioStream : public PAudioStream {
 public:
  enum State { NOMEDIA, STARTMEDIA, BUFFER, FADEIN, PLAY, FADEOUT, STOP };
  enum Request { kNoRequest = 0, kClose = 1, kOpen = 2, kPause = 3 };
  // The queued-track value of a track queued by name.
  static constexpr int kQueuedByName = 0x12345678;
  static constexpr int kQueuedNameChars = 260;

  // The seven states, in order.
  PPCAudioStream();

  const char* GetTypeName() const override { return "PCAudioStream"; }

  // The state machine's, then NOMEDIA and no queued name.
  void InitOnce(PDNode* group) override;
  void OnStateChanged() override;
  void FrameMove(float dt) override;

  void StopAndWaitUntilStopped() override;
  void Play() override;
  // Queues sounds/<name's file part>, wants PLAY and steps at once.
  void PlayFile(const char* name) override;
  // Stops what plays; the track sounds/%03d starts after the close.
  void PlayTrackNumber(int number) override;
  void Stop() override;
  void FadeOut() override;
  void FadeIn() override;
  void SetLoop(int loop) override;
  int GetLoop() override { return m_loop; }
  void SetPause(int pause) override { m_pause = pause; }
  int GetPause() override { return m_pause; }
  void SetStartTime(float seconds) override { m_startTime = seconds; }
  float GetStartTime() override { return m_startTime; }
  int GetFading() override { return m_fading; }
  void SetFading(int fading) override { m_fading = fading; }
  void SetPitch(float pitch) override { m_pitch = pitch; }
  float GetPitch() override { return m_pitch; }
  // Clamped to 0..1 and handed to the player.
  void SetGain(float gain) override;
  float GetGain() override { return m_gain; }
  // The player's position in seconds while it is open, else 0.
  float GetPosition() override;
  void SetPosition(float seconds) override;
  int IsValid() override { return 1; }
  void SetMediaPlayer(CWMFile* player) override { m_player = player; }
  CWMFile* GetMediaPlayer() const { return m_player; }
  const char* GetMediaFileName() override { return m_mediaFileName.c_str(); }
  void SetMediaFileName(const char* name) override {
    m_mediaFileName = name != nullptr ? name : "";
  }
  // Data root + queued name + ".wma", or empty without a queued name.
  const char* GetCurrentMediaPlatformSpecificFilePath() override;
  const char* GetStreamStatusName() override { return "FillMeOut"; }
  const char* GetStreamMediaStatusName() override { return "FillMeOut"; }
  const char* GetStreamRenderStatusName() override { return "FillMeOut"; }
  const char* GetCurrentWantedPlayStateName() override { return "FillMeOut"; }
  int GetQueuedTrack() override { return m_queuedTrack; }
  const char* GetQueuedName() override { return m_queuedName.c_str(); }
  // The player is open and not paused.
  int IsMediaRunning() override;
  // Pauses or resumes the player, leaving the request alone.
  void SetPlayerPaused(int paused) override;
  const char* GetCurrentFilePath() override { return m_queuedName.c_str(); }

  int GetWantedState() const { return m_wanted; }
  int GetPlayerRequest() const { return m_request; }
  const char* GetLastOpenedPath() const { return m_lastOpenedPath.c_str(); }
  float GetFadeTimer() const { return m_fadeTimer; }

 private:
  void RequestPlayer(int request);
  void StartMedia();
  void Advance();
  // Wants STOP when a state is wanted, else NOMEDIA.
  void WantStop();
  bool PausedByRequest(int request) const;
  // A queued number becomes the name sounds/%03d; the name becomes the media file name and
  // the queue is emptied.
  void TakeQueuedTrack();
  // The fade timer of FADEIN and FADEOUT; true when the fade is over.
  bool StepFade(float dt);

  float m_fadeTimer = 0.0f;
  PString m_platformPath;
  PString m_lastOpenedPath;
  PString m_mediaFileName;
  int m_fading = 0;
  int m_loop = 1;
  int m_pause = 0;
  float m_gain = 0.5f;
  float m_pitch = 1.0f;
  float m_startTime = 0.0f;
  int m_wanted = NOMEDIA;
  int m_request = kNoRequest;
  int m_queuedTrack = -1;
  PString m_queuedName;
  CWMFile* m_player = nullptr;
};

// A named list of music file names with a cursor.
class PMusicPool : public PNode {
  PNODE_CLASS(PMusicPool, PNode)

 public:
  void AddFile(const char* name) { m_files.Add(name != nullptr ? name : ""); }
  // The next name, back to the first after the last; null for an empty list.
  const char* GetNextFile();
  const PStringArray& GetFiles() const { return m_files; }
  // The index of the name in the list, or -1.
  int IndexOfFile(const char* name) const;

  PNode* Clone(PNode* target) override;
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;

 private:
  PStringArray m_files;
  int m_cursor = -1;
};
