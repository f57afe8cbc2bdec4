/*
 * Fills and reads the events that carry work to the GUI thread. An event holds a text, a JSON
 * object or a payload with its count, and the parts not given stay empty, so a receiver goes by
 * the number to know which one to read.
 */
#include "support/commands/application_event.h"

#include <QHash>
#include <nlohmann/json.hpp>

CTarveluneEvent::CTarveluneEvent(int number, QString text) : CTarveluneEvent(number) {
  m_text = std::move(text);
}

CTarveluneEvent::CTarveluneEvent(int number, const nlohmann::ordered_json& object)
    : CTarveluneEvent(number) {
  // The event takes its own copy, so the sender may change or drop its object after posting.
  m_object = std::make_shared<const nlohmann::ordered_json>(object);
}

std::unique_ptr<CTarveluneEvent> CTarveluneEvent::withPayload(int number, std::any payload,
                                                              std::int64_t count) {
  auto event = std::make_unique<CTarveluneEvent>(number);
  event->m_payload = std::move(payload);
  event->m_count = count;
  return event;
}

QString CTarveluneEvent::typeName() const {
  static const QHash<int, QString> kNames = {
      {ParticipateSession, "ParticipateSession"},
      {TerminateSession, "TerminateSession"},
      {SetAbutmentParams, "SetAbutmentParams"},
      {SetSlicePos, "SetSlicePos"},
      {InsertNewImplant, "InsertNewImplant"},
      {RemoveObject, "RemoveObject"},
      {RCNerveCommand, "RCNerveCommand"},
      {ExecuteGuiCommand, "ExecuteGuiCommand"},
      {SetXForm, "SetXForm"},
      {SetWindowLevel, "SetWindowLevel"},
      {RejectRemoteAssistance, "rejectRemoteAssistance"},
      {AcceptRemoteAssistance, "acceptRemoteAssistance"},
      {LeaveSession, "leaveSession"},
      {EnterSession, "enterSession"},
      {RejectSession, "rejectSession"},
  };
  return kNames.value(number(), "Unknown Event");
}

const nlohmann::ordered_json& CTarveluneEvent::object() const {
  // Static because a reference is returned, and explicitly an object, since a default JSON value
  // would be null.
  static const auto kEmpty = nlohmann::ordered_json::object();
  return m_object ? *m_object : kEmpty;
}
