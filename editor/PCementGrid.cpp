#include "editor/PCementGrid.h"

#include <cstring>

#include "core/PStringArray.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"

PCell::PCell() { ++s_live; }

PCell::PCell(const PCell& other)
    : m_type(other.m_type), m_style(other.m_style), m_owner(other.m_owner) {
  ++s_live;
}

PCell::~PCell() { --s_live; }

void PCell::Free() {
  m_type = kFree;
  m_style = "";
  m_owner.Reset();
}

PNODE_DESCRIPTION(PCementGrid) {
  static constexpr PClassDescription kDescription{.typeName = "CementGrid"};
};
PNODE_DEFINE(PCementGrid);

PCementGrid::PCementGrid() { ++s_live; }

PCementGrid::~PCementGrid() { --s_live; }

PNode* PCementGrid::Clone(PNode* target) {
  if (target == nullptr) {
    target = CreateNamed(GetName());
  }
  return PNode::Clone(target);
}

void PCementGrid::Allocate() {
  m_rows.clear();
  m_rows.resize(std::size_t(m_height));
  for (auto& row : m_rows) {
    row.reserve(std::size_t(m_width));
    for (int c = 0; c < m_width; ++c) {
      row.push_back(std::make_unique<PCell>());
    }
  }
}

PCell* PCementGrid::GetCell(int column, int row) const {
  if (!IsInside(column, row) || std::size_t(row) >= m_rows.size() ||
      std::size_t(column) >= m_rows[std::size_t(row)].size()) {
    return nullptr;
  }
  return m_rows[std::size_t(row)][std::size_t(column)].get();
}

PCementGrid* PCementGrid::CloneRotated(bool rotate) const {
  PCementGrid* grid = CreateNamed(GetName());
  grid->m_rotation = rotate ? m_rotation + 1 : m_rotation;
  grid->SetWidth(rotate ? m_height : m_width);
  grid->SetHeight(rotate ? m_width : m_height);
  grid->Allocate();
  for (int row = 0; row < grid->m_height; ++row) {
    for (int column = 0; column < grid->m_width; ++column) {
      const PCell* from = rotate ? GetCell(m_width - 1 - row, column) : GetCell(column, row);
      if (from != nullptr) {
        *grid->GetCell(column, row) = *from;
      }
    }
  }
  return grid;
}

void PCementGrid::ClearAll() {
  for (auto& row : m_rows) {
    for (auto& cell : row) {
      cell->Free();
    }
  }
}

void PCementGrid::ExpandDirtyRect(int column, int row) {
  if (m_dirtyEmpty) {
    m_dirtyEmpty = false;
    m_dirtyMinColumn = m_dirtyMaxColumn = column;
    m_dirtyMinRow = m_dirtyMaxRow = row;
    return;
  }
  if (column < m_dirtyMinColumn) {
    m_dirtyMinColumn = column;
  }
  if (column > m_dirtyMaxColumn) {
    m_dirtyMaxColumn = column;
  }
  if (row < m_dirtyMinRow) {
    m_dirtyMinRow = row;
  }
  if (row > m_dirtyMaxRow) {
    m_dirtyMaxRow = row;
  }
}

void PCementGrid::AddFurtherGrid(PCementGrid* grid) {
  if (grid != nullptr && grid != this) {
    m_furtherGrids.Add(grid);
  }
}

bool PCementGrid::IsPaintedForChecks(int column, int row) const {
  for (const PCementGrid* further : m_furtherGrids) {
    const PCell* cell = further->GetCell(column, row);
    if (cell != nullptr && cell->GetType() == PCell::kPainted) {
      return true;
    }
  }
  return false;
}

int PCementGrid::Match(int column, int row, const PCementGrid& pattern, const PCementGrid& checks,
                       const PStringArray& styles) const {
  for (int j = 0; j < pattern.m_height; ++j) {
    for (int i = 0; i < pattern.m_width; ++i) {
      const PCell* here = GetCell(column + 1 + i, row + 1 + j);
      if (here == nullptr) {
        return -1;
      }
      const PCell* wanted = pattern.GetCell(i, j);
      if (wanted != nullptr && wanted->GetType() == PCell::kPainted &&
          (here->GetType() != PCell::kPainted || here->HasOwner() ||
           !styles.Contains(here->GetStyle().c_str()))) {
        return -1;
      }
    }
  }
  int score = 0;
  for (int j = 0; j < checks.m_height; ++j) {
    for (int i = 0; i < checks.m_width; ++i) {
      const PCell* here = GetCell(column + i, row + j);
      const PCell* check = checks.GetCell(i, j);
      if (here == nullptr || check == nullptr || check->GetType() == PCell::kAny) {
        continue;
      }
      if (check->GetType() == PCell::kForeignStyle) {
        if (here->GetType() != PCell::kPainted || styles.Contains(here->GetStyle().c_str())) {
          return -1;
        }
      } else {
        int type = here->GetType();
        if (type == PCell::kFree && IsPaintedForChecks(column + i, row + j)) {
          type = PCell::kPainted;
        }
        if (type != check->GetType()) {
          return 0;
        }
      }
      ++score;
    }
  }
  return score;
}
