/*
 * Opens and closes the sound device held in the application record and plays the debug menu's
 * sounds on it. Calls given to SetSoundDeviceCalls count only from the next OpenSoundDevice, which
 * picks them once.
 */
#include "app/AppSound.h"

#include "app/AppEntry.h"
#include "app/SAppRecord.h"
#include "services/debug/CDebugMenu.h"
#include "audio/device/CSoundDevice.h"
#include "audio/rw/RwaDevice.h"

namespace {

// The debug menu's three sounds as 2D one-shots on the device.
class DeviceDebugMenuSounds : public IDebugMenuSounds {
 public:
  void Play(int sound) override {
    // Before opening and after closing, the sound is dropped.
    if (g_AppRecord.soundDevice != nullptr) {
      g_AppRecord.soundDevice->PlayDebugSound(sound);
    }
  }
};
DeviceDebugMenuSounds g_debugMenuSounds;
const SSoundCalls* g_soundCalls = nullptr;

}  // namespace

IDebugMenuSounds& DebugMenuSoundsProvider() { return g_debugMenuSounds; }

void OpenSoundDevice(SAppRecord& record) {
  record.soundDevice =
      new CSoundDevice(g_soundCalls != nullptr ? *g_soundCalls : SystemSoundCalls());
  record.soundDevice->Init();
  BindSoundDevice(record.soundDevice);
}

void CloseSoundDevice(SAppRecord& record) {
  if (record.soundDevice == nullptr) {
    return;
  }
  // Unbound first, so the wave and voice layer is not left with a deleted device.
  BindSoundDevice(nullptr);
  record.soundDevice->Shutdown();
  delete record.soundDevice;
  record.soundDevice = nullptr;
}

void SetSoundDeviceCalls(const SSoundCalls* calls) { g_soundCalls = calls; }
