#pragma once
#include "core/PMatrix.h"
#include "engine/PNodeHandle.h"
#include "scene/nodes/PObject.h"

class PJoint;

// What a joint keeps for mirroring: its rest matrix (the frame's modelling matrix, kept
// current), its mirrored counterpart and the mirror basis, and the last mirrored pose.
// Created only by joints.
class PMirrorHelper {
 public:
  PMirrorHelper();
  virtual ~PMirrorHelper() = default;

  int enabled = 1;
  // The mirrored counterpart; a joint whose record has none at update time becomes its own.
  PNodeHandle<PJoint> partner;
  PMatrix basis;
  PMatrix inverseBasis;
  PMatrix mirroredLocal;
  int applied = 0;
  PMatrix rest;
};

// The bone of a skinned character: an object whose frame belongs to the skeleton. A joint
// whose frame is a skinned bone (plugin type above 0, or -2 for a frame naming an engine
// class) owns one entry of the character's skin matrix palette and writes its skinning
// matrix into it when the character updates its pose; it can take its matrix from a
// same-named object of a source skeleton instead. Its mirror record is made on demand.
class PJoint : public PObject {
  PNODE_CLASS(PJoint, PObject)

 public:
  PJoint() = default;
  // Deletes the mirror record.
  ~PJoint() override;

  // A new joint of the same name without a target, then the PObject cloning.
  PNode* Clone(PNode* target) override;
  // With a parent object that is no char ref and a mirror record: the frame's modelling
  // matrix becomes the rest matrix. Then the child objects.
  void ResetToRestPose() override;
  PMirrorHelper* GetMirrorHelper() override { return m_mirror; }
  // A mirror record (rest matrix: the frame's modelling matrix) when there is none; then the
  // child objects.
  void CreateMirrorHelpers() override;
  // A skinned bone takes the palette's next entry. Then the child objects.
  void BindSkinMatrices(PSkinPalette* palette) override;
  // As BindSkinMatrices; a skinned bone also binds the object of its own name in the group
  // as its source. Then the child objects.
  void BindSkinMatricesFrom(PSkinPalette* palette, PDNode* group) override;
  int IsMirrorApplied() override { return m_mirror != nullptr && m_mirror->applied != 0; }
  // The pose update of the joint under the parent matrix (see the .cpp).
  void UpdateSkinMatrices(const PMatrix* matrix, int flag) override;
  PMatrix* GetSkinMatrix() override { return m_palette; }
  // The mirror record's rest matrix follows the frame; then the PObject update.
  void UpdateFrame() override;
  PJoint* AsJoint() override { return this; }

  // Each joint's mirror record names the other as its partner (records made when missing).
  void PairMirror(PJoint* other);
  // The basis becomes matrix x the frame's modelling matrix for a skinned bone, else the
  // matrix; its inverse is kept beside it. Makes the mirror record when missing.
  void SetMirrorBasis(const PMatrix& matrix);
  // Whether the frame is a skinned bone.
  bool IsSkinnedBone() const;
  PObject* GetSourceObject() const { return m_source.Get(); }

 private:
  // A palette entry for a skinned bone (when the palette has one to give).
  void TakePaletteEntry(PSkinPalette* palette);
  // The mirrored update of step 3 (see the .cpp).
  void UpdateMirrored(const PMatrix& parent, int flag);

  PMatrix* m_palette = nullptr;
  PNodeHandle<PObject> m_source;
  PMirrorHelper* m_mirror = nullptr;
};
