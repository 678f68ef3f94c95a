/*
 * Picks one string from a pool at set-up and writes it to a string attribute of several nodes. A
 * table shared by all setters of this class counts how often each text was picked, and PreInitOnce
 * leaves out the texts with the highest count. The counts last until ResetUsage, which
 * FinalCleanup of any one setter also calls.
 */
#include "scene/setters/PAttributeSetterRandomString.h"

#include "core/PBaseArray.h"
#include "core/PRandom.h"
#include "core/PStdArray.h"
#include "core/PStringDictionary.h"
#include "engine/PAttributeTypes.h"
#include "engine/PNodeDescription.h"
#include "scene/setters/PAttributeSetterTarget.h"

PNODE_DESCRIPTION(PAttributeSetterRandomString) {
  using S = PAttributeSetterRandomString;
  // One entry of a name list (the list grows with empty names); a negative index is ignored.
  template <PStringArray S::*List>
  static void SetNameAt(S & setter, int index, const char* name) {
    if (index >= 0) {
      (setter.*List).SetAt(index, name);
    }
  }
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&S::m_targetNodeNames, &S::m_targetNodeNames>("TargetNodeNames").Listed(1),
      Attr::String<&S::m_targetAttributeName, &S::m_targetAttributeName>("TargetAttributeName")
          .Listed(2),
      Attr::StringList<&S::m_stringPool, &S::m_stringPool>("StringPool").Listed(3),
      Script::Method<&S::GetTargetNodeNames>("GetTargetNodeNames"),
      Script::Action<&SetNameAt<&S::m_targetNodeNames>>("SetTargetNodeNames"),
      Script::Method<&S::GetTargetAttributeName>("GetTargetAttributeName"),
      Script::Action<&S::SetTargetAttributeName>("SetTargetAttributeName"),
      Script::Method<&S::GetStringPool>("GetStringPool"),
      Script::Action<&SetNameAt<&S::m_stringPool>>("SetStringPool"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "AttributeSetterRandomString",
      .rows = kRows,
  };
};
PNODE_DEFINE(PAttributeSetterRandomString);

namespace {

// A usage record with the copy of its key text (the dictionary keeps the pointer).
struct UsageEntry {
  PString key;
  SNumChosenRecord record;
};

// Allocated on first use and not freed, so the table itself is still there for a setter cleaned up
// late in process exit; ResetUsage deletes only the entries.
PStringDictionary<UsageEntry>& UsageTable() {
  static PStringDictionary<UsageEntry>* table = new PStringDictionary<UsageEntry>;
  return *table;
}

// Finds or creates the record of a text. The pointer stays good until ResetUsage, so it must not
// be kept beyond one set-up.
SNumChosenRecord* UsageOf(const char* text) {
  PStringDictionary<UsageEntry>& table = UsageTable();
  UsageEntry* entry = table.Get(text);
  if (entry == nullptr) {
    entry = new UsageEntry;
    entry->key = text;
    // The key must be the entry's own copy, not the caller's text, which may go away before the
    // table does.
    table.Set(entry->key.c_str(), entry);
    if (table.Get(text) != entry) {  // no memory for the entry
      delete entry;
      return nullptr;
    }
  }
  return &entry->record;
}

}  // namespace

int PAttributeSetterRandomString::GetUsageCount(const char* text) {
  UsageEntry* entry = UsageTable().Get(text);
  return entry != nullptr ? entry->record.count : 0;
}

void PAttributeSetterRandomString::ResetUsage() {
  PStringDictionary<UsageEntry>& table = UsageTable();
  while (table.GetCount() > 0) {
    UsageEntry* entry = table.GetValueAt(table.GetCount() - 1);
    // The row goes before its entry is deleted, because the table's key pointer points into that
    // entry.
    table.RemoveAt(table.GetCount() - 1);
    delete entry;
  }
}

PNode* PAttributeSetterRandomString::Clone(PNode* target) {
  using S = PAttributeSetterRandomString;
  return CloneWithValues(*this, target, [](S& from, S& to) {
    // A target handed in may already hold names, so both lists are emptied before the copies are
    // added.
    to.m_targetNodeNames.Clear();
    for (int i = 0; i < from.m_targetNodeNames.GetCount(); ++i) {
      to.m_targetNodeNames.Add(from.m_targetNodeNames[i].c_str());
    }
    to.m_targetAttributeName = from.m_targetAttributeName;
    to.m_stringPool.Clear();
    for (int i = 0; i < from.m_stringPool.GetCount(); ++i) {
      to.m_stringPool.Add(from.m_stringPool[i].c_str());
    }
  });
}

void PAttributeSetterRandomString::FinalCleanup() {
  ResetUsage();
  PAniControllerBase::FinalCleanup();
}

void PAttributeSetterRandomString::PreInitOnce(PDNode* group) {
  PAniControllerBase::PreInitOnce(group);
  m_chosen = "";
  const int poolSize = m_stringPool.GetCount();
  if (poolSize == 0) {
    return;
  }
  PBaseArray<SNumChosenRecord> records;
  int largest = 0, smallest = 0;
  for (int i = 0; i < poolSize; ++i) {
    SNumChosenRecord* record = UsageOf(m_stringPool[i].c_str());
    if (record == nullptr) {
      return;
    }
    records.Add(record);
    if (i == 0 || record->count > largest) {
      largest = record->count;
    }
    if (i == 0 || record->count < smallest) {
      smallest = record->count;
    }
  }
  // Records and pool strings are matched by index below, so a shorter record list ends the set-up
  // before any count changes.
  if (records.GetCount() != poolSize) {
    return;
  }
  PStdArray<int> candidates;  // pool indices
  for (int i = 0; i < poolSize; ++i) {
    // Only the texts at the highest count drop out: counts 3, 1 and 2 leave the second and third,
    // with equal chances. When all counts are equal the whole pool takes part.
    if (largest == smallest || records[i]->count < largest) {
      candidates.Add(i);
    }
  }
  if (candidates.GetCount() == 0) {
    return;
  }
  // The index is valid only because RandomInt leaves out its upper bound. The count rises even if
  // no target node is bound afterwards.
  const int pick = candidates[RandomInt(0, candidates.GetCount())];
  records[pick]->count += 1;
  m_chosen = m_stringPool[pick].c_str();

  PAttributeSetterTarget target;
  for (int i = 0; i < m_targetNodeNames.GetCount(); ++i) {
    if (target.Bind(group, m_targetNodeNames[i].c_str(), m_targetAttributeName.c_str(),
                    ATTRTYPE_STRING, ATTRTYPE_STRING, GetName())) {
      target.Set(m_chosen.c_str());
    }
  }
}
