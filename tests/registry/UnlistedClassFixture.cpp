// Must not compile: a described class whose name the engine's ordered name list lacks joins the
// engine's table of built classes (the ctest registry_unlisted_class_fails builds it and expects
// the check's message). With KORVANTA_LISTED_FIXTURE a listed class takes its place and it
// compiles.
#include "engine/PDNode.h"
#include "registry/RegisterTypes.h"

class PUnlistedNode : public PNode {
  PNODE_CLASS(PUnlistedNode, PNode)
};

#ifdef KORVANTA_LISTED_FIXTURE
using Entry = PDNode;
#else
using Entry = PUnlistedNode;
#endif

[[maybe_unused]] constexpr auto kEntry = PModuleClass<kEngineTypeList, Entry>();
