/*
 * Shows a video on the texture of an object in the owner group and plays a sound there, following
 * that object's visibility. PostInitOnce resolves the object, texture, segment times and sound;
 * after that FrameMove and SetPlay drive Start and Stop. All behaviours share g_openVideo, the
 * name of the video last opened, which lets Start join a video that is already open. IsCurrent
 * asks the device whether it still shows this behaviour's video, and the code that closes a video
 * asks it first, so that another movie is not cut off.
 */
#include "audio/nodes/PMovieBehaviour.h"

#include <cstring>

#include "audio/PAudioMaster.h"
#include "audio/PSoundFX.h"
#include "core/PFileUtils.h"
#include "engine/PNodeDescription.h"
#include "engine/script/PPythonMaster.h"
#include "gfx/PMaterial.h"
#include "render/device/VideoTexture.h"
#include "scene/nodes/PShape.h"

namespace {

// The video open on the render device; one device video for all movie behaviours.
PString g_openVideo;

// Converts seconds to ten-millionths of a second, rounding non-negative values to the nearest
// unit: 1.5 gives 15000000. The product is taken in double because a float would lose the low
// digits of such large numbers.
int64_t ToMediaTime(float seconds) { return int64_t(double(seconds) * 10000000.0 + 0.5); }

}  // namespace

PNODE_DESCRIPTION(PMovieBehaviour) {
  using T = PMovieBehaviour;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::GetPlacementObject, &T::SetPlacementObject>("PlacementObject").Listed(1),
      Attr::String<&T::GetVideoFile, &T::SetVideoFile>("VideoFile").Listed(2),
      Attr::String<&T::GetSoundFile, &T::SetSoundFile>("SoundFile").Listed(3),
      Attr::Bool<&T::GetPlay, &T::SetPlay>("Play").Listed(4),
      Attr::Bool<&T::GetLoop, &T::SetLoop>("Loop").Listed(5),
      Attr::Bool<&T::GetAlwaysPlay, &T::SetAlwaysPlay>("AlwaysPlay").Listed(6),
      Attr::Float<&T::GetSegmentStart, &T::SetSegmentStart>("SegmentStart").Listed(7),
      Attr::Float<&T::GetSegmentEnd, &T::SetSegmentEnd>("SegmentEnd").Listed(8),
      Script::Method<&T::GetPlacementObject>("GetPlacementObject"),
      Script::Action<&T::SetPlacementObject>("SetPlacementObject"),
      Script::Method<&T::GetVideoFile>("GetVideoFile"),
      Script::Action<&T::SetVideoFile>("SetVideoFile"),
      Script::Method<&T::GetSoundFile>("GetSoundFile"),
      Script::Action<&T::SetSoundFile>("SetSoundFile"),
      Script::Method<&T::GetPlay>("GetPlay"),
      Script::Action<&T::SetPlay>("SetPlay"),
      Script::Method<&T::GetLoop>("GetLoop"),
      Script::Action<&T::SetLoop>("SetLoop"),
      Script::Method<&T::GetAlwaysPlay>("GetAlwaysPlay"),
      Script::Method<&T::GetSegmentStart>("GetSegmentStart"),
      Script::Method<&T::GetSegmentEnd>("GetSegmentEnd"),
      Script::Action<&T::SetAlwaysPlay>("SetAlwaysPlay"),
      Script::Action<&T::SetSegmentStart>("SetSegmentStart"),
      Script::Action<&T::SetSegmentEnd>("SetSegmentEnd"),
  };
  static constexpr PClassDescription kDescription{.typeName = "MovieBehaviour", .rows = kRows};
};
PNODE_DEFINE(PMovieBehaviour);

const char* PMovieBehaviour::GetOpenVideo() { return g_openVideo.c_str(); }

// Start skips PlayVideo when this name matches its own file, so a name left over from before the
// reset would keep the video from being opened again.
void PMovieBehaviour::ResetOpenVideo() { g_openVideo = ""; }

PNode* PMovieBehaviour::Clone(PNode* target) {
  // Only settings are copied. The handles, target texture, segment times and sound belong to one
  // group and are worked out by the copy's own PostInitOnce. Until then SetPlay on a fresh copy
  // just stores the flag, since without a group CanShow is false and Stop returns at its placement
  // test.
  return CloneWithValues(*this, target, [](PMovieBehaviour& self, PMovieBehaviour& copy) {
    copy.SetPlacementObject(self.m_placementObject.c_str());
    copy.SetVideoFile(self.m_videoFile.c_str());
    copy.SetPlay(self.m_play);
    copy.m_loop = self.m_loop;
    copy.m_alwaysPlay = self.m_alwaysPlay;
    copy.m_segmentStart = self.m_segmentStart;
    copy.m_segmentEnd = self.m_segmentEnd;
    copy.m_soundFile = self.m_soundFile;
  });
}

void PMovieBehaviour::SetVideoFile(const char* name) {
  PString file;
  GetFileTitle(name, file);
  if (std::strcmp(file.c_str(), m_videoFile.c_str()) != 0) {
    m_videoFile = file.c_str();
  }
}

void PMovieBehaviour::SetPlay(int play) {
  if (play == m_play) {
    return;
  }
  // Stored before the visibility test, so a play request made while the object is hidden, or
  // before PostInitOnce, is kept: FrameMove or PostInitOnce acts on it later.
  m_play = play;
  if (play != 0 && CanShow()) {
    Start();
  } else {
    Stop();
  }
}

// Gives an empty string rather than null, since the result is printed with %s.
const char* PMovieBehaviour::GroupName() const {
  PGroup* group = m_group.Get();
  return group != nullptr && group->GetName() != nullptr ? group->GetName() : "";
}

bool PMovieBehaviour::CanShow() {
  PGroup* group = m_group.Get();
  if (group == nullptr) {
    return false;
  }
  // An empty handle, as when the group has no object of that name, counts as hidden.
  PObject* placement = m_placement.Get();
  if (placement == nullptr || placement->GetVisible() == 0) {
    return false;
  }
  // A character's root object; other groups answer for themselves. Objects here carry no
  // fade value, so nothing is ever faded out.
  if (PObject* root = group->GetCharacterRootObject()) {
    return root->GetVisible() != 0;
  }
  return group->GetVisible() != 0;
}

bool PMovieBehaviour::IsCurrent() {
  if (IsVideoPlaying(m_target.IsEmpty() ? nullptr : m_target.c_str()) == 0) {
    return false;
  }
  if (m_videoFile.IsEmpty() || std::strcmp(g_openVideo.c_str(), m_videoFile.c_str()) != 0) {
    return false;
  }
  // The name alone cannot tell two segments of one file apart. If one behaviour plays 0 to 5
  // seconds and another 5 to 10, only the one whose start and stop times both equal the device's
  // is current.
  if (HasSegment()) {
    int64_t current = 0;
    int64_t stop = 0;
    GetVideoPositions(&current, &stop);
    return current == m_segmentStartTime && stop == m_segmentEndTime;
  }
  return true;
}

// Sends the media times worked out in PostInitOnce; the float seconds are only for the log line.
void PMovieBehaviour::ApplySegment() {
  SetVideoPositions(m_segmentStartTime, m_segmentEndTime);
  GetPythonMaster()->Printf("Started video segment %.02f-%.02f for video in group %s\n",
                            double(m_segmentStart), double(m_segmentEnd), GroupName());
}

// Callers check m_sound for null first. The position is set before playback so that the sound
// begins at the screen, and it is taken only here, not followed from frame to frame.
void PMovieBehaviour::StartSound() {
  if (PObject* at = m_placement.Get()) {
    m_sound->SetPosition(at->GetWorldPositionValue());
  }
  m_sound->SetPlay(1);
  GetPythonMaster()->Printf("Playing video sound %s for video in group %s\n", m_soundFile.c_str(),
                            GroupName());
}

void PMovieBehaviour::Start() {
  if (m_placement.Get() == nullptr || m_started != 0) {
    return;
  }
  // A video that is already open under this name is joined rather than restarted, so m_loop
  // reaches the device only when this call opens it. The target and segment are set afterwards in
  // both cases, because they apply to the open video.
  if (std::strcmp(g_openVideo.c_str(), m_videoFile.c_str()) != 0) {
    g_openVideo = m_videoFile.c_str();
    PlayVideo(m_videoFile.c_str(), m_loop);
    GetPythonMaster()->Printf("Opened video %s in group %s\n", m_videoFile.c_str(), GroupName());
  }
  FindVideoTexture(m_target.c_str());
  GetPythonMaster()->Printf("Setting video target to %s in group %s\n", m_target.c_str(),
                            GroupName());
  if (HasSegment()) {
    ApplySegment();
  }
  if (m_sound != nullptr) {
    StartSound();
  }
  // Makes further Start calls return at once until FrameMove clears it, either when the object is
  // hidden or when a video without Loop is no longer current.
  m_started = 1;
}

// Stops whatever the device is playing, so callers must have seen IsCurrent return true. The
// shared name is cleared only if it is this behaviour's own.
void PMovieBehaviour::CloseVideo() {
  StopVideo();
  if (std::strcmp(g_openVideo.c_str(), m_videoFile.c_str()) == 0) {
    g_openVideo = "";
  }
}

void PMovieBehaviour::Stop() {
  // When the device shows something else this returns before touching it. AlwaysPlay also holds
  // the video open here, but not in FinalCleanup, which calls CloseVideo directly.
  if (m_placement.Get() == nullptr || !IsCurrent() || m_alwaysPlay != 0) {
    return;
  }
  CloseVideo();
  if (m_sound != nullptr) {
    m_sound->SetPlay(0);
  }
  GetPythonMaster()->Printf("Closed video %s in group %s\n", m_videoFile.c_str(), GroupName());
}

void PMovieBehaviour::PostInitOnce(PDNode* owner) {
  PGroup* group =
      owner != nullptr && owner->IsOfType(PGroup::s_typeId) ? static_cast<PGroup*>(owner) : nullptr;
  if (group != nullptr) {
    m_group = group;
    PNode* node = group->GetNodeByName(m_placementObject.c_str());
    m_placement = node != nullptr && node->IsOfType(PObject::s_typeId) ? static_cast<PObject*>(node)
                                                                       : nullptr;
    // Stays empty when the object, its shape, its material or the texture name is lacking;
    // IsCurrent then passes null as the target.
    m_target = "";
    if (PObject* placement = m_placement.Get()) {
      PShape* shape = placement->GetShape();
      PMaterial* material = shape != nullptr ? shape->GetMainMaterial() : nullptr;
      if (material != nullptr && material->GetTextureName() != nullptr) {
        m_target = material->GetTextureName();
      }
    }
    // The times and the sound must be ready before the Start calls below, which use both.
    m_segmentStartTime = ToMediaTime(m_segmentStart);
    m_segmentEndTime = ToMediaTime(m_segmentEnd);
    if (!m_soundFile.IsEmpty()) {
      m_sound = GetAudioMaster()->Create3DSoundFX(m_soundFile.c_str());
    }
    // Seeds the value FrameMove compares with, so the first frame does not mistake the initial
    // state for a change.
    m_lastVisible = CanShow() ? 1 : 0;
    if (m_lastVisible != 0 && m_play != 0) {
      Start();
    } else if (m_alwaysPlay != 0 && std::strcmp(g_openVideo.c_str(), m_videoFile.c_str()) != 0) {
      Start();
    }
  }
  PBehaviour::PostInitOnce(owner);
}

void PMovieBehaviour::FrameMove(float dt) {
  PBehaviour::FrameMove(dt);
  const int visible = CanShow() ? 1 : 0;
  if (visible != m_lastVisible && m_play != 0) {
    if (visible != 0) {
      if (!IsCurrent()) {
        Start();
      }
      // The video can be current without Start having run here, when another behaviour opened the
      // same one on the same target. The sound is this behaviour's own, so it still has to be
      // started; after a Start that did run, IsPlaying keeps it from starting twice.
      if (IsCurrent() && m_sound != nullptr && !m_sound->IsPlaying()) {
        StartSound();
        if (HasSegment()) {
          ApplySegment();
        }
      }
    } else if (IsCurrent()) {
      Stop();
    }
  }
  m_lastVisible = visible;
  if (visible == 0) {
    // Stop returns early under AlwaysPlay and leaves the sound running, so a hidden object's sound
    // is silenced here.
    if (m_sound != nullptr && m_sound->IsPlaying()) {
      m_sound->SetPlay(0);
    }
    m_started = 0;
  } else if (m_play != 0 && !IsCurrent()) {
    if (m_loop != 0) {
      Start();
      if (!IsCurrent() && m_sound != nullptr && m_sound->IsPlaying()) {
        m_sound->SetPlay(0);
      }
    } else {
      // The video ended or was taken: a later SetPlay(1) opens it again.
      m_play = 0;
      m_started = 0;
      Stop();
      // If the device is idle the name must go too, or the next Start would take the video for
      // open and skip PlayVideo.
      ForgetClosedVideo();
    }
  }
}

void PMovieBehaviour::ForgetClosedVideo() {
  if (IsVideoBusy() == 0 && std::strcmp(g_openVideo.c_str(), m_videoFile.c_str()) == 0) {
    g_openVideo = "";
  }
}

void PMovieBehaviour::FinalCleanup() {
  PBehaviour::FinalCleanup();
  // A behaviour whose Play is off leaves a shared video running for the others.
  if (m_play != 0 && IsCurrent()) {
    CloseVideo();
  }
  // A video that never opened, or ended, is not left named as open for the next level.
  ForgetClosedVideo();
  if (m_sound != nullptr) {
    GetAudioMaster()->DeleteSoundFX(m_sound);
    // Cleared so that a second clean-up does not hand the same sound back twice.
    m_sound = nullptr;
  }
}
