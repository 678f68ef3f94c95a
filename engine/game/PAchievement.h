#pragma once
#include "core/PString.h"
#include "engine/PBehaviour.h"

// Names one achievement: a type number, the statistic that counts towards it and the counter
// value that unlocks it.
class PAchievement : public PBehaviour {
  PNODE_CLASS(PAchievement, PBehaviour)

 public:
  // A new achievement of the same name when none is given; the behaviour's clone, then
  // Type, StatsName and UnlockCounter.
  PNode* Clone(PNode* target) override;

  int GetType() const { return m_type; }
  void SetType(int type) { m_type = type; }
  const char* GetStatsName() const { return m_statsName.c_str(); }
  void SetStatsName(const char* name) { m_statsName = name; }
  float GetUnlockCounter() const { return m_unlockCounter; }
  void SetUnlockCounter(float counter) { m_unlockCounter = counter; }

 private:
  int m_type = 0;
  PString m_statsName;
  float m_unlockCounter = 0.0f;
};
