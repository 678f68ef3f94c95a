#pragma once
#include <string>

#include "core/PVector.h"
#include "scene/level/PLayer.h"
#include "scene/nodes/PObject.h"

namespace leveltest {

// Layer "block<index>" of objects "obj0" … placed along a slanted line at the layer's height:
// the generated level the write and load measurements share.
inline void FillObjectLayer(PLayer& layer, int index, int objects) {
  layer.SetName(("block" + std::to_string(index)).c_str());
  for (int i = 0; i < objects; ++i) {
    auto* object = new PObject;
    object->SetName(("obj" + std::to_string(i)).c_str());
    object->SetPosition(PVec3{float(i), float(index), 0.5f * float(i)});
    layer.AddChild(object);
  }
}

}  // namespace leveltest
