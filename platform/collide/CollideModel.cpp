/*
 * Turns an indexed triangle mesh into a binary tree of padded boxes that colliders can walk. Build
 * drops the old tree, checks the settings and each triangle, and gathers one item per face. It
 * then divides the item array in place with Split, working off a stack of ranges instead of
 * recursing. Nodes name each other by index and triangles by face number, while the mesh arrays
 * stay with the caller and are read again through Corners.
 */
#include "platform/collide/CollideModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace collide {

namespace {

struct Item {
  Box box;
  Point centre;
  uint32_t face;
};

void Grow(Box& b, const Point& p) {
  b.min.x = std::min(b.min.x, p.x);
  b.min.y = std::min(b.min.y, p.y);
  b.min.z = std::min(b.min.z, p.z);
  b.max.x = std::max(b.max.x, p.x);
  b.max.y = std::max(b.max.y, p.y);
  b.max.z = std::max(b.max.z, p.z);
}

// Inverted box, so the first Grow sets both corners: growing it by (1, 2, 3) gives min = max = (1,
// 2, 3).
Box Empty() {
  const float big = 3.4e38f;
  return Box{{big, big, big}, {-big, -big, -big}};
}

int LargestAxis(const Point& extent) {
  if (extent.x >= extent.y && extent.x >= extent.z) {
    return 0;
  }
  return extent.y >= extent.z ? 1 : 2;
}

// Divides items [begin, end) in two non-empty halves by the rule; returns the first index of
// the second half.
size_t Split(std::vector<Item>& items, size_t begin, size_t end, const Box& box, uint32_t rules) {
  const size_t count = end - begin;
  // Needs at least two items, so that neither half is empty: 5 items split into 2 and 3. Comparing
  // face numbers on equal centroids gives a strict order, so which faces land in each half doesn't
  // depend on how nth_element works.
  auto mid = [&](int axis) {
    auto first = items.begin() + static_cast<std::ptrdiff_t>(begin);
    auto nth = first + static_cast<std::ptrdiff_t>(count / 2);
    std::nth_element(first, nth, items.begin() + static_cast<std::ptrdiff_t>(end),
                     [axis](const Item& a, const Item& b) {
                       const float ca = Axis(a.centre, axis);
                       const float cb = Axis(b.centre, axis);
                       return ca < cb || (ca == cb && a.face < b.face);
                     });
    return begin + count / 2;
  };
  Box centres = Empty();
  for (size_t i = begin; i < end; ++i) {
    Grow(centres, items[i].centre);
  }
  const Point boxExtent{box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
  const Point spread{centres.max.x - centres.min.x, centres.max.y - centres.min.y,
                     centres.max.z - centres.min.z};
  int axis = LargestAxis((rules & kSplitLargestSpread) != 0 ? spread : boxExtent);
  if ((rules & kSplitBalanced) != 0) {
    return mid(axis);
  }
  float value;
  if ((rules & kSplitBoxMiddle) != 0) {
    value = 0.5f * (Axis(box.min, axis) + Axis(box.max, axis));
  } else {
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) {
      sum += Axis(items[i].centre, axis);
    }
    value = static_cast<float>(sum / static_cast<double>(count));
  }
  auto first = items.begin() + static_cast<std::ptrdiff_t>(begin);
  auto last = items.begin() + static_cast<std::ptrdiff_t>(end);
  // Centroids strictly below the value go first. Centroids 0, 1 and 8 have the mean 3, so the cut
  // falls after two items.
  auto cut = std::stable_partition(
      first, last, [axis, value](const Item& it) { return Axis(it.centre, axis) < value; });
  const size_t at = begin + static_cast<size_t>(cut - first);
  if (at == begin || at == end) {
    // Every centroid on one side: fall back to even halves, so depth stays logarithmic.
    return mid(LargestAxis(spread));
  }
  return at;
}

}  // namespace

// Copies with memcpy because the strides may leave indices and vertices unaligned. Neither the
// face nor the vertex number is checked here.
void MeshInterface::Corners(uint32_t face, Point out[3]) const {
  const auto* tri =
      reinterpret_cast<const uint8_t*>(indices) + static_cast<size_t>(face) * indexStride;
  for (int k = 0; k < 3; ++k) {
    uint16_t v;
    std::memcpy(&v, tri + 2 * k, 2);
    const auto* p =
        reinterpret_cast<const uint8_t*>(vertices) + static_cast<size_t>(v) * vertexStride;
    std::memcpy(&out[k], p, 12);
  }
}

void Model::Release() {
  nodes_.clear();
  nodes_.shrink_to_fit();
  singleFace_ = false;
  mesh_ = nullptr;
}

// Release comes first, so a failed return leaves HasTree false.
bool Model::Build(const BuildSettings& settings) {
  Release();
  why_.clear();
  const MeshInterface* mesh = settings.mesh;
  if (mesh == nullptr || mesh->indices == nullptr || mesh->vertices == nullptr) {
    why_ = "no mesh";
    return false;
  }
  // Face numbers share their 32 bits with kTriangleBit, so the count has to stay below that bit.
  if (mesh->triangleCount == 0 || mesh->triangleCount >= kTriangleBit) {
    why_ = "no triangles";
    return false;
  }
  if (mesh->indexStride < 6 || mesh->vertexStride < 12) {
    why_ = "strides too small";
    return false;
  }
  if (settings.quantized || !settings.noLeaf) {
    why_ = "only float no-leaf trees are built";
    return false;
  }

  std::vector<Item> items(mesh->triangleCount);
  Box all = Empty();
  for (uint32_t f = 0; f < mesh->triangleCount; ++f) {
    const auto* tri = reinterpret_cast<const uint8_t*>(mesh->indices) +
                      static_cast<size_t>(f) * mesh->indexStride;
    for (int k = 0; k < 3; ++k) {
      uint16_t v;
      std::memcpy(&v, tri + 2 * k, 2);
      // Has to come before Corners, which would read past the vertex array for such an index.
      if (v >= mesh->vertexCount) {
        why_ = "triangle " + std::to_string(f) + " names vertex " + std::to_string(v) + " of " +
               std::to_string(mesh->vertexCount);
        return false;
      }
    }
    Point c[3];
    mesh->Corners(f, c);
    Item& it = items[f];
    it.box = Empty();
    for (const Point& p : c) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        why_ = "triangle " + std::to_string(f) + " has a coordinate that is not finite";
        return false;
      }
      Grow(it.box, p);
    }
    it.centre = Point{(c[0].x + c[1].x + c[2].x) / 3.0f, (c[0].y + c[1].y + c[2].y) / 3.0f,
                      (c[0].z + c[1].z + c[2].z) / 3.0f};
    it.face = f;
    Grow(all, it.box.min);
    Grow(all, it.box.max);
  }
  mesh_ = mesh;
  // A single face can't fill a node's two children, so the node list stays empty and RootChild
  // gives kTriangleBit, meaning face 0.
  if (items.size() == 1) {
    singleFace_ = true;
    return true;
  }

  // Node boxes are widened a little beyond their triangles, so that rounding in the box tests
  // never drops a triangle that its own exact test would keep.
  const float scale = std::max({std::fabs(all.min.x), std::fabs(all.min.y), std::fabs(all.min.z),
                                std::fabs(all.max.x), std::fabs(all.max.y), std::fabs(all.max.z)});
  // Scales with the largest coordinate because float rounding does: at 100 the pad is about 0.001.
  // The tiny constant keeps it above zero when all coordinates are zero.
  const float pad = scale * 1e-5f + 1e-20f;

  struct Pending {
    size_t begin, end;
    uint32_t node;
  };
  // A tree with n triangles hanging from two-child nodes has n - 1 nodes. The root takes slot 0,
  // which RootChild relies on.
  nodes_.reserve(items.size() - 1);
  nodes_.push_back(TreeNode{});
  std::vector<Pending> stack{{0, items.size(), 0}};
  while (!stack.empty()) {
    const Pending job = stack.back();
    stack.pop_back();
    Box box = Empty();
    for (size_t i = job.begin; i < job.end; ++i) {
      Grow(box, items[i].box.min);
      Grow(box, items[i].box.max);
    }
    const size_t cut = Split(items, job.begin, job.end, box, settings.splitRules);
    TreeNode node;
    node.box = Box{{box.min.x - pad, box.min.y - pad, box.min.z - pad},
                   {box.max.x + pad, box.max.y + pad, box.max.z + pad}};
    const size_t ranges[2][2] = {{job.begin, cut}, {cut, job.end}};
    for (int side = 0; side < 2; ++side) {
      const size_t b = ranges[side][0];
      const size_t e = ranges[side][1];
      if (e - b == 1) {
        node.child[side] = kTriangleBit | items[b].face;
      } else {
        // Claims the child's slot now so that its index is known; the pushed job fills it later. A
        // pushed range holds two or more items, as Split requires.
        node.child[side] = static_cast<uint32_t>(nodes_.size());
        nodes_.push_back(TreeNode{});
        stack.push_back(Pending{b, e, node.child[side]});
      }
    }
    // Stored by index once both children are known; a reference held across the push_backs would
    // depend on the reserve above being large enough.
    nodes_[job.node] = node;
  }
  return true;
}

}  // namespace collide
