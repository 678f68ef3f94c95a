#pragma once
#include <cstdint>

#include "core/PString.h"
#include "engine/PNode.h"

class PProfileHelper;

// A named value profile with child profiles (owned) and attached helpers that keep it alive
// by reference counting. The base answers 0.
class PProfile : public PNode {
  PNODE_CLASS(PProfile, PNode)

 public:
  PProfile();
  ~PProfile() override;
  // Cleaned-up state, the children finalised and destroyed, then every attached helper
  // notified (the last attached first).
  void FinalCleanup() override;

  virtual float GetValue() { return 0.0f; }
  virtual void SetParent(PProfile* parent) { m_parent = parent; }
  virtual void AddChild(PProfile* child);
  virtual void Decrement() {}
  virtual void Increment() {}
  virtual void ResetFrame() {}

  int GetChildCount() const { return m_childCount; }
  PProfile* GetChild(int index) const { return m_children[index]; }
  PProfile* GetParent() const { return m_parent; }
  int GetRefCount() const { return m_refCount; }
  int GetAttachedCount() const { return m_attachedCount; }

 private:
  friend class PProfileHelper;
  void Attach(PProfileHelper* helper);
  // Removes the helper's first occurrence; true when it was there.
  bool RemoveAttached(PProfileHelper* helper);

  int m_refCount = 0;
  PProfile* m_parent = nullptr;
  PProfile** m_children = nullptr;
  int m_childCount = 0;
  int m_childCapacity = 0;
  PProfileHelper** m_attached = nullptr;
  int m_attachedCount = 0;
  int m_attachedCapacity = 0;
  PString m_text;
};

// A profile counting events: its own count and frame part, or the sum of its children.
class PProfileCounter : public PProfile {
  PNODE_CLASS(PProfileCounter, PProfile)

 public:
  float GetValue() override;
  void Increment() override { ++m_count; }
  void Decrement() override { --m_count; }
  void ResetFrame() override { m_framePart = 0; }
  virtual PProfileCounter* CreateChildCounter(const char* name);

 private:
  int m_count = 0;
  int m_framePart = 0;
};

// Counts up and down through a profile and holds it alive while attached.
class PProfileHelper {
 public:
  ~PProfileHelper();
  void Attach(PProfile* profile);
  void Increment();
  void Decrement();
  // Undoes every increment made, then detaches.
  void Release();
  // Drops the reference; the last one removes the profile from the master and destroys it.
  void Detach();
  // The profile is going: forget it without touching it.
  void OnProfileFinalised() { m_profile = nullptr; }
  PProfile* GetProfile() const { return m_profile; }
  int GetCount() const { return m_count; }

 private:
  PProfile* m_profile = nullptr;
  int m_count = 0;
};

class PWiiMoteGraph;

// The registry of named profiles, reset once per frame.
class PProfileMaster : public PNode {
  PNODE_CLASS(PProfileMaster, PNode)

 public:
  ~PProfileMaster() override;
  PProfile* GetProfile(const char* name) const;
  PProfile* CreateProfile(const char* name);
  PProfile* CreateProfile(const char* name, int ignored) { return CreateProfile(name); }
  void AddProfile(PProfile* profile);
  void RemoveProfile(PProfile* profile);
  int GetProfileCount() const { return m_count; }
  // Resets every profile's frame part; with debug switch bit 0, dumps the tree on action
  // button 48 or every 30th frame and plots the three frame times on the motion-controller
  // graph's third row.
  void Update();
  // The last tree dump, one line per profile, one tab per level.
  const PString& GetLastDump() const { return m_dump; }

  float GetFrameStart() const { return m_frameStart; }
  void SetFrameStart(float seconds) { m_frameStart = seconds; }
  void SetFrameStartToNow();

 private:
  void DumpTree(PProfile* profile, int depth);

  PProfile** m_profiles = nullptr;
  int m_count = 0;
  int m_capacity = 0;
  float m_frameStart = 0.0f;
  PString m_dump;
};

PProfileMaster* GetProfileMaster();
// The motion-controller graph that the profile master plots into, or null.
PWiiMoteGraph* GetWiiMoteGraph();
void SetWiiMoteGraph(PWiiMoteGraph* graph);

// ---------------------------------------------------------------------------------------------
// The hierarchical profiler: sections told apart by the name pointer.

class ProfileNode {
 public:
  ProfileNode(const char* name, ProfileNode* parent) : m_name(name), m_parent(parent) {}
  virtual ~ProfileNode();
  ProfileNode(const ProfileNode&) = delete;
  ProfileNode& operator=(const ProfileNode&) = delete;

  // The child of that name pointer, created first among the children when missing.
  ProfileNode* GetSubNode(const char* name);
  void Call(int64_t now);
  // True when the outermost entry returned.
  bool Return(int64_t now);
  void Reset();

  const char* GetName() const { return m_name; }
  ProfileNode* GetParent() const { return m_parent; }
  ProfileNode* GetChild() const { return m_child; }
  ProfileNode* GetSibling() const { return m_sibling; }
  int GetCalls() const { return m_calls; }
  int64_t GetTotal() const { return m_total; }
  int64_t GetShortest() const { return m_shortest; }
  int64_t GetLongest() const { return m_longest; }
  bool Completed() const { return m_shortest != INT64_MAX; }

 private:
  friend void ResetProfiler();
  friend void DumpProfileTree(PString&);
  friend void DumpFlatProfile(PString&);
  friend void CleanupProfiler();
  friend int64_t GetTimeSinceReset();
  friend int ProfileMergeInto(ProfileNode*, const ProfileNode*);

  int m_calls = 0;
  int m_recursion = 0;
  int64_t m_start = 0;
  int64_t m_total = 0;
  int64_t m_shortest = INT64_MAX;
  int64_t m_longest = 0;
  const char* m_name;
  ProfileNode* m_parent;
  ProfileNode* m_child = nullptr;
  ProfileNode* m_sibling = nullptr;
};

// The profiler's clock in microseconds; null restores the system timer.
using ProfileClockFn = int64_t (*)();
void SetProfileClock(ProfileClockFn clock);

void StartProfile(const char* name);
void StopProfile();
void ResetProfiler();
void IncrementFrameCounter();
int GetFrameCount();
int64_t GetTimeSinceReset();
ProfileNode* GetProfileRoot();
ProfileNode* GetCurrentProfileNode();
// Reports appended to text, one line per completed node.
void DumpProfileTree(PString& text);
void DumpFlatProfile(PString& text);
void CleanupProfiler();
int CountProfileSiblings(const ProfileNode* first);
ProfileNode* GetNthProfileSibling(ProfileNode* first, int n);
