#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/stream/PStream.h"
#include "engine/PNode.h"

// The node's record, checked to be as long as the node reports.
inline std::vector<std::uint8_t> WriteRecord(PNode& node) {
  PStream out;
  out.OpenWriteMemory();
  const int size = node.GetStreamSize(&out);
  node.WriteToStream(&out);
  std::vector<std::uint8_t> bytes(out.GetMemory().data,
                                  out.GetMemory().data + out.GetMemory().size);
  out.Close();
  EXPECT_EQ(int(bytes.size()), size) << node.GetTypeName();
  return bytes;
}

// A new node read from the record, which it reads to the end; null when it cannot be read.
inline PNode* ReadRecord(const std::vector<std::uint8_t>& bytes) {
  PStream in;
  in.OpenReadMemory(bytes.data(), std::uint32_t(bytes.size()));
  PNode* node = in.ReadNewNode();
  EXPECT_EQ(in.BytesLeft(), 0u);
  in.Close();
  return node;
}
