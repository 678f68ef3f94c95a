#pragma once
#include <memory>

#include "core/PString.h"

// Anything that offers options on the context HUD: the HUD's button asks it every frame for
// its icon, text and availability, and calls it back when the player presses the button.
// Every call passes the asking button (0-13), so one provider can serve several buttons; a
// provider gives an empty icon and text, false and no action for a button it does not serve.
// Holders that may outlive the provider keep it through a PContextOptionRef. Main thread only.
class IContextOption {
 public:
  IContextOption() = default;
  // A copy is another provider: references to the original do not follow it.
  IContextOption(const IContextOption&) {}
  IContextOption& operator=(const IContextOption&) { return *this; }
  // References to this provider read null from now on.
  virtual ~IContextOption() {
    if (m_self) {
      *m_self = nullptr;
    }
  }

  // The name of the icon to show (an item-type name, or empty for none).
  virtual PString GetContextIcon(int button) = 0;
  // The text shown beside the button's marker.
  virtual void GetContextText(int button, PString& text) = 0;
  // False shows the button as offered but not usable now.
  virtual bool IsContextEnabled(int button) = 0;
  // The button is shown only while this holds.
  virtual bool IsContextOffered(int button) = 0;
  // The button was pressed.
  virtual void ActivateContext(int button) = 0;

 private:
  friend class PContextOptionRef;
  // The cell every reference shares; made on the first reference, nulled by the destructor.
  std::shared_ptr<IContextOption*> m_self;
};

// What keeps a context option without owning it: reads null once the provider is destroyed.
class PContextOptionRef {
 public:
  PContextOptionRef() = default;
  PContextOptionRef(IContextOption* option) { Set(option); }  // NOLINT: replaces the pointer
  PContextOptionRef& operator=(IContextOption* option) {
    Set(option);
    return *this;
  }

  IContextOption* Get() const { return m_cell ? *m_cell : nullptr; }
  IContextOption* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const IContextOption* option) const { return Get() == option; }
  void Reset() { m_cell.reset(); }

 private:
  void Set(IContextOption* option) {
    if (option == nullptr) {
      m_cell.reset();
      return;
    }
    if (!option->m_self) {
      option->m_self = std::make_shared<IContextOption*>(option);
    }
    m_cell = option->m_self;
  }

  std::shared_ptr<IContextOption*> m_cell;
};
