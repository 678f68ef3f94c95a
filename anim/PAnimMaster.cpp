/*
 * Passes the start-up request for the shared dummy track to GetDummyTrackAni.
 */
#include "anim/PAnimMaster.h"

#include "anim/PATrack.h"

void PAnimMaster::CreateDummyTrackAni() { GetDummyTrackAni(); }

PAnimMaster& GetAnimMaster() {
  static PAnimMaster master;
  return master;
}
