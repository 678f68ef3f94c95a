#pragma once

// Reference-counted base of the engine's arrays and nodes: a virtual destructor and one
// count, 0 after construction. Only holders that take references (PPArray, node handles)
// change it.
class PRefCount {
 public:
  PRefCount() = default;
  virtual ~PRefCount() = default;

  PRefCount(const PRefCount&) = delete;
  PRefCount& operator=(const PRefCount&) = delete;

  int GetRefCount() const { return m_refCount; }
  void AddRef() { ++m_refCount; }
  // Count - 1; an object whose count drops from 1 to 0 is deleted. Returns the new count.
  int Release() {
    int left = --m_refCount;
    if (left == 0) {
      delete this;
    }
    return left;
  }

 private:
  int m_refCount = 0;
};
