#pragma once
// What curves, motion paths and path constraints ask of the groups that hold their objects:
// each call takes the object (or group) as the node layer gives it and answers as a plain
// group would when the group is missing or no scene group.
class PDNode;
class PObject;
struct PMatrix;

namespace PCurveGroups {

// The character the object's parent group is, or null.
PDNode* GetCharacter(PObject* object);
// Tells the object's parent group that the object carries a curve (a layer lists it with
// its level).
void RegisterCurveObject(PObject* object);
// Asks the object's parent group to keep the object (a character keeps its curve objects).
void RegisterShapeObject(PObject* object);
// The group's object of that name, or null.
PObject* GetObjectByName(PDNode* group, const char* name);
// The inverse root matrix of the character that holds the object, or null for a plain group.
const PMatrix* GetInverseRootMatrix(PObject* object);

}  // namespace PCurveGroups
