// Writes the seeds of fuzz_node_records: records by id and by class name of the fuzz
// classes, with nested nodes.
//   make_node_seeds <folder>
#include <cstdio>
#include <string>

#include "FuzzNodeClasses.h"
#include "FuzzNodeRecords.h"
#include "core/PStream.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"

namespace {

bool Save(PNode& node, bool byName, const std::string& path) {
  return SaveNodeRecord(node, byName, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  RegisterFuzzNodeClasses();
  PFuzzChild root;
  root.SetName("root");
  root.m_text = "text";
  root.m_ints.Add(1);
  root.m_floats.Add(2.0f);
  root.m_strings.Add("a");
  root.m_strings.Add("bc");
  root.m_owned->SetName("owned");
  PFuzzRecord* child = new PFuzzRecord();
  child->SetName("child");
  root.m_nodes.Add(child);
  root.m_nodes.Add(new PFuzzChild());
  const std::string folder = argv[1];
  // An object with its transform, a child object without one and a mesh.
  PObject object;
  object.SetName("object");
  object.CreateFrame();
  object.SetPosition(PVec3{1.0f, 2.0f, 3.0f});
  object.SetScale(PVec3{2.0f, 2.0f, 2.0f});
  PObject* part = PObject::CreateNamed("part");
  object.AddChild(part);
  part->CreateFrame();
  object.SetShape(PMesh::CreateNamed("objectShape"));
  object.GetShape()->GetBox().Set(PVec3{-1.0f, -1.0f, -1.0f}, PVec3{1.0f, 1.0f, 1.0f});
  bool ok = Save(root, false, folder + "/by-id.bin") && Save(root, true, folder + "/by-name.bin") &&
            Save(object, false, folder + "/object.bin");
  return ok ? 0 : 1;
}
