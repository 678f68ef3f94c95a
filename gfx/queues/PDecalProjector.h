#pragma once
#include "scene/nodes/PShape.h"

// A shape that declares itself a decal mesh of priority 1 and draws nothing itself: it
// registers in the decal queue at initialisation and never pushes itself into it. It listens
// to the visibility changes of the char ref its character is shown by.
class PDecalProjector : public PShape {
  PNODE_CLASS(PDecalProjector, PShape)

 public:
  // The char-ref event it listens to ("eVisibilityChanged" of "eOCharRef").
  static constexpr int kVisibilityChangedEvent = 200001;

  PDecalProjector() = default;
  ~PDecalProjector() override = default;

  PDecalProjector* AsDecalProjector() override { return this; }
  void RenderMaterial(void* pass, int materialIndex, void* context) override {}
  void SubmitToRenderQueues() override {}
  void SubmitToFirstRenderQueue() override { SubmitToRenderQueues(); }
  // Alpha priority 1 and the decal flag, the shape's initialisation, the render object's
  // flag, and the listener on the char ref.
  void InitForObject(PObject* object) override;
  // The shape's clean-up, then the listener leaves the char ref.
  void FinalCleanup() override;
  // The visibility change is taken as handled; other events go to the node.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
};
