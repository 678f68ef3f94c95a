/*
 * Routes an event from one node to another: the route listens on its source, or process-wide when
 * it names none, and a matching event makes it throw a second event into its target and run a
 * script command. Resolve turns the node names into handles and registers the listener, OnEvent
 * filters through Matches and the fired flag, and Fire does the sending. The script command is
 * kept as text and as a compiled object; the latter belongs to the host that made it and goes
 * through SetCompiled, which keeps the pair consistent. Loading, cloning and writing use the same
 * pair.
 */
#include "engine/PRouteEvent.h"

#include <cstring>

#include "render/stream/PStream.h"
#include "engine/IRouteNodes.h"
#include "engine/PEngineLog.h"
#include "engine/PEventParameter.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PRouteEvent) {
  // EventOutName and EventOut are two views of the one id m_eventOut, and EventInName and EventIn
  // of m_eventIn, so whichever is set last decides. Only the numeric ids are listed.
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_STRING, "EventOutNode", &PRouteEvent::GetEventOutNode,
                     &PRouteEvent::SetEventOutNode, &PRouteEvent::m_eventOutNode,
                     &PRouteEvent::m_eventOutNode>()
          .Listed(1),
      Attr::Property<ATTRTYPE_STRING, "EventOutParams", &PRouteEvent::GetEventOutParams,
                     &PRouteEvent::SetEventOutParams, &PRouteEvent::m_eventOutParams,
                     &PRouteEvent::m_eventOutParams>()
          .Listed(2),
      Attr::Property<ATTRTYPE_STRING, "EventInNode", &PRouteEvent::GetEventInNode,
                     &PRouteEvent::SetEventInNode, &PRouteEvent::m_eventInNode,
                     &PRouteEvent::m_eventInNode>()
          .Listed(3),
      Attr::Property<ATTRTYPE_STRING, "EventInParams", &PRouteEvent::GetEventInParams,
                     &PRouteEvent::SetEventInParams, &PRouteEvent::m_eventInParams,
                     &PRouteEvent::m_eventInParams>()
          .Listed(4),
      Attr::Property<ATTRTYPE_STRING, "EventOutName", &PRouteEvent::GetEventOutName,
                     &PRouteEvent::SetEventOutName>(),
      Attr::Property<ATTRTYPE_STRING, "EventInName", &PRouteEvent::GetEventInName,
                     &PRouteEvent::SetEventInName>(),
      Attr::Property<ATTRTYPE_INT, "EventOut", &PRouteEvent::GetEventOut,
                     &PRouteEvent::SetEventOut>()
          .Listed(6),
      Attr::Property<ATTRTYPE_INT, "EventIn", &PRouteEvent::GetEventIn, &PRouteEvent::SetEventIn>()
          .Listed(5),
      Attr::Property<ATTRTYPE_STRING, "EventInCommand", &PRouteEvent::GetEventInCommand,
                     &PRouteEvent::SetEventInCommand, &PRouteEvent::SetEventInCommand,
                     &PRouteEvent::m_eventInCommand>(),
      Attr::Property<ATTRTYPE_BOOL, "FireOnceOnly", &PRouteEvent::GetFireOnceOnly,
                     &PRouteEvent::SetFireOnceOnly>()
          .Listed(7),
      Script::Action<&PRouteEvent::SetFired>("SetFired"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "RouteEvent",
      .rows = kRows,
  };
};
PNODE_DEFINE(PRouteEvent);

namespace {

// The string parameter that routes with EventInParams send (one for the process).
PStringEventParameter& SentParameter() {
  // Constructed on first use and overwritten by the next route that sends its own text, so a
  // receiver that needs the text after the event has to copy it.
  static PStringEventParameter parameter;
  return parameter;
}

}  // namespace

PRouteEvent::PRouteEvent() { SetFrameMoveMode(kFrameMoveNone); }

PRouteEvent::~PRouteEvent() { SetCompiled(nullptr, nullptr); }

// Takes over one reference to code, which the caller must own. The old object goes back to the
// host that made it, and the host is remembered only together with an object, so a null code
// leaves both members null.
void PRouteEvent::SetCompiled(PScriptObject* code, IScriptHost* host) {
  if (m_compiled != nullptr && m_compiledHost != nullptr) {
    m_compiledHost->ReleaseScriptObject(m_compiled);
  }
  m_compiled = code;
  m_compiledHost = code != nullptr ? host : nullptr;
}

const char* PRouteEvent::GetEventOutName() const {
  return m_eventOut > 0 ? GetEventNameById(m_eventOut) : "";
}

const char* PRouteEvent::GetEventInName() const {
  return m_eventIn > 0 ? GetEventNameById(m_eventIn) : "";
}

// Unlike SetEventOut, this can store 0, when the registry does not know the name; the route then
// has no event to listen for.
void PRouteEvent::SetEventOutName(const char* name) {
  if (name != nullptr && name[0] != '\0') {
    m_eventOut = GetEventIdByName(name);
  }
}

void PRouteEvent::SetEventInName(const char* name) {
  if (name != nullptr && name[0] != '\0') {
    m_eventIn = GetEventIdByName(name);
  }
}

// Zero is ignored, so an id cannot be cleared this way. A negative id is stored, but
// GetEventOutName answers "" for it.
void PRouteEvent::SetEventOut(int id) {
  if (id != 0) {
    m_eventOut = id;
  }
}

void PRouteEvent::SetEventIn(int id) {
  if (id != 0) {
    m_eventIn = id;
  }
}

void PRouteEvent::SetEventInCommand(const char* text) {
  // The check is made only for a non-empty text, so a command can be emptied during a refused load
  // as well.
  if (text != nullptr && text[0] != '\0' && RefuseUntrustedScript("the route command", GetName())) {
    return;
  }
  m_eventInCommand = text;
}

PNode* PRouteEvent::Clone(PNode* target) {
  if (target == nullptr) {
    auto* copy = new PRouteEvent;
    copy->SetName(GetName());
    target = copy;
  }
  PBehaviour::Clone(target);
  auto* route = dynamic_cast<PRouteEvent*>(target);
  // A target of another class has received the behaviour's part by now and gets nothing more.
  if (route == nullptr) {
    return target;
  }
  route->m_eventOutNode = m_eventOutNode;
  route->m_eventOutParams = m_eventOutParams;
  route->m_eventInNode = m_eventInNode;
  route->m_eventInParams = m_eventInParams;
  route->m_eventInCommand = m_eventInCommand;
  // The id is set after the name, so the copy ends with exactly this route's id even if the name
  // lookup gives another one. An id of 0 passes through both setters without effect and leaves the
  // target's own id standing.
  route->SetEventOutName(GetEventOutName());
  route->SetEventOut(m_eventOut);
  route->SetEventInName(GetEventInName());
  route->SetEventIn(m_eventIn);
  route->m_fireOnceOnly = m_fireOnceOnly;
  if (m_compiled != nullptr && m_compiledHost != nullptr) {
    // The copy needs a reference of its own, because both routes release the object when they are
    // destroyed.
    route->SetCompiled(m_compiledHost->RetainScriptObject(m_compiled), m_compiledHost);
  }
  return target;
}

void PRouteEvent::FinalCleanup() {
  PBehaviour::FinalCleanup();
  // Which list holds the route depends on how Resolve registered it, so each list is asked before
  // the route is taken out. A null source has no lists to leave.
  if (PDNode* source = m_source.Get()) {
    if (source->HasEventListener(this)) {
      source->DeregisterEventListener(this);
    }
    if (m_eventOut != 0 && source->HasEventIdListener(m_eventOut, this)) {
      source->DeregisterEventIdListener(m_eventOut, this);
    }
  }
  if (m_eventOut != 0 && HasGlobalEventListener(m_eventOut, this)) {
    DeregisterGlobalEventListener(m_eventOut, this);
  }
}

PScriptObject* PRouteEvent::CompiledCommand() {
  // Compiled once and then reused. A failed compilation leaves m_compiled null, so the next call
  // tries again.
  if (m_compiled == nullptr && !m_eventInCommand.IsEmpty()) {
    IScriptHost& host = ScriptHost();
    SetCompiled(host.CompileCommand(m_eventInCommand.c_str(), GetName()), &host);
  }
  return m_compiled;
}

int PRouteEvent::GetStreamSize(PStream* stream) {
  // The 8 bytes are the two int32 flags, active and has-command. The sum has to match what
  // WriteToStream writes, so both use the same has-command test and the same compiled object.
  int size = PBehaviour::GetStreamSize(stream) + 8;
  if (!m_eventInCommand.IsEmpty() || m_compiled != nullptr) {
    PScriptObject* code = CompiledCommand();
    size += CommandHost().CompiledSize(code);
  }
  return size;
}

int PRouteEvent::WriteToStream(PStream* stream) {
  PBehaviour::WriteToStream(stream);
  stream->WriteInt(GetActive() ? 1 : 0);
  const bool hasCommand = !m_eventInCommand.IsEmpty() || m_compiled != nullptr;
  stream->WriteInt(hasCommand ? 1 : 0);
  if (hasCommand) {
    PScriptObject* code = CompiledCommand();
    CommandHost().WriteCompiled(code, stream);
  }
  return stream->HasError() ? 0 : 1;
}

int PRouteEvent::ReadFromStream(PStream* stream) {
  if (PBehaviour::ReadFromStream(stream) == 0) {
    return 0;
  }
  m_initialActive = stream->ReadInt() != 0 ? 1 : 0;
  SetActive(m_initialActive != 0);
  if (stream->ReadInt() != 0) {
    if (RefuseUntrustedScript("the compiled route command", GetName())) {
      // A refused command must still be consumed, or whatever reads the stream next would start in
      // the middle of it.
      if (!SkipCompiledScript(stream)) {
        return 0;
      }
    } else {
      IScriptHost& host = ScriptHost();
      SetCompiled(host.ReadCompiled(stream), &host);
    }
  }
  return stream->HasError() ? 0 : 1;
}

void PRouteEvent::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  Resolve();
  // Taken after the base initialisation and replaces the value read from the stream; ResetPhysics
  // goes back to this state.
  m_initialActive = GetActive() ? 1 : 0;
}

void PRouteEvent::ResetPhysics() {
  m_fired = 0;
  SetActive(m_initialActive != 0);
}

PDNode* PRouteEvent::FindNode(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    return nullptr;
  }
  if (PDNode* entity = GetEntity()) {
    // Only the entity's direct children that are behaviours are compared, and the first match wins
    // over a node of the same name in the group.
    for (int i = 0; i < entity->GetNumChildren(); ++i) {
      PDNode* child = entity->GetChild(i);
      if (child != nullptr && child->IsOfType(PBehaviour::s_typeId) &&
          std::strcmp(child->GetName(), name) == 0) {
        return child;
      }
    }
  }
  if (PDNode* group = GetParentGroup()) {
    if (PDNode* found = group->FindNodeByPath(name)) {
      return found;
    }
  }
  return RouteNodes().FindNode(*this, name);
}

void PRouteEvent::Resolve() {
  // A source found earlier is kept. A failed lookup stores null, so the next call searches again;
  // the listener test before registering keeps repeated calls from entering the route twice.
  if (m_source.Get() == nullptr && !m_eventOutNode.IsEmpty()) {
    PDNode* source = FindNode(m_eventOutNode.c_str());
    m_source = source;
    if (source != nullptr && m_eventOut != 0 && !source->HasEventIdListener(m_eventOut, this)) {
      source->RegisterEventIdListener(m_eventOut, this);
    }
  } else if (m_eventOutNode.IsEmpty() && m_eventOut != 0) {
    // Only a route without a source name listens process-wide: a route with a source never
    // fires for the events of other senders.
    if (!HasGlobalEventListener(m_eventOut, this)) {
      RegisterGlobalEventListener(m_eventOut, this);
    }
  }
  if (m_target.Get() == nullptr && !m_eventInNode.IsEmpty()) {
    m_target = FindNode(m_eventInNode.c_str());
  }
}

bool PRouteEvent::Matches(int eventId, PEventParameter* parameter) const {
  if (eventId != m_eventOut) {
    return false;
  }
  // The condition can only reject an event that carries a parameter; without one the id alone
  // decides.
  if (parameter == nullptr || m_eventOutParams.IsEmpty()) {
    return true;
  }
  // Both comparisons include the bound, and "<" wins if the text holds both signs. With a trailing
  // number of 5, "<" accepts 4 and 5, ">" accepts 5 and 6, and a text with neither sign accepts
  // just 5.
  const int bound = m_eventOutParams.GetTrailingNumber();
  const bool below = m_eventOutParams.Contains("<");
  const bool above = !below && m_eventOutParams.Contains(">");
  switch (parameter->GetKind()) {
    case PEventParameter::kInt: {
      const int value = parameter->AsIntParameter()->GetValue();
      return below ? bound >= value : above ? value >= bound : value == bound;
    }
    case PEventParameter::kFloat: {
      const float value = parameter->AsFloatParameter()->GetValue();
      // The bound is read as an integer, so a float is compared with a whole number, and without a
      // sign it must equal it exactly.
      const float c = float(bound);
      return below ? c >= value : above ? value >= c : value == c;
    }
    case PEventParameter::kString:
      // The whole text is compared here; "<" and ">" have no special meaning for strings.
      return m_eventOutParams == parameter->AsStringParameter()->GetText();
    default:
      return true;
  }
}

int PRouteEvent::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  PDNode* group = GetParentGroup();
  // Events that arrive before the parent group is initialised are answered with 1 and dropped,
  // without using up the single firing.
  if (group == nullptr || !group->IsInitialized()) {
    return 1;
  }
  bool fired = false;
  if (GetActive() && Matches(eventId, parameter) && (m_fired == 0 || m_fireOnceOnly == 0)) {
    // A named node can be unset because its lookup failed or "charRefReloaded" dropped it, so it
    // is looked up again right before it is needed.
    if ((m_source.Get() == nullptr && !m_eventOutNode.IsEmpty()) ||
        (m_target.Get() == nullptr && !m_eventInNode.IsEmpty())) {
      Resolve();
    }
    Fire(sender, parameter);
    m_fired = 1;
    fired = true;
  }
  if (fired) {
    return 1;
  }
  // A route that did not fire answers 0 when it has no source; otherwise the event goes to
  // PDNode's own handler, whose result is reduced to 0 or 1.
  if (m_source.Get() == nullptr) {
    return 0;
  }
  return PDNode::OnEvent(groupId, eventId, sender, parameter) != 0 ? 1 : 0;
}

void PRouteEvent::Fire(PDNode* sender, PEventParameter* parameter) {
  PDNode* target = m_target.Get();
  // Without a target or a positive id no event is sent, but the command below still runs.
  if (m_eventIn > 0 && target != nullptr) {
    PEventParameter* sent = parameter;
    if (!m_eventInParams.IsEmpty()) {
      SentParameter().SetValue(m_eventInParams.c_str());
      sent = &SentParameter();
    }
    target->ThrowEventId(GetEventGroupById(m_eventIn), m_eventIn, this, sent);
  }
  if (m_compiled == nullptr && m_eventInCommand.IsEmpty()) {
    return;
  }
  IScriptHost& host = CommandHost();
  // The script sees the parameter that was received, not the EventInParams text that replaced it
  // for the target. The context must be set on the host that runs the command, hence CommandHost.
  host.SetRouteContext(m_target.Get(), m_source.Get(), sender, parameter);
  if (m_compiled != nullptr) {
    host.ExecCompiled(m_compiled);
  } else {
    host.RunCommand(m_eventInCommand.c_str());
  }
  // Cleared so that scripts run later do not see this route's nodes.
  host.ClearRouteContext();
}

void PRouteEvent::EventIn(const char* name, PDNode* sender) {
  if (name != nullptr && std::strcmp(name, "charRefReloaded") == 0) {
    m_source.Reset();
    m_target.Reset();
  }
}
