#pragma once
#include <cstdint>
#include <string>
#include <vector>

// AABB trees over indexed triangle meshes. A Model is built once from a mesh description and
// answers the ray, sphere and box colliders of CollideQueries.h. The tree is a "no-leaf" tree:
// every node has two children, each either another node or one triangle.
namespace collide {

struct Point {
  float x, y, z;
};

// The coordinate of p on axis a (0 x, 1 y, otherwise z).
inline float Axis(const Point& p, int a) { return a == 0 ? p.x : (a == 1 ? p.y : p.z); }

// Axis-aligned box as minimum and maximum corner.
struct Box {
  Point min, max;
};

// The triangles and vertices a model is built over. The arrays stay the caller's and must live
// as long as the model: queries read the vertices through them.
struct MeshInterface {
  uint32_t triangleCount = 0;
  uint32_t vertexCount = 0;
  const uint16_t* indices = nullptr;  // three vertex indices per triangle
  const float* vertices = nullptr;    // three floats per vertex
  uint32_t indexStride = 6;           // bytes from one triangle to the next
  uint32_t vertexStride = 12;         // bytes from one vertex to the next

  // Corners of a triangle, in the order of its indices.
  void Corners(uint32_t face, Point out[3]) const;
};

// Split rules (bits): how a node's triangles are divided between its children.
enum : uint32_t {
  kSplitCentroidMean = 0x1,   // along the largest axis of the node box, at the centroids' mean
  kSplitBoxMiddle = 0x2,      // along the largest axis of the node box, at its middle
  kSplitLargestSpread = 0x4,  // along the axis of the largest centroid spread, at their mean
  kSplitBalanced = 0x8,       // at the median centroid (always even halves)
};

struct BuildSettings {
  const MeshInterface* mesh = nullptr;
  uint32_t splitRules = kSplitCentroidMean;
  bool noLeaf = true;         // the only tree form built: triangles hang directly from nodes
  bool quantized = false;     // not built: boxes are always kept as floats
  bool keepOriginal = false;  // no copy of an intermediate tree is ever kept
  bool canRemap = false;      // the triangle order of the mesh is never changed
};

// Tree node: box, and two children. A child with kTriangleBit set is a triangle index, else a
// node index.
struct TreeNode {
  Box box;
  uint32_t child[2];
};
constexpr uint32_t kTriangleBit = 0x80000000u;

class Model {
 public:
  // Builds the tree; false (and no tree) for a bad mesh (null arrays, an index beyond the
  // vertex count, a non-finite coordinate, no triangles) or unsupported settings, with the
  // reason in Why().
  bool Build(const BuildSettings& settings);
  bool HasTree() const { return !nodes_.empty() || singleFace_; }
  const MeshInterface* Mesh() const { return mesh_; }
  const std::vector<TreeNode>& Nodes() const { return nodes_; }
  // With one triangle there is no node; the root child is that triangle.
  uint32_t RootChild() const { return nodes_.empty() ? kTriangleBit : 0; }
  const std::string& Why() const { return why_; }
  void Release();

 private:
  const MeshInterface* mesh_ = nullptr;
  std::vector<TreeNode> nodes_;
  bool singleFace_ = false;
  std::string why_;
};

}  // namespace collide
