#pragma once
#include "anim/PAnim.h"
#include "anim/PValuePtr.h"
#include "core/PBaseArray.h"
#include "core/PString.h"

class PAniClip;
class PATrackAni;

// One placement of a clip on a director's frame timeline: which clip of the target
// controller plays, from which director frame, how long one repetition lasts, how often it
// repeats and which placement (by node name) it cross-fades with.
class PATrackClip : public PNode {
  PNODE_CLASS(PATrackClip, PNode)

 public:
  PNode* Clone(PNode* target) override;
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;

  // 0 for a clip named "_empty_", else the name, the two strings and 84.
  int GetMemSize();
  // Duration × Cycle × Scale, kept for evaluation.
  void PrepareForControl() { m_totalLength = m_duration * m_cycle * m_scale; }

  const PString& GetClipSource() const { return m_clipSource; }
  void SetClipSource(const char* text) { m_clipSource = text != nullptr ? text : ""; }
  const PString& GetBlendClip() const { return m_blendClip; }
  void SetBlendClip(const char* text) { m_blendClip = text != nullptr ? text : ""; }
  float GetCycle() const { return m_cycle; }
  void SetCycle(float v) { m_cycle = v; }
  float GetScale() const { return m_scale; }
  void SetScale(float v) { m_scale = v; }
  float GetWeight() const { return m_weight; }
  void SetWeight(float v) { m_weight = v; }
  float GetDuration() const { return m_duration; }
  void SetDuration(float v) { m_duration = v; }
  float GetStartFrame() const { return m_startFrame; }
  void SetStartFrame(float v) { m_startFrame = v; }
  int GetOffset() const { return m_offset; }
  void SetOffset(int v) { m_offset = v; }
  int GetEnable() const { return m_enable; }
  void SetEnable(int v) { m_enable = v; }
  int GetClipIndex() const { return m_clipIndex; }
  void SetClipIndex(int i) { m_clipIndex = i; }
  float GetTotalLength() const { return m_totalLength; }
  PATrackClip* GetPartnerClip() const { return m_partnerClip; }
  PATrackAni* GetPartnerTrack() const { return m_partnerTrack; }
  void SetPartner(PATrackClip* clip, PATrackAni* track) {
    m_partnerClip = clip;
    m_partnerTrack = track;
  }

 private:
  PString m_clipSource;
  PString m_blendClip;
  float m_cycle = 0.0f;
  float m_scale = 0.0f;
  float m_weight = 0.0f;
  float m_duration = 0.0f;
  float m_startFrame = 0.0f;
  int m_offset = 0;
  int m_enable = 0;
  int m_reserved = 0;
  int m_clipIndex = -1;
  PATrackClip* m_partnerClip = nullptr;
  PATrackAni* m_partnerTrack = nullptr;
  float m_totalLength = 0.0f;
};

using PATrackClipArray = PBaseArray<PATrackClip>;

// A clip track: the placements of one target character on a director clip, key i being
// the start frame of placement i. Its value is the (clip index, local time, weight) record
// of the placement active at the last evaluation. The placement array is reference-counted
// and shared by clones; its last holder deletes the placements.
class PATrackAni : public PAnim {
  PNODE_CLASS(PATrackAni, PAnim)

 public:
  ~PATrackAni() override;
  // Shares the placements and takes the key part.
  PNode* Clone(PNode* target) override;
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  // The key part, then the placements, which replace the array.
  int ReadFromStream(PStream* stream) override;
  void* GetValueAddress() override { return &m_value; }
  int GetMemSize() override;
  // Every placement's total length.
  void PrepareForControl() override;
  void Evaluate(float x) override;
  PValuePtr* CreateValuePtr() override;

  // Appends to the placements (the array is made when missing); the caller adds the key.
  void AddClip(PATrackClip* clip);
  PATrackClip* GetClip(int i) const;
  int GetClipCount() const { return m_clips != nullptr ? m_clips->GetCount() : 0; }
  // Gives every placement the index in clips of its source name without trailing digits
  // (the last equal name wins; -1 when none). The shared dummy only resets its first.
  void BindClipIndices(const PBaseArray<PAniClip>& clips);

  PATrackClip* GetCurrentClip() const { return m_current; }
  PTRACKVALUE& GetTrackValue() { return m_value; }
  bool IsDummy() const { return m_dummy != 0; }

 private:
  friend PATrackAni* GetDummyTrackAni();
  // Shares array in place of the held one; the last holder deletes the placements.
  void ShareClips(PATrackClipArray* array);

  PATrackClip* m_current = nullptr;
  PTRACKVALUE m_value{0, 0.0f, 0.0f};
  PATrackClipArray* m_clips = nullptr;
  int m_dummy = 0;
};

// The shared stand-in for an empty clip track: one process-wide track "DummyTrackAni" with
// one default placement and no key time, made on first use.
PATrackAni* GetDummyTrackAni();

// The clip tracks of one director clip for one group of characters. The tracks are not
// owned: the clips that receive them own them.
class PATracksHandler : public PNode {
  PNODE_CLASS(PATracksHandler, PNode)

 public:
  // Deletes the tracks it still lists that no channel or clip took (the dummy aside): a
  // handler read from a record and never bound keeps nothing alive.
  ~PATracksHandler() override;
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  // The track count, then per track 1 (the shared dummy) or 0 and its record.
  int ReadFromStream(PStream* stream) override;
  const char* DumpInto(PString& text) override;

  void AddTrack(PATrackAni* track) { m_tracks.Add(track); }
  // Track i, null outside the list.
  PATrackAni* GetTrack(int i) const;
  int GetTrackCount() const { return m_tracks.GetCount(); }
  PBaseArray<PATrackAni>& GetTracks() { return m_tracks; }
  // Every placement with a BlendClip gets the first placement of that node name (tracks in
  // order, placements in order) and its track as partner, or none.
  void ResolveBlendPartners();
  // Over the overlap of two active partner placements the earlier fades out linearly and
  // the later fades in.
  void BlendTrackClips(float x);
  // The name, 4 × the track capacity and 32.
  int GetMemSize();

 private:
  PBaseArray<PATrackAni> m_tracks;
};
