#pragma once
#include "anim/PAniControllerBase.h"
#include "core/PString.h"
#include "core/PStringArray.h"

// How often a pool string has been chosen, in the usage table that every random string
// setter shares.
struct SNumChosenRecord {
  int count = 0;
};

// Sets a string attribute of several nodes of its group once, at set-up, to one string drawn
// from its pool, preferring the strings chosen least often so far by any setter.
class PAttributeSetterRandomString : public PAniControllerBase {
  PNODE_CLASS(PAttributeSetterRandomString, PAniControllerBase)

 public:
  // A setter of this class with the same name when none is given; the behaviour's clone,
  // then the lists and the attribute name.
  PNode* Clone(PNode* target) override;
  // Empties the whole usage table (for every setter), then the base's clean-up.
  void FinalCleanup() override;
  // The base's pass, then one string is chosen and written to every named node the group
  // has.
  void PreInitOnce(PDNode* group) override;

  PStringArray& GetTargetNodeNames() { return m_targetNodeNames; }
  const char* GetTargetAttributeName() const { return m_targetAttributeName.c_str(); }
  void SetTargetAttributeName(const char* name) { m_targetAttributeName = name; }
  PStringArray& GetStringPool() { return m_stringPool; }
  // The string chosen at the last set-up ("" when none was).
  const char* GetChosen() const { return m_chosen.c_str(); }

  // The shared usage table: the count of a string (0 when it has no record), and emptied.
  static int GetUsageCount(const char* text);
  static void ResetUsage();

 private:
  PStringArray m_targetNodeNames;
  PString m_targetAttributeName;
  PStringArray m_stringPool;
  PString m_chosen;
};
