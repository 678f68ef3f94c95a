#pragma once
#include <new>

// Storage for an object that the process-wide pass constructs in place and destroys again,
// so that its lifetime follows the pass's order rather than static initialisation.
template <class T>
class PProcessStorage {
 public:
  T* Get() const { return m_object; }
  void Create() {
    if (m_object == nullptr) {
      m_object = new (m_bytes) T();
    }
  }
  void Destroy() {
    if (m_object == nullptr) {
      return;
    }
    T* object = m_object;
    m_object = nullptr;
    object->~T();
  }
  void Reset() {
    Destroy();
    Create();
  }

 private:
  alignas(T) unsigned char m_bytes[sizeof(T)];
  T* m_object = nullptr;
};
