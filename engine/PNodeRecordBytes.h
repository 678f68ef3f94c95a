#pragma once
#include <cstdint>

class PStream;

// Bytes left in the node record that stream is reading now (the innermost one; records are
// read on one thread), so that a class can tell whether an optional extension follows its
// data; the stream's bytes left when it reads no record.
std::uint32_t NodeRecordBytesLeft(const PStream& stream);
