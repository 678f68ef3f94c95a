// XML node files from outside data: the text is parsed as a document, every root child is
// read as a node through the factory and the class descriptions, and the nodes read are
// written back as elements, parsed again and read again.
#include <cstddef>
#include <cstdint>

#include <tinyxml.h>

#include "FuzzNodeClasses.h"
#include "core/PArray.h"
#include "engine/PXMLDocument.h"
#include "engine/PXmlNodes.h"

namespace {

void ReadBack(PXMLDocument& document) {
  PArray<PNode> nodes;
  document.ReadNodeList(nodes);
  PXMLDocument copy;
  copy.Create("copy");
  copy.AddNodeList(nodes);
  nodes.DeleteAll();
  TiXmlPrinter printer;
  copy.GetTiXmlDocument()->Accept(&printer);
  PXMLDocument again;
  if (again.Parse(printer.CStr(), int(printer.Size()) + 1)) {
    again.ReadNodeList(nodes);
    nodes.DeleteAll();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool registered = (RegisterFuzzNodeClasses(), true);
  (void)registered;
  if (size > (1u << 20)) {
    return 0;
  }
  PXMLDocument document;
  if (document.Parse(reinterpret_cast<const char*>(data), int(size))) {
    ReadBack(document);
  }
  document.GetInt("node", "name", 0);
  document.GetBool("node", "type", 0);
  return 0;
}
