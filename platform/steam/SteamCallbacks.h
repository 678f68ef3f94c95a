#pragma once
#include "platform/steam/SteamApi.h"

// Typed receivers: a member function of Owner receives the records of one callback or one
// call result. Both unregister themselves when they are destroyed.

// Every callback of Record's id, for as long as it is registered.
template <class Owner, class Record>
class SteamCallback final : public CSteamCallbackBase {
 public:
  using Handler = void (Owner::*)(const Record*);

  SteamCallback() = default;
  SteamCallback(const SteamCallback&) = delete;
  SteamCallback& operator=(const SteamCallback&) = delete;
  ~SteamCallback() override { Unregister(); }

  void Register(Owner* owner, Handler handler) {
    Unregister();
    m_owner = owner;
    m_handler = handler;
    SteamAPI_RegisterCallback(this, Record::kCallbackId);
    m_registered = true;
  }
  void Unregister() {
    if (!m_registered) {
      return;
    }
    SteamAPI_UnregisterCallback(this);
    m_registered = false;
  }
  bool IsRegistered() const { return m_registered; }

  void Run(const void* record, int callbackId, bool) override {
    if (callbackId == Record::kCallbackId && m_owner) {
      (m_owner->*m_handler)(static_cast<const Record*>(record));
    }
  }

 private:
  Owner* m_owner = nullptr;
  Handler m_handler = nullptr;
  bool m_registered = false;
};

// The result of one call at a time; setting a new call drops the one before.
template <class Owner, class Record>
class SteamCallResult final : public CSteamCallbackBase {
 public:
  using Handler = void (Owner::*)(const Record*, bool ioFailure);

  SteamCallResult() = default;
  SteamCallResult(const SteamCallResult&) = delete;
  SteamCallResult& operator=(const SteamCallResult&) = delete;
  ~SteamCallResult() override { Cancel(); }

  // A call of 0 (nothing started) registers nothing.
  void Set(SteamAPICall_t call, Owner* owner, Handler handler) {
    Cancel();
    m_owner = owner;
    m_handler = handler;
    if (call == 0) {
      return;
    }
    m_call = call;
    SteamAPI_RegisterCallResult(this, call);
  }
  void Cancel() {
    if (m_call == 0) {
      return;
    }
    SteamAPI_UnregisterCallResult(this, m_call);
    m_call = 0;
  }
  bool IsActive() const { return m_call != 0; }

  // The service has already dropped the registration when it delivers.
  void Run(const void* record, int callbackId, bool ioFailure) override {
    m_call = 0;
    if (callbackId == Record::kCallbackId && m_owner) {
      (m_owner->*m_handler)(static_cast<const Record*>(record), ioFailure);
    }
  }

 private:
  Owner* m_owner = nullptr;
  Handler m_handler = nullptr;
  SteamAPICall_t m_call = 0;
};
