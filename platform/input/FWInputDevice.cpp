/*
 * Evaluates the bound filters against a device's raw channel values. A subclass fills the channels
 * in its Read, and Update then writes each result into the caller's own filter object, in binding
 * order.
 */
#include "platform/input/FWInputDevice.h"

#include <algorithm>
#include <cmath>

FWInputDevice::FWInputDevice(int type) : m_type(type) {}

FWInputDevice::~FWInputDevice() = default;

bool FWInputDevice::BindFilter(FWInputFilter* filter) {
  // The channel is checked only when binding. Update indexes the raw array with it directly, so it
  // must stay in range while the filter is bound.
  if (filter == nullptr || filter->channel < 0 || filter->channel >= kChannelCount) {
    return false;
  }
  if (std::find(m_filters.begin(), m_filters.end(), filter) != m_filters.end()) {
    return false;
  }
  m_filters.push_back(filter);
  return true;
}

void FWInputDevice::UnbindFilter(FWInputFilter* filter) {
  m_filters.erase(std::remove(m_filters.begin(), m_filters.end(), filter), m_filters.end());
}

float FWInputDevice::GetRaw(int channel) const {
  if (channel < 0 || channel >= kChannelCount) {
    return 0.0f;
  }
  return m_raw[channel];
}

void FWInputDevice::SetRaw(int channel, float raw) {
  if (channel >= 0 && channel < kChannelCount) {
    m_raw[channel] = raw;
  }
}

void FWInputDevice::ClearRaw() { std::fill(std::begin(m_raw), std::end(m_raw), 0.0f); }

void FWInputDevice::Update() {
  Read();
  for (FWInputFilter* filter : m_filters) {
    // A zero scale counts as 1, which keeps the division defined. With bias 0, gain 1 and scale
    // 1023, a held button's raw 1023 gives 1.0 and reads as down.
    float scale = filter->scale != 0.0f ? filter->scale : 1.0f;
    float value = filter->bias + filter->gain * m_raw[filter->channel] / scale;
    if (std::fabs(value) < filter->deadZone) {
      value = 0.0f;
    }
    filter->value = value;
    filter->down = filter->channel >= kFirstButtonChannel && value >= 0.5f;
  }
}
