#pragma once
// Class descriptions: how a node class tells the engine everything the node factory, the
// XML and binary persistence and (later) the script module need to know about it. A class
// is described once, in its .cpp, beside its members; templates turn the description into
// the ten factory callbacks, the attribute-row lookup, the generated type members and the
// attribute tables. Nothing that a description can give is written by hand.
//
// How to describe a class
// -----------------------
// 1. In the header, start the class body with PNODE_CLASS(Class, Upper). Upper is the class
//    whose id GetExtendType answers and to which IsOfType falls back (normally the direct
//    base; an interface without a type id is skipped: PNODE_CLASS(PCoinRadar, PBehaviour)).
//
//        class PGameTimer : public PBehaviour {
//          PNODE_CLASS(PGameTimer, PBehaviour)
//          ...
//        };
//
// 2. In the .cpp, describe it and let the macros generate the rest:
//
//        PNODE_DESCRIPTION(PGameTimer) {
//          static constexpr PClassRow kRows[] = {          // attributes and script methods
//              Attr::Float<&PGameTimer::GetTimeSpeedModifier,
//                          &PGameTimer::SetTimeSpeedModifier>("TimeSpeedModifier"),
//              Attr::Float<&PGameTimer::m_gameTime, &PGameTimer::m_gameTime>("GameTime")
//                  .Listed(1),                              // enumerated index, base's first
//              Attr::Property<ATTRTYPE_BOOL, "Paused", &PGameTimer::GetPaused,
//                             &PGameTimer::SetPaused>(),    // attribute, GetPaused, SetPaused
//              Script::Action<&PGameTimer::Reset>("Reset"),
//          };
//          static constexpr PClassDescription kDescription{
//              .typeName = "GameTimer",                     // GetTypeName: no leading "P"
//              .rows = kRows,
//          };
//        };
//        PNODE_DEFINE(PGameTimer);
//
//    The description struct is a friend of the class, so rows may name private members.
// 3. Add the class to its module's table of built classes (Engine<Class>() in kEngineClasses,
//    registry/EngineTypes.cpp, for engine classes). Its id is the position of its name in the
//    module's ordered name list (engine/typenames/PTypeLists.h), fixed from the start; a class whose
//    name the list lacks does not compile there (PModuleClass).
// 4. Override WriteToStream / ReadFromStream / GetStreamSize only for class data beyond the
//    attribute block (base class first). The attribute block needs nothing. A Clone that copies
//    the class's own attribute rows is PCloneFromRows<Base>(*this, target) (see its comment);
//    write one by hand only where the clone does more than copy values.
//
// Rows: Attr::<Type><Get, Set>("Name") with Type one of Float, Vec3, Color, Quat, Int, Bool,
// String, IntList, StringList, FloatList, NodeList, Node (the type codes of
// PAttributeTypes.h). Get and Set may each be
//   - a data member (&C::m_x): get points at it, set stores into it (lists append);
//   - a member function: a getter returning a value is copied into the shared scratch value
//     of its kind (valid until the next get of that kind); one returning a reference or a
//     pointer (lists, vectors, strings, nodes) is returned in place; a setter receives the
//     value converted to its parameter (bool setters get value != 0, string setters a
//     const char* or a PString, node setters their own node class: a node of another class
//     is refused with a logged error);
//   - a function pointer or captureless lambda taking C& (getter) or C&, value (setter),
//     for computed cases: Attr::Bool<+[](PDNode&) { return 0; }, ...>.
// Rows are one list: the attribute table takes the attribute rows and the script table the
// script rows, each in the list's order (the script order is the method table's order).
// Attr::Property<Code, "Name", Get, Set>() is one row for an attribute and its script methods
// "GetName" (Method<Get>) and "SetName" (Action<Set>; no setter when Set is left out);
// .SetterFirst() puts SetName before GetName. Its fifth and sixth arguments, when given, are
// what the attribute's set and get use instead (a check of file values, a member read in
// place). Attr::Pair<"Name", Get, Set>() gives the two script methods of a value that is no
// attribute. Script rows: see engine/script/PScriptRow.h.
// Set may be left out (Attr::Node<&C::GetTarget>("Target")): the set callback then has no
// case for the name and hands it on, as the base would. Set receives a pointer to the value
// (the text itself for strings, the node itself for nodes).
// .Listed(i): the row is enumerated at index i (count and name callbacks, XML writing) and,
// with the default block form, persisted in the class's binary block in index order, in the
// layout of its type code (PNodeBlock.cpp); reading applies each value through the row's set
// (lists are emptied first, node lists get new nodes from their records, a node reference
// reads its record into the node it already has).
//
// Quirks, all in PClassDescription:
//   .chain = kChainUpper (default) | kChainEnd | kChainTo<PX>  where set, get and type send
//            names the class does not know: the upper type, nobody (defaults: null, 1000,
//            ignored), or another class of the chain ("unknown names go to PX").
//   .setChain / .getChain / .typeChain  override .chain for one callback ("set: PStateMachine;
//            get, type: PMenuItemStyle").
//   .listChain  whose enumerated list comes first (default: as .chain; kChainEnd: none).
//   A repeated Name case: put Attr::String<&PNode::GetName, &PNode::SetName>("Name") in the
//            rows (PNodeNameRow()) and end the chain (.chain = kChainEnd).
//   .block = PBlockForm::kListed (default: the listed rows in index order) | kNone |
//            kCustom with .blockSize/.blockWrite/.blockRead (the class's own block only).
//   .creatable = false: the create callback answers null (abstract classes always do).
//   .importMap = true: registered with create and is-of-type only.
//   The script rows of .rows are the class's own methods only; the script host flattens them
//            with the rows of the upper types into the class's method table.
//   .scriptChain = kChainUpper (default, whatever .chain says) | kChainEnd | kChainTo<PX>
//            whose script rows follow the class's own ("then the methods of PDNode": skip
//            the behaviour's).
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/PBaseArray.h"
#include "core/PStdArray.h"
#include "render/stream/PStream.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "core/PQuat.h"
#include "core/PVector.h"
#include "engine/PAttributeTypes.h"
#include "engine/PContentLimits.h"
#include "engine/PNode.h"
#include "engine/PValueTraits.h"
#include "engine/script/PScriptRow.h"

// The three values that computed gets of every class return by address (one per kind, so a
// pointer stays valid only until the next get of its kind), plus the vector kinds.
struct PAttributeScratch {
  static inline int boolValue = 0;
  static inline int intValue = 0;
  static inline float floatValue = 0.0f;
  static inline PVec3 vec3Value{};
  static inline PVec4 vec4Value{};
};

// How the binary block and the XML layer walk a list attribute's object.
struct PAttrListOps {
  int (*count)(const void* list);
  // Element i as set receives it: pointer to the int or float, the text, the node itself.
  const void* (*at)(const void* list, int i);
  void (*clear)(void* list);
  int type;  // the list type code of the items at hands out
};

struct PAttrRow {
  const char* name;
  int type;
  void* (*get)(PNode* node);                    // null: get and type pass the name on
  void (*set)(PNode* node, const void* value);  // null: set passes the name on
  const PAttrListOps* list;                     // list attributes only
  int listed = -1;                              // enumerated index, -1 when not listed
  // String rows whose set assigns a PString member: that member, for readers that fill it
  // in place.
  PString* (*text)(PNode* node) = nullptr;
  // A slot of the block only: it takes its place among the listed rows' values but has no
  // name (type, get and set pass any name on) and is not enumerated.
  bool blockOnly = false;
  // A node reference stored as the node's record alone, with no presence flag: the object
  // always owns the node it refers to.
  bool embedded = false;

  constexpr PAttrRow Listed(int index) const {
    PAttrRow row = *this;
    row.listed = index;
    return row;
  }
  // Listed at index for the block's order only (see blockOnly).
  constexpr PAttrRow BlockOnly(int index) const {
    PAttrRow row = Listed(index);
    row.blockOnly = true;
    return row;
  }
  constexpr PAttrRow Embedded() const {
    PAttrRow row = *this;
    row.embedded = true;
    return row;
  }
  constexpr bool Named() const { return !blockOnly; }
  constexpr bool Enumerated() const { return listed >= 0 && !blockOnly; }
};

// One row of a class's description: an attribute, a script method, or a property, which is
// an attribute and its script getter "Get<Name>" and setter "Set<Name>" in one row (or only
// that pair of script methods).
struct PClassRow {
  PAttrRow attr{};         // name null: the row has no attribute
  PScriptRow script[2]{};  // the script rows it gives, in this order
  int scriptCount = 0;

  constexpr PClassRow(const PAttrRow& row) : attr(row) {}
  constexpr PClassRow(const PScriptRow& row) : script{row, {}}, scriptCount(1) {}
  constexpr PClassRow(const PAttrRow& row, const PScriptRow& get, const PScriptRow& set, int count)
      : attr(row), script{get, set}, scriptCount(count) {}

  constexpr bool HasAttribute() const { return attr.name != nullptr; }
  // The script setter comes before the getter in the method table.
  constexpr PClassRow SetterFirst() const {
    PClassRow row = *this;
    row.script[0] = script[1];
    row.script[1] = script[0];
    return row;
  }
  // The attribute is enumerated at index (see PAttrRow::Listed).
  constexpr PClassRow Listed(int index) const {
    PClassRow row = *this;
    row.attr.listed = index;
    return row;
  }
  constexpr PClassRow Embedded() const {
    PClassRow row = *this;
    row.attr.embedded = true;
    return row;
  }
};

template <class Row>
struct PRowSpan {
  const Row* data = nullptr;
  int count = 0;
  constexpr PRowSpan() = default;
  constexpr PRowSpan(const Row* rows, int n) : data(rows), count(n) {}
  template <std::size_t N>
  constexpr PRowSpan(const Row (&rows)[N]) : data(rows), count(int(N)) {}
  constexpr const Row* begin() const { return data; }
  constexpr const Row* end() const { return data + count; }
};
using PClassRowSpan = PRowSpan<PClassRow>;
using PAttrRowSpan = PRowSpan<PAttrRow>;
using PScriptRowSpan = PRowSpan<PScriptRow>;

// A row name given as a template argument, so that the script names of a property can be made
// from it at compile time.
template <std::size_t N>
struct PRowName {
  char text[N] = {};
  constexpr PRowName(const char (&name)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
      text[i] = name[i];
    }
  }
};

// "Get<Name>" and "Set<Name>".
template <PRowName Name>
struct PPropertyNames {
  struct Text {
    char text[sizeof(Name.text) + 3] = {};
  };
  static constexpr Text Prefixed(const char* prefix) {
    Text t{};
    for (int i = 0; i < 3; ++i) {
      t.text[i] = prefix[i];
    }
    for (std::size_t i = 0; i < sizeof(Name.text); ++i) {
      t.text[i + 3] = Name.text[i];
    }
    return t;
  }
  static constexpr Text kGet = Prefixed("Get");
  static constexpr Text kSet = Prefixed("Set");
};

struct PAttrChain {
  enum Kind : int { kSame, kUpper, kEnd, kClass };
  Kind kind;
  const PNodeClassInfo& (*target)();
};
inline constexpr PAttrChain kChainSame{PAttrChain::kSame, nullptr};
inline constexpr PAttrChain kChainUpper{PAttrChain::kUpper, nullptr};
inline constexpr PAttrChain kChainEnd{PAttrChain::kEnd, nullptr};
template <class X>
inline constexpr PAttrChain kChainTo{PAttrChain::kClass, &X::GetClassInfo};

enum class PBlockForm { kListed, kNone, kCustom };

struct PClassDescription {
  const char* typeName;
  PClassRowSpan rows = {};
  PAttrChain chain = kChainUpper;
  PAttrChain setChain = kChainSame;
  PAttrChain getChain = kChainSame;
  PAttrChain typeChain = kChainSame;
  PAttrChain listChain = kChainSame;
  PBlockForm block = PBlockForm::kListed;
  PNodeFactory::SizeFn blockSize = nullptr;
  PNodeFactory::WriteFn blockWrite = nullptr;
  PNodeFactory::ReadFn blockRead = nullptr;
  bool creatable = true;
  bool importMap = false;
  PAttrChain scriptChain = kChainUpper;
  // Gets of int, bool and float attributes (the whole chain's) answer the shared scratch of
  // their kind with a copy of the value, never the member's own address.
  bool scratchGets = false;
};

// Size, write and read of one listed row in a class's block, by its type code (PNodeBlock.cpp).
int PAttrBlockSize(const PAttrRow& row, PStream* stream, PNode* node);
void PAttrBlockWrite(const PAttrRow& row, PStream* stream, PNode* node);
void PAttrBlockRead(const PAttrRow& row, PStream* stream, PNode* node);

// The value behind a get pointer of that type code copied into the shared scratch of its kind
// (int, bool, float), whose address it answers; any other kind's pointer as it is.
void* PAttrScratchCopy(int type, void* value);

// True for the type codes whose rows a class reads with PAttrReadValue.
constexpr bool PAttrReadsInline(int type) {
  return type == ATTRTYPE_FLOAT || type == ATTRTYPE_INT || type == ATTRTYPE_BOOL ||
         type == ATTRTYPE_FLOAT3 || type == ATTRTYPE_FLOAT4 || type == ATTRTYPE_QUATERNION ||
         type == ATTRTYPE_STRING;
}

// A stored string, straight from the stream's buffer, handed to set; an empty one (length 0
// or less) sets the empty text.
template <class Set>
inline void PAttrReadString(PStream* stream, Set& set) {
  bool handed = false;
  if (stream->ReadStringWith([&](const char* text) {
        handed = true;
        set(text);
      }) &&
      !handed) {
    set("");
  }
}

// Whether all n floats read for the row are finite; when not, the refusal is logged with the
// stream's file and the row (PNodeBlock.cpp) and the attribute keeps its value.
bool PAttrFiniteOrRefused(PStream* stream, PNode* node, const char* rowName, const float* values,
                          int n);

// An integer read for the row held to 0..most (PContentLimits.h), an outside value logged with
// the stream's file and the row (PNodeBlock.cpp).
int PAttrBoundCount(PStream* stream, PNode* node, const char* rowName, int value, int most);

// What PAttrBlockRead does for a row of one of those types with a getter and a setter, with
// the setter known when compiling; Most > 0 bounds an integer count (ContentCountLimit).
template <int Type, auto Set, int Most = 0>
inline void PAttrReadValue(PStream* stream, PNode* node, const char* rowName) {
  if (stream->HasError()) {
    return;
  }
  auto set = [&](const void* value) {
    if (!stream->HasError()) {
      Set(node, value);
    }
  };
  // Fixed-size values go straight from the stream into a local: one that is cut off sets the
  // error flag and is not handed on, and floats that are not finite are refused.
  auto read = [&](auto& value) {
    if (stream->Read(&value, int(sizeof value)) == int(sizeof value)) {
      if constexpr (Type != ATTRTYPE_INT && Type != ATTRTYPE_BOOL) {
        if (!PAttrFiniteOrRefused(stream, node, rowName, reinterpret_cast<const float*>(&value),
                                  int(sizeof value / sizeof(float)))) {
          return;
        }
      } else if constexpr (Type == ATTRTYPE_INT && Most > 0) {
        value = PAttrBoundCount(stream, node, rowName, value, Most);
      }
      set(&value);
    }
  };
  if constexpr (Type == ATTRTYPE_FLOAT) {
    float value = 0.0f;
    read(value);
  } else if constexpr (Type == ATTRTYPE_INT || Type == ATTRTYPE_BOOL) {
    int value = 0;
    read(value);
  } else if constexpr (Type == ATTRTYPE_FLOAT3) {
    PVec3 value{};
    read(value);
  } else if constexpr (Type == ATTRTYPE_FLOAT4 || Type == ATTRTYPE_QUATERNION) {
    PVec4 value{};
    read(value);
  } else {
    static_assert(Type == ATTRTYPE_STRING, "no inline read for this type code");
    PAttrReadString(stream, set);
  }
}

namespace PAttrDetail {

using PValueTraits::Bare;
using PValueTraits::kIsNodePointer;
using PValueTraits::kIsPString;

// The parameter of a setter (member function or free function taking C&).
template <class F>
struct SetterArg;
template <class R, class K, class A>
struct SetterArg<R (K::*)(A)> {
  using type = A;
};
template <class R, class K, class A>
struct SetterArg<R (K::*)(A) noexcept> {
  using type = A;
};
template <class R, class K, class A>
struct SetterArg<R (*)(K&, A)> {
  using type = A;
};
template <class R, class K, class A>
struct SetterArg<R (*)(K&, A) noexcept> {
  using type = A;
};

// The list objects: the engine's value arrays of int and float, string arrays and node
// pointer arrays, or classes derived from them.
template <int N>
PStdArray<int, N>* ListBase(PStdArray<int, N>*);
template <int N>
PStdArray<float, N>* ListBase(PStdArray<float, N>*);
PStringArray* ListBase(PStringArray*);
template <class T, int N>
PBaseArray<T, N>* ListBase(PBaseArray<T, N>*);

template <class L>
struct ListOf;
template <class V, int N>
struct ListOf<PStdArray<V, N>> {
  using List = PStdArray<V, N>;
  static constexpr int kType = std::is_same_v<V, int> ? ATTRTYPE_INT_LIST : ATTRTYPE_FLOAT_LIST;
  static int Count(const void* l) { return static_cast<const List*>(l)->GetCount(); }
  static const void* At(const void* l, int i) { return &(*static_cast<const List*>(l))[i]; }
  static void Clear(void* l) { static_cast<List*>(l)->Clear(); }
  static void Add(List& l, const void* v) { l.Add(*static_cast<const V*>(v)); }
};
template <>
struct ListOf<PStringArray> {
  static constexpr int kType = ATTRTYPE_STRING_LIST;
  static int Count(const void* l) { return static_cast<const PStringArray*>(l)->GetCount(); }
  static const void* At(const void* l, int i) {
    return (*static_cast<const PStringArray*>(l))[i].c_str();
  }
  static void Clear(void* l) { static_cast<PStringArray*>(l)->Clear(); }
  static void Add(PStringArray& l, const void* v) { l.Add(static_cast<const char*>(v)); }
};
template <class T, int N>
struct ListOf<PBaseArray<T, N>> {
  using List = PBaseArray<T, N>;
  static constexpr int kType = ATTRTYPE_NODE_LIST;
  static int Count(const void* l) { return static_cast<const List*>(l)->GetCount(); }
  static const void* At(const void* l, int i) {
    return static_cast<PNode*>(static_cast<const List*>(l)->GetAt(i));
  }
  static void Clear(void* l) { static_cast<List*>(l)->Clear(); }
  static void Add(List& l, const void* v) {
    PNode* node = static_cast<PNode*>(const_cast<void*>(v));
    T* typed = nullptr;
    if (PValueTraits::CastNode(node, typed)) {
      l.Add(typed);
    } else {
      PAttrRefuseNode(T::StaticTypeName(), node);
    }
  }
};

template <class L>
using ListBaseOf = std::remove_pointer_t<decltype(ListBase(static_cast<L*>(nullptr)))>;
template <class L>
using ListFor = ListOf<ListBaseOf<L>>;

template <class L>
inline constexpr PAttrListOps kListOps{&ListFor<L>::Count, &ListFor<L>::At, &ListFor<L>::Clear,
                                       ListFor<L>::kType};

inline constexpr bool IsListCode(int code) {
  return code == ATTRTYPE_INT_LIST || code == ATTRTYPE_STRING_LIST || code == ATTRTYPE_FLOAT_LIST ||
         code == ATTRTYPE_NODE_LIST;
}

inline constexpr int VectorBytes(int code) {
  return code == ATTRTYPE_FLOAT3                                    ? 12
         : (code == ATTRTYPE_FLOAT4 || code == ATTRTYPE_QUATERNION) ? 16
                                                                    : 0;
}

// The object a list getter gives (through a member, a reference or a pointer).
template <class C, auto Get>
struct GetResult {
  using G = decltype(Get);
  static auto Probe() {
    if constexpr (std::is_member_object_pointer_v<G>) {
      return static_cast<std::add_pointer_t<decltype(std::declval<C&>().*Get)>>(nullptr);
    } else if constexpr (std::is_member_function_pointer_v<G>) {
      return static_cast<std::add_pointer_t<decltype((std::declval<C&>().*Get)())>>(nullptr);
    } else {
      return static_cast<std::add_pointer_t<decltype(Get(std::declval<C&>()))>>(nullptr);
    }
  }
  using type = std::remove_pointer_t<decltype(Probe())>;  // with its reference kind
};

template <class T>
using ListObject = Bare<std::remove_pointer_t<Bare<T>>>;

// A get result held by the object (an lvalue): its address, or the scratch when its form
// differs from the code's value form.
template <int Code, class T>
void* Place(T& value) {
  using U = std::remove_cv_t<T>;
  if constexpr (Code == ATTRTYPE_FLOAT) {
    if constexpr (std::is_same_v<U, float>) {
      return const_cast<U*>(&value);
    }
    PAttributeScratch::floatValue = float(value);
    return &PAttributeScratch::floatValue;
  } else if constexpr (Code == ATTRTYPE_INT || Code == ATTRTYPE_BOOL) {
    if constexpr (std::is_integral_v<U> && sizeof(U) == 4 && !std::is_same_v<U, bool>) {
      return const_cast<U*>(&value);
    } else {
      int& scratch =
          Code == ATTRTYPE_INT ? PAttributeScratch::intValue : PAttributeScratch::boolValue;
      scratch = int(value);
      return &scratch;
    }
  } else if constexpr (VectorBytes(Code) != 0) {
    if constexpr (std::is_pointer_v<U>) {
      return const_cast<void*>(static_cast<const void*>(value));
    } else {
      static_assert(sizeof(U) == VectorBytes(Code), "vector attribute of the wrong size");
      return const_cast<U*>(&value);
    }
  } else if constexpr (Code == ATTRTYPE_STRING) {
    if constexpr (kIsPString<U>) {
      return const_cast<char*>(value.c_str());
    } else if constexpr (std::is_array_v<U>) {
      return const_cast<char*>(&value[0]);
    } else {
      static_assert(std::is_convertible_v<U, const char*>, "string attribute of another form");
      const char* text = value;
      return const_cast<char*>(text != nullptr ? text : PNode::SharedEmptyName());
    }
  } else if constexpr (IsListCode(Code)) {
    if constexpr (std::is_pointer_v<U>) {
      return const_cast<void*>(static_cast<const void*>(value));
    } else {
      return const_cast<U*>(&value);
    }
  } else if constexpr (Code == ATTRTYPE_NODE) {
    if constexpr (std::is_pointer_v<U>) {
      return static_cast<PNode*>(const_cast<std::remove_cv_t<std::remove_pointer_t<U>>*>(value));
    } else {
      return static_cast<PNode*>(const_cast<U*>(&value));
    }
  } else {
    static_assert(Code < 0, "attribute type code without a value form");
  }
}

// A get result computed by the call (a prvalue): scratch values, or the pointer itself.
template <int Code, class T>
void* Computed(const T& value) {
  if constexpr (Code == ATTRTYPE_FLOAT) {
    PAttributeScratch::floatValue = float(value);
    return &PAttributeScratch::floatValue;
  } else if constexpr (Code == ATTRTYPE_INT) {
    PAttributeScratch::intValue = int(value);
    return &PAttributeScratch::intValue;
  } else if constexpr (Code == ATTRTYPE_BOOL) {
    PAttributeScratch::boolValue = int(value);
    return &PAttributeScratch::boolValue;
  } else if constexpr (VectorBytes(Code) != 0 && !std::is_pointer_v<T>) {
    static_assert(sizeof(T) == VectorBytes(Code), "vector attribute of the wrong size");
    if constexpr (Code == ATTRTYPE_FLOAT3) {
      std::memcpy(&PAttributeScratch::vec3Value, &value, 12);
      return &PAttributeScratch::vec3Value;
    } else {
      std::memcpy(&PAttributeScratch::vec4Value, &value, 16);
      return &PAttributeScratch::vec4Value;
    }
  } else {
    static_assert(std::is_pointer_v<T>, "a computed string, list or node must be a pointer");
    return Place<Code>(const_cast<T&>(value));
  }
}

template <class C, int Code, auto Get>
void* GetThunk(PNode* node) {
  C& self = static_cast<C&>(*node);
  using G = decltype(Get);
  if constexpr (std::is_member_object_pointer_v<G>) {
    return Place<Code>(self.*Get);
  } else if constexpr (std::is_member_function_pointer_v<G>) {
    if constexpr (std::is_lvalue_reference_v<decltype((self.*Get)())>) {
      return Place<Code>((self.*Get)());
    } else {
      return Computed<Code>((self.*Get)());
    }
  } else {
    if constexpr (std::is_lvalue_reference_v<decltype(Get(self))>) {
      return Place<Code>(Get(self));
    } else {
      return Computed<Code>(Get(self));
    }
  }
}

// Calls f with the value that set received, converted to A. False when there is nothing to
// pass (a null value pointer, a node of another class).
template <int Code, class A, class F>
void WithValue(const void* value, F&& f) {
  using U = Bare<A>;
  if constexpr (Code == ATTRTYPE_STRING || Code == ATTRTYPE_STRING_LIST) {
    const char* text = value != nullptr ? static_cast<const char*>(value) : "";
    if constexpr (kIsPString<U>) {
      f(PString(text));
    } else {
      f(text);
    }
  } else if constexpr (Code == ATTRTYPE_NODE || Code == ATTRTYPE_NODE_LIST) {
    static_assert(kIsNodePointer<U>, "node setters take a node pointer");
    using N = PValueTraits::NodeOf<U>;
    PNode* node = static_cast<PNode*>(const_cast<void*>(value));
    N* typed = nullptr;
    if (!PValueTraits::CastNode(node, typed)) {
      PAttrRefuseNode(N::StaticTypeName(), node);
      return;
    }
    f(typed);
  } else {
    if (value == nullptr) {
      return;
    }
    if constexpr (Code == ATTRTYPE_FLOAT || Code == ATTRTYPE_FLOAT_LIST) {
      f(static_cast<U>(*static_cast<const float*>(value)));
    } else if constexpr (Code == ATTRTYPE_BOOL) {
      int v = *static_cast<const int*>(value);
      if constexpr (std::is_same_v<U, bool>) {
        f(v != 0);
      } else {
        f(static_cast<U>(v));
      }
    } else if constexpr (Code == ATTRTYPE_INT || Code == ATTRTYPE_INT_LIST) {
      f(static_cast<U>(*static_cast<const int*>(value)));
    } else if constexpr (VectorBytes(Code) != 0) {
      if constexpr (std::is_pointer_v<U>) {
        f(static_cast<U>(value));
      } else {
        static_assert(sizeof(U) == VectorBytes(Code), "vector attribute of the wrong size");
        U v;
        std::memcpy(&v, value, sizeof(U));
        f(v);
      }
    } else {
      static_assert(Code < 0, "attribute type code without a value form");
    }
  }
}

// Set into a data member: store, or append for lists.
template <int Code, class M>
void Store(M& member, const void* value) {
  if constexpr (IsListCode(Code)) {
    if constexpr (std::is_pointer_v<M>) {
      if (member != nullptr) {
        ListFor<ListObject<M>>::Add(*member, value);
      }
    } else {
      ListFor<ListObject<M>>::Add(member, value);
    }
  } else if constexpr (Code == ATTRTYPE_STRING && kIsPString<M>) {
    member = value != nullptr ? static_cast<const char*>(value) : "";
  } else {
    WithValue<Code, M>(value, [&](auto&& v) { member = static_cast<M>(v); });
  }
}

template <class C, auto Member>
PString* TextMember(PNode* node) {
  return &(static_cast<C&>(*node).*Member);
}

template <class C, int Code, auto Set>
void SetThunk(PNode* node, const void* value) {
  C& self = static_cast<C&>(*node);
  using S = decltype(Set);
  if constexpr (std::is_member_object_pointer_v<S>) {
    Store<Code>(self.*Set, value);
  } else if constexpr (std::is_member_function_pointer_v<S>) {
    using A = typename SetterArg<S>::type;
    WithValue<Code, A>(value, [&](auto&& v) { (self.*Set)(static_cast<A>(v)); });
  } else {
    using F = decltype(+Set);
    using A = typename SetterArg<F>::type;
    WithValue<Code, A>(value, [&](auto&& v) { Set(self, static_cast<A>(v)); });
  }
}

}  // namespace PAttrDetail

// Row builders of class C (see the guide at the top).
template <class C>
struct PAttr {
  template <int Code, auto Get, auto Set>
  static constexpr PAttrRow Row(const char* name) {
    PAttrRow row{name, Code, nullptr, nullptr, nullptr, -1};
    if constexpr (!std::is_null_pointer_v<decltype(Get)>) {
      row.get = &PAttrDetail::GetThunk<C, Code, Get>;
      if constexpr (PAttrDetail::IsListCode(Code)) {
        using L = PAttrDetail::ListObject<typename PAttrDetail::GetResult<C, Get>::type>;
        row.list = &PAttrDetail::kListOps<L>;
      }
    }
    if constexpr (!std::is_null_pointer_v<decltype(Set)>) {
      row.set = &PAttrDetail::SetThunk<C, Code, Set>;
      if constexpr (Code == ATTRTYPE_STRING && std::is_member_object_pointer_v<decltype(Set)>) {
        if constexpr (PAttrDetail::kIsPString<
                          std::remove_cvref_t<decltype(std::declval<C&>().*Set)>>) {
          row.text = &PAttrDetail::TextMember<C, Set>;
        }
      }
    }
    return row;
  }

  // An attribute of type Code with its script getter (and setter, when Set is given) named
  // "Get<Name>" and "Set<Name>". AttrSet and AttrGet, when given, are what the attribute's set
  // and get use in place of Set and Get (a check of what files give, the member itself where
  // scripts see an empty text as None); scripts still call Get and Set.
  template <int Code, PRowName Name, auto Get, auto Set = nullptr, auto AttrSet = Set,
            auto AttrGet = Get>
  static constexpr PClassRow Property() {
    const PAttrRow row = Row<Code, AttrGet, AttrSet>(Name.text);
    return WithScript<Name, Get, Set>(row);
  }
  // The script getter "Get<Name>" and setter "Set<Name>" of a value that is no attribute.
  template <PRowName Name, auto Get, auto Set>
  static constexpr PClassRow Pair() {
    return WithScript<Name, Get, Set>(PAttrRow{});
  }

  template <auto Get, auto Set = nullptr>
  static constexpr PAttrRow Float(const char* name) {
    return Row<ATTRTYPE_FLOAT, Get, Set>(name);
  }
  template <auto Get, auto Set = nullptr>
  static constexpr PAttrRow Vec3(const char* name) {
    return Row<ATTRTYPE_FLOAT3, Get, Set>(name);
  }
  template <auto Get, auto Set = nullptr>
  static constexpr PAttrRow Color(const char* name) {
    return Row<ATTRTYPE_FLOAT4, Get, Set>(name);
  }
  template <auto Get, auto Set = nullptr>
  static constexpr PAttrRow Quat(const char* name) {
    return Row<ATTRTYPE_QUATERNION, Get, Set>(name);
  }
  template <auto Get, auto Set = nullptr>
  static constexpr PAttrRow Int(const char* name) {
    return Row<ATTRTYPE_INT, Get, Set>(name);
  }
  template <auto Get, auto Set = nullptr>
  static constexpr PAttrRow Bool(const char* name) {
    return Row<ATTRTYPE_BOOL, Get, Set>(name);
  }
  template <auto Get, auto Set = nullptr>
  static constexpr PAttrRow String(const char* name) {
    return Row<ATTRTYPE_STRING, Get, Set>(name);
  }
  template <auto Get, auto Set = nullptr>
  static constexpr PAttrRow IntList(const char* name) {
    return Row<ATTRTYPE_INT_LIST, Get, Set>(name);
  }
  template <auto Get, auto Set = nullptr>
  static constexpr PAttrRow StringList(const char* name) {
    return Row<ATTRTYPE_STRING_LIST, Get, Set>(name);
  }
  template <auto Get, auto Set = nullptr>
  static constexpr PAttrRow FloatList(const char* name) {
    return Row<ATTRTYPE_FLOAT_LIST, Get, Set>(name);
  }
  template <auto Get, auto Set = nullptr>
  static constexpr PAttrRow NodeList(const char* name) {
    return Row<ATTRTYPE_NODE_LIST, Get, Set>(name);
  }
  template <auto Get, auto Set = nullptr>
  static constexpr PAttrRow Node(const char* name) {
    return Row<ATTRTYPE_NODE, Get, Set>(name);
  }

 private:
  template <PRowName Name, auto Get, auto Set>
  static constexpr PClassRow WithScript(const PAttrRow& row) {
    const PScriptRow get = PScript::Method<Get>(PPropertyNames<Name>::kGet.text);
    if constexpr (std::is_null_pointer_v<decltype(Set)>) {
      return PClassRow(row, get, PScriptRow{}, 1);
    } else {
      return PClassRow(row, get, PScript::Action<Set>(PPropertyNames<Name>::kSet.text), 2);
    }
  }
};

// PNode's "Name" row, for classes that repeat it and end their chain.
constexpr PAttrRow PNodeNameRow() {
  return PAttr<PNode>::String<&PNode::GetName, &PNode::SetName>("Name");
}

template <class C>
struct PNodeDescriptionBase {
  using Self = C;
  using Attr = PAttr<C>;
  using Script = PScript;
};

// The callbacks and generated members made from a class's description.
template <class C>
struct PNodeGenerated {
  static constexpr const PClassDescription& kDesc = PNodeDescriptionOf<C>::kDescription;
  static constexpr bool kHasUpper = !std::is_same_v<C, PNode>;

  // The attribute table and the script table, each in the order of the rows.
  static constexpr int kAttrCount = [] {
    int n = 0;
    for (const PClassRow& row : kDesc.rows) {
      n += row.HasAttribute();
    }
    return n;
  }();
  static constexpr int kScriptCount = [] {
    int n = 0;
    for (const PClassRow& row : kDesc.rows) {
      n += row.scriptCount;
    }
    return n;
  }();
  struct AttrTable {
    PAttrRow rows[kAttrCount > 0 ? kAttrCount : 1];
  };
  struct ScriptTable {
    PScriptRow rows[kScriptCount > 0 ? kScriptCount : 1];
  };
  static constexpr AttrTable kAttrTable = [] {
    AttrTable table{};
    int n = 0;
    for (const PClassRow& row : kDesc.rows) {
      if (row.HasAttribute()) {
        table.rows[n++] = row.attr;
      }
    }
    return table;
  }();
  static constexpr ScriptTable kScriptTable = [] {
    ScriptTable table{};
    int n = 0;
    for (const PClassRow& row : kDesc.rows) {
      for (int i = 0; i < row.scriptCount; ++i) {
        table.rows[n++] = row.script[i];
      }
    }
    return table;
  }();
  static constexpr PAttrRowSpan kAttrs{kAttrTable.rows, kAttrCount};

  static constexpr PAttrChain Resolve(PAttrChain chain) {
    if (chain.kind == PAttrChain::kSame) {
      chain = kDesc.chain;
    }
    if (chain.kind == PAttrChain::kUpper && !kHasUpper) {
      chain = kChainEnd;
    }
    return chain;
  }
  static constexpr PAttrChain kSetChain = Resolve(kDesc.setChain);
  static constexpr PAttrChain kGetChain = Resolve(kDesc.getChain);
  static constexpr PAttrChain kTypeChain = Resolve(kDesc.typeChain);
  static constexpr PAttrChain kListChain = Resolve(kDesc.listChain);
  static constexpr PAttrChain kScriptChain = Resolve(kDesc.scriptChain);

  static const PNodeClassInfo* Target(PAttrChain chain) {
    if constexpr (kHasUpper) {
      if (chain.kind == PAttrChain::kUpper) {
        return &C::UpperClass::GetClassInfo();
      }
    }
    return chain.kind == PAttrChain::kClass ? &chain.target() : nullptr;
  }

  static int Set(PNode* node, const char* name, const void* value) {
    for (const PAttrRow& row : kAttrs) {
      if (row.set != nullptr && row.Named() && std::strcmp(row.name, name) == 0) {
        row.set(node, value);
        return 1;
      }
    }
    const PNodeClassInfo* next = Target(kSetChain);
    return next != nullptr ? next->setAttribute(node, name, value) : 0;
  }

  // The first own row with a get of that name, else the get chain's.
  static const PAttrRow* GetRow(PNode* node, const char* name) {
    for (const PAttrRow& row : kAttrs) {
      if (row.get != nullptr && row.Named() && std::strcmp(row.name, name) == 0) {
        return &row;
      }
    }
    const PNodeClassInfo* next = Target(kGetChain);
    return next != nullptr ? next->attributeRow(node, name) : nullptr;
  }

  static void* Get(PNode* node, const char* name) {
    const PAttrRow* row = GetRow(node, name);
    void* value = row != nullptr ? row->get(node) : nullptr;
    if constexpr (kDesc.scratchGets) {
      if (value != nullptr) {
        return PAttrScratchCopy(row->type, value);
      }
    }
    return value;
  }

  static int Type(PNode* node, const char* name) {
    for (const PAttrRow& row : kAttrs) {
      if (row.Named() && std::strcmp(row.name, name) == 0) {
        return row.type;
      }
    }
    const PNodeClassInfo* next = Target(kTypeChain);
    return next != nullptr ? next->attributeType(node, name) : ATTRTYPE_UNKNOWN;
  }

  // The listed rows, in enumeration order.
  static constexpr int kOwnListed = [] {
    int n = 0;
    for (const PAttrRow& row : kAttrs) {
      n += row.listed >= 0;
    }
    return n;
  }();
  struct ListedOrder {
    int rows[kOwnListed > 0 ? kOwnListed : 1];
  };
  static constexpr ListedOrder kListed = [] {
    ListedOrder order{};
    int n = 0;
    for (int i = 0; i < kAttrs.count; ++i) {
      if (kAttrs.data[i].listed >= 0) {
        order.rows[n++] = i;
      }
    }
    for (int i = 1; i < n; ++i) {  // by listed index
      for (int j = i;
           j > 0 && kAttrs.data[order.rows[j - 1]].listed > kAttrs.data[order.rows[j]].listed;
           --j) {
        int t = order.rows[j];
        order.rows[j] = order.rows[j - 1];
        order.rows[j - 1] = t;
      }
    }
    return order;
  }();

  static int BaseCount(PNode* node) {
    const PNodeClassInfo* base = Target(kListChain);
    return base != nullptr ? base->attributeCount(node) : 0;
  }

  // The enumerated rows among the listed ones, in the same order.
  static constexpr int kOwnEnumerated = [] {
    int n = 0;
    for (const PAttrRow& row : kAttrs) {
      n += row.Enumerated();
    }
    return n;
  }();
  static constexpr ListedOrder kEnumerated = [] {
    ListedOrder order{};
    int n = 0;
    for (int i = 0; i < kOwnListed; ++i) {
      if (kAttrs.data[kListed.rows[i]].Enumerated()) {
        order.rows[n++] = kListed.rows[i];
      }
    }
    return order;
  }();

  static int Count(PNode* node) { return BaseCount(node) + kOwnEnumerated; }

  static const char* Name(PNode* node, int index) {
    const PNodeClassInfo* base = Target(kListChain);
    int baseCount = base != nullptr ? base->attributeCount(node) : 0;
    if (index < 0) {
      return "";
    }
    if (index < baseCount) {
      return base->attributeName(node, index);
    }
    index -= baseCount;
    return index < kOwnEnumerated ? kAttrs.data[kEnumerated.rows[index]].name : "";
  }

  static constexpr bool kListedBlock = kDesc.block == PBlockForm::kListed && kOwnListed > 0;
  // Whether the class has a block of its own: the factory's size, write and read callbacks of
  // a class without one (BlockSize, BlockWrite and BlockRead, which do nothing) need not be
  // called.
  static constexpr bool kHasBlock = kListedBlock || kDesc.block == PBlockForm::kCustom;

  static int BlockSize(PStream* stream, PNode* node) {
    if constexpr (kListedBlock) {
      int size = 0;
      for (int i = 0; i < kOwnListed; ++i) {
        size += PAttrBlockSize(kAttrs.data[kListed.rows[i]], stream, node);
      }
      return size;
    } else {
      return 0;
    }
  }
  static void BlockWrite(PStream* stream, PNode* node) {
    if constexpr (kListedBlock) {
      for (int i = 0; i < kOwnListed; ++i) {
        PAttrBlockWrite(kAttrs.data[kListed.rows[i]], stream, node);
      }
    }
  }
  static void BlockRead(PStream* stream, PNode* node) {
    if constexpr (kListedBlock) {
      ReadRows(stream, node, std::make_integer_sequence<int, kOwnListed>{});
    }
  }
  template <int... I>
  static void ReadRows(PStream* stream, PNode* node, std::integer_sequence<int, I...>) {
    (ReadRow<kListed.rows[I]>(stream, node), ...);
  }
  template <int R>
  static void ReadRow(PStream* stream, PNode* node) {
    constexpr PAttrRow kRow = kAttrs.data[R];
    if constexpr (kRow.get != nullptr && kRow.text != nullptr) {
      if (!stream->HasError()) {
        stream->ReadStringSet(*kRow.text(node));
      }
    } else if constexpr (kRow.get != nullptr && kRow.set != nullptr &&
                         PAttrReadsInline(kRow.type)) {
      PAttrReadValue<kRow.type, kRow.set, ContentCountLimit(kRow.name)>(stream, node, kRow.name);
    } else {
      PAttrBlockRead(kAttrs.data[R], stream, node);
    }
  }

  static PNode* Create() {
    if constexpr (std::is_abstract_v<C> || !std::is_default_constructible_v<C>) {
      return nullptr;
    } else {
      if (!kDesc.creatable) {
        return nullptr;
      }
      // Default-initialised: every node class initialises each of its members itself, so the
      // object is not zero-filled first.
      return new (std::nothrow) C;
    }
  }

  static constexpr PNodeClassInfo MakeInfo(const char* className) {
    PNodeClassInfo info{};
    info.className = className;
    info.typeName = kDesc.typeName;
    info.typeId = &C::s_typeId;
    if constexpr (kHasUpper) {
      info.upper = &C::UpperClass::GetClassInfo;
    }
    info.importMap = kDesc.importMap;
    info.create = &Create;
    info.isOfType = &C::StaticIsOfType;
    const bool custom = kDesc.block == PBlockForm::kCustom;
    info.size = custom ? kDesc.blockSize : &BlockSize;
    info.write = custom ? kDesc.blockWrite : &BlockWrite;
    info.read = custom ? kDesc.blockRead : &BlockRead;
    info.setAttribute = &Set;
    info.getAttribute = &Get;
    info.attributeType = &Type;
    info.attributeCount = &Count;
    info.attributeName = &Name;
    info.attributeRow = &GetRow;
    info.rows = kAttrCount > 0 ? kAttrs.data : nullptr;
    info.rowCount = kAttrCount;
    info.scriptRows = kScriptCount > 0 ? kScriptTable.rows : nullptr;
    info.scriptRowCount = kScriptCount;
    if constexpr (kHasUpper) {
      if (kScriptChain.kind == PAttrChain::kUpper) {
        info.scriptUpper = &C::UpperClass::GetClassInfo;
      }
    }
    if (kScriptChain.kind == PAttrChain::kClass) {
      info.scriptUpper = kScriptChain.target;
    }
    return info;
  }
};

// Opens the description of Class (a struct body follows; see the guide at the top).
#define PNODE_DESCRIPTION(Class) \
  template <>                    \
  struct PNodeDescriptionOf<Class> : PNodeDescriptionBase<Class>

// The class info of a described class.
#define PNODE_DEFINE_INFO(Class)                                                    \
  const PNodeClassInfo& Class::GetClassInfo() {                                     \
    static constexpr PNodeClassInfo info = PNodeGenerated<Class>::MakeInfo(#Class); \
    return info;                                                                    \
  }

// The class info and the generated members that PNODE_CLASS declared.
#define PNODE_DEFINE(Class)                                                                    \
  PNODE_DEFINE_INFO(Class)                                                                     \
  const char* Class::StaticTypeName() { return PNodeGenerated<Class>::kDesc.typeName; }        \
  PNode* Class::StaticCreate() { return PNodeGenerated<Class>::Create(); }                     \
  Class* Class::CreateNamed(const char* name) {                                                \
    Class* node = static_cast<Class*>(StaticCreate());                                         \
    if (node != nullptr)                                                                       \
      node->SetName(name);                                                                     \
    return node;                                                                               \
  }                                                                                            \
  const char* Class::GetTypeName() const { return StaticTypeName(); }                          \
  const char* Class::GetExtendTypeName(int typeId) const {                                     \
    return typeId == int(s_typeId) ? StaticTypeName() : UpperClass::GetExtendTypeName(typeId); \
  }                                                                                            \
  int Class::GetAttributesSize(PStream* stream) {                                              \
    int size = UpperClass::GetAttributesSize(stream);                                          \
    if constexpr (PNodeGenerated<Class>::kHasBlock) {                                          \
      size += GetNodeFactory()->GetAttributesSize(this, stream, s_typeId);                     \
    }                                                                                          \
    return size;                                                                               \
  }                                                                                            \
  void Class::WriteAttributes(PStream* stream) {                                               \
    UpperClass::WriteAttributes(stream);                                                       \
    if constexpr (PNodeGenerated<Class>::kHasBlock) {                                          \
      GetNodeFactory()->WriteAttributes(stream, this, s_typeId);                               \
    }                                                                                          \
  }                                                                                            \
  void Class::ReadAttributes(PStream* stream) {                                                \
    UpperClass::ReadAttributes(stream);                                                        \
    if constexpr (PNodeGenerated<Class>::kHasBlock) {                                          \
      GetNodeFactory()->ReadAttributes(stream, this, s_typeId);                                \
    }                                                                                          \
  }                                                                                            \
  static_assert(true, "")

// Copies the values of the class's own attribute rows (info.rows) from one node to the other
// through the rows' get and set: numbers, vectors, texts and the lists of numbers and texts (a
// list of to is emptied first). Node and node-list rows are skipped: a node is no value to copy.
void PCopyDescribedRows(const PNodeClassInfo& info, PNode* from, PNode* to);

// The Clone of a class C whose copied members are all rows of its description: a new node of
// class C with the same name when no target is given, Base's Clone (the class whose clone C's
// runs first), then, when the target is a C, the values of C's own rows and extra(self, copy)
// for what a row does not hold.
template <class Base, class C, class Extra>
PNode* PCloneFromRows(C& self, PNode* target, Extra extra) {
  if (target == nullptr && (target = C::CreateNamed(self.GetName())) == nullptr) {
    return nullptr;
  }
  self.Base::Clone(target);
  if (target->IsOfType(C::s_typeId)) {
    PCopyDescribedRows(C::GetClassInfo(), &self, target);
    extra(self, static_cast<C&>(*target));
  }
  return target;
}

template <class Base, class C>
PNode* PCloneFromRows(C& self, PNode* target) {
  return PCloneFromRows<Base>(self, target, [](C&, C&) {});
}
