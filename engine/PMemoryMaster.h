#pragma once

class PString;

// The engine's memory check hook: called at fixed points of the start-up (the engine
// master's Start and each start-up script, the editor console, the input and debug masters,
// the level loader), it checks nothing on this platform. One process-wide instance.
class PMemoryMaster {
 public:
  PMemoryMaster();
  virtual ~PMemoryMaster();
  PMemoryMaster(const PMemoryMaster&) = delete;
  PMemoryMaster& operator=(const PMemoryMaster&) = delete;

  void CheckMemory(int flag) {}

 private:
  // Two values that nothing reads on this platform.
  [[maybe_unused]] int m_first = 0;
  [[maybe_unused]] int m_second = 0;
  PString* m_text;  // empty; owned
};

PMemoryMaster* GetMemoryMaster();
