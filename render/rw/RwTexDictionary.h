#pragma once
#include "render/rw/RwObject.h"

// A named set of textures (object kind 6). Every dictionary stands in one process-wide list
// that holds a reference to it; one of them is the current dictionary. This holds the list
// and the current dictionary; textures join the dictionaries with the texture layer.
class RwTexDictionary : public RwObject {
 public:
  static constexpr int kKind = 6;

  // A new empty, active dictionary appended to the list (which holds its one reference).
  static RwTexDictionary* Create();
  // Removes it from the list (later entries move down) and releases the list's reference;
  // a current dictionary stops being current. 1.
  static int Destroy(RwTexDictionary* dictionary);
  // Releases every dictionary of the list; none is current afterwards.
  static void DestroyAll();
  static RwTexDictionary* GetCurrent();
  // Returns the dictionary.
  static RwTexDictionary* SetCurrent(RwTexDictionary* dictionary);
  static int GetCount();
  static RwTexDictionary* GetAt(int index);

  int IsActive() const { return m_active; }
  void SetActive(int active) { m_active = active; }

 private:
  RwTexDictionary();

  int m_active = 1;
};
