/*
 * Turns an indexed triangle list into one strip, or into a triangle list in the strip's order.
 * StripBuilder links triangles across shared edges once; then, for each of three growth settings,
 * BuildAllStrips cuts the mesh into strips and Join chains them into one index list, returning a
 * score. BuildTriangleStrip keeps the lowest score and copies that list into a heap block for the
 * caller. Join empties the strips it is given, so each attempt must call BuildAllStrips first.
 * Winding rests on one convention throughout: parity 1 belongs at an even position in the list,
 * parity 0 at an odd one.
 */
#include "render/strips/TriangleStrip.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/MemMgr/MemMgr.h"

namespace {

constexpr int kCacheSize = 24;
// Join's cut length when not in simple mode: a strip of 60 triangles becomes pieces of 24, 24 and
// 12.
constexpr int kPieceTriangles = 24;
// Tested before a triangle is added. A swap adds two indices at once, so a strip standing at 1023
// can finish with 1025.
constexpr int kMaxStripIndices = 1024;

// Vertex-cache model: first in, first out.
struct VertexCache {
  // 0xFFFF marks an empty slot.
  uint16_t key[kCacheSize];
  // Who last added or reused the entry. Add counts a reuse only when the tag changes, so a vertex
  // repeated within one simulated run counts once.
  int tag[kCacheSize];
  uint8_t touched[kCacheSize];
  // The next slot to overwrite, which is the oldest entry once the cache is full.
  int position = 0;
  int reuse = 0;

  VertexCache() { Reset(); }
  void Reset() {
    for (int i = 0; i < kCacheSize; ++i) {
      key[i] = 0xFFFF;
      tag[i] = 0;
      touched[i] = 0;
    }
    position = 0;
    reuse = 0;
  }
  // True on a hit.
  bool Add(int t, uint16_t k) {
    // A hit leaves position alone: reusing a vertex does not postpone its eviction.
    for (int i = 0; i < kCacheSize; ++i) {
      if (key[i] == k) {
        if (tag[i] != t) {
          ++reuse;
          tag[i] = t;
          touched[i] = 1;
        }
        return true;
      }
    }
    key[position] = k;
    tag[position] = t;
    touched[position] = 0;
    position = (position + 1) % kCacheSize;
    return false;
  }
};

// A run of adjacent triangles and the indices derived from it. Simple joining uses, and may
// reverse, only the indices; piecewise joining starts again from the triangles.
struct Strip {
  int parity = 1;
  std::vector<int> triangles;
  std::vector<uint16_t> indices;
};

class StripBuilder {
 public:
  // Keeps the caller's index pointer without copying, so the array must outlive the builder.
  StripBuilder(int count, const uint16_t* indices) : n_(count), v_(indices) {
    nb_.assign(static_cast<size_t>(n_) * 3, -1);
    nbEdge_.assign(static_cast<size_t>(n_) * 3, 0);
    used_.assign(static_cast<size_t>(n_), 0);
    BuildAdjacency();
  }

  void BuildAllStrips(int maxIndices, bool lookAhead, bool allowSwaps, bool alternateParity,
                      std::vector<Strip>& out);
  uint32_t Join(std::vector<Strip>& strips, bool simple, bool missesOnly,
                std::vector<uint16_t>& out);

 private:
  // Corners and edges wrap modulo 3. Edge k runs from corner k to corner k + 1, so k + 2 is the
  // corner opposite it.
  uint16_t Vert(int t, int k) const { return v_[3 * t + k % 3]; }
  // -1 where no triangle was matched to the edge.
  int Nb(int t, int e) const { return nb_[3 * t + e % 3]; }
  int NbEdge(int t, int e) const { return nbEdge_[3 * t + e % 3]; }
  // Logs used triangles as well as free ones, because either answer steers a candidate strip. A
  // missing neighbour is not logged: its answer cannot change.
  bool Free(int t) const {
    if (t < 0) {
      return false;
    }
    if (reads_ != nullptr) {
      reads_->push_back(t);
    }
    return used_[t] == 0;
  }
  int Degree(int t) const {
    int d = 0;
    for (int e = 0; e < 3; ++e) {
      d += Free(Nb(t, e)) ? 1 : 0;
    }
    return d;
  }
  void BuildAdjacency();
  // Grows a strip; with keep, its triangles go to out and stay used.
  void BuildStrip(int t, int e, int maxIndices, bool lookAhead, bool allowSwaps, int parity,
                  int* triangles, int* swaps, std::vector<int>* keep);
  void StripToIndices(int parity, const int* tris, int count, std::vector<uint16_t>& out) const;
  // Counts linked edges whether or not the neighbour is used, links inside the run included. Join
  // prefers low values when cache reuse ties.
  int Connections(const int* tris, int count) const {
    int c = 0;
    for (int i = 0; i < count; ++i) {
      for (int e = 0; e < 3; ++e) {
        c += Nb(tris[i], e) >= 0 ? 1 : 0;
      }
    }
    return c;
  }

  int n_;
  const uint16_t* v_;
  std::vector<int> nb_;
  std::vector<uint8_t> nbEdge_;
  std::vector<uint32_t> used_;  // matched-edge bits while matching, then the used flag
  // While set, every triangle whose used flag a candidate strip reads.
  mutable std::vector<int>* reads_ = nullptr;
  std::vector<std::vector<int>> users_;  // per triangle, the triangles that name it a neighbour
  // Holds a trial strip in BuildStrip when the caller does not want to keep it.
  std::vector<int> scratch_;
};

// Links each edge to the same edge in the opposite direction in a later triangle. For triangles
// (0,1,2) and (2,1,3), edge 1 of the first runs 1 to 2 and edge 0 of the second runs 2 to 1, so
// nb_[1] = 1 with nbEdge_[1] = 0, and nb_[3] = 0 with nbEdge_[3] = 1.
void StripBuilder::BuildAdjacency() {
  // Every directed edge, listed by triangle and edge number in order; the reversed edge of a
  // triangle's edge is looked up here instead of scanning every later triangle.
  std::unordered_map<uint32_t, std::vector<int>> edges;
  edges.reserve(static_cast<size_t>(n_) * 3);
  auto keyOf = [](uint16_t a, uint16_t b) { return (static_cast<uint32_t>(a) << 16) | b; };
  for (int t = 0; t < n_; ++t) {
    for (int k = 0; k < 3; ++k) {
      edges[keyOf(Vert(t, k), Vert(t, k + 1))].push_back(3 * t + k);
    }
  }
  std::vector<uint32_t>& matched = used_;
  for (int j = 0; j < n_; ++j) {
    for (int k = 0; k < 3; ++k) {
      if (matched[j] & (1u << k)) {
        continue;
      }
      auto found = edges.find(keyOf(Vert(j, k + 1), Vert(j, k)));
      if (found == edges.end()) {
        continue;
      }
      for (int code : found->second) {
        const int i = code / 3;
        const int m = code % 3;
        // Codes were listed in triangle order, so the first one accepted is the nearest later
        // triangle. Where three triangles share an edge, a later j can take over i's link while
        // the earlier j still names i, so links need not be mutual.
        if (i <= j || matched[i] == 7u) {
          continue;
        }
        nb_[3 * j + k] = i;
        nbEdge_[3 * j + k] = static_cast<uint8_t>(m);
        nb_[3 * i + m] = j;
        nbEdge_[3 * i + m] = static_cast<uint8_t>(k);
        matched[j] |= 1u << k;
        matched[i] |= 1u << m;
        break;
      }
    }
  }
  std::fill(used_.begin(), used_.end(), 0u);
  // Reverse links are stored separately because a triangle's own neighbours need not be the ones
  // that name it. Since t only rises, comparing with the last entry is enough to list a triangle
  // once when it names x by two edges.
  users_.assign(static_cast<size_t>(n_), {});
  for (int t = 0; t < n_; ++t) {
    for (int k = 0; k < 3; ++k) {
      const int x = Nb(t, k);
      if (x >= 0 &&
          (users_[static_cast<size_t>(x)].empty() || users_[static_cast<size_t>(x)].back() != t)) {
        users_[static_cast<size_t>(x)].push_back(t);
      }
    }
  }
}

// Walks greedily from triangle t until the index limit or until no free neighbour can be entered.
// During the walk d is the triangle to add, c the edge it is entered by and p its parity. Without
// keep, the used flags are put back at the end, so a trial changes nothing that later trials see.
void StripBuilder::BuildStrip(int t, int e, int maxIndices, bool lookAhead, bool allowSwaps,
                              int parity, int* triangles, int* swaps, std::vector<int>* keep) {
  *triangles = 0;
  *swaps = 0;
  if (!Free(t)) {
    return;
  }
  std::vector<int>& strip = keep != nullptr ? *keep : scratch_;
  strip.clear();
  strip.push_back(t);
  used_[t] = 1;
  // Not e itself but an edge offset from it by parity; trying e = 0, 1 and 2 still covers all
  // three exits.
  const int first = e + (1 - parity) + 1;
  int d = Nb(t, first);
  int c = NbEdge(t, first);
  int p = 1 - parity;
  int count = 3;
  int swapCount = 0;
  while (count < maxIndices && Free(d)) {
    // g lies across the exit that continues the strip with one index, h across the other exit,
    // which costs an extra index. With c = 1 and p = 0, the first is edge 0 and the second edge 2,
    // so neither is the entry edge.
    const int ge = (1 - p) + c + 1;
    const int g = Nb(d, ge);
    const int f = NbEdge(d, ge);
    const int he = c + p + 1;
    const int h = Nb(d, he);
    const int hf = NbEdge(d, he);
    bool takeG = false;
    bool trySwap = false;
    if (Free(g)) {
      if (!lookAhead || !Free(h)) {
        takeG = true;
      } else {
        // With both exits free, the walk goes to the neighbour with fewer free neighbours of its
        // own, so that poorly connected triangles are not left stranded.
        const int dg = Degree(g);
        const int dh = Degree(h);
        if (dh > dg) {
          takeG = true;
        } else if (dh == dg) {
          // On a tie, compares the triangles that would follow g and h without a further swap. The
          // parity terms differ because going to g flips p and going to h does not.
          const int gs = Nb(g, p + f + 1);
          const int hs = Nb(h, (1 - p) + hf + 1);
          takeG = Free(gs) && (!Free(hs) || Degree(hs) >= Degree(gs));
        }
        trySwap = !takeG;
      }
    } else {
      trySwap = true;
    }
    strip.push_back(d);
    used_[d] = 1;
    ++count;
    // The swap's extra index moves the position by two in all, so p stays as it is.
    if (trySwap && allowSwaps && Free(h)) {
      ++count;
      ++swapCount;
      d = h;
      c = hf;
      continue;
    }
    if (trySwap && Free(g)) {
      takeG = true;  // the look-ahead preferred h, but swaps are off
    }
    if (!takeG) {
      break;
    }
    p = 1 - p;
    d = g;
    c = f;
  }
  *triangles = static_cast<int>(strip.size());
  *swaps = swapCount;
  // A trial must release its triangles, or the next candidate would find them taken.
  if (keep == nullptr) {
    for (int s : strip) {
      used_[s] = 0;
    }
  }
}

// Writes the indices for a run of triangles in which each is linked to the next. Winding depends
// only on the parity passed in, so a run cut from the middle of a strip can be written as if it
// began there.
void StripBuilder::StripToIndices(int parity, const int* tris, int count,
                                  std::vector<uint16_t>& out) const {
  out.clear();
  if (count <= 0) {
    return;
  }
  const int b0 = tris[0];
  int k0 = parity == 1 ? 0 : 1;
  if (count > 1) {
    // Finds the edge leading to the second triangle; counting down leaves the lowest match. The
    // opposite corner is written first, so the list ends on the shared edge: triangle (0,1,2)
    // leaving by edge 0 gives 2 0 1 for parity 1 and 2 1 0 for parity 0.
    for (int k = 2; k >= 0; --k) {
      if (Nb(b0, k) == tris[1]) {
        k0 = k;
      }
    }
  }
  out.push_back(Vert(b0, k0 + 2));
  if (parity == 1) {
    out.push_back(Vert(b0, k0));
    out.push_back(Vert(b0, k0 + 1));
  } else {
    out.push_back(Vert(b0, k0 + 1));
    out.push_back(Vert(b0, k0));
  }
  parity = 1 - parity;
  int a = NbEdge(b0, k0);
  for (int i = 1; i < count; ++i) {
    const int b = tris[i];
    const int c = (a + (1 - parity) + 1) % 3;
    // The exit is never the entry edge, even where a shared edge has more than two triangles.
    int k = c;
    if (i + 1 < count && Nb(b, c) != tris[i + 1]) {
      // The one remaining edge that is neither the straight exit c nor the entry edge a.
      const int other = (c + 1) % 3 == a ? (c + 2) % 3 : (c + 1) % 3;
      k = Nb(b, other) == tris[i + 1] ? other : c;
    }
    if (k == c) {
      out.push_back(Vert(b, a + 2));
    } else {
      // A swap repeats the last index but one. After x y, the straight form adds z and leaves by y
      // z; the swap adds x z, where x y x is degenerate, y x z is the triangle, and the exit is x
      // z.
      out.push_back(parity == 1 ? Vert(b, a) : Vert(b, a + 1));
      out.push_back(Vert(b, a + 2));
      parity = 1 - parity;
    }
    parity = 1 - parity;
    a = NbEdge(b, k);
  }
}

// Repeatedly keeps the best candidate among the free triangles until none is left, so every
// triangle ends up in exactly one strip.
void StripBuilder::BuildAllStrips(int maxIndices, bool lookAhead, bool allowSwaps,
                                  bool alternateParity, std::vector<Strip>& out) {
  std::fill(used_.begin(), used_.end(), 0u);
  out.clear();
  int parity = 1;
  // A candidate's result depends only on the used flags it read, and flags change only when a
  // strip is kept: results are kept per start and edge until a triangle they read is used.
  struct Try {
    int triangles = 0;
    int swaps = 0;
    // Entries in readers are not removed when a try is recomputed. An entry saved under generation
    // 1 no longer matches once the try reaches 2, and is then ignored.
    uint32_t generation = 0;
    bool valid = false;
  };
  // A try that read more flags than this is recomputed each time it is needed, which bounds the
  // reader lists.
  constexpr size_t kMaxReads = 4096;
  std::vector<Try> tries(6 * static_cast<size_t>(n_));  // per start, edge and parity
  std::vector<std::vector<std::pair<int, uint32_t>>> readers(static_cast<size_t>(n_));
  std::vector<int> reads;
  auto candidate = [&](int t, int e, int* triangles, int* swaps) {
    // Six slots per triangle: t = 2, e = 1, parity 1 gives 2 * 7 + 1 = 15.
    const int id = 2 * (3 * t + e) + parity;
    Try& known = tries[static_cast<size_t>(id)];
    if (known.valid) {
      *triangles = known.triangles;
      *swaps = known.swaps;
      return;
    }
    reads.clear();
    reads_ = &reads;
    BuildStrip(t, e, maxIndices, lookAhead, allowSwaps, parity, triangles, swaps, nullptr);
    reads_ = nullptr;
    ++known.generation;
    known.triangles = *triangles;
    known.swaps = *swaps;
    known.valid = reads.size() <= kMaxReads;
    if (known.valid) {
      std::sort(reads.begin(), reads.end());
      reads.erase(std::unique(reads.begin(), reads.end()), reads.end());
      for (int x : reads) {
        readers[static_cast<size_t>(x)].push_back({id, known.generation});
      }
    }
  };
  // Free triangles by free degree (0 counted as 4), in index order. The best try is the one
  // with the lowest degree, then the lowest swap ratio, then the earliest triangle and edge, so
  // only the lowest non-empty degree is looked at.
  auto degreeOf = [&](int t) {
    const int d = Degree(t);
    return d == 0 ? 4 : d;
  };
  std::vector<std::set<int>> byDegree(5);
  std::vector<int> degree(static_cast<size_t>(n_));
  for (int i = 0; i < n_; ++i) {
    degree[static_cast<size_t>(i)] = degreeOf(i);
    byDegree[static_cast<size_t>(degree[static_cast<size_t>(i)])].insert(i);
  }
  for (;;) {
    int bestT = -1;
    int bestE = 0;
    float bestX = 0.0f;
    for (const std::set<int>& bucket : byDegree) {
      if (bucket.empty()) {
        continue;
      }
      for (int i : bucket) {
        for (int e = 0; e < 3; ++e) {
          int n, s;
          candidate(i, e, &n, &s);
          // n triangles with s swaps take n + s + 2 indices. Five triangles with one swap score 1
          // / 8; a lone triangle has no swaps but is given 1, so any longer strip beats it.
          const int f = n + s + 2;
          const float x = f == 3 ? 1.0f : static_cast<float>(s) / static_cast<float>(f);
          if (bestT < 0 || x < bestX) {
            bestT = i;
            bestE = e;
            bestX = x;
          }
        }
        if (bestX == 0.0f) {
          break;  // no later try of this degree has a strictly lower ratio
        }
      }
      break;
    }
    if (bestT < 0) {
      return;
    }
    Strip strip;
    strip.parity = parity;
    int n, s;
    // The flags are the same as when the candidate was tried, so this run grows the same strip,
    // now marking its triangles as used for good.
    BuildStrip(bestT, bestE, maxIndices, lookAhead, allowSwaps, parity, &n, &s, &strip.triangles);
    StripToIndices(parity, strip.triangles.data(), n, strip.indices);
    for (int x : strip.triangles) {
      byDegree[static_cast<size_t>(degree[static_cast<size_t>(x)])].erase(x);
    }
    for (int x : strip.triangles) {
      // Only triangles that name x can lose a free neighbour. Members of the strip fail Free here
      // and have already left their buckets.
      for (int y : users_[static_cast<size_t>(x)]) {
        if (!Free(y)) {
          continue;
        }
        const int d = degreeOf(y);
        int& known = degree[static_cast<size_t>(y)];
        if (d != known) {
          byDegree[static_cast<size_t>(known)].erase(y);
          byDegree[static_cast<size_t>(d)].insert(y);
          known = d;
        }
      }
      // Drops the results that relied on x being free. x stays used for the rest of this call, so
      // its list can then be emptied.
      for (const auto& [id, generation] : readers[static_cast<size_t>(x)]) {
        if (tries[static_cast<size_t>(id)].generation == generation) {
          tries[static_cast<size_t>(id)].valid = false;
        }
      }
      readers[static_cast<size_t>(x)].clear();
    }
    // An odd-length strip leaves the next one at an odd position: after 5 indices and 2 bridging
    // ones it starts at 7, which suits parity 0 without padding.
    if (alternateParity && (strip.indices.size() & 1) != 0) {
      parity = 1 - parity;
    }
    out.push_back(std::move(strip));
  }
}

// Reuse the indices would give the committed cache, simulated on a copy.
int Reuse(const VertexCache& cache, const uint16_t* idx, size_t count, bool backward) {
  // Committed entries carry tag 1 and this run uses 2, so only vertices already in the cache
  // count, not those the run brings in itself.
  VertexCache copy = cache;
  copy.reuse = 0;
  for (size_t i = 0; i < count; ++i) {
    copy.Add(2, idx[backward ? count - 1 - i : i]);
  }
  return copy.reuse;
}

// Matches StripToTriangles, which flips the winding at odd positions. Parity 0 fits position 7; at
// position 8 one repeated index moves it to 9.
bool ParityFits(int parity, size_t position) { return (parity == 1) == (position % 2 == 0); }

// Chains the strips greedily by how many cached vertices each would reuse. The score is the index
// count in simple mode, the cache misses with missesOnly, and otherwise a mix of both, so scores
// compare only under the same flags.
uint32_t StripBuilder::Join(std::vector<Strip>& strips, bool simple, bool missesOnly,
                            std::vector<uint16_t>& out) {
  out.clear();
  VertexCache cache;
  auto commit = [&](const uint16_t* idx, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      out.push_back(idx[i]);
      cache.Add(1, idx[i]);
    }
  };
  if (simple) {
    // Each join adds at most three indices: two to bridge and one to correct parity.
    size_t capacity = 3 * strips.size() + 2;
    for (const Strip& s : strips) {
      capacity += s.indices.size();
    }
    out.reserve(capacity);
    if (strips.empty()) {
      return 0;
    }
    commit(strips[0].indices.data(), strips[0].indices.size());
    strips.erase(strips.begin());
    while (!strips.empty()) {
      const int refParity = strips[0].parity;
      const size_t refOdd = strips[0].indices.size() & 1;
      size_t best = 0;
      int bestReuse = -1;
      bool bestBack = false;
      for (size_t i = 0; i < strips.size(); ++i) {
        const Strip& s = strips[i];
        // Candidates must match the first remaining strip in parity and in odd or even length, so
        // picking one out of turn does not disturb the start positions the alternating build
        // planned for.
        if (s.parity != refParity || (s.indices.size() & 1) != refOdd) {
          continue;
        }
        const int fwd = Reuse(cache, s.indices.data(), s.indices.size(), false);
        int reuse = fwd;
        bool back = false;
        // Reversing turns each triangle over and, for an even length, also moves it to a position
        // of the other parity, so the two cancel. An odd length would change the winding.
        if ((s.indices.size() & 1) == 0) {
          const int bwd = Reuse(cache, s.indices.data(), s.indices.size(), true);
          if (bwd > fwd) {
            reuse = bwd;
            back = true;
          }
        }
        if (reuse > bestReuse) {
          bestReuse = reuse;
          best = i;
          bestBack = back;
        }
      }
      if (bestBack) {
        std::reverse(strips[best].indices.begin(), strips[best].indices.end());
      }
      // Brings the chosen strip to the front and keeps the others in order, on which later ties
      // depend.
      std::rotate(strips.begin(), strips.begin() + static_cast<std::ptrdiff_t>(best),
                  strips.begin() + static_cast<std::ptrdiff_t>(best) + 1);
      const Strip& s = strips[0];
      // Repeating the last index and the next first one makes only degenerate triangles, which
      // draw nothing. If the two are equal, no bridge is needed.
      if (out.back() != s.indices[0]) {
        const uint16_t last = out.back();
        out.push_back(last);
        out.push_back(s.indices[0]);
      }
      if (!ParityFits(s.parity, out.size())) {
        out.push_back(s.indices[0]);
      }
      commit(s.indices.data(), s.indices.size());
      strips.erase(strips.begin());
    }
    return static_cast<uint32_t>(out.size());
  }

  struct Piece {
    int parity;
    std::vector<uint16_t> indices;
    int connections;
  };
  std::vector<Piece> pieces;
  size_t capacity = 2;
  for (const Strip& s : strips) {
    const int count = static_cast<int>(s.triangles.size());
    // Pieces take the parity of their whole strip, wherever the cut falls; the joining loop adds
    // an index if the position does not fit.
    for (int at = 0; at < count; at += kPieceTriangles) {
      const int len = std::min(kPieceTriangles, count - at);
      Piece piece{s.parity, {}, Connections(s.triangles.data() + at, len)};
      StripToIndices(s.parity, s.triangles.data() + at, len, piece.indices);
      capacity += 3 + piece.indices.size();
      pieces.push_back(std::move(piece));
    }
  }
  strips.clear();
  out.reserve(capacity);
  // Only a piece holding a vertex of the cache can reuse anything: every other piece scores 0
  // and is ranked by its connection score and place alone.
  size_t vertexCount = 0;
  for (const Piece& p : pieces) {
    for (uint16_t v : p.indices) {
      vertexCount = std::max(vertexCount, static_cast<size_t>(v) + 1);
    }
  }
  std::vector<std::vector<int>> piecesOf(vertexCount);
  std::set<std::pair<int, int>> byConnections;
  for (size_t i = 0; i < pieces.size(); ++i) {
    for (uint16_t v : pieces[i].indices) {
      std::vector<int>& list = piecesOf[v];
      if (list.empty() || list.back() != static_cast<int>(i)) {
        list.push_back(static_cast<int>(i));
      }
    }
    byConnections.insert({pieces[i].connections, static_cast<int>(i)});
  }
  std::vector<uint8_t> done(pieces.size(), 0);
  // Holds the round in which a piece was last scored, so a piece found through several cached
  // vertices is scored once without clearing the array. Rounds start at 1, so 0 means not yet.
  std::vector<uint32_t> seen(pieces.size(), 0);
  uint32_t round = 0;
  while (!byConnections.empty()) {
    ++round;
    int best = -1;
    int bestReuse = 0;
    bool bestBack = false;
    for (uint16_t key : cache.key) {
      if (key >= vertexCount) {
        continue;
      }
      for (int i : piecesOf[key]) {
        if (done[i] != 0 || seen[i] == round) {
          continue;
        }
        seen[i] = round;
        const Piece& p = pieces[i];
        const int fwd = Reuse(cache, p.indices.data(), p.indices.size(), false);
        const int bwd = Reuse(cache, p.indices.data(), p.indices.size(), true);
        const int reuse = std::max(fwd, bwd);
        // A piece can hold a cached vertex and still score 0, when its own new vertices push that
        // one out first.
        if (reuse == 0) {
          continue;
        }
        // More reuse wins, then fewer connections, then the lower number. The explicit tie-breaks
        // make the result independent of the order in which the cache slots are visited.
        const bool better =
            best < 0 || reuse > bestReuse ||
            (reuse == bestReuse && (p.connections < pieces[best].connections ||
                                    (p.connections == pieces[best].connections && i < best)));
        if (better) {
          best = i;
          bestReuse = reuse;
          bestBack = bwd > fwd;
        }
      }
    }
    // Nothing can reuse the cache, so the least connected piece goes next, the earliest on a tie.
    if (best < 0) {
      best = byConnections.begin()->second;
      bestBack = false;
    }
    byConnections.erase({pieces[best].connections, best});
    done[best] = 1;
    Piece& p = pieces[best];
    if (bestBack) {
      std::reverse(p.indices.begin(), p.indices.end());
      // Reversing an odd-length piece turns its winding over, so its parity must follow.
      if ((p.indices.size() & 1) != 0) {
        p.parity = 1 - p.parity;
      }
    }
    const size_t n = out.size();
    size_t skip = 0;
    // The piece begins with the edge the list ends on, so it continues without a bridge: after 4
    // 5, piece 4 5 6 adds only 6.
    if (n >= 2 && out[n - 1] == p.indices[1] && out[n - 2] == p.indices[0] &&
        ParityFits(p.parity, n)) {
      skip = 2;
    } else {
      if (n > 0 && out[n - 1] != p.indices[0]) {
        const uint16_t last = out[n - 1];
        out.push_back(last);
        out.push_back(p.indices[0]);
      }
      if (!ParityFits(p.parity, out.size())) {
        out.push_back(p.indices[0]);
      }
    }
    commit(p.indices.data() + skip, p.indices.size() - skip);
  }
  const uint32_t misses =
      static_cast<uint32_t>(CountCacheMisses(static_cast<int>(out.size()), out.data()));
  if (missesOnly) {
    return misses;
  }
  // One miss weighs as much as ten indices. With 30 misses, 50 indices and 40 triangles the score
  // is 2 * (300 + 50 - 40) - 4 = 616.
  return 2u * (10u * misses + static_cast<uint32_t>(out.size()) - static_cast<uint32_t>(n_)) - 4u;
}

}  // namespace

// Starts from an empty cache: 0 1 2 2 1 3 gives 4 misses.
int CountCacheMisses(int indexCount, const uint16_t* indices) {
  VertexCache cache;
  int misses = 0;
  for (int i = 0; i < indexCount; ++i) {
    misses += cache.Add(1, indices[i]) ? 0 : 1;
  }
  return misses;
}

// Returns the number of indices written, not triangles; output needs room for 3 * (indexCount -
// 2). Strip 0 1 2 3 gives 0 1 2 and 2 1 3.
int StripToTriangles(int indexCount, const uint16_t* strip, uint16_t* output) {
  int written = 0;
  for (int j = 2; j < indexCount; ++j) {
    const uint16_t a = strip[j - 2];
    const uint16_t b = strip[j - 1];
    const uint16_t c = strip[j];
    // Degenerate triangles are dropped, but j still advances, since winding depends on the
    // position in the strip.
    if (a == b || b == c || a == c) {
      continue;
    }
    if (j % 2 == 0) {
      output[written++] = a;
      output[written++] = b;
    } else {
      output[written++] = b;
      output[written++] = a;
    }
    output[written++] = c;
  }
  return written;
}

// Returns the number of indices in the new block, or 0 with the outputs cleared when the input is
// empty or memory runs out. outCount may be null, outIndices may not. The block comes from
// PHeapManager and passes to the caller.
int BuildTriangleStrip(int triangleCount, const uint16_t* indices, int* outCount,
                       uint16_t** outIndices, int flags) {
  if (outIndices != nullptr) {
    *outIndices = nullptr;
  }
  if (outCount != nullptr) {
    *outCount = 0;
  }
  if (triangleCount <= 0 || indices == nullptr || outIndices == nullptr) {
    return 0;
  }
  StripBuilder builder(triangleCount, indices);
  const bool simple = (flags & kStripSimpleJoin) != 0;
  const bool asTriangles = (flags & kStripAsTriangles) != 0;
  struct Attempt {
    bool lookAhead, swaps;
  };
  const Attempt attempts[3] = {{true, true}, {false, true}, {false, false}};
  std::vector<uint16_t> kept;
  std::vector<uint16_t> joined;
  std::vector<Strip> strips;
  uint32_t keptScore = 0;
  bool have = false;
  for (const Attempt& a : attempts) {
    builder.BuildAllStrips(kMaxStripIndices, a.lookAhead, a.swaps, simple, strips);
    const uint32_t score = builder.Join(strips, simple, asTriangles, joined);
    // A tie keeps the earlier attempt. The swap hands the old list back as joined, which Join
    // clears before use.
    if (!have || score < keptScore) {
      kept.swap(joined);
      keptScore = score;
      have = true;
    }
  }
  std::vector<uint16_t> result;
  if (asTriangles) {
    // Sized for a strip with no degenerate triangles, then cut to what was written. The test keeps
    // the unsigned subtraction from wrapping on a list shorter than two.
    result.resize(kept.size() >= 2 ? 3 * (kept.size() - 2) : 0);
    result.resize(static_cast<size_t>(
        StripToTriangles(static_cast<int>(kept.size()), kept.data(), result.data())));
  } else {
    result.swap(kept);
  }
  if (result.empty()) {
    return 0;
  }
  const size_t bytes = result.size() * sizeof(uint16_t);
  auto* list = static_cast<uint16_t*>(PHeapManager::AllocAligned(16, bytes, PHEAP_ARRAYS));
  if (list == nullptr) {
    return 0;
  }
  std::memcpy(list, result.data(), bytes);
  *outIndices = list;
  if (outCount != nullptr) {
    *outCount = static_cast<int>(result.size());
  }
  return static_cast<int>(result.size());
}
