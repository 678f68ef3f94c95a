#pragma once
#include <memory>
#include <vector>

#include "engine/PDNode.h"
#include "engine/PNodeHandle.h"

class PLevelLocation;
class PMenuCharacter;

// The quit question's answers to the level's menus, taken as the front end's main menu takes
// them: "quit_confirm" sets the application's quit flag (the turn loop ends after this turn),
// "quit_cancel" gives the asking menu back. A listener on each menu character of the level
// location, from the game module's enter to its leave. Main thread only.
class QuitAnswers {
 public:
  QuitAnswers() = default;
  ~QuitAnswers();
  QuitAnswers(const QuitAnswers&) = delete;
  QuitAnswers& operator=(const QuitAnswers&) = delete;

  // Listens to every menu character the location has now.
  void Start(PLevelLocation& location);
  // Stops listening to those still alive.
  void Stop();

 private:
  class Listener : public PDNode {
   public:
    explicit Listener(PMenuCharacter* character);
    void EventIn(const char* name, PDNode* sender) override;
    PNodeHandle<PMenuCharacter> character;
  };
  std::vector<std::unique_ptr<Listener>> m_listeners;
};
