/*
 * Holds two separate measuring tools. The first is a registry of named values: counters form
 * trees, helpers add to them and keep them alive by reference count, and the master finds them by
 * name text, resets them on each update and writes them out as an indented dump. The second is a
 * section timer: StartProfile and StopProfile move a current-node pointer through a tree of nodes
 * told apart by name pointer, and the dump functions turn the collected times into table rows. The
 * timer's state is plain globals without locks, so starts and stops must be paired on one thread.
 */
#include "engine/debug/PProfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "services/input/PControllerMaster.h"
#include "core/PSystem.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/debug/PDebugGraph.h"
#include "render/device/RenderShell.h"

PNODE_DESCRIPTION(PProfile) {
  static constexpr PClassDescription kDescription{.typeName = "Profile"};
};
PNODE_DEFINE(PProfile);
PNODE_DESCRIPTION(PProfileCounter) {
  static constexpr PClassDescription kDescription{.typeName = "ProfileCounter"};
};
PNODE_DEFINE(PProfileCounter);
PNODE_DESCRIPTION(PProfileMaster) {
  // Lets scripts look up a profile by name; an unknown name gives them null.
  static constexpr PClassRow kRows[] = {
      Script::Method<+[](PProfileMaster& master, const char* name) {
        return master.GetProfile(name);
      }>("GetProfile"),
  };
  static constexpr PClassDescription kDescription{.typeName = "ProfileMaster", .rows = kRows};
};
PNODE_DEFINE(PProfileMaster);

namespace {
// Appends to a malloc'ed pointer array, doubling it; false when memory runs out.
template <class T>
bool Append(T**& items, int& count, int& capacity, T* item) {
  if (count == capacity) {
    // Capacity goes 0, 4, 8, 16 and so on. The result of realloc is held in block first, because
    // on failure the old array is still valid and must stay reachable through items.
    const int grown = capacity == 0 ? 4 : capacity * 2;
    void* block = std::realloc(items, sizeof(T*) * grown);
    if (block == nullptr) {
      return false;
    }
    items = static_cast<T**>(block);
    capacity = grown;
  }
  items[count++] = item;
  return true;
}

// Removes the first occurrence; true when it was there.
template <class T>
bool RemoveFirst(T** items, int& count, T* item) {
  for (int i = 0; i < count; ++i) {
    if (items[i] == item) {
      // Closes the gap and keeps the order of the rest: with 4 entries and a hit at index 1, the 4
      // - 1 - 1 = 2 pointers behind it move down.
      std::memmove(items + i, items + i + 1, sizeof(T*) * (count - i - 1));
      --count;
      return true;
    }
  }
  return false;
}

PWiiMoteGraph* g_wiiMoteGraph = nullptr;
int g_dumpFrames = 0;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Profiles

PProfile::PProfile() = default;

// After FinalCleanup both counts are 0, so the loops do nothing and only the arrays are freed.
// Without it, children are deleted here and the remaining helpers lose their pointer to this
// profile.
PProfile::~PProfile() {
  for (int i = 0; i < m_childCount; ++i) {
    delete m_children[i];
  }
  std::free(m_children);
  for (int i = m_attachedCount - 1; i >= 0; --i) {
    m_attached[i]->OnProfileFinalised();
  }
  std::free(m_attached);
}

void PProfile::FinalCleanup() {
  SetNodeState(kCleanedUp);
  for (int i = 0; i < m_childCount; ++i) {
    m_children[i]->FinalCleanup();
    delete m_children[i];
  }
  // Zeroing the count keeps the destructor from deleting the same children again.
  m_childCount = 0;
  for (int i = m_attachedCount - 1; i >= 0; --i) {
    m_attached[i]->OnProfileFinalised();
  }
  m_attachedCount = 0;
}

void PProfile::AddChild(PProfile* child) {
  child->SetParent(this);
  Append(m_children, m_childCount, m_childCapacity, child);
}

void PProfile::Attach(PProfileHelper* helper) {
  bool present = false;
  for (int i = 0; i < m_attachedCount; ++i) {
    present = present || m_attached[i] == helper;
  }
  // The reference count rises only for a helper that was not yet in the list, which is why
  // presence is tested before the append.
  if (Append(m_attached, m_attachedCount, m_attachedCapacity, helper) && !present) {
    ++m_refCount;
  }
}

bool PProfile::RemoveAttached(PProfileHelper* helper) {
  if (RemoveFirst(m_attached, m_attachedCount, helper)) {
    --m_refCount;
    return true;
  }
  return false;
}

// Once a counter has children its own count no longer shows: with children at 2 and 3 the answer
// is 5, whatever was counted on the parent itself.
float PProfileCounter::GetValue() {
  if (GetChildCount() > 0) {
    float sum = 0.0f;
    for (int i = 0; i < GetChildCount(); ++i) {
      sum += GetChild(i)->GetValue();
    }
    return sum;
  }
  return float(m_framePart + m_count);
}

PProfileCounter* PProfileCounter::CreateChildCounter(const char* name) {
  auto* child = new (std::nothrow) PProfileCounter;
  if (child == nullptr) {
    return nullptr;
  }
  // The new counter belongs to this one and is destroyed with it; it is not entered in the profile
  // master.
  child->SetName(name);
  AddChild(child);
  return child;
}

// ---------------------------------------------------------------------------------------------
// Helpers

PProfileHelper::~PProfileHelper() {
  if (m_profile != nullptr) {
    Detach();
  }
}

// The profile must not be null, and the helper should hold no other profile, since an earlier one
// is not told of the change.
void PProfileHelper::Attach(PProfile* profile) {
  m_profile = profile;
  profile->Attach(this);
}

void PProfileHelper::Increment() {
  if (m_profile != nullptr) {
    ++m_count;
    m_profile->Increment();
  }
}

void PProfileHelper::Decrement() {
  if (m_profile != nullptr) {
    --m_count;
    m_profile->Decrement();
  }
}

void PProfileHelper::Release() {
  if (m_profile == nullptr) {
    return;
  }
  // The counts are taken back before Detach, which clears the pointer and may delete the profile.
  // Calling Detach alone leaves this helper's counts in a profile that lives on.
  for (int i = 0; i < m_count; ++i) {
    m_profile->Decrement();
  }
  m_count = 0;
  Detach();
}

void PProfileHelper::Detach() {
  PProfile* profile = m_profile;
  if (profile == nullptr) {
    return;
  }
  profile->RemoveAttached(this);
  // Cleared before the profile can be destroyed below, so the helper is already free of it by
  // then.
  m_profile = nullptr;
  if (profile->GetRefCount() == 0) {
    // The lookup goes by name but the removal by pointer, so another profile registered under the
    // same name stays in the registry.
    if (PProfileMaster* master = GetProfileMaster(); master->GetProfile(profile->GetName())) {
      master->RemoveProfile(profile);
    }
    profile->FinalCleanup();
    delete profile;
  }
}

// ---------------------------------------------------------------------------------------------
// Profile master

PProfileMaster::~PProfileMaster() { std::free(m_profiles); }

// Compares the text, unlike the section timer below. With duplicate names the one added first
// wins.
PProfile* PProfileMaster::GetProfile(const char* name) const {
  for (int i = 0; i < m_count; ++i) {
    if (std::strcmp(m_profiles[i]->GetName(), name) == 0) {
      return m_profiles[i];
    }
  }
  return nullptr;
}

PProfile* PProfileMaster::CreateProfile(const char* name) {
  auto* profile = new (std::nothrow) PProfile;
  if (profile == nullptr) {
    return nullptr;
  }
  profile->SetName(name);
  AddProfile(profile);
  return profile;
}

void PProfileMaster::AddProfile(PProfile* profile) {
  Append(m_profiles, m_count, m_capacity, profile);
}

void PProfileMaster::RemoveProfile(PProfile* profile) { RemoveFirst(m_profiles, m_count, profile); }

void PProfileMaster::SetFrameStartToNow() {
  m_frameStart = float(double(PSystem::GetTimeMicroseconds64()) / 1e6);
}

void PProfileMaster::DumpTree(PProfile* profile, int depth) {
  for (int i = 0; i < profile->GetChildCount(); ++i) {
    PProfile* child = profile->GetChild(i);
    for (int t = 0; t < depth; ++t) {
      m_dump.AppendFormat("\t");
    }
    m_dump.AppendFormat("%s: %.2f\n", child->GetName(), double(child->GetValue()));
    DumpTree(child, depth + 1);
  }
}

void PProfileMaster::Update() {
  // Runs before the debug switch is tested, so the reset happens on every update even when nothing
  // is dumped or plotted.
  for (int i = 0; i < m_count; ++i) {
    m_profiles[i]->ResetFrame();
  }
  if ((g_DisplaySettings.switches & 1u) == 0) {
    return;
  }
  PController* controller = GetControllerMaster()->GetActiveController();
  ++g_dumpFrames;
  if ((controller != nullptr && controller->WasButtonPressed(48)) || g_dumpFrames == 30) {
    // Each dump replaces the last one. Top-level profiles get no tab, and DumpTree starts their
    // children at one.
    m_dump = "";
    for (int i = 0; i < m_count; ++i) {
      m_dump.AppendFormat("%s: %.2f\n", m_profiles[i]->GetName(),
                          double(m_profiles[i]->GetValue()));
      DumpTree(m_profiles[i], 1);
    }
  }
  if (GetSettings()->GetModal() != 0 || g_wiiMoteGraph == nullptr) {
    return;
  }
  static const char* const kNames[3] = {"frameTime", "LevelMoveTime", "renderTime"};
  for (int i = 0; i < 3; ++i) {
    // A name that is not registered is skipped and its graph gets no sample. The factor flips and
    // shrinks the value: 16 is plotted as -2.
    if (PProfile* profile = GetProfile(kNames[i])) {
      g_wiiMoteGraph->GetGraph(6 + i).AddSample(-0.125f * profile->GetValue());
    }
  }
  g_wiiMoteGraph->SetVisible(1);
}

PProfileMaster* GetProfileMaster() {
  static PProfileMaster master;
  return &master;
}

PWiiMoteGraph* GetWiiMoteGraph() { return g_wiiMoteGraph; }
void SetWiiMoteGraph(PWiiMoteGraph* graph) { g_wiiMoteGraph = graph; }

// ---------------------------------------------------------------------------------------------
// Hierarchical profiler

namespace {
int64_t SystemMicros() { return int64_t(PSystem::GetTimeMicroseconds64()); }
ProfileClockFn g_clock = &SystemMicros;
ProfileNode g_root("root", nullptr);
ProfileNode* g_current = &g_root;
int g_frameCounter = 0;
constexpr double kRate = 1000000.0;
}  // namespace

// Switch clocks only while no section is open, and call ResetProfiler afterwards, since start and
// end times must come from the same clock.
void SetProfileClock(ProfileClockFn clock) { g_clock = clock != nullptr ? clock : &SystemMicros; }

// Each node deletes its first child and its next sibling, so deleting one node takes its whole
// subtree and all siblings after it.
ProfileNode::~ProfileNode() {
  delete m_child;
  delete m_sibling;
}

ProfileNode* ProfileNode::GetSubNode(const char* name) {
  for (ProfileNode* child = m_child; child != nullptr; child = child->m_sibling) {
    // Compares pointers, not text: equal names stored at two addresses make two nodes. The pointer
    // is kept without a copy, so the string must outlive the node; literals do.
    if (child->m_name == name) {
      return child;
    }
  }
  auto* node = new (std::nothrow) ProfileNode(name, this);
  if (node == nullptr) {
    return nullptr;
  }
  // New nodes go to the front, so the sibling list runs from newest to oldest. Report relies on
  // this.
  node->m_sibling = m_child;
  m_child = node;
  return node;
}

void ProfileNode::Call(int64_t now) {
  ++m_calls;
  // Only the outermost entry sets the start time. Recursive entries raise the call count but are
  // not timed again, so their time is not added twice.
  if (m_recursion++ == 0) {
    m_start = now;
  }
}

bool ProfileNode::Return(int64_t now) {
  // A zero call count means Reset ran while the section was open; its start lies before the reset,
  // so that time is dropped.
  if (--m_recursion == 0 && m_calls != 0) {
    const int64_t elapsed = now - m_start;
    m_total += elapsed;
    m_shortest = elapsed < m_shortest ? elapsed : m_shortest;
    m_longest = elapsed > m_longest ? elapsed : m_longest;
  }
  return m_recursion == 0;
}

// Leaves the recursion depth and start time alone, so sections open at this moment can still be
// closed properly.
void ProfileNode::Reset() {
  m_calls = 0;
  m_total = 0;
  m_shortest = INT64_MAX;
  m_longest = 0;
  if (m_child != nullptr) {
    m_child->Reset();
  }
  if (m_sibling != nullptr) {
    m_sibling->Reset();
  }
}

void StartProfile(const char* name) {
  // Direct recursion stays on the same node. Recursion through another section does not: A, B, A
  // builds a second A node below B.
  if (name != g_current->GetName()) {
    if (ProfileNode* node = g_current->GetSubNode(name)) {
      g_current = node;
    } else {
      return;
    }
  }
  g_current->Call(g_clock());
}

void StopProfile() {
  // The current node moves up only when the outermost entry closes; after two starts of the same
  // section, the first stop stays on it.
  if (g_current->Return(g_clock()) && g_current->GetParent() != nullptr) {
    g_current = g_current->GetParent();
  }
}

void ResetProfiler() {
  g_root.Reset();
  g_frameCounter = 0;
  g_root.m_start = g_clock();
}

void IncrementFrameCounter() { ++g_frameCounter; }
int GetFrameCount() { return g_frameCounter; }
// Until the first ResetProfiler the root's start is 0, so this answers the plain clock reading.
int64_t GetTimeSinceReset() { return g_clock() - g_root.m_start; }
ProfileNode* GetProfileRoot() { return &g_root; }
ProfileNode* GetCurrentProfileNode() { return g_current; }

int CountProfileSiblings(const ProfileNode* first) {
  int n = 0;
  for (; first != nullptr; first = first->GetSibling()) {
    ++n;
  }
  return n;
}

// Answers null when n is past the end of the list.
ProfileNode* GetNthProfileSibling(ProfileNode* first, int n) {
  for (; first != nullptr && n > 0; --n) {
    first = first->GetSibling();
  }
  return first;
}

namespace {
// One column: "%.<precision>f |" padded with leading blanks to width.
void Column(PString& text, double value, int width, int precision) {
  char format[16];
  // Builds the cell's format first: precision 2 gives "%.2f |", so 12.5 becomes "12.50 |", which
  // width 9 pads with two blanks.
  std::snprintf(format, sizeof(format), "%%.%df |", precision);
  char cell[64];
  std::snprintf(cell, sizeof(cell), format, value);
  text.AppendFormat("%*s", width, cell);
}

void Report(PString& text, const ProfileNode* first, const ProfileNode* root,
            const ProfileNode* parent, int depth) {
  const int count = CountProfileSiblings(first);
  const int frames = g_frameCounter;
  // Walks backwards through the newest-first list, so rows come out in order of creation.
  for (int i = count - 1; i >= 0; --i) {
    const ProfileNode* node = GetNthProfileSibling(const_cast<ProfileNode*>(first), i);
    // A node with no finished run since the reset is left out together with everything below it.
    if (!node->Completed()) {
      continue;
    }
    const double total = double(node->GetTotal());
    const double rootTotal = double(root->GetTotal());
    const double parentTotal = double(parent->GetTotal());
    // Columns in order: percent of the root, percent of the parent, milliseconds per frame,
    // milliseconds per call, shortest and longest run in milliseconds, calls per frame. For
    // example, 2000 microseconds over 4 frames give 2000 * 1000 / (1000000 * 4) = 0.5 ms per
    // frame. Zero divisors print 0.
    Column(text, rootTotal != 0.0 ? total * 100.0 / rootTotal : 0.0, 9, 2);
    Column(text, parentTotal != 0.0 ? total * 100.0 / parentTotal : 0.0, 9, 2);
    Column(text, frames != 0 ? total * 1000.0 / (kRate * frames) : 0.0, 11, 4);
    Column(text, node->GetCalls() != 0 ? total * 1000.0 / (kRate * node->GetCalls()) : 0.0, 10, 4);
    Column(text, double(node->GetShortest()) * 1000.0 / kRate, 10, 4);
    Column(text, double(node->GetLongest()) * 1000.0 / kRate, 10, 4);
    Column(text, frames != 0 ? double(node->GetCalls()) / frames : 0.0, 9, 0);
    text.AppendFormat("%*s%s\n", 4 * depth + 1, "", node->GetName());
    Report(text, node->GetChild(), root, node, depth + 1);
  }
}
}  // namespace

// Nodes merged by name pointer into the flat root's children.
int ProfileMergeInto(ProfileNode* flat, const ProfileNode* node) {
  int merged = 0;
  for (; node != nullptr; node = node->m_sibling) {
    if (node->Completed()) {
      // Sections reached by several paths are added up in one node. Times include nested sections,
      // so the flat percentages can add up to more than 100.
      ProfileNode* target = flat->GetSubNode(node->m_name);
      if (target != nullptr) {
        target->m_calls += node->m_calls;
        target->m_total += node->m_total;
        target->m_shortest =
            node->m_shortest < target->m_shortest ? node->m_shortest : target->m_shortest;
        target->m_longest =
            node->m_longest > target->m_longest ? node->m_longest : target->m_longest;
        ++merged;
      }
    }
    // Children are merged even when their parent has no finished run, unlike in Report.
    merged += ProfileMergeInto(flat, node->m_child);
  }
  return merged;
}

void DumpProfileTree(PString& text) {
  // The root's total is set to the time since the reset, as the base for the percentages.
  g_root.m_total = GetTimeSinceReset();
  Report(text, g_root.GetChild(), &g_root, &g_root, 0);
}

void DumpFlatProfile(PString& text) {
  // A temporary root; its destructor frees the merged nodes, and the real tree is left unchanged.
  ProfileNode flat("flat root", nullptr);
  flat.m_total = GetTimeSinceReset();
  ProfileMergeInto(&flat, g_root.m_child);
  Report(text, flat.GetChild(), &flat, &flat, 0);
}

void CleanupProfiler() {
  delete g_root.m_child;
  delete g_root.m_sibling;
  // The root is a static object whose destructor deletes these pointers again, so they must be
  // null. The current node may have been among those deleted, hence the return to the root.
  g_root.m_child = nullptr;
  g_root.m_sibling = nullptr;
  g_current = &g_root;
}
