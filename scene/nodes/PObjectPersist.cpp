// PObject's part of the node record and of the XML node format: the transform when the
// object owns its frame, and the shape.
#include <tinyxml.h>

#include <cstdlib>
#include <cstring>

#include "core/PFiniteValues.h"

#include "render/stream/PStream.h"
#include "engine/PAttributeTypes.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PXmlNodes.h"
#include "render/rw/RwFrame.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"

namespace {

// The has-frame word and the transform after it: quaternion, position, scale.
constexpr int kTransformSize = 4 + 16 + 12 + 12;

// Up to count numbers separated by ","; the ones missing keep what out holds.
void ParseNumberList(const char* text, float* out, int count) {
  const char* p = text;
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    const float v = std::strtof(p, &end);
    if (end == p) {
      return;
    }
    out[i] = v;
    p = end;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
      ++p;
    }
    if (*p != ',') {
      return;
    }
    ++p;
  }
}

// Up to count numbers separated by ","; the ones missing keep what out holds. False (logged
// with the file and the attribute, out as it was) when the numbers are not all finite.
bool ParseNumbers(const char* attribute, const char* text, float* out, int count) {
  if (text == nullptr) {
    return true;
  }
  float read[4];
  std::memcpy(read, out, sizeof(float) * std::size_t(count));
  ParseNumberList(text, read, count);
  if (!FiniteOrRefused(XmlNodeSource(), attribute, read, std::size_t(count))) {
    return false;
  }
  std::memcpy(out, read, sizeof(float) * std::size_t(count));
  return true;
}

}  // namespace

int PObject::GetStreamSize(PStream* stream) {
  int size = PDNode::GetStreamSize(stream) + (m_ownsFrame != 0 ? kTransformSize : 4) + 4;
  if (m_shape != nullptr) {
    size += m_shape->GetStreamSize(stream);
  }
  return size;
}

int PObject::WriteToStream(PStream* stream) {
  PDNode::WriteToStream(stream);
  if (m_ownsFrame != 0) {
    stream->WriteInt(1);
    stream->WriteQuat(m_rotation);
    stream->WriteVec3(m_position);
    stream->WriteVec3(m_scale);
  } else {
    stream->WriteInt(0);
  }
  stream->WriteInt(m_shape != nullptr ? 1 : 0);
  if (m_shape != nullptr) {
    m_shape->WriteToStream(stream);
  }
  return 1;
}

int PObject::ReadFromStream(PStream* stream) {
  if (PDNode::ReadFromStream(stream) == 0) {
    return 0;
  }
  const std::int32_t hasFrame = stream->ReadInt();
  if (hasFrame == 1) {
    // Quaternion, position and scale, each read straight into its value (a copy out of one
    // block would load across the block's stores).
    PQuat rotation;
    PVec3 position, scale;
    static_assert(sizeof rotation + sizeof position + sizeof scale == kTransformSize - 4);
    if (stream->Read(&rotation, int(sizeof rotation)) != int(sizeof rotation) ||
        stream->Read(&position, int(sizeof position)) != int(sizeof position) ||
        stream->Read(&scale, int(sizeof scale)) != int(sizeof scale)) {
      return 0;
    }
    if (m_frame == nullptr) {
      CreateFrame();
    }
    if (m_frame == nullptr) {
      return 0;
    }
    // A part that is not finite is refused and keeps the object's own.
    if (!PAttrFiniteOrRefused(stream, this, "ObjRotation", &rotation.x, 4)) {
      rotation = GetRotation();
    }
    if (!PAttrFiniteOrRefused(stream, this, "ObjPosition", &position.x, 3)) {
      position = GetPosition();
    }
    if (!PAttrFiniteOrRefused(stream, this, "ObjScale", &scale.x, 3)) {
      scale = GetScale();
    }
    // The stored transform replaces the frame's: one matrix build and one frame update.
    SetRotationPositionScale(rotation, position, scale);
    m_ownsFrame = 1;
  } else {
    m_ownsFrame = 0;
  }
  const std::int32_t hasShape = stream->ReadInt();
  if (stream->HasError()) {
    return 0;
  }
  if (hasShape == 1) {
    PNode* node = stream->ReadNewNode();
    if (node == nullptr) {
      return stream->HasError() ? 0 : 1;
    }
    if (!node->IsOfType(PShape::s_typeId)) {
      PENGINE_ERROR("node record: %s '%s' cannot be the shape of object '%s' (freed)",
                    node->GetTypeName(), node->GetName(), GetName());
      delete node;
      return 1;
    }
    SetShape(static_cast<PShape*>(node));
  }
  return 1;
}

int PObject::WriteXml(TiXmlElement* element) {
  const int base = PDNode::WriteXml(element);
  const bool position = WriteXmlAttribute("ObjPosition", ATTRTYPE_FLOAT3, &m_position, element);
  const bool rotation = WriteXmlAttribute("ObjRotation", ATTRTYPE_QUATERNION, &m_rotation, element);
  const bool scale = WriteXmlAttribute("ObjScale", ATTRTYPE_FLOAT3, &m_scale, element);
  return base != 0 && position && rotation && scale ? 1 : 0;
}

int PObject::ReadXml(TiXmlElement* element) {
  const int base = PDNode::ReadXml(element);
  if (element == nullptr) {
    return base;
  }
  TiXmlElement* position = element->FirstChildElement("ObjPosition");
  TiXmlElement* rotation = element->FirstChildElement("ObjRotation");
  TiXmlElement* scale = element->FirstChildElement("ObjScale");
  if (m_frame == nullptr && (position != nullptr || rotation != nullptr || scale != nullptr)) {
    CreateFrame();
  }
  if (position != nullptr) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (ParseNumbers("ObjPosition", position->GetText(), v, 3)) {
      SetPosition(PVec3{v[0], v[1], v[2]});
    }
  }
  if (rotation != nullptr) {
    float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (ParseNumbers("ObjRotation", rotation->GetText(), v, 4)) {
      SetRotation(PQuat{v[0], v[1], v[2], v[3]});
    }
  }
  if (scale != nullptr) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (ParseNumbers("ObjScale", scale->GetText(), v, 3)) {
      SetScale(PVec3{v[0], v[1], v[2]});
    }
  }
  return base;
}
