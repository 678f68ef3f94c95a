#pragma once
#include <cstdint>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PNode.h"
#include "engine/PNodeHandle.h"

class PAnim;
class PAniClipBlender;
class PGroup;
class PObject;
template <class T>
class PNodeHandleArray;

// One animated attribute of a controller: the target node (found by name when the
// controller is initialised), the attribute, and one track per clip in clip order. A
// track-handler channel instead takes its tracks from a handler set of the blender and
// targets the animation controller of a character reference. The tracks are not owned.
class PAniChannel : public PNode {
  PNODE_CLASS(PAniChannel, PNode)

 public:
  // Body-part classification of a joint target.
  enum BodyPart { kNotJoint = 2, kSpine = 4, kLeg = 8, kOtherJoint = 12 };

  // Deletes the tracks no clip owns (the shared dummy aside); the others forget the channel.
  ~PAniChannel() override;

  // A new channel of the same name when no target is given; every track cloned into it
  // (the keys shared), the three names and Active copied.
  PNode* Clone(PNode* target) override;
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  // Reads the names, the indices and the tracks (each given this channel).
  int ReadFromStream(PStream* stream) override;
  const char* DumpInto(PString& text) override;

  // 4 × the track capacity + the lengths of the three names.
  virtual int GetMemSize();
  // Finds the target in group (or in the layer TargetGroupName of the group's level) and
  // adds a character-reference target to charRefs once; see the .cpp.
  virtual void ResolveTarget(PAniClipBlender* blender, PGroup* group,
                             PNodeHandleArray<PObject>& charRefs);

  // Appends the track (doubling the array, 1 slot when empty) and makes this its channel.
  void AddAnim(PAnim* track);
  PAnim* GetAnim(int i) const { return i >= 0 && i < m_anims.GetCount() ? m_anims[i] : nullptr; }
  int GetAnimCount() const { return m_anims.GetCount(); }
  PBaseArray<PAnim>& GetAnimArray() { return m_anims; }
  // Stores the target and classifies it.
  void SetTarget(PNode* node);
  PNode* GetTarget() const { return m_target.Get(); }
  // Makes the channel take track index track of every handler of the blender's handler set.
  void BindTrack(int handlerSet, int track) {
    m_handlerSetIndex = handlerSet;
    m_trackIndex = track;
  }
  int GetHandlerSetIndex() const { return m_handlerSetIndex; }
  int GetTrackIndex() const { return m_trackIndex; }
  PAniClipBlender* GetParentBlender() const { return m_parentBlender; }

  // Passed on to every integer track, now and whenever a track is added.
  void SetStepped(bool stepped);
  bool GetStepped() const { return m_stepped != 0; }
  bool IsActive() const { return m_active != 0; }
  void SetActive(bool active) {
    if ((m_active != 0) != active) {
      m_active = active ? 1 : 0;
      ++s_activityChanges;
    }
  }
  // Counts every change of any channel's active state (blenders keep what they last saw).
  static std::uint32_t GetActivityChanges() { return s_activityChanges; }
  int GetBodyPartFlags() const { return m_bodyPartFlags; }
  // Whether the record carries the tracks (on unless the clips carry them).
  void SetStoreAnims(bool store) { m_storeAnims = store; }

  const PString& GetTargetName() const { return m_targetName; }
  void SetTargetName(const char* name) { m_targetName = name != nullptr ? name : ""; }
  const PString& GetTargetGroupName() const { return m_targetGroupName; }
  void SetTargetGroupName(const char* name) { m_targetGroupName = name != nullptr ? name : ""; }
  const PString& GetTargetAttributeName() const { return m_targetAttributeName; }
  void SetTargetAttributeName(const char* name) {
    m_targetAttributeName = name != nullptr ? name : "";
  }
  void DebugStartTrackingActivity() {}
  void DebugStopTrackingActivity() {}

 private:
  void Classify();

  PString m_targetAttributeName;
  PString m_targetGroupName;
  PString m_targetName;
  PNodeHandle<PNode> m_target;
  PBaseArray<PAnim> m_anims;
  int m_trackIndex = -1;
  int m_handlerSetIndex = -1;
  PAniClipBlender* m_parentBlender = nullptr;
  int m_stepped = 0;
  int m_active = 1;
  static inline std::uint32_t s_activityChanges = 0;
  int m_bodyPartFlags = 0;
  bool m_storeAnims = true;
};
