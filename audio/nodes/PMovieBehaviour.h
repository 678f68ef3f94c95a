#pragma once
#include <cstdint>

#include "core/PString.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

class PSoundFX;

// Plays a video on the texture of a placement object of its group (a screen in the level),
// with an optional 3D sound at that object, while the object can be seen. The render device
// plays one video at a time: starting takes the device from any other movie, and behaviours
// with the same video and target share the open video.
class PMovieBehaviour : public PBehaviour {
  PNODE_CLASS(PMovieBehaviour, PBehaviour)

 public:
  PNode* Clone(PNode* target) override;
  // The behaviour's own clean-up; while Play is set and the video is current it is closed.
  // The video sound goes back to the audio master.
  void FinalCleanup() override;
  // Finds the placement object and its texture in the group (their materials are in place
  // by now), creates the video sound and starts the video when it can be shown (or, with
  // AlwaysPlay, when another video is open); then the behaviour's own post-initialisation.
  void PostInitOnce(PDNode* owner) override;
  // Follows the placement object's visibility: starts, stops, loops or ends the video.
  void FrameMove(float dt) override;

  const char* GetPlacementObject() const { return m_placementObject.c_str(); }
  void SetPlacementObject(const char* name) { m_placementObject = name != nullptr ? name : ""; }
  const char* GetVideoFile() const { return m_videoFile.c_str(); }
  // Keeps the file-name part without its extension; stored when it differs.
  void SetVideoFile(const char* name);
  const char* GetSoundFile() const { return m_soundFile.c_str(); }
  void SetSoundFile(const char* name) { m_soundFile = name != nullptr ? name : ""; }
  int GetPlay() const { return m_play; }
  // Ignored when unchanged; a start while the object can be shown starts the video, anything
  // else stops it.
  void SetPlay(int play);
  int GetLoop() const { return m_loop; }
  void SetLoop(int loop) { m_loop = loop; }
  int GetAlwaysPlay() const { return m_alwaysPlay; }
  void SetAlwaysPlay(int always) { m_alwaysPlay = always; }
  float GetSegmentStart() const { return m_segmentStart; }
  void SetSegmentStart(float seconds) { m_segmentStart = seconds; }
  float GetSegmentEnd() const { return m_segmentEnd; }
  void SetSegmentEnd(float seconds) { m_segmentEnd = seconds; }

  // With an owner group: the placement object and the group are visible and the group's
  // root object is not faded out.
  bool CanShow();
  // The device shows this behaviour's video on its target (and its segment, when one is set).
  bool IsCurrent();
  // Opens the video unless it is open already, sets the target and segment, starts the sound.
  void Start();
  // Unless AlwaysPlay is set: closes the current video and stops the sound.
  void Stop();

  const char* GetVideoTarget() const { return m_target.c_str(); }
  PSoundFX* GetVideoSound() const { return m_sound; }
  PObject* GetPlacement() const { return m_placement.Get(); }
  int GetStarted() const { return m_started; }
  int64_t GetSegmentStartTime() const { return m_segmentStartTime; }
  int64_t GetSegmentEndTime() const { return m_segmentEndTime; }
  // The name of the video open on the device, shared by every movie behaviour.
  static const char* GetOpenVideo();
  // Forgets the open video (the device was reset).
  static void ResetOpenVideo();

 private:
  // When the device holds no open video, this one's name is no longer the open video's.
  void ForgetClosedVideo();
  bool HasSegment() const { return m_segmentEnd > m_segmentStart; }
  const char* GroupName() const;
  void ApplySegment();
  void StartSound();
  void CloseVideo();

  PString m_placementObject;
  PString m_target;
  PString m_videoFile;
  PString m_soundFile;
  PSoundFX* m_sound = nullptr;
  int m_alwaysPlay = 0;
  float m_segmentStart = 0.0f;
  float m_segmentEnd = 0.0f;
  int64_t m_segmentStartTime = 0;
  int64_t m_segmentEndTime = 0;
  int m_play = 0;
  int m_loop = 0;
  int m_lastVisible = 0;
  int m_started = 0;
  PNodeHandle<PObject> m_placement;
  PNodeHandle<PGroup> m_group;
};
