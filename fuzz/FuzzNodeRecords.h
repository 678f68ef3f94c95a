#pragma once
// What the node-record fuzz targets and their seed writers share: reading records of outside
// data and checking what they write back, and saving a node's record as a seed file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/stream/PStream.h"
#include "engine/PNode.h"

// Reads up to limit records; each node that was read must write a record of exactly the size
// it reports (abort otherwise), then it goes to done (which deletes it).
template <class Done>
void ReadBackNodeRecords(const std::uint8_t* data, std::size_t size, int limit, Done&& done) {
  PStream in;
  if (in.OpenReadMemory(data, std::uint32_t(size)) != 1) {
    return;
  }
  for (int i = 0; i < limit && !in.HasError() && in.BytesLeft() > 0; ++i) {
    PNode* node = in.ReadNewNode();
    if (node == nullptr) {
      continue;
    }
    PStream out;
    out.OpenWriteMemory();
    const int expected = node->GetStreamSize(&out);
    node->WriteToStream(&out);
    if (std::uint32_t(expected) != out.GetMemory().size) {
      std::abort();
    }
    out.Close();
    done(node);
  }
  in.Close();
}

// The node's record, by type id or by class name, written to path.
inline bool SaveNodeRecord(PNode& node, bool byName, const std::string& path) {
  PStream s;
  s.OpenWriteMemory();
  s.SetWriteNames(byName);
  node.WriteToStream(&s);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f != nullptr &&
            std::fwrite(s.GetMemory().data, 1, s.GetMemory().size, f) == s.GetMemory().size;
  if (f != nullptr) {
    ok = std::fclose(f) == 0 && ok;
  }
  s.Close();
  return ok;
}
