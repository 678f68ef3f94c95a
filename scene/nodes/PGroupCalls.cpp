#include "scene/nodes/PGroupCalls.h"

#include "scene/nodes/PShape.h"

namespace PGroupCalls {

PDirtyFlagList* DirtyFlagList(PDNode* group) { return nullptr; }

IRenderQueueContainer& RenderQueueContainer(PDNode* group) { return DefaultRenderQueueContainer(); }

PMaterial* GetMaterialByName(PDNode* group, const char* name) { return nullptr; }

PDNode* GetCharacter(PDNode* group) { return nullptr; }

PObject* CharacterRootObject(PDNode* group) { return nullptr; }

PObject* CharacterCharRef(PDNode* group) { return nullptr; }

bool CharacterRenderPriority(PDNode* group, int& priority) { return false; }

void RegisterShapeObject(PDNode* group, PObject* object) {}

void AddShape(PDNode* group, PShape* shape) {}

void RefileVisibleShape(PDNode* group, PShape* shape, bool singleMaterial, bool visible) {}

}  // namespace PGroupCalls
