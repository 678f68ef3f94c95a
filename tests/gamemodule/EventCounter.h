#pragma once
#include "engine/PDNode.h"

// Counts the numeric events of one group and id that reach it as a listener.
class EventCounter : public PDNode {
 public:
  EventCounter(int groupId, int eventId) : m_groupId(groupId), m_eventId(eventId) {}
  int OnEvent(int groupId, int eventId, PDNode*, PEventParameter*) override {
    count += groupId == m_groupId && eventId == m_eventId;
    return 0;
  }
  int count = 0;

 private:
  int m_groupId;
  int m_eventId;
};
