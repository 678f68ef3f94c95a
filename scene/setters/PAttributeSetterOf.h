#pragma once
#include <type_traits>

#include "anim/PAniControllerBase.h"
#include "engine/PAttributeTypes.h"
#include "scene/setters/PAttributeSetterTarget.h"
#include "scene/setters/PAttributeSetterValues.h"

// What the setters of one target attribute (class S, values of type V) do alike: Clone copies
// the four attributes, and set-up binds the target to an attribute of V's type (an int setter
// also writes bool attributes) and then lets the class give the target its first value.
template <class S, class V>
class PAttributeSetterOf : public PAniControllerBase, public PAttributeSetterValues<V> {
 public:
  // A setter of class S with the same name when none is given; the behaviour's clone, then
  // the four attributes.
  PNode* Clone(PNode* target) override {
    return CloneWithValues(static_cast<S&>(*this), target,
                           [](S& from, S& to) { from.CopyValuesTo(to); });
  }
  // The base's pass, then the target is bound and, when bound, takes its first value.
  void PreInitOnce(PDNode* group) override {
    PAniControllerBase::PreInitOnce(group);
    constexpr bool kFloat = std::is_same_v<V, float>;
    if (m_target.Bind(group, this->m_targetName.c_str(), this->m_targetAttributeName.c_str(),
                      kFloat ? ATTRTYPE_FLOAT : ATTRTYPE_INT,
                      kFloat ? ATTRTYPE_FLOAT : ATTRTYPE_BOOL, GetName())) {
      Start();
    }
  }

 protected:
  PAttributeSetterOf(V first, V second) : PAttributeSetterValues<V>(first, second) {}
  // The bound target takes its first value.
  virtual void Start() = 0;

  PAttributeSetterTarget m_target;
};
