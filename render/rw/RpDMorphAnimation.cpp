/*
 * Blends weighted shapes into the drawn morph target on the CPU. Setup keeps a rest copy as the
 * last target and stores the shapes relative to it; SetWeight marks the blend dirty, and Apply
 * rebuilds target 0 from the rest copy, so rounding does not pile up over repeated blends. Apply
 * finds the rest shape by its last place, so a target appended after Setup would be taken for it.
 */
#include "render/rw/RpDMorphAnimation.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/CLogFile.h"
#include "core/PFiniteValues.h"
#include "render/device/DeviceState.h"
#include "render/rw/RpDrawState.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMorphTarget.h"

namespace {

// Shared by all geometries and consulted while Setup runs, so a later switch leaves converted
// shapes as they are; m_converted remembers the outcome per geometry.
int g_deltaConversion = 1;

}  // namespace

void RpDMorphAnimation::SetDeltaConversion(int on) { g_deltaConversion = on; }

int RpDMorphAnimation::GetDeltaConversion() { return g_deltaConversion; }

bool RpDMorphAnimation::Setup(RpGeometry* geometry, const char* file) {
  m_geometry = geometry;
  m_dirty = 1;
  m_setUp = false;
  m_converted = false;
  // Counted before "orig" is appended, so the loop below stops short of the copy. With n = 3,
  // targets 1 and 2 become bs0 and bs1, and "orig" is target 3.
  const int n = geometry->GetNumMorphTargets();
  if (n < 2) {
    return true;
  }
  RpMorphTarget* rest = geometry->GetMorphTarget(0);
  RpMorphTarget* orig = geometry->AddMorphTarget(false);
  if (orig == nullptr) {
    CLogFile::Printf(g_pLogFile, 1, "RpDMorphAnimation: no memory for the rest shape of '%s'",
                     geometry->GetName());
    return false;
  }
  const uint32_t flags = geometry->GetFlags();
  const float* tex0 = geometry->GetTexSetCount() > 0 ? rest->GetTexCoords(1) : nullptr;
  if (!orig->Fill(geometry, rest->GetVertices(), rest->GetNormals(), rest->GetColours(), tex0,
                  flags)) {
    // Takes the half-made copy off again, which leaves the geometry with its n targets.
    geometry->RemoveMorphTarget();
    return false;
  }
  orig->SetName("orig");
  const size_t values = 3 * static_cast<size_t>(geometry->GetNumVertices());
  const float* base = orig->GetVertices();
  for (int t = 1; t < n; ++t) {
    RpMorphTarget* shape = geometry->GetMorphTarget(t);
    float* positions = shape->GetVertices();
    char name[16];
    std::snprintf(name, sizeof name, "bs%d", t - 1);
    if (g_deltaConversion != 0 && positions != nullptr && base != nullptr) {
      for (size_t i = 0; i < values; ++i) {
        positions[i] -= base[i];
        // A difference that overflows, or whose sum with the rest (the position written back)
        // does, is refused below: the shape follows the rest there.
        if (!std::isfinite(positions[i] + base[i])) {
          positions[i] = HUGE_VALF;
        }
      }
      char attribute[48];
      std::snprintf(attribute, sizeof attribute, "blend shape %s positions", name);
      ZeroNonFinite(file, attribute, positions, values);
    }
    shape->SetName(name);
  }
  // RpGeometry reads this when writing, to decide whether the rest shape must be added back.
  m_converted = g_deltaConversion != 0 && base != nullptr;
  m_setUp = true;
  return true;
}

void RpDMorphAnimation::SetWeight(int shape, float weight) {
  RpMorphTarget* target = m_geometry != nullptr ? m_geometry->GetMorphTarget(shape + 1) : nullptr;
  // Shape -1 would map to target 0, the drawn one, so a negative shape is refused even when a
  // target was found.
  if (target == nullptr || shape < 0) {
    return;
  }
  // The comparison is with the stored weight, which an ignored change leaves alone, so slow drift
  // still gets through: from 0, a request for 0.04 is dropped, and 0.08 after it is taken.
  if (std::fabs(target->GetWeight() - weight) > kWeightStep) {
    target->SetWeight(weight);
    m_dirty = 1;
  }
}

float RpDMorphAnimation::GetWeight(int shape) const {
  RpMorphTarget* target =
      m_geometry != nullptr && shape >= 0 ? m_geometry->GetMorphTarget(shape + 1) : nullptr;
  return target != nullptr ? target->GetWeight() : 0.0f;
}

void RpDMorphAnimation::Apply(uint32_t flags) {
  if (m_geometry == nullptr || m_dirty == 0 || g_DeviceState.shadowPass != 0 ||
      g_RpDrawState.canvasPass != 0) {
    return;
  }
  // Cleared before the checks below, so a geometry without shapes returns early from then on.
  m_dirty = 0;
  const int count = m_geometry->GetNumMorphTargets();
  if (count < 2 || !m_setUp) {
    return;
  }
  RpMorphTarget* target = m_geometry->GetMorphTarget(0);
  const RpMorphTarget* orig = m_geometry->GetMorphTarget(count - 1);
  // Leaves out target 0 and "orig": four targets hold two shapes, at indices 1 and 2.
  const int shapes = count - 2;
  const size_t values = 3 * static_cast<size_t>(m_geometry->GetNumVertices());
  float* positions = target->GetVertices();
  if ((flags & kGeometryPositions) != 0 && positions != nullptr && orig->GetVertices() != nullptr) {
    std::memcpy(positions, orig->GetVertices(), values * sizeof(float));
    for (int s = 1; s <= shapes; ++s) {
      const RpMorphTarget* shape = m_geometry->GetMorphTarget(s);
      const float w = shape->GetWeight();
      const float* delta = shape->GetVertices();
      // Written as a negated comparison so that a NaN weight is skipped too, along with negative
      // ones.
      if (!(w > kMinWeight) || delta == nullptr) {
        continue;
      }
      for (size_t i = 0; i < values; ++i) {
        // With rest 2.0 and a shape read at 5.0, the stored difference is 3.0; weight 0.5 gives
        // 3.5.
        positions[i] += w * delta[i];
      }
    }
  }
  float* normals = target->GetNormals();
  const float* restNormals = orig->GetNormals();
  if ((flags & kGeometryNormals) != 0 && normals != nullptr && restNormals != nullptr) {
    std::memcpy(normals, restNormals, values * sizeof(float));
    bool added = false;
    for (int s = 1; s <= shapes; ++s) {
      const RpMorphTarget* shape = m_geometry->GetMorphTarget(s);
      const float w = shape->GetWeight();
      const float* add = shape->GetNormals();
      if (!(w > kMinWeight) || add == nullptr) {
        continue;
      }
      added = true;
      for (size_t i = 0; i < values; ++i) {
        // Setup leaves normals unconverted, so whole normals are summed here and the length is put
        // right afterwards.
        normals[i] += w * add[i];
      }
    }
    // Without a contributing shape the copied rest normals stay exactly as read, unnormalised.
    for (size_t v = 0; added && v < values; v += 3) {
      float* n = normals + v;
      const float squared = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
      // Opposed normals can cancel to almost nothing; the rest normal replaces them before the
      // division by a tiny length.
      if (squared <= 1e-12f) {
        std::memcpy(n, restNormals + v, 3 * sizeof(float));
        continue;
      }
      const float scale = 1.0f / std::sqrt(squared);
      n[0] *= scale;
      n[1] *= scale;
      n[2] *= scale;
    }
  }
  target->UpdateVertexBuffer(flags);
}

void RpDMorphAnimation::RemoveLastTarget() {
  if (m_geometry == nullptr) {
    return;
  }
  const int count = m_geometry->GetNumMorphTargets();
  // Once "orig" goes, the flag must drop with it, or Apply would blend from a shape as if it were
  // the rest.
  if (count > 0 && m_setUp &&
      std::strcmp(m_geometry->GetMorphTarget(count - 1)->GetName(), "orig") == 0) {
    m_setUp = false;
    m_converted = false;
  }
  m_geometry->RemoveMorphTarget();
}
