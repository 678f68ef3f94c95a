#pragma once
#include <memory>
#include <vector>

#include "engine/PNodeHandle.h"
#include "gamemodule/PMenuCharacter.h"

class P3DText;
class PMissionItem;
class PObject;
class PShapePlane;

// One item row of the survival results: the two icons, the two texts, the items still to be
// counted in (increase) and those shown (count).
struct SItemIncreaseDisplay {
  PNodeHandle<PObject> prevIconObject;
  PNodeHandle<PObject> newIconObject;
  PNodeHandle<PObject> prevTextObject;
  PNodeHandle<PObject> newTextObject;
  float increase = 0.0f;
  float count = 0.0f;
};

// The screen between two missions of a survival run. Opening, it works out what the run takes
// into the next mission (the mission's total plus its contract reward, the items not used plus
// the next mission's start items) into the survival item list and counts the mission as
// survived; then it counts the contract into the shown points at 50,000 a second and each
// row's items at 6 a second, until the advance button continues the run. Main thread only.
class PMenuSurvivalMissionResults : public PMenuCharacter {
  PNODE_CLASS(PMenuSurvivalMissionResults, PMenuCharacter)

 public:
  static constexpr int kAdvanceButton = 78;
  // The presses the advance consumes with it.
  static constexpr int kConsumedButtons[] = {78, 16, 23};
  static constexpr float kPointsPerSecond = 50000.0f;
  static constexpr float kItemsPerSecond = 6.0f;

  PMenuSurvivalMissionResults();
  ~PMenuSurvivalMissionResults() override;
  PNode* Clone(PNode* target) override;
  // The base; then a row for each "iconItemPrev<k>" of the character (k = 0, 1, ...) from its
  // "iconItemPrev<k>", "iconItemNew<k>", "txtItemPrev<k>" and "txtItemNew<k>"; the two points
  // texts.
  void PostInitOnce(PDNode* group) override;
  // While enabled: the rows and the points counted on; the advance press continues the run.
  void FrameMove(float dt) override;
  // Entering TRANSITION_IN: the run's carry-over worked out and the rows filled.
  void OnStateChanged() override;

  // The row shows the item from the previous quantity on (no item: the row hidden).
  void SetItemRow(int row, PMissionItem* item, int previous);

  int GetRowCount() const { return int(m_rows.size()); }
  const SItemIncreaseDisplay& GetRow(int row) const { return *m_rows[size_t(row)]; }
  float GetPointsRemaining() const { return m_pointsRemaining; }
  float GetPointsShown() const { return m_pointsShown; }

 private:
  void CarryOver();
  void WriteRowTexts(SItemIncreaseDisplay& row);
  void WritePointsTexts();

  std::vector<std::unique_ptr<SItemIncreaseDisplay>> m_rows;
  float m_pointsRemaining = 0.0f;
  float m_pointsShown = 0.0f;
  PNodeHandle<PObject> m_pointsPrev;
  PNodeHandle<PObject> m_pointsNew;
};
