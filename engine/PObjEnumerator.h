#pragma once
#include "engine/PEngineLog.h"

// Walks the object hierarchy below a root depth first (pre-order, child objects in list
// order) without recursion or allocation, handing out one object (or its shape) per call.
// It follows the objects' own child-object lists, not the node child lists. TObject
// answers GetChildObjectCount, GetChildObject(i), GetShape and IsOfType(typeId); the scene's
// objects instantiate it as PObjEnumerator.
//
// The stacks hold kMaxDepth levels: the children of an object that deep are not visited,
// and the walk logs one error and goes on with the objects above.
template <class TObject>
class PObjEnumeratorOf {
 public:
  static constexpr int kMaxDepth = 50;
  static constexpr int kAnyType = -1;

  PObjEnumeratorOf() = default;
  virtual ~PObjEnumeratorOf() = default;

  void StartOfType(TObject* root, int typeId) {
    m_current = root;
    m_wantedType = typeId;
    m_position = kUntested;
    m_depth = 0;
    m_depthReported = false;
  }
  void Start(TObject* root) { StartOfType(root, kAnyType); }

  // The next object of the wanted type, or null at the end (and at every call after it).
  TObject* NextNode() {
    while (TObject* object = Step()) {
      if (m_wantedType == kAnyType || object->IsOfType(m_wantedType)) {
        return object;
      }
    }
    return nullptr;
  }

  // The shape of the next object whose shape is of the wanted type. With any type, the
  // next object's shape as it is: null for an object without one, which ends a caller's
  // loop there.
  auto NextShape() -> decltype(static_cast<TObject*>(nullptr)->GetShape()) {
    while (TObject* object = Step()) {
      auto* shape = object->GetShape();
      if (m_wantedType == kAnyType) {
        return shape;
      }
      if (shape != nullptr && shape->IsOfType(m_wantedType)) {
        return shape;
      }
    }
    return nullptr;
  }

  int GetDepth() const { return m_depth; }

 private:
  static constexpr int kUntested = -1;
  static constexpr int kEnded = -2;

  // The next object of the walk, whatever its type; null at the end.
  TObject* Step() {
    if (m_position == kEnded || m_current == nullptr) {
      m_position = kEnded;
      return nullptr;
    }
    for (;;) {
      if (m_position == kUntested) {
        m_position = 0;
        return m_current;
      }
      if (m_position < m_current->GetChildObjectCount()) {
        TObject* child = m_current->GetChildObject(m_position);
        if (child == nullptr) {  // a null entry has nothing to visit
          ++m_position;
          continue;
        }
        if (m_depth < kMaxDepth) {
          m_positions[m_depth] = m_position + 1;
          m_objects[m_depth] = m_current;
          ++m_depth;
          m_current = child;
          m_position = kUntested;
          continue;
        }
        if (!m_depthReported) {
          m_depthReported = true;
          PENGINE_ERROR("Object enumeration deeper than %d levels: child objects skipped",
                        kMaxDepth);
        }
        m_position = m_current->GetChildObjectCount();  // skip the children at this depth
      }
      if (!Pop()) {
        return nullptr;
      }
    }
  }

  // Back to the parent's next child; false (and the walk ended) when the stack is empty.
  bool Pop() {
    if (m_depth == 0) {
      m_current = nullptr;
      m_position = kEnded;
      return false;
    }
    --m_depth;
    m_position = m_positions[m_depth];
    m_current = m_objects[m_depth];
    return true;
  }

  int m_position = kEnded;
  TObject* m_current = nullptr;
  int m_positions[kMaxDepth];
  TObject* m_objects[kMaxDepth];
  int m_wantedType = kAnyType;
  int m_depth = 0;
  bool m_depthReported = false;
};
