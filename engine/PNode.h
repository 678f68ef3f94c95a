#pragma once
#include <cstddef>
#include <cstdint>

#include "core/PRefCount.h"
#include "engine/PNodeClass.h"

class PStream;
class PString;
class TiXmlElement;

// Root of the engine's reflective object model: a name, a life-cycle state and a class
// identity (16-bit type id and type name). Every node also carries a serial number under
// which the live-node registry knows it while it exists (PNodeHandle). Main thread only.
//
// Classes below PNode start with PNODE_CLASS and describe themselves once in their .cpp
// (PNodeDescription.h); PNode's own type operations end every chain.
class PNode : public PRefCount {
 public:
  enum NodeState { kCreated = 0, kInitialized = 1, kCleanedUp = 2 };

  static inline std::uint16_t s_typeId = 0;
  static bool StaticIsOfType(int typeId) { return typeId == int(s_typeId); }
  static constexpr const char kClassName[] = "PNode";
  static const PNodeClassInfo& GetClassInfo();
  static const char* StaticTypeName() { return "Node"; }
  // A bare PNode is never made by the factory: both give null.
  static PNode* StaticCreate() { return nullptr; }
  static PNode* CreateNamed(const char*) { return nullptr; }

  PNode();
  ~PNode() override;

  // Returns the target unchanged; subclasses copy themselves into the target and create
  // one when it is null.
  virtual PNode* Clone(PNode* target);
  // Node state := cleaned up.
  virtual void FinalCleanup();

  virtual const char* GetTypeName() const { return StaticTypeName(); }
  // The type name of the class with that id on the object's chain; "Node" for any other id.
  virtual const char* GetExtendTypeName(int typeId) const { return StaticTypeName(); }
  virtual bool IsOfType(int typeId) const { return StaticIsOfType(typeId); }
  // The id of the object's own (most derived) class.
  virtual int GetUpperType() const { return s_typeId; }
  // The upper type's id for an id on the chain; -1 at PNode and for ids outside the chain.
  virtual int GetExtendType(int typeId) const { return -1; }

  // The node record (PNodeRecord.cpp): header (PStream::WriteNodeHeader), name, attribute
  // blocks base class first, then the class data of the classes that have any.
  virtual int GetStreamSize(PStream* stream);
  virtual int WriteToStream(PStream* stream);
  // The record body after its header (PStream::ReadNode): the name, then the attribute
  // blocks; 0 when it cannot be read.
  virtual int ReadFromStream(PStream* stream);
  // PNode has no block of its own.
  virtual int GetAttributesSize(PStream* stream) { return 0; }
  virtual void WriteAttributes(PStream* stream) {}
  virtual void ReadAttributes(PStream* stream) {}

  // The XML writer calls WriteXml before the node's attributes and writes them only when it
  // returns nonzero; the reader calls ReadXml after the attribute elements.
  virtual int WriteXml(TiXmlElement* element) { return 1; }
  virtual int ReadXml(TiXmlElement* element) { return 1; }

  // Appends "<type name>: '<name>'\n" and returns the string's text.
  virtual const char* DumpInto(PString& text);
  virtual const char* DumpDetailsInto(PString& text);

  // Never null: "" (one shared empty string) until a name is set.
  const char* GetName() const { return m_name; }
  // Reuses the buffer only when the current name is at least as long as the new one. A new
  // buffer is the node's own short one when the name fits there and it is not in use.
  void SetName(const char* name);
  // Identity, not name equality.
  bool Equals(const PNode* other) const { return this == other; }

  int GetNodeState() const { return m_nodeState; }
  void SetNodeState(int state) { m_nodeState = state; }
  bool IsInitialized() const { return m_nodeState == kInitialized; }

  // DumpInto / DumpDetailsInto on one process-wide string each, which every call extends:
  // the result holds the text of all earlier calls of the same operation.
  const char* Dump();
  const char* DumpDetails();
  // Empties both dump strings (tests).
  static void ResetDumpTexts();

  // Attribute access through the node factory with the node's own class id.
  void* GetAttribute(const char* name);
  int SetAttribute(const char* name, const void* value);
  int GetAttributeType(const char* name);

  // Unique for the process's lifetime; the live-node registry's key (PNodeHandle).
  std::uint64_t GetSerial() const { return m_serial; }

  // The shared empty name: never freed, never written.
  static const char* SharedEmptyName() { return s_emptyName; }

 private:
  // Names up to this length (terminator included) need no block of their own.
  static constexpr std::size_t kShortName = 16;
  static inline char s_emptyName[1] = {'\0'};
  // A new buffer for a name of n characters that is not the current one: the short buffer,
  // or a heap block (null without memory).
  char* NewNameBuffer(std::size_t n);
  // Frees the current buffer when it is a heap block.
  void FreeName();

  int m_nodeState = kCreated;
  char* m_name;
  std::uint64_t m_serial;
  char m_shortName[kShortName];
};
