#pragma once
#include "core/PString.h"

class PNode;
class PIntEventParameter;
class PFloatEventParameter;
class PStringEventParameter;

// The typed value thrown with a numeric event. The thrower owns it (usually on its stack);
// it lives only for the dispatch, so listeners copy what they keep.
class PEventParameter {
 public:
  enum Kind { kInt = 0, kFloat = 1, kString = 2, kNode = 3 };

  PEventParameter() = default;
  virtual ~PEventParameter() = default;
  PEventParameter(const PEventParameter&) = delete;
  PEventParameter& operator=(const PEventParameter&) = delete;

  // Null in every kind: the node kind is read after GetKind reports 3.
  virtual PNode* GetNode() { return nullptr; }
  // The object itself when it is of that kind, else null.
  virtual PStringEventParameter* AsStringParameter() { return nullptr; }
  virtual PFloatEventParameter* AsFloatParameter() { return nullptr; }
  virtual PIntEventParameter* AsIntParameter() { return nullptr; }
  virtual int GetKind() const = 0;
};

class PIntEventParameter : public PEventParameter {
 public:
  explicit PIntEventParameter(int value = 0) : m_value(value) {}
  PIntEventParameter* AsIntParameter() override { return this; }
  int GetKind() const override { return kInt; }
  int GetValue() const { return m_value; }
  void SetValue(int value) { m_value = value; }

 private:
  int m_value;
};

class PFloatEventParameter : public PEventParameter {
 public:
  explicit PFloatEventParameter(float value = 0.0f) : m_value(value) {}
  PFloatEventParameter* AsFloatParameter() override { return this; }
  int GetKind() const override { return kFloat; }
  float GetValue() const { return m_value; }
  void SetValue(float value) { m_value = value; }

 private:
  float m_value;
};

class PStringEventParameter : public PEventParameter {
 public:
  explicit PStringEventParameter(const char* value = "") : m_value(value) {}
  PStringEventParameter* AsStringParameter() override { return this; }
  int GetKind() const override { return kString; }
  const PString& GetValue() const { return m_value; }
  const char* GetText() const { return m_value.c_str(); }
  void SetValue(const char* value) { m_value = value; }

 private:
  PString m_value;
};

// A node pointer (may be null). Not owned.
class PNodeEventParameter : public PEventParameter {
 public:
  explicit PNodeEventParameter(PNode* value = nullptr) : m_value(value) {}
  int GetKind() const override { return kNode; }
  PNode* GetValue() const { return m_value; }
  void SetValue(PNode* value) { m_value = value; }

 private:
  PNode* m_value;
};
