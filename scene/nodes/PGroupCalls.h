#pragma once
// What objects and shapes ask of their parent group, in one place. Each call takes the
// parent group as the node layer gives it; for null or a node that is no PGroup it answers
// as a group that keeps nothing would: no dirty-flag list, the do-nothing render-queue
// container, no material, no character.
class IRenderQueueContainer;
class PDirtyFlagList;
class PDNode;
class PMaterial;
class PObject;
class PShape;

namespace PGroupCalls {

PDirtyFlagList* DirtyFlagList(PDNode* group);
// Never null.
IRenderQueueContainer& RenderQueueContainer(PDNode* group);
// The group's first material of that name, or null.
PMaterial* GetMaterialByName(PDNode* group, const char* name);
// The group keeps (and will delete) a material a shape created; false without a group.
bool AdoptMaterial(PDNode* group, PMaterial* material);
// The character the group is, or null.
PDNode* GetCharacter(PDNode* group);
// The root object and the char ref of the character the group is; null for other groups.
PObject* CharacterRootObject(PDNode* group);
PObject* CharacterCharRef(PDNode* group);
// The render priority of the character's char info; false without one.
bool CharacterRenderPriority(PDNode* group, int& priority);
void RegisterShapeObject(PDNode* group, PObject* object);
void RegisterBillboard(PDNode* group, PObject* object);
// Appends the shape to the group's shape list.
void AddShape(PDNode* group, PShape* shape);
// Takes the shape off the group's visible list of its kind (one material or several) and
// appends it again when visible.
void RefileVisibleShape(PDNode* group, PShape* shape, bool singleMaterial, bool visible);

}  // namespace PGroupCalls
