#pragma once
// Script rows: how a node class describes the methods scripts may call on it, without the
// interpreter's headers. A row names one method, the kinds of its arguments and a thunk that
// the templates below generate from the engine operation; the script host parses the
// argument tuple by the kinds, calls the thunk and turns its result into a script value.
//
//   PNODE_DESCRIPTION(PTestMaster) {
//     static constexpr PClassRow kRows[] = {
//         Script::Action<&PTestMaster::StopTesting>("StopTesting"),
//         Script::Method<&PDNode::GetParentGroup, PNode>("GetParentGroup"),  // result as PNode
//         Script::Method<+[](PDNode&) { return 0; }>("GetDisplayEvents"),
//     };
//     static constexpr PClassDescription kDescription{.typeName = "TestMaster", .rows = kRows};
//   };
//
// Method<Fn> takes a member function of the class or of a base, or a function taking the
// class by reference and then the arguments. Its argument and result conventions follow the
// C++ types:
//   bool, integers, enums        "i" argument; int result (bools 0 or 1)
//   float, double                "f" argument; float result
//   const char*, PString         "s" argument; string result (None for a null text)
//   reference to a node class    "O" argument: a node handle of that class (None and another
//                                class are refused with a type error)
//   pointer to a node class      "O" argument: None or a node handle of that class (another
//                                class is refused); node result: None for null, else a new
//                                handle of the result class (the pointee, or As)
//   PVec3                        "O" argument read as a "Vec3"; "Vec3" result (a copy)
//   PQuat                        "O" argument of four floats; "vec3" result
//   PVec4                        "O" argument of four floats; "Color" result
//   PScriptVec3Out               "O" argument: a "Vec3" value the call fills in place
//   PScriptAnyObject             "O" argument of any kind, not read
//   PBaseArray<T>& or *          "PNodeArray" handle on the array (the row's node owns it)
//   PStringArray& or *           "PStringArray" handle on the array
//   PStdArray<float>& or *       "PFloatArray" handle on the array
//   void                         the integer 1
// Action<Fn> calls Fn and answers 1 whatever it returns (setters and actions).
// Fn may also be a data member (&C::m_x): Method reads it (an empty text as None), Action
// stores its argument. FieldGet<&C::m_x> and FieldSet<&C::m_x> do the same with an empty text
// read as "".
// NodeArray<Fn, Ops> hands out the array with its own handle operations (PScriptArrayOps).
// EndOfChain() as the last script row: the table holds only the rows above it, no base rows.
// The value forms these conventions read are engine/PValueTraits.h, shared with attributes.
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/PBaseArray.h"
#include "core/PQuat.h"
#include "core/PStdArray.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PNode.h"
#include "engine/PValueTraits.h"

class PStringArray;

// One parsed argument, by its kind.
struct PScriptRowArg {
  union {
    int i;
    float f;
    const char* s;
    PNode* node;
    const float* floats;  // three or four components of a value object
    float* out;           // the components of a "Vec3" the call fills
  };
};

// A "Vec3" argument that the call writes into (other values and objects are refused).
struct PScriptVec3Out {
  float* c;
};
// An argument of any kind that the call does not read.
struct PScriptAnyObject {};

// How a "PNodeArray" handle reads and changes the array it views. owner is the node the
// array belongs to (alive at every call). add answers false for a node the array cannot hold.
struct PScriptArrayOps {
  int (*count)(void* array);
  PNode* (*get)(void* array, int index);
  void (*reset)(void* array, PNode* owner);
  int (*indexOf)(void* array, const PNode* node);
  void (*removeAt)(void* array, PNode* owner, int index);
  bool (*add)(void* array, PNode* owner, PNode* node);
  const char* (*elementClass)();
};

struct PScriptResult {
  enum Kind : std::uint8_t {
    kOne,  // the integer 1
    kNone,
    kInt,
    kFloat,
    kString,       // s; None when null
    kNode,         // node of class typeId; None when null
    kNodeArray,    // array with ops; None when null
    kStringArray,  // array; None when null
    kFloatArray,   // PStdArray<float>; None when null
    kVec3,         // v[0..2]
    kQuat,         // v[0..3], a "vec3"
    kColor,        // v[0..3], a "Color"
    kBadArgument,  // argument `index` is a node that is not a `expected`
    kNoNode,       // argument `index` is None where a `expected` node is needed
  };
  Kind kind = kOne;
  union {
    int i;
    float f;
    const char* s;
    PNode* node;
    void* array;
    float v[4];
  };
  int typeId = 0;
  int index = 0;
  const PScriptArrayOps* ops = nullptr;
  const char* expected = nullptr;
  // The text of a string result the call answered by value: s points into it.
  std::string text;
};

using PScriptThunk = void (*)(PNode* self, const PScriptRowArg* args, PScriptResult& result);

struct PScriptRow {
  const char* name;  // null: the end of the chain
  // One code per argument: 'i' int, 'f' float, 's' string, 'N' node or None, '3' a value of
  // three floats, '4' a value of four floats, 'V' a "Vec3" the call writes into, 'O' any object
  // (not read).
  const char* kinds;
  PScriptThunk call;
  int argumentCount;  // the length of kinds
};

// The generic operations of PBaseArray<T, N> (the handle's Add doubles the capacity, 1 from 0).
template <class T, int N>
struct PScriptBaseArrayOps {
  using Array = PBaseArray<T, N>;
  static Array& A(void* array) { return *static_cast<Array*>(array); }
  static int Count(void* array) { return A(array).GetCount(); }
  static PNode* Get(void* array, int index) { return A(array)[index]; }
  static void Reset(void* array, PNode*) { A(array).Clear(); }
  static int IndexOf(void* array, const PNode* node) {
    Array& a = A(array);
    for (int i = 0; i < a.GetCount(); ++i) {
      if (static_cast<const PNode*>(a[i]) == node) {
        return i;
      }
    }
    return -1;
  }
  static void RemoveAt(void* array, PNode*, int index) { A(array).RemoveAt(index); }
  static bool Add(void* array, PNode*, PNode* node) {
    T* item = nullptr;
    if (node != nullptr) {
      item = dynamic_cast<T*>(node);
      if (item == nullptr) {
        return false;
      }
    }
    Array& a = A(array);
    if (a.GetCount() == a.GetCapacity()) {
      a.SetCapacity(a.GetCapacity() > 0 ? a.GetCapacity() * 2 : 1);
    }
    if (a.GetCount() == a.GetCapacity()) {
      return true;  // the block could not grow
    }
    a.Add(item);
    return true;
  }
  static const char* ElementClass() { return T::GetClassInfo().className; }
  static constexpr PScriptArrayOps kOps{&Count,    &Get, &Reset,       &IndexOf,
                                        &RemoveAt, &Add, &ElementClass};
};

// A handle on an array that Owner owns (PArray<T>): Add goes through Owner's checked add
// (None and nodes it refuses are logged there), Remove and Reset destroy what they take out,
// so no entry is ever null, listed twice or left without its owner.
template <class T, class Owner, auto AddFn, auto ResetFn, auto RemoveAtFn>
struct PScriptOwnedArrayOps : PScriptBaseArrayOps<T, 1> {
  using Base = PScriptBaseArrayOps<T, 1>;
  static Owner& Own(PNode* owner) { return static_cast<Owner&>(*owner); }
  static void Reset(void*, PNode* owner) { (Own(owner).*ResetFn)(); }
  static void RemoveAt(void*, PNode* owner, int index) { (Own(owner).*RemoveAtFn)(index); }
  static bool Add(void*, PNode* owner, PNode* node) {
    if (node != nullptr && !node->IsOfType(T::s_typeId)) {
      return false;
    }
    (Own(owner).*AddFn)(static_cast<T*>(node));
    return true;
  }
  static constexpr PScriptArrayOps kOps{
      &Base::Count, &Base::Get, &Reset, &Base::IndexOf, &RemoveAt, &Add, &Base::ElementClass};
};

namespace PScriptDetail {

using PValueTraits::Bare;
template <class T>
inline constexpr bool kIsNodePtr = PValueTraits::kIsNodePointer<T>;
template <class T>
using ArrayInfo = PValueTraits::NodeArrayInfo<T>;

// A node parameter taken by reference: a node of that class is needed, None is refused.
template <class A>
inline constexpr bool kIsNodeRef =
    std::is_lvalue_reference_v<A> && std::is_base_of_v<PNode, Bare<A>>;
template <class A>
using Stored = std::conditional_t<kIsNodeRef<A>, Bare<A>*, std::remove_cvref_t<A>>;
template <class A>
decltype(auto) Pass(Stored<A>& value) {
  if constexpr (kIsNodeRef<A>) {
    return static_cast<A>(*value);
  } else {
    return static_cast<A>(value);
  }
}

template <class A>
constexpr char KindOf() {
  using U = Bare<A>;
  if constexpr (std::is_same_v<U, PScriptVec3Out>) {
    return 'V';
  } else if constexpr (std::is_same_v<U, PScriptAnyObject>) {
    return 'O';
  } else if constexpr (kIsNodeRef<A>) {
    return 'N';
  } else if constexpr (PValueTraits::kIsText<U>) {
    return 's';
  } else if constexpr (kIsNodePtr<A>) {
    return 'N';
  } else if constexpr (PValueTraits::kIsVec3<U>) {
    return '3';
  } else if constexpr (PValueTraits::kIsFourFloats<U>) {
    return '4';
  } else if constexpr (std::is_floating_point_v<U>) {
    return 'f';
  } else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
    return 'i';
  } else {
    static_assert(sizeof(U) == 0, "script argument of a kind without a script form");
    return 0;
  }
}

template <class... A>
struct Kinds {
  static constexpr char value[] = {KindOf<A>()..., '\0'};
  static constexpr int kCount = int(sizeof...(A));
};

// Converts argument k to the parameter type A, or reports a node of another class.
template <class A>
bool Take(const PScriptRowArg& arg, int index, PScriptResult& result, Stored<A>& out) {
  using U = Bare<A>;
  constexpr char kind = KindOf<A>();
  if constexpr (kind == 'V') {
    out = U{arg.out};
  } else if constexpr (kind == 'O') {
    out = U{};
  } else if constexpr (kIsNodeRef<A>) {
    if (!PValueTraits::CastNode(arg.node, out) || out == nullptr) {
      result.kind = arg.node == nullptr ? PScriptResult::kNoNode : PScriptResult::kBadArgument;
      result.index = index;
      result.expected = U::GetClassInfo().className;
      return false;
    }
  } else if constexpr (kind == 's') {
    out = U(arg.s);
  } else if constexpr (kind == 'N') {
    using N = PValueTraits::NodeOf<U>;
    if (!PValueTraits::CastNode(arg.node, out)) {
      result.kind = PScriptResult::kBadArgument;
      result.index = index;
      result.expected = N::GetClassInfo().className;
      return false;
    }
  } else if constexpr (kind == '3') {
    out = U{arg.floats[0], arg.floats[1], arg.floats[2]};
  } else if constexpr (kind == '4') {
    out = U{arg.floats[0], arg.floats[1], arg.floats[2], arg.floats[3]};
  } else if constexpr (kind == 'f') {
    out = U(arg.f);
  } else if constexpr (std::is_same_v<U, bool>) {
    out = arg.i != 0;
  } else {
    out = U(arg.i);
  }
  return true;
}

template <class Ops>
constexpr const PScriptArrayOps* OpsOf() {
  if constexpr (std::is_same_v<Ops, void>) {
    return nullptr;
  } else {
    return &Ops::kOps;
  }
}

// Stores a call's result. As: the declared class of a node result (void: the pointee's).
template <class As, class Ops, class R>
void Give(R&& value, PScriptResult& result) {
  using U = Bare<R>;
  if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
    result.kind = PScriptResult::kString;
    result.s = value;
  } else if constexpr (std::is_same_v<U, PString> && !std::is_reference_v<R>) {
    // A temporary: the result keeps the text past the call.
    result.text = value.c_str();
    result.kind = PScriptResult::kString;
    result.s = result.text.c_str();
  } else if constexpr (std::is_same_v<U, PString>) {
    result.kind = PScriptResult::kString;
    result.s = value.GetData();
  } else if constexpr (kIsNodePtr<R>) {
    using N = PValueTraits::NodeOf<U>;
    using Declared = std::conditional_t<std::is_same_v<As, void>, N, As>;
    result.kind = PScriptResult::kNode;
    result.node = const_cast<N*>(value);
    result.typeId = Declared::s_typeId;
  } else if constexpr (PValueTraits::kIsVectorPointer<U>) {
    if (value == nullptr) {
      result.kind = PScriptResult::kNone;
    } else {
      Give<As, Ops>(*value, result);
    }
  } else if constexpr (PValueTraits::kIsVec3<U>) {
    result.kind = PScriptResult::kVec3;
    result.v[0] = value.x, result.v[1] = value.y, result.v[2] = value.z;
  } else if constexpr (PValueTraits::kIsFourFloats<U>) {
    result.kind = std::is_same_v<U, PQuat> ? PScriptResult::kQuat : PScriptResult::kColor;
    result.v[0] = value.x, result.v[1] = value.y, result.v[2] = value.z, result.v[3] = value.w;
  } else if constexpr (std::is_base_of_v<PStringArray, std::remove_pointer_t<U>>) {
    result.kind = PScriptResult::kStringArray;
    if constexpr (std::is_pointer_v<U>) {
      result.array = const_cast<void*>(static_cast<const void*>(value));
    } else {
      result.array = const_cast<void*>(static_cast<const void*>(&value));
    }
  } else if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<U>>,
                                      PStdArray<float>>) {
    result.kind = PScriptResult::kFloatArray;
    if constexpr (std::is_pointer_v<U>) {
      result.array = const_cast<void*>(static_cast<const void*>(value));
    } else {
      result.array = const_cast<void*>(static_cast<const void*>(&value));
    }
  } else if constexpr (ArrayInfo<U>::value) {
    using Info = ArrayInfo<U>;
    using Base = PBaseArray<typename Info::Element, Info::kFirst>;
    result.kind = PScriptResult::kNodeArray;
    const Base* base;
    if constexpr (std::is_pointer_v<U>) {
      base = value;
    } else {
      base = &value;
    }
    result.array = const_cast<Base*>(base);
    if constexpr (std::is_same_v<Ops, void>) {
      result.ops = &PScriptBaseArrayOps<typename Info::Element, Info::kFirst>::kOps;
    } else {
      result.ops = &Ops::kOps;
    }
  } else if constexpr (std::is_floating_point_v<U>) {
    result.kind = PScriptResult::kFloat;
    result.f = float(value);
  } else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
    result.kind = PScriptResult::kInt;
    result.i = int(value);
  } else {
    static_assert(sizeof(U) == 0, "script result of a kind without a script form");
  }
}

// The shape of Fn: the class it is called on, its result and its parameters.
template <class F>
struct Shape;
template <class R, class K, class... A>
struct Shape<R (K::*)(A...)> {
  using Self = K;
  using Result = R;
  using Kinds = PScriptDetail::Kinds<A...>;
  static constexpr bool kMember = true;
  template <template <class...> class T>
  using Apply = T<A...>;
};
template <class R, class K, class... A>
struct Shape<R (K::*)(A...) const> : Shape<R (K::*)(A...)> {};
template <class R, class K, class... A>
struct Shape<R (K::*)(A...) noexcept> : Shape<R (K::*)(A...)> {};
template <class R, class K, class... A>
struct Shape<R (K::*)(A...) const noexcept> : Shape<R (K::*)(A...)> {};
template <class R, class K, class... A>
struct Shape<R (*)(K&, A...)> {
  using Self = K;
  using Result = R;
  using Kinds = PScriptDetail::Kinds<A...>;
  static constexpr bool kMember = false;
  template <template <class...> class T>
  using Apply = T<A...>;
};
template <class R, class K, class... A>
struct Shape<R (*)(K&, A...) noexcept> : Shape<R (*)(K&, A...)> {};

template <auto Fn, bool kAction, class As, class Ops>
struct Thunk {
  using S = Shape<decltype(Fn)>;
  using K = typename S::Self;

  template <class... A>
  struct With {
    template <std::size_t... I>
    static void Run(PNode* self, const PScriptRowArg* args, PScriptResult& result,
                    std::index_sequence<I...>) {
      std::tuple<Stored<A>...> values;
      if (!(Take<A>(args[I], int(I), result, std::get<I>(values)) && ...)) {
        return;
      }
      K& object = static_cast<K&>(*self);
      auto call = [&]() -> decltype(auto) {
        if constexpr (S::kMember) {
          return (object.*Fn)(Pass<A>(std::get<I>(values))...);
        } else {
          return Fn(object, Pass<A>(std::get<I>(values))...);
        }
      };
      if constexpr (kAction || std::is_void_v<typename S::Result>) {
        call();
        result.kind = PScriptResult::kOne;
      } else {
        Give<As, Ops>(call(), result);
      }
    }
    static void Call(PNode* self, const PScriptRowArg* args, PScriptResult& result) {
      Run(self, args, result, std::index_sequence_for<A...>{});
    }
  };
  static constexpr PScriptThunk kCall = &S::template Apply<With>::Call;
};

// A data member as a getter and a setter: flags as int, an empty text as None unless
// kEmptyAsNone is off.
template <class M>
struct MemberOf;
template <class K, class T>
struct MemberOf<T K::*> {
  using Class = K;
  using Type = T;
};
template <auto M, bool kEmptyAsNone = true>
struct Field {
  using K = typename MemberOf<decltype(M)>::Class;
  using T = typename MemberOf<decltype(M)>::Type;
  static constexpr bool kText = std::is_same_v<T, PString>;
  using Arg = std::conditional_t<kText, const char*,
                                 std::conditional_t<std::is_same_v<T, bool>, int, const T&>>;
  static auto Get(K& object) {
    if constexpr (kText) {
      if constexpr (kEmptyAsNone) {
        if ((object.*M).IsEmpty()) {
          return static_cast<const char*>(nullptr);
        }
      }
      return (object.*M).c_str();
    } else if constexpr (std::is_same_v<T, bool>) {
      return int(object.*M);
    } else {
      return T(object.*M);
    }
  }
  static void Set(K& object, Arg value) {
    if constexpr (kText) {
      object.*M = value != nullptr ? value : "";
    } else if constexpr (std::is_same_v<T, bool>) {
      object.*M = value != 0;
    } else {
      object.*M = value;
    }
  }
};
template <auto Fn>
constexpr auto GetterOf() {
  if constexpr (std::is_member_object_pointer_v<decltype(Fn)>) {
    return &Field<Fn>::Get;
  } else {
    return Fn;
  }
}
template <auto Fn>
constexpr auto SetterOf() {
  if constexpr (std::is_member_object_pointer_v<decltype(Fn)>) {
    return &Field<Fn>::Set;
  } else {
    return Fn;
  }
}

}  // namespace PScriptDetail

// Row builders (see the guide at the top); PNODE_DESCRIPTION bodies reach them as Script.
struct PScript {
  template <auto Fn, class As = void>
  static constexpr PScriptRow Method(const char* name) {
    constexpr auto F = PScriptDetail::GetterOf<Fn>();
    using S = PScriptDetail::Shape<std::remove_const_t<decltype(F)>>;
    return {name, S::Kinds::value, PScriptDetail::Thunk<F, false, As, void>::kCall,
            S::Kinds::kCount};
  }
  template <auto Fn>
  static constexpr PScriptRow Action(const char* name) {
    constexpr auto F = PScriptDetail::SetterOf<Fn>();
    using S = PScriptDetail::Shape<std::remove_const_t<decltype(F)>>;
    return {name, S::Kinds::value, PScriptDetail::Thunk<F, true, void, void>::kCall,
            S::Kinds::kCount};
  }
  template <auto Fn, class Ops>
  static constexpr PScriptRow NodeArray(const char* name) {
    using S = PScriptDetail::Shape<decltype(Fn)>;
    return {name, S::Kinds::value, PScriptDetail::Thunk<Fn, false, void, Ops>::kCall,
            S::Kinds::kCount};
  }
  // "Get..." and "Set..." of a data member that is only stored.
  template <auto Member>
  static constexpr PScriptRow FieldGet(const char* name) {
    return Method<&PScriptDetail::Field<Member, false>::Get>(name);
  }
  template <auto Member>
  static constexpr PScriptRow FieldSet(const char* name) {
    return Action<&PScriptDetail::Field<Member, false>::Set>(name);
  }
  static constexpr PScriptRow EndOfChain() { return {nullptr, "", nullptr, 0}; }
};
