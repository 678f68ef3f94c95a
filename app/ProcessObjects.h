#pragma once
// The objects that live for the whole process, in the order they come into being:
// CreateProcessObjects makes them before the entry runs, and DestroyProcessObjects (an exit
// handler registered by the first creation) ends them in reverse order after it returns. Each
// row's object can be reset for tests. A row whose subsystem is not built has no operations.

struct SProcessObject {
  const char* name;   // the class
  void (*create)();   // constructs the object, or makes an accessor's object exist
  void (*destroy)();  // ends what create made; null: the object ends with its own storage
  void (*reset)();    // a fresh state for tests
};

int GetProcessObjectCount();
// The row at index (table order); the first row for an index out of range.
const SProcessObject& GetProcessObject(int index);
// The row of that class, or null.
const SProcessObject* FindProcessObject(const char* name);

// Creates every object that does not exist yet, in table order. Idempotent.
void CreateProcessObjects();
// Destroys what CreateProcessObjects made, in reverse order.
void DestroyProcessObjects();
bool AreProcessObjectsCreated();
// Resets the row's object; false for an unknown name or a row without a reset.
bool ResetProcessObject(const char* name);

// Told of every create and destroy step, for tests; null stops it.
using ProcessObjectObserver = void (*)(const char* name, bool created);
void SetProcessObjectObserver(ProcessObjectObserver observer);
