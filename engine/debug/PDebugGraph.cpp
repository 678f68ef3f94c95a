/*
 * Keeps scrolling rows of samples and draws each as a baseline and a curve made of thin screen
 * quads. Tick only raises or clears the due flag; the caller checks it and passes the value to
 * AddSample, and Draw reads whatever the samples hold. PDebugGraph::Draw opens no 2D bracket and
 * binds no texture, so its caller must do both, as PWiiMoteGraph does once for its nine graphs.
 */
#include "engine/debug/PDebugGraph.h"

#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/debug/PProfile.h"
#include "render/device/DeviceTexture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrame.h"

PNODE_DESCRIPTION(PDebugGraph) {
  using G = PDebugGraph;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&G::GetSampleSize, &G::SetSampleSize>("SampleSize").Listed(0),
      Attr::Float<&G::GetSampleRate, &G::SetSampleRate>("SampleRate").Listed(1),
      Attr::Float<&G::GetSampleScale, &G::SetSampleScale>("SampleScale").Listed(2),
      Attr::Float<&G::GetWidth, &G::SetWidth>("Width").Listed(3),
      Attr::Float<&G::GetPosX, &G::SetPosX>("PosX").Listed(4),
      Attr::Float<&G::GetPosY, &G::SetPosY>("PosY").Listed(5),
      Script::Action<&G::SetSampleSize>("SetSampleSize"),
      Script::Method<&G::GetSampleSize>("GetSampleSize"),
      Script::Method<&G::GetSampleRate>("GetSampleRate"),
      Script::Action<&G::SetSampleRate>("SetSampleRate"),
      Script::Method<&G::GetSampleScale>("GetSampleScale"),
      Script::Action<&G::SetSampleScale>("SetSampleScale"),
      Script::Method<&G::GetWidth>("GetWidth"),
      Script::Action<&G::SetWidth>("SetWidth"),
      Script::Method<&G::GetPosX>("GetPosX"),
      Script::Action<&G::SetPosX>("SetPosX"),
      Script::Method<&G::GetPosY>("GetPosY"),
      Script::Action<&G::SetPosY>("SetPosY"),
  };
  static constexpr PClassDescription kDescription{.typeName = "DebugGraph", .rows = kRows};
};
PNODE_DEFINE(PDebugGraph);

PNODE_DESCRIPTION(PWiiMoteGraph) {
  using W = PWiiMoteGraph;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&W::GetControllerID, &W::SetControllerID>("ControllerID").Listed(0),
      Script::Method<&W::GetControllerID>("GetControllerID"),
      Script::Action<&W::SetControllerID>("SetControllerID"),
  };
  static constexpr PClassDescription kDescription{.typeName = "WiiMoteGraph", .rows = kRows};
};
PNODE_DEFINE(PWiiMoteGraph);

namespace {
// The render device's 2D colour word: red in the low byte.
uint32_t DeviceColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  // For example (0x11, 0xFF, 0x11, 0xFF) gives 0xFF11FF11.
  return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}

// A line strip in screen pixels, as one-pixel-wide quads from each point to the next.
void DrawScreenStrip(const float* xs, const float* ys, int n, uint32_t colour) {
  for (int i = 0; i + 1 < n; ++i) {
    // Each quad covers the full height between its two points, so steep steps leave no gap. Points
    // (10, 50) and (12, 47) give a quad at y 47, 2 wide and 4 high; a level pair is 1 high, and
    // the width never falls below 1.
    const float top = ys[i] < ys[i + 1] ? ys[i] : ys[i + 1];
    const float bottom = ys[i] < ys[i + 1] ? ys[i + 1] : ys[i];
    const float width = xs[i + 1] - xs[i] > 1.0f ? xs[i + 1] - xs[i] : 1.0f;
    DrawTexturedQuad2D(xs[i], top, 0.0f, width, bottom - top + 1.0f, 0, 0, 1, 1, colour, 0);
  }
}
}  // namespace

void PDebugGraph::SetSampleSize(int n) {
  if (n < 0) {
    PENGINE_WARNING("DebugGraph: sample size %d below 0, using 0", n);
    n = 0;
  } else if (n > kMaxSampleSize) {
    PENGINE_WARNING("DebugGraph: sample size %d above %d, using %d", n, kMaxSampleSize,
                    kMaxSampleSize);
    n = kMaxSampleSize;
  }
  m_samples.Clear();
  m_sampleCount = n;
  for (int i = 0; i < n; ++i) {
    m_samples.Add(0.0f);
  }
}

void PDebugGraph::Setup(int n, float interval, float scale, float width, float x, float y,
                        uint32_t colour) {
  SetSampleSize(n);
  m_interval = interval;
  m_scale = scale;
  m_width = width;
  m_x = x;
  m_y = y;
  // The colour's top byte is red: 0x11FF11FF is stored as 0x11, 0xFF, 0x11, 0xFF.
  m_colour[0] = uint8_t(colour >> 24);
  m_colour[1] = uint8_t(colour >> 16);
  m_colour[2] = uint8_t(colour >> 8);
  m_colour[3] = uint8_t(colour);
  m_elapsed = 0.0f;
}

void PDebugGraph::Tick(float seconds) {
  m_elapsed += seconds;
  // One call makes at most one sample due and the time beyond the interval is dropped: with
  // interval 0.01, a tick of 0.016 restarts elapsed at 0. The flag holds until the next Tick.
  if (m_interval <= m_elapsed) {
    m_due = 1;
    m_elapsed = 0.0f;
  } else {
    m_due = 0;
  }
}

void PDebugGraph::AddSample(float value) {
  const int n = m_samples.GetCount();
  if (n == 0) {
    return;
  }
  // With samples 1, 2, 3 a new 4 leaves 2, 3, 4. The cost grows with the sample count.
  for (int i = 0; i + 1 < n; ++i) {
    m_samples[i] = m_samples[i + 1];
  }
  m_samples[n - 1] = value;
}

void PDebugGraph::Draw() {
  const int n = m_samples.GetCount();
  if (n < 2) {
    return;
  }
  PStdArray<float> xs, base, curve;
  float x = m_x;
  const float step = m_width / float(n);
  for (int i = 0; i < n; ++i) {
    // The step comes before the point, so the curve ends exactly at the right edge: width 100 and
    // 4 samples put the points 25, 50, 75 and 100 right of m_x.
    x += step;
    xs.Add(x);
    base.Add(m_y);
    curve.Add(m_y + m_scale * m_samples[i]);
  }
  // The strips read n values through raw pointers, so a list left short must not be drawn.
  if (xs.GetCount() != n || base.GetCount() != n || curve.GetCount() != n) {
    return;
  }
  DrawScreenStrip(&xs[0], &base[0], n, DeviceColour(255, 0, 0, 0));
  DrawScreenStrip(&xs[0], &curve[0], n,
                  DeviceColour(m_colour[0], m_colour[1], m_colour[2], m_colour[3]));
}

PWiiMoteGraph::PWiiMoteGraph() {
  int w = 0, h = 0;
  GetScreenSize(&w, &h);
  static constexpr uint32_t kColours[3] = {0xFF1111FFu, 0x11FF11FFu, 0x1111FFFFu};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // The row picks the baseline and the column the colour, so three curves share each baseline.
      // On a 1280 by 720 screen each graph gets 320 samples and is 1024 wide from x 128, with
      // baselines at y 120, 360 and 600. The screen size is read only here.
      m_graphs[r * 3 + c].Setup(w / 4, 0.01f, 20.0f, 0.8f * float(w), 0.1f * float(w),
                                float(r - 1) * float(h) / 3.0f + 0.5f * float(h), kColours[c]);
    }
  }
  SetWiiMoteGraph(this);
}

PWiiMoteGraph::~PWiiMoteGraph() {
  // A graph constructed later may have taken the global place, and it must keep it.
  if (GetWiiMoteGraph() == this) {
    SetWiiMoteGraph(nullptr);
  }
}

void PWiiMoteGraph::Draw() {
  if (m_visible == 0) {
    return;
  }
  Begin2DDrawing();
  // With the white texture bound, the quads show their plain colour.
  BindTexture(0, g_DefaultTextures.white);
  for (PDebugGraph& graph : m_graphs) {
    graph.Draw();
  }
  End2DDrawing();
}
