#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PDNode.h"

class PAnim;
class PAniClipEvent;
class PAniControllerBase;
class PATracksHandler;

// One named animation of a controller: a frame range with a frame rate, one track per
// channel of the controller's clip blender (track i drives channel i), the tracks handlers
// that place other characters' clips on its timeline and the events timed within it. The
// tracks are owned; the handlers, the controller and the events are not.
class PAniClip : public PNode {
  PNODE_CLASS(PAniClip, PNode)

 public:
  ~PAniClip() override;

  // Copies the frame range and the frame rate only; a new clip of the same name when no
  // target is given.
  PNode* Clone(PNode* target) override;
  // The node's clean-up, then deletes every track except the shared "DummyTrackAni" and
  // empties the track list.
  void FinalCleanup() override;
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;
  const char* DumpInto(PString& text) override;
  // Nothing for a clip: its tracks keep their keys.
  virtual void ReduceKeys() {}

  // At the frame StartFrame + span × x (x clamped to 0..1): evaluates track i while channel i
  // of the controller is active (every track without a controller), then blends the
  // handlers' placements.
  void SetTime(float x);
  // Appends the track once and gives it the clip's span as its length.
  void AddAnim(PAnim* track);
  // Track i, or null outside the list.
  PAnim* GetAnim(int i) const { return i >= 0 && i < m_anims.GetCount() ? m_anims[i] : nullptr; }
  int GetAnimCount() const { return m_anims.GetCount(); }
  void AddEvent(PAniClipEvent* event) { m_events.Add(event); }
  void AddTrackHandler(PATracksHandler* handler) { m_trackHandlers.Add(handler); }
  PBaseArray<PATracksHandler>& GetTrackHandlers() { return m_trackHandlers; }
  // The clip's position in its controller's clip list; -1 without a controller or when absent.
  int GetIndex() const;
  PBaseArray<PAniClipEvent>& GetEvents() { return m_events; }
  // Node state := initialised; stores the controller, prepares every track for it and
  // resolves the cross-fade partners of every handler.
  void SetAniControl(PAniControllerBase* controller);
  PAniControllerBase* GetAniControl() const { return m_aniControl; }

  float GetFps() const { return m_fps; }
  void SetFps(float fps) { m_fps = fps; }
  float GetStartFrame() const { return m_startFrame; }
  void SetStartFrame(float frame) { m_startFrame = frame; }
  float GetEndFrame() const { return m_endFrame; }
  void SetEndFrame(float frame) { m_endFrame = frame; }
  // EndFrame − StartFrame.
  float GetLength() const { return m_endFrame - m_startFrame; }
  // Normalised time per second, Fps / span; 0 when Fps is not above 0 or the span is empty.
  float GetSpeed() const;
  // 100 + 4 × the track-list capacity + the tracks' sizes + 4 × the handler capacity + the
  // handlers' sizes.
  int GetMemSize();
  // Whether track data follows the frame values in the clip's stream part (set by whoever
  // writes the level; off by default).
  void SetStoreAnims(bool store) { m_storeAnims = store; }
  // A word of flags the controller's users keep on the clip (run time only; 0 by default).
  int GetClipFlags() const { return m_clipFlags; }
  void SetClipFlags(int flags) { m_clipFlags = flags; }

 private:
  float m_startFrame = 0.0f;
  float m_endFrame = 0.0f;
  float m_fps = 0.0f;
  PBaseArray<PAnim> m_anims;
  PBaseArray<PATracksHandler> m_trackHandlers;
  PAniControllerBase* m_aniControl = nullptr;
  PBaseArray<PAniClipEvent> m_events;
  bool m_storeAnims = false;
  int m_clipFlags = 0;
};

// What a clip event asks of the player it is placed for: the clip it plays by that name.
class PAniClipSource {
 public:
  virtual ~PAniClipSource() = default;
  // The first clip of the player's controller whose name equals name exactly; null when
  // there is none or no controller.
  virtual PAniClip* FindPlayedClip(const char* name) = 0;
};

// A level node that makes a named player receive a named event whenever the played time of
// one of its clips passes the event's frame.
class PAniClipEvent : public PDNode {
  PNODE_CLASS(PAniClipEvent, PDNode)

 public:
  // The node's clone, then the three names and the frame; the time and the player are not
  // copied.
  PNode* Clone(PNode* target) override;

  // 1 when the event's time lies in the played interval (from..to, both ends; a wrapped
  // interval when to < from), after sending EventName to the player with the clip as sender.
  int Fire(float from, float to, PAniClip* clip, PDNode* player);

  const PString& GetAniPlayer() const { return m_aniPlayer; }
  void SetAniPlayer(const char* name) { m_aniPlayer = name; }
  const PString& GetClipName() const { return m_clipName; }
  void SetClipName(const char* name) { m_clipName = name; }
  const PString& GetEventName() const { return m_eventName; }
  void SetEventName(const char* name) { m_eventName = name; }
  int GetFrame() const { return m_frame; }
  void SetFrame(int frame) { m_frame = frame; }
  // The event's normalised time within its clip; negative until computed.
  float GetTime() const { return m_time; }
  void SetTime(float time) { m_time = time; }
  // Time := Frame / the clip's span, when the time is still negative and the span is not 0.
  void ComputeTime(const PAniClip& clip);
  // The node's pass; then, when the group holds the named player and its controller a clip
  // of ClipName, the event joins that clip, computes its time and takes EventName as its
  // name. Otherwise it stays detached.
  void PostInitOnce(PDNode* group) override;

 private:
  PString m_aniPlayer;
  PString m_clipName;
  PString m_eventName;
  int m_frame = 0;
  float m_time = -1.0f;
};
