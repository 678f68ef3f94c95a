#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/steam/SteamCallbacks.h"
#include "platform/steam/SteamService.h"
#include "support/TestEnv.h"

// Helpers for tests of the local platform service and of its users.
namespace steamtest {

constexpr uint64_t kUserA = 76561198000000001ull;
constexpr uint64_t kUserB = 76561198000000002ull;
constexpr uint32_t kAppId = 4242;

inline SteamServiceSettings Settings(const std::string& folder, uint64_t user = kUserA,
                                     const char* persona = "Tester") {
  SteamServiceSettings s;
  s.folder = folder;
  s.userId = user;
  s.personaName = persona;
  s.language = "english";
  return s;
}

// Every callback of Record's id, as it arrives.
template <class Record>
class Inbox {
 public:
  Inbox() { m_callback.Register(this, &Inbox::On); }
  std::vector<Record> records;

 private:
  void On(const Record* r) { records.push_back(*r); }
  SteamCallback<Inbox, Record> m_callback;
};

// The result of one call.
template <class Record>
class ResultBox {
 public:
  void Wait(SteamAPICall_t call) {
    ASSERT_NE(call, 0u);
    arrived = false;
    m_result.Set(call, this, &ResultBox::On);
  }
  // Sets the call, pumps once and expects the answer.
  const Record& Get(SteamAPICall_t call) {
    Wait(call);
    SteamAPI_RunCallbacks();
    EXPECT_TRUE(arrived);
    return record;
  }
  bool arrived = false;
  bool ioFailure = false;
  Record record{};

 private:
  void On(const Record* r, bool io) {
    record = *r;
    ioFailure = io;
    arrived = true;
  }
  SteamCallResult<ResultBox, Record> m_result;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The service's messages during a test, one line each (the log function it installs).
class ScopedLog {
 public:
  ScopedLog();
  ~ScopedLog();
  std::string Text() const;
};

// A clock for the service's item times.
inline uint32_t FixedTime() { return 1700000000u; }

}  // namespace steamtest
