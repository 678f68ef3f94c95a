#pragma once
#include <cstdint>

#include "engine/PBehaviour.h"
#include "scene/nodes/PShape.h"

class PEffectBehaviour;

// A shape whose drawing is handed to an effect behaviour: it draws nothing until an effect
// has bound itself, and like any shape once "draw as shape" is set. Main thread only.
class PEffectShape : public PShape {
  PNODE_CLASS(PEffectShape, PShape)

 public:
  PEffectShape() = default;

  // With draw as shape the shape's drawing; else the bound effect's RenderEffect.
  void Render(void* pass) override;

  void SetEffectBehaviour(PEffectBehaviour* behaviour) { m_effectBehaviour = behaviour; }
  PEffectBehaviour* GetEffectBehaviour() const { return m_effectBehaviour; }
  // A change moves the shape's material parts between the level's custom queue and the
  // queues of plain shapes.
  void SetDrawAsShape(int flag);
  int GetDrawAsShape() const { return m_drawAsShape; }
  // Drawn as a shape, it goes to the custom queue, where the warp pass finds it.
  int IsCustomRendered() override { return m_drawAsShape != 0 ? 1 : 0; }

 private:
  PEffectBehaviour* m_effectBehaviour = nullptr;
  std::int32_t m_drawAsShape = 0;
};

// A behaviour that binds itself, at pre-initialisation, to the effect shape of the object its
// first target name names. Main thread only.
class PEffectBehaviour : public PBehaviour {
  PNODE_CLASS(PEffectBehaviour, PBehaviour)

 public:
  PEffectBehaviour() = default;

  // Replaces the base pre-initialisation: finds the target object in the group and binds to
  // its shape when that is an effect shape; a missing object or shape binds nothing.
  void PreInitOnce(PDNode* group) override;
  // Draws nothing.
  virtual void RenderEffect() {}

  PEffectShape* GetEffectShape() const { return m_effectShape; }

 private:
  PEffectShape* m_effectShape = nullptr;
};

PEffectShape* CreatePEffectShape(const char* name);
PEffectBehaviour* CreatePEffectBehaviour(const char* name);
