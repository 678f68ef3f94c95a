#pragma once
#include <cstdint>
#include <vector>

#include "render/stream/PStream.h"
#include "engine/PNode.h"

// The node record of a node as bytes, and a node read back from (a prefix of) such bytes.
inline std::vector<std::uint8_t> RecordBytes(PNode& node) {
  PStream out;
  out.OpenWriteMemory();
  node.WriteToStream(&out);
  std::vector<std::uint8_t> bytes(out.GetMemory().data,
                                  out.GetMemory().data + out.GetMemory().size);
  out.Close();
  return bytes;
}

inline PNode* ReadRecord(const std::vector<std::uint8_t>& bytes, std::size_t size) {
  PStream in;
  in.OpenReadMemory(bytes.data(), std::uint32_t(size));
  PNode* node = in.ReadNewNode();
  in.Close();
  return node;
}
