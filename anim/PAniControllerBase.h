#pragma once
#include "engine/PBehaviour.h"

class PAniClip;

// The base of the animation controllers: a behaviour with a current time that animation
// players drive through SetCurrentTime (the base only stores it).
class PAniControllerBase : public PBehaviour {
  PNODE_CLASS(PAniControllerBase, PBehaviour)

 public:
  virtual void SetCurrentTime(float time) { m_currentTime = time; }
  // The preparation step of the controller's clip blender before its group plays; nothing in
  // the base.
  virtual void PrepareClipBlender() {}
  // Whether channel i of the controller's clip blender is evaluated; every channel in the
  // base.
  virtual bool IsChannelActive(int i) { return true; }
  // Whether any channel is not evaluated (then IsChannelActive tells which); none in the base.
  virtual bool HasInactiveChannels() { return false; }
  // The position of the clip in the controller's clip list; -1 in the base.
  virtual int GetClipIndex(const PAniClip* clip) { return -1; }
  float GetCurrentTime() const { return m_currentTime; }

 private:
  float m_currentTime = 0.0f;
};
