#pragma once
#include <type_traits>

#include "engine/PNodeDescription.h"
#include "scene/setters/PAttributeSetterValues.h"

// The description rows of a setter class S of one target attribute with values of type V
// (float or int): "TargetName" and "TargetAttributeName" listed 0 and 1, then its two values
// under the class's own names listed 2 and 3.
template <class S, class V>
struct PAttributeSetterRows {
  using Values = PAttributeSetterValues<V>;
  static constexpr PAttrRow kTargetName =
      PAttr<S>::template String<&Values::m_targetName, &Values::m_targetName>("TargetName")
          .Listed(0);
  static constexpr PAttrRow kTargetAttributeName =
      PAttr<S>::template String<&Values::m_targetAttributeName, &Values::m_targetAttributeName>(
          "TargetAttributeName")
          .Listed(1);
  static constexpr PAttrRow First(const char* name) { return Value<&Values::m_first>(name, 2); }
  static constexpr PAttrRow Second(const char* name) { return Value<&Values::m_second>(name, 3); }

  // The script methods: the two names, then Get<first> Get<second> Set<first> Set<second>.
  static constexpr PScriptRow kGetTargetName =
      PScript::Method<+[](S& s) { return s.GetTargetNodeName(); }>("GetTargetName");
  static constexpr PScriptRow kSetTargetName =
      PScript::Action<+[](S& s, const char* name) { s.SetTargetNodeName(name); }>("SetTargetName");
  static constexpr PScriptRow kGetTargetAttributeName =
      PScript::Method<+[](S& s) { return s.GetTargetAttributeName(); }>("GetTargetAttributeName");
  static constexpr PScriptRow kSetTargetAttributeName =
      PScript::Action<+[](S& s, const char* name) { s.SetTargetAttributeName(name); }>(
          "SetTargetAttributeName");
  static V FirstOf(S& s) { return static_cast<Values&>(s).m_first; }
  static V SecondOf(S& s) { return static_cast<Values&>(s).m_second; }
  static void StoreFirst(S& s, V v) { static_cast<Values&>(s).m_first = v; }
  static void StoreSecond(S& s, V v) { static_cast<Values&>(s).m_second = v; }
  static constexpr PScriptRow GetFirst(const char* name) { return PScript::Method<&FirstOf>(name); }
  static constexpr PScriptRow GetSecond(const char* name) {
    return PScript::Method<&SecondOf>(name);
  }
  static constexpr PScriptRow SetFirst(const char* name) {
    return PScript::Action<&StoreFirst>(name);
  }
  static constexpr PScriptRow SetSecond(const char* name) {
    return PScript::Action<&StoreSecond>(name);
  }

 private:
  template <auto Member>
  static constexpr PAttrRow Value(const char* name, int index) {
    if constexpr (std::is_same_v<V, float>) {
      return PAttr<S>::template Float<Member, Member>(name).Listed(index);
    } else {
      return PAttr<S>::template Int<Member, Member>(name).Listed(index);
    }
  }
};

// The rows of a setter whose time selects a value between its start and end values (float or
// int): the attributes, their script methods and its own SetCurrentTime.
template <class S, class V>
inline constexpr PClassRow kStartEndSetterRows[] = {
    PAttributeSetterRows<S, V>::kTargetName,
    PAttributeSetterRows<S, V>::kTargetAttributeName,
    PAttributeSetterRows<S, V>::First("StartValue"),
    PAttributeSetterRows<S, V>::Second("EndValue"),
    PAttributeSetterRows<S, V>::kGetTargetName,
    PAttributeSetterRows<S, V>::kSetTargetName,
    PAttributeSetterRows<S, V>::kGetTargetAttributeName,
    PAttributeSetterRows<S, V>::kSetTargetAttributeName,
    PAttributeSetterRows<S, V>::GetFirst("GetStartValue"),
    PAttributeSetterRows<S, V>::GetSecond("GetEndValue"),
    PAttributeSetterRows<S, V>::SetFirst("SetStartValue"),
    PAttributeSetterRows<S, V>::SetSecond("SetEndValue"),
    PScript::Action<&S::SetCurrentTime>("SetCurrentTime"),
};
