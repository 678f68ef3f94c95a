/*
 * Marks a shape as a decal mesh, runs the shape's own initialisation, and keeps the node listening
 * to its character's char ref from InitForObject until FinalCleanup.
 */
#include "gfx/queues/PDecalProjector.h"

#include "engine/PNodeDescription.h"
#include "render/rw/RpClump.h"
#include "scene/nodes/PGroupCalls.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PDecalProjector) {
  static constexpr PClassDescription kDescription{
      .typeName = "DecalProjector", .listChain = kChainEnd, .block = PBlockForm::kNone};
};
PNODE_DEFINE(PDecalProjector);

void PDecalProjector::InitForObject(PObject* object) {
  // Both values are set before PShape::InitForObject because PRenderQueueContainer::GetQueue reads
  // them when a shape registers; set later, they could not steer that choice.
  SetAlphaPriority(1);
  SetIsDecalMesh(1);
  PShape::InitForObject(object);
  RpAtomic* atomic = GetAtomic();
  if (atomic != nullptr) {
    atomic->SetSkip(1);
  }
  PObject* charRef = PGroupCalls::CharacterCharRef(GetParentGroup());
  // Without a char ref there is nothing to listen to; FinalCleanup makes the same test.
  if (charRef != nullptr) {
    charRef->RegisterEventIdListener(kVisibilityChangedEvent, this);
  }
}

void PDecalProjector::FinalCleanup() {
  PShape::FinalCleanup();
  PObject* charRef = PGroupCalls::CharacterCharRef(GetParentGroup());
  if (charRef != nullptr) {
    charRef->DeregisterEventIdListener(kVisibilityChangedEvent, this);
  }
}

int PDecalProjector::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (eventId == kVisibilityChangedEvent) {
    return 1;
  }
  return PDNode::OnEvent(groupId, eventId, sender, parameter);
}
