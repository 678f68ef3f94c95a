// Node persistence against bare readers of the same bytes in the same run:
// - 100,000 nodes created by class name from one binary record, against a bare PStream loop
//   over the same fields;
// - an XML node file of 10,000 nodes read into nodes, against a bare TinyXML parse.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdio>
#include <vector>

#include "core/PArray.h"
#include "render/stream/PStream.h"
#include "core/PString.h"
#include "engine/PDNode.h"
#include "engine/PNodeClass.h"
#include "engine/PNodeDescription.h"
#include "engine/PXMLDocument.h"
#include "engine/PXmlNodes.h"
#include "registry/RegisterTypes.h"
#include "support/Ratio.h"

// A small scene-like node: a position, a speed, a count and a label.
class PBenchNode : public PDNode {
  PNODE_CLASS(PBenchNode, PDNode)
 public:
  PVec3 m_position{};
  float m_speed = 0.0f;
  int m_count = 0;
  PString m_label;
};

PNODE_DESCRIPTION(PBenchNode) {
  static constexpr PClassRow kRows[] = {
      Attr::Vec3<&Self::m_position, &Self::m_position>("Position").Listed(0),
      Attr::Float<&Self::m_speed, &Self::m_speed>("Speed").Listed(1),
      Attr::Int<&Self::m_count, &Self::m_count>("Count").Listed(2),
      Attr::String<&Self::m_label, &Self::m_label>("Label").Listed(3),
  };
  static constexpr PClassDescription kDescription{.typeName = "BenchNode", .rows = kRows};
};
PNODE_DEFINE(PBenchNode);

namespace {

constexpr int kRecordNodes = 100000;
constexpr int kXmlNodes = 10000;

// Every class name of the program registered, the bench class after them (so creating by
// name scans the whole name list).
void Register() {
  static bool done = [] {
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
    RegisterNodeClass(PBenchNode::GetClassInfo());
    return true;
  }();
  (void)done;
}

PDNode* MakeTree(int count) {
  auto* root = new PDNode;
  root->SetName("root");
  for (int i = 0; i < count; ++i) {
    auto* node = new PBenchNode;
    char name[32];
    std::snprintf(name, sizeof name, "node%d", i);
    node->SetName(name);
    node->m_position = {float(i), 0.5f * float(i), -2.0f};
    node->m_speed = 1.25f + float(i % 7);
    node->m_count = i;
    node->m_label = i % 2 ? "crate" : "barrel";
    root->AddChild(node);
  }
  return root;
}

const std::vector<uint8_t>& RecordBytes() {
  static std::vector<uint8_t> bytes = [] {
    Register();
    PDNode* root = MakeTree(kRecordNodes);
    PStream stream;
    stream.OpenWriteMemory();
    stream.SetWriteNames(true);
    root->WriteToStream(&stream);
    std::vector<uint8_t> out(stream.GetMemory().data,
                             stream.GetMemory().data + stream.GetMemory().size);
    stream.Close();
    delete root;
    return out;
  }();
  return bytes;
}

void BM_ReadNodeRecords(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = RecordBytes();
  for (auto _ : state) {
    PStream stream;
    stream.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
    PNode* root = stream.ReadNewNode();
    if (root == nullptr || static_cast<PDNode*>(root)->GetNumChildren() != kRecordNodes) {
      state.SkipWithError("record not read");
    }
    stream.Close();
    state.PauseTiming();  // freeing the tree is not part of reading it
    delete root;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReadNodeRecords)->Unit(benchmark::kMillisecond);

// The same fields with the stream's own primitives, into one reused set of values.
void BM_ReadStreamLoop(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = RecordBytes();
  PString className, name, label;
  for (auto _ : state) {
    PStream stream;
    stream.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
    stream.ReadInt();
    stream.ReadInt();
    stream.ReadString(className);
    stream.ReadString(name);
    int count = stream.ReadInt();
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) {
      stream.ReadInt();
      stream.ReadInt();
      stream.ReadString(className);
      stream.ReadString(name);
      PVec3 position = *stream.ReadVec3();
      sum += position.x + stream.ReadFloat() + float(stream.ReadInt());
      stream.ReadString(label);
      stream.ReadInt();  // no children
    }
    benchmark::DoNotOptimize(sum);
    if (stream.HasError() || stream.BytesLeft() != 0) {
      state.SkipWithError("loop out of step");
    }
    stream.Close();
  }
}
BENCHMARK(BM_ReadStreamLoop)->Unit(benchmark::kMillisecond);
KORVANTA_RATIO("records_vs_stream", "BM_ReadNodeRecords", "BM_ReadStreamLoop");

const std::string& XmlText() {
  static std::string text = [] {
    Register();
    PDNode* root = MakeTree(kXmlNodes);
    PBaseArray<PNode> nodes;
    for (int i = 0; i < root->GetNumChildren(); ++i) {
      nodes.Add(root->GetChild(i));
    }
    PXMLDocument document;
    document.Create("levelEntities");
    document.AddNodeList(nodes);
    TiXmlPrinter printer;
    document.GetTiXmlDocument()->Accept(&printer);
    delete root;
    return std::string(printer.CStr());
  }();
  return text;
}

void BM_ReadXmlNodeFile(benchmark::State& state) {
  const std::string& text = XmlText();
  for (auto _ : state) {
    PXMLDocument document;
    document.Parse(text.c_str(), int(text.size()) + 1);
    PArray<PNode> nodes;
    document.ReadNodeList(nodes);
    if (nodes.GetCount() != kXmlNodes) {
      state.SkipWithError("nodes not read");
    }
    nodes.DeleteAll();
  }
}
BENCHMARK(BM_ReadXmlNodeFile)->Unit(benchmark::kMillisecond);

void BM_TinyXmlParse(benchmark::State& state) {
  const std::string& text = XmlText();
  for (auto _ : state) {
    TiXmlDocument document;
    document.Parse(text.c_str());
    if (document.RootElement() == nullptr) {
      state.SkipWithError("no root");
    }
    benchmark::DoNotOptimize(document.RootElement());
  }
}
BENCHMARK(BM_TinyXmlParse)->Unit(benchmark::kMillisecond);
KORVANTA_RATIO("xml_vs_tinyxml", "BM_ReadXmlNodeFile", "BM_TinyXmlParse");

}  // namespace
