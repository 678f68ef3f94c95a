#include "anim/PAnimMaster.h"

#include "anim/PATrack.h"

void PAnimMaster::CreateDummyTrackAni() { GetDummyTrackAni(); }

PAnimMaster& GetAnimMasterService() {
  static PAnimMaster master;
  return master;
}
