/*
 * Draws the decal keys from the lowest up, so higher keys land on top. For each key, Render gets a
 * polygon offset from OffsetForKey, publishes the priority in g_RenderPass and draws that key's
 * lighting queue; both states are reset after the last key.
 */
#include <GL/gl.h>

#include "engine/PSettings.h"
#include "gfx/PRenderPass.h"
#include "gfx/queues/PRenderQueues.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"

float g_DecalPriorityStep = 0.125f;
int g_DecalNearMode = 0;

PDecalPriorityRenderQueue::PDecalPriorityRenderQueue() { g_DecalPriorityStep = 0.125f; }

// With a step of 0.125, key 3 gives -0.375 off mobile and (10 - 3) * 0.125 = 0.875 on mobile,
// while mobile key 8 gives -1.0. Key 0 counts as 1.
void PDecalPriorityRenderQueue::OffsetForKey(int key, float* factor, float* units, int* priority) {
  const int target = GetSettings()->GetPlatformTarget();
  const bool mobile = target == 4 || target == 5;
  if (mobile && key > 7) {
    *factor = *units = -g_DecalPriorityStep * float(key);
    *priority = key;
    return;
  }
  if (key == 0) {
    key = 1;
  }
  *priority = key;
  if (!mobile) {
    *factor = *units = -g_DecalPriorityStep * float(key);
    return;
  }
  const float value = float(10 - key) * g_DecalPriorityStep;
  *units = value;
  *factor = g_DecalNearMode != 0 ? 0.0f : value;
}

void PDecalPriorityRenderQueue::Render(IRenderQueueCamera* camera) {
  if (!HasShapes()) {
    return;
  }
  for (int i = 0; i < GetKeyCount(); ++i) {
    float factor = 0.0f;
    float units = 0.0f;
    int priority = 0;
    OffsetForKey(GetKeyAt(i), &factor, &units, &priority);
    SetPolygonOffset(factor, units);
    g_RenderPass.currentDecalPriority = priority;
    GetQueueAt(i)->Render(camera);
  }
  g_GL.glDisable(GL_POLYGON_OFFSET_FILL);
  g_RenderPass.currentDecalPriority = 0;
}
