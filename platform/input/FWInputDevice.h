#pragma once
#include <vector>

// One value read through a device channel. The device computes, at each update,
// value = bias + gain x raw / scale, forced to 0 while its magnitude is below the dead zone;
// a button channel (46 and up) is down while the value is at least 0.5.
struct FWInputFilter {
  int channel = 0;
  float bias = 0.0f;
  float gain = 1.0f;
  float scale = 1.0f;
  float deadZone = 0.0f;

  float value = 0.0f;
  bool down = false;
};

// An input device of the framework kit: numbered channels of raw values that the device
// refreshes once per turn, and the filters bound to them. Channels 0-45 are axes and other
// continuous values, 46-61 buttons (46 + i is button i). Main thread only.
class FWInputDevice {
 public:
  enum Type { kMouse = 0, kKeyboard = 1, kPad = 2 };
  static constexpr int kChannelCount = 62;
  static constexpr int kFirstButtonChannel = 46;
  // A button channel's raw value while it is held (value 1 with the scale 1023).
  static constexpr float kButtonRaw = 1023.0f;

  explicit FWInputDevice(int type);
  virtual ~FWInputDevice();
  FWInputDevice(const FWInputDevice&) = delete;
  FWInputDevice& operator=(const FWInputDevice&) = delete;

  int GetType() const { return m_type; }

  // The filter is not owned; it must be unbound before it goes. False for a channel outside
  // 0-61 or a filter bound already.
  bool BindFilter(FWInputFilter* filter);
  void UnbindFilter(FWInputFilter* filter);
  int GetFilterCount() const { return static_cast<int>(m_filters.size()); }

  float GetRaw(int channel) const;

  // Reads the device, then evaluates every bound filter.
  void Update();

 protected:
  virtual void Read() = 0;
  void SetRaw(int channel, float raw);
  void ClearRaw();

 private:
  int m_type;
  float m_raw[kChannelCount] = {};
  std::vector<FWInputFilter*> m_filters;
};
