#pragma once
#include "core/PString.h"
#include "engine/IScriptHost.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"

// A behaviour that wires events in level data: it listens for a numeric event thrown by a
// source node (optionally only when the event's parameter meets a condition), then throws
// another numeric event into a target node and/or runs a script command. Nodes are named by
// their names, events by their registry names or ids. "EventOut" describes the event that
// comes out of the source, "EventIn" the event sent into the target. Main thread only.
class PRouteEvent : public PBehaviour {
  PNODE_CLASS(PRouteEvent, PBehaviour)

 public:
  // Not per-frame; fire once only; unresolved, not fired, active.
  PRouteEvent();
  // Releases the compiled command.
  ~PRouteEvent() override;

  // A null target becomes a new route of the same name; then the behaviour's clone, the
  // names and texts, the event ids, FireOnceOnly and the compiled command (one more
  // reference). Resolved nodes, the fired flag and the initial active value are not copied.
  PNode* Clone(PNode* target) override;
  // The behaviour's clean-up, then the route leaves the source's listener lists and the
  // process-wide list of EventOut.
  void FinalCleanup() override;
  // The behaviour's record, then int32 active, int32 has-command flag and, with the flag,
  // the compiled command (compiled from EventInCommand under the route's name when needed).
  // A command read while the load is untrusted is skipped with a logged warning.
  int GetStreamSize(PStream* stream) override;
  int WriteToStream(PStream* stream) override;
  int ReadFromStream(PStream* stream) override;
  // The behaviour's initialisation, then Resolve; the active flag becomes the initial one.
  void InitOnce(PDNode* group) override;
  // Re-arms: not fired, and the initial active flag restored.
  void ResetPhysics() override;
  // "charRefReloaded" forgets the source and the target (resolved again at the next matching
  // event); every other name is ignored.
  void EventIn(const char* name, PDNode* sender) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // Throws EventIn into the target (with EventInParams as a string parameter when set, else
  // the received parameter), then runs the command with the route context set.
  virtual void Fire(PDNode* sender, PEventParameter* parameter);

  // Source: when unset and named, looked up and (with EventOut) listened to; a route without
  // a source name listens to EventOut process-wide. Target: when unset and named, looked up.
  void Resolve();
  // The first node of that name: the entity's behaviour, the parent group's subtree, then the
  // scene's further lookups (IRouteNodes). Null for an empty name.
  PDNode* FindNode(const char* name);
  // Whether the event matches EventOut and the condition of EventOutParams.
  bool Matches(int eventId, PEventParameter* parameter) const;

  // Script-visible operations. The text getters answer null for an empty text.
  const char* GetEventOutNode() const { return NullIfEmpty(m_eventOutNode); }
  void SetEventOutNode(const char* name) { m_eventOutNode = name; }
  const char* GetEventOutParams() const { return NullIfEmpty(m_eventOutParams); }
  void SetEventOutParams(const char* text) { m_eventOutParams = text; }
  const char* GetEventInNode() const { return NullIfEmpty(m_eventInNode); }
  void SetEventInNode(const char* name) { m_eventInNode = name; }
  const char* GetEventInParams() const { return NullIfEmpty(m_eventInParams); }
  void SetEventInParams(const char* text) { m_eventInParams = text; }
  // "" for an id of 0 or below.
  const char* GetEventOutName() const;
  const char* GetEventInName() const;
  // A non-empty name stores its id (0 when unknown); an empty one changes nothing.
  void SetEventOutName(const char* name);
  void SetEventInName(const char* name);
  int GetEventOut() const { return m_eventOut; }
  int GetEventIn() const { return m_eventIn; }
  // Stored only when nonzero.
  void SetEventOut(int id);
  void SetEventIn(int id);
  const char* GetEventInCommand() const { return NullIfEmpty(m_eventInCommand); }
  // Refused while the current load is untrusted.
  void SetEventInCommand(const char* text);
  int GetFireOnceOnly() const { return m_fireOnceOnly; }
  void SetFireOnceOnly(int on) { m_fireOnceOnly = on; }
  void SetFired(int fired) { m_fired = fired; }
  int GetFired() const { return m_fired; }

  PDNode* GetSource() const { return m_source.Get(); }
  PDNode* GetTarget() const { return m_target.Get(); }
  bool HasCompiledCommand() const { return m_compiled != nullptr; }

 private:
  static const char* NullIfEmpty(const PString& text) {
    return text.IsEmpty() ? nullptr : text.c_str();
  }
  // The compiled command, compiling EventInCommand when there is none; null without one.
  PScriptObject* CompiledCommand();
  void SetCompiled(PScriptObject* code, IScriptHost* host);
  // The host that made the compiled command, else the installed one.
  IScriptHost& CommandHost() const {
    return m_compiledHost != nullptr ? *m_compiledHost : ScriptHost();
  }

  PNodeHandle<PDNode> m_source;
  PNodeHandle<PDNode> m_target;
  PString m_eventOutNode;
  int m_eventOut = 0;
  PString m_eventOutParams;
  PString m_eventInNode;
  int m_eventIn = 0;
  PString m_eventInParams;
  PString m_eventInCommand;
  int m_fireOnceOnly = 1;
  int m_fired = 0;
  int m_initialActive = 1;
  PScriptObject* m_compiled = nullptr;
  IScriptHost* m_compiledHost = nullptr;  // the host that made the compiled command

  friend struct PNodeDescriptionOf<PRouteEvent>;
};
