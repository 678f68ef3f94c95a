// Writes the seed files of fuzz_rw_frames through the layer's own writers: a frame tree with
// user-data chains, and a user-data chain alone, each also with floats that are not finite.
// Each file starts with the reader byte.
//   make_rw_seeds <folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/RwSeedFile.h"
#include "render/rw/RpUserDataArray.h"
#include "render/rw/RwFrame.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_rw_seeds <folder>\n");
    return 2;
  }
  const std::string dir = argv[1];

  RwFrame* root = RwFrame::Create();
  root->AddRef();
  root->SetName("root");
  root->SetTypeName("Object");
  RwFrame* arm = RwFrame::Create();
  arm->SetName("arm");
  arm->SetOffset({1, 2, 3});
  RwFrame::AddChild(root, arm);
  RwFrame::AddChild(root, RwFrame::Create());
  RwFrame::AddChild(arm, RwFrame::Create());
  int scale = RwFrame::AddUserDataArray(root, "scale", RpUserDataArray::kFormatFloat, 3);
  for (int i = 0; i < 3; ++i) {
    RpUserDataArray::SetFloat(RwFrame::GetUserDataArray(root, scale), i, 1.5f);
  }
  RwFrame::AddUserDataArray(arm, "flags", RpUserDataArray::kFormatInt, 0);
  RwFrame::AddUserDataArray(arm, "note", 7, 4);

  RpUserDataArray* chain = RpUserDataArray::Create();
  chain->AddRef();
  RpUserDataArray::Init(chain, "instanceGeo", RpUserDataArray::kFormatInt, 2);
  RpUserDataArray::SetInt(chain, 0, 1);
  RpUserDataArray::SetInt(chain, 1, -1);
  RpUserDataArray* next = RpUserDataArray::Create();
  RpUserDataArray::Init(next, "lod", RpUserDataArray::kFormatFloat, 1);
  RpUserDataArray::SetFloat(next, 0, 0.25f);
  RpUserDataArray::AppendToChain(chain, next);

  bool ok = SaveRwSeed(dir + "/frame-tree.bin", 0, *root) &&
            SaveRwSeed(dir + "/user-data.bin", 1, *chain);
  // The same with a matrix, an offset and float user data that are not finite numbers.
  arm->GetModelling().m[5] = std::nanf("");
  arm->SetOffset({1, HUGE_VALF, 3});
  RpUserDataArray::SetFloat(RwFrame::GetUserDataArray(root, scale), 1, -HUGE_VALF);
  RpUserDataArray::SetFloat(next, 0, std::nanf(""));
  ok = SaveRwSeed(dir + "/frame-tree-nonfinite.bin", 0, *root) &&
       SaveRwSeed(dir + "/user-data-nonfinite.bin", 1, *chain) && ok;
  root->Release();
  RpUserDataArray::ReleaseChain(chain);
  if (!ok) {
    std::fprintf(stderr, "make_rw_seeds: cannot write the seeds to %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
