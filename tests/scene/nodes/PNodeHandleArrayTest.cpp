#include "scene/nodes/PNodeHandleArray.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/PDNode.h"

namespace {

// The list as it was before it kept address keys: every lookup a search from the front,
// every removal a shift, the dead dropped at the next change or count.
class SearchedList {
 public:
  int GetCount() {
    Prune();
    return int(m_items.size());
  }
  PDNode* Get(int i) const { return m_items[std::size_t(i)].Get(); }
  int IndexOf(const PDNode* node) {
    if (node == nullptr) {
      return -1;
    }
    Prune();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
      if (m_items[i].Get() == node) {
        return int(i);
      }
    }
    return -1;
  }
  int Add(PDNode* node) {
    Prune();
    m_items.emplace_back(node);
    if (node == nullptr) {
      m_prunedAt = ~std::uint64_t(0);
    }
    return int(m_items.size()) - 1;
  }
  bool Remove(const PDNode* node) {
    const int i = IndexOf(node);
    if (i >= 0) {
      RemoveAt(i);
    }
    return i >= 0;
  }
  void RemoveAt(int i) { m_items.erase(m_items.begin() + i); }
  void Clear() { m_items.clear(); }

 private:
  void Prune() {
    if (m_prunedAt == PLiveNodes::GetRemovals()) {
      return;
    }
    std::erase_if(m_items, [](const PNodeHandle<PDNode>& h) { return h.Get() == nullptr; });
    m_prunedAt = PLiveNodes::GetRemovals();
  }
  std::vector<PNodeHandle<PDNode>> m_items;
  std::uint64_t m_prunedAt = ~std::uint64_t(0);
};

// Random adds, removals by node and by position, deaths (whose addresses come back for new
// nodes), duplicates and nulls, on lists short and long: every answer, position and entry as
// the searched list gives it.
TEST(PNodeHandleArrayTest, AnswersAsTheSearchedListThroughRemovalsDeathsAndDuplicates) {
  struct Run {
    unsigned seed;
    int nodes;       // the pool the list draws from
    int duplicates;  // per thousand adds, a node already listed
  };
  static constexpr Run kRuns[] = {
      {1, 12, 0}, {2, 200, 0}, {3, 2000, 0}, {4, 200, 3}, {5, 2000, 1}, {6, 40, 0},
  };
  for (const Run& run : kRuns) {
    SCOPED_TRACE(run.seed);
    std::mt19937 rng(run.seed);
    std::vector<std::unique_ptr<PDNode>> pool;
    for (int i = 0; i < run.nodes; ++i) {
      pool.push_back(std::make_unique<PDNode>());
    }
    PNodeHandleArray<PDNode> list;
    SearchedList model;
    auto any = [&]() -> PDNode* { return pool[rng() % pool.size()].get(); };
    for (int step = 0; step < 20000; ++step) {
      const unsigned op = rng() % 100;
      if (op < 45) {
        PDNode* node = any();
        if (model.IndexOf(node) < 0 || int(rng() % 1000) < run.duplicates) {
          ASSERT_EQ(list.Add(node), model.Add(node));
        }
      } else if (op < 47) {
        ASSERT_EQ(list.Add(nullptr), model.Add(nullptr));
      } else if (op < 75) {
        PDNode* node = any();
        ASSERT_EQ(list.Remove(node), model.Remove(node));
      } else if (op < 80) {
        const int count = model.GetCount();
        ASSERT_EQ(list.GetCount(), count);
        if (count > 0) {
          const int at = int(rng() % unsigned(count));
          list.RemoveAt(at);
          model.RemoveAt(at);
        }
      } else if (op < 86) {
        PDNode* node = any();
        ASSERT_EQ(list.Contains(node), model.IndexOf(node) >= 0);
        ASSERT_EQ(list.IndexOf(node), model.IndexOf(node));
      } else if (op < 89) {
        // A death: the entry reads null where it stands until the next count.
        const std::size_t k = rng() % pool.size();
        const int before = model.GetCount();
        ASSERT_EQ(list.GetCount(), before);
        pool[k] = std::make_unique<PDNode>();
        for (int i = 0; i < before; ++i) {
          ASSERT_EQ(list.Get(i), model.Get(i)) << i;
        }
      } else if (op < 90 && rng() % 20 == 0) {
        list.Clear();
        model.Clear();
      } else {
        const int count = model.GetCount();
        ASSERT_EQ(list.GetCount(), count);
        for (int i = 0; i < count; ++i) {
          ASSERT_EQ(list.Get(i), model.Get(i)) << i;
        }
        PBaseArray<PDNode> copy;
        list.CopyTo(copy);
        ASSERT_EQ(copy.GetCount(), count);
      }
    }
  }
}

}  // namespace
