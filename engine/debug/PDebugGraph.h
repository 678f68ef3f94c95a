#pragma once
#include <cstdint>

#include "core/PStdArray.h"
#include "engine/PContentLimits.h"
#include "engine/PNode.h"

// One scrolling curve of samples: a fixed number of samples, the newest last, drawn as a
// baseline and a curve in screen pixels.
class PDebugGraph : public PNode {
  PNODE_CLASS(PDebugGraph, PNode)

 public:
  // One sample per pixel of the widest screen at most.
  static constexpr int kMaxSampleSize = ContentCountLimit("SampleSize");

  // Empties the samples, then appends n zero samples; n is held to 0..kMaxSampleSize, with a
  // logged warning when it lies outside.
  void SetSampleSize(int n);
  // colour as 0xRRGGBBAA.
  void Setup(int n, float interval, float scale, float width, float x, float y, uint32_t colour);
  // Due when the interval is reached; elapsed restarts then.
  void Tick(float seconds);
  // The oldest sample drops out, value becomes the newest.
  void AddSample(float value);
  void Draw();

  int GetSampleSize() const { return m_sampleCount; }
  float GetSampleRate() const { return m_interval; }
  void SetSampleRate(float v) { m_interval = v; }
  float GetSampleScale() const { return m_scale; }
  void SetSampleScale(float v) { m_scale = v; }
  float GetWidth() const { return m_width; }
  void SetWidth(float v) { m_width = v; }
  float GetPosX() const { return m_x; }
  void SetPosX(float v) { m_x = v; }
  float GetPosY() const { return m_y; }
  void SetPosY(float v) { m_y = v; }
  int IsDue() const { return m_due; }
  float GetElapsed() const { return m_elapsed; }
  int GetSampleCount() const { return m_samples.GetCount(); }
  float GetSample(int i) const { return m_samples[i]; }
  const uint8_t* GetColour() const { return m_colour; }

 private:
  int m_due = 0;
  float m_elapsed = 0.0f;
  int m_sampleCount = 0;
  float m_interval = 0.0f;
  float m_scale = 0.0f;
  float m_width = 0.0f;
  float m_x = 0.0f;
  float m_y = 0.0f;
  PStdArray<float> m_samples;
  uint8_t m_colour[4] = {};  // red, green, blue, alpha
};

// Nine graphs in three rows (red, green and blue curves in each). The last one constructed is
// the global motion-controller graph.
class PWiiMoteGraph : public PNode {
  PNODE_CLASS(PWiiMoteGraph, PNode)

 public:
  PWiiMoteGraph();
  ~PWiiMoteGraph() override;
  // With the visible flag set: the nine graphs in order inside one 2D bracket.
  void Draw();
  PDebugGraph& GetGraph(int index) { return m_graphs[index]; }
  int GetVisible() const { return m_visible; }
  void SetVisible(int flag) { m_visible = flag; }
  int GetControllerID() const { return m_controllerId; }
  void SetControllerID(int id) { m_controllerId = id; }

 private:
  PDebugGraph m_graphs[9];
  int m_visible = 0;
  int m_controllerId = 0;
};
