// The smart placement grid: rotated copies, matching a piece against a level grid, and the
// dirty rectangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PStringArray.h"
#include "editor/PCementGrid.h"

namespace {

// A grid from rows of "01x2" characters, the first row first (row 0); '1' cells of a level
// grid painted in style.
PCementGrid* MakeGrid(const std::vector<std::string>& rows, const char* style = "road") {
  auto* grid = new PCementGrid;
  grid->SetHeight(int(rows.size()));
  grid->SetWidth(rows.empty() ? 0 : int(rows[0].size()));
  grid->Allocate();
  for (int r = 0; r < grid->GetHeight(); ++r) {
    for (int c = 0; c < grid->GetWidth(); ++c) {
      const char ch = rows[std::size_t(r)][std::size_t(c)];
      const int type = ch == '1' ? 1 : ch == 'x' ? 2 : ch == '2' ? 3 : 0;
      grid->GetCell(c, r)->SetType(type);
      grid->GetCell(c, r)->SetStyle(type == 1 ? style : "");
    }
  }
  return grid;
}

// The styles a piece fits.
struct Styles : PStringArray {
  Styles(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      Add(name);
    }
  }
};

TEST(CementGridTest, RotationTurnsAQuarterAndCopiesCells) {
  PCementGrid* grid = MakeGrid({"1x0", "201"});
  grid->GetCell(2, 0)->SetStyle("corner");
  PCementGrid* turned = grid->CloneRotated(true);
  ASSERT_EQ(turned->GetWidth(), 2);
  ASSERT_EQ(turned->GetHeight(), 3);
  EXPECT_EQ(turned->GetRotation(), 1);
  // New (c, r) is old (2 - r, c).
  EXPECT_EQ(turned->GetCell(0, 0)->GetStyle(), "corner");
  const int expected[3][2] = {{0, 1}, {2, 0}, {1, 3}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(turned->GetCell(c, r)->GetType(), expected[r][c]) << c << "," << r;
    }
  }
  PCementGrid* copy = grid->CloneRotated(false);
  EXPECT_EQ(copy->GetWidth(), 3);
  EXPECT_EQ(copy->GetRotation(), 0);
  EXPECT_EQ(copy->GetCell(0, 1)->GetType(), 3);
  // Four turns give the grid back.
  PCementGrid* back = turned->CloneRotated(true);
  PCementGrid* back2 = back->CloneRotated(true);
  PCementGrid* back3 = back2->CloneRotated(true);
  EXPECT_EQ(back3->GetRotation(), 4);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(back3->GetCell(c, r)->GetType(), grid->GetCell(c, r)->GetType());
    }
  }
  for (PCementGrid* g : {grid, turned, copy, back, back2, back3}) {
    delete g;
  }
}

// A 1 x 1 piece whose checks ask for a painted right neighbour and leave the rest open.
struct MatchCase {
  const char* name;
  std::vector<std::string> level;
  int column;  // the candidate cell
  int row;
  int expected;
};

TEST(CementGridTest, MatchScoresTheNeighbourhoodAndRejectsWhatCannotStand) {
  PCementGrid* pattern = MakeGrid({"1"});
  PCementGrid* checks = MakeGrid({"xxx", "xx1", "xxx"});
  const Styles styles{"road"};
  const MatchCase cases[] = {
      {"painted right neighbour", {"000", "011", "000"}, 1, 1, 1},
      {"free right neighbour", {"000", "010", "000"}, 1, 1, 0},
      {"candidate not painted", {"000", "001", "000"}, 1, 1, -1},
      // The checks cell beyond the edge is not compared: nothing counts.
      {"checks past the edge", {"000", "001", "000"}, 2, 1, 0},
      {"pattern past the edge", {"000", "000", "000"}, 3, 1, -1},
      {"pattern before the edge", {"000", "000", "000"}, -1, 1, -1},
  };
  for (const MatchCase& c : cases) {
    PCementGrid* level = MakeGrid(c.level);
    EXPECT_EQ(level->Match(c.column - 1, c.row - 1, *pattern, *checks, styles), c.expected)
        << c.name;
    delete level;
  }
  delete pattern;
  delete checks;
}

TEST(CementGridTest, MatchNeedsAFreeCellOfTheStylesAndForeignStylesWhereAsked) {
  PCementGrid* pattern = MakeGrid({"1"});
  PCementGrid* foreign = MakeGrid({"xxx", "xx2", "xxx"});
  PCementGrid* open = MakeGrid({"xxx", "xxx", "xxx"});
  PCementGrid* level = MakeGrid({"000", "011", "000"});
  const Styles road{"road"};
  EXPECT_EQ(level->Match(0, 0, *pattern, *open, road), 0);
  EXPECT_EQ(level->Match(0, 0, *pattern, *open, Styles{"grass"}), -1);
  // The right neighbour is painted in one of the piece's styles: not foreign.
  EXPECT_EQ(level->Match(0, 0, *pattern, *foreign, road), -1);
  level->GetCell(2, 1)->SetStyle("grass");
  EXPECT_EQ(level->Match(0, 0, *pattern, *foreign, road), 1);
  level->GetCell(2, 1)->SetType(0);
  EXPECT_EQ(level->Match(0, 0, *pattern, *foreign, road), -1);
  for (PCementGrid* g : {pattern, foreign, open, level}) {
    delete g;
  }
}

}  // namespace
