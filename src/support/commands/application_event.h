#pragma once

#include <QEvent>
#include <QString>
#include <any>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>

/// Work for the GUI thread, posted to the application object from anywhere. The event owns all that
/// it carries.
class CTarveluneEvent : public QEvent {
 public:
  enum Number {
    LanguageChanged = 89,
    ParticipateSession = 1001,
    TerminateSession,
    SetAbutmentParams,
    SetSlicePos,
    InsertNewImplant,
    RemoveObject,
    RCNerveCommand,
    ExecuteGuiCommand,
    SetXForm,
    SetWindowLevel = 1010,
    SetBiteSpline,
    BytesRead,
    BytesSent,
    InviteToRemoteAssistance,
    RejectRemoteAssistance,
    AcceptRemoteAssistance,
    LeaveSession,
    EnterSession,
    RejectSession,
    CaseDocumentNotice = 1020,
    PendingCommands,
    SetImplantNumbers,
    SetCamera,
    SetMousePos,
    ExecuteTransformation,
    AddObject,
    DisableFitButton,
    EnableFitButton,
    NewerSaveOnServer,
    /// A partner has restored an object that it had removed.
    RestoreObject,
    RemoteAction = 2000,
    AutoSave = 2004,
    ErrorMessage = 2025,
    DebugMessage,
    KitErrorMessage,
    OtherErrorMessage,
  };

  explicit CTarveluneEvent(int number) : QEvent(static_cast<Type>(number)) {}
  CTarveluneEvent(int number, QString text);
  CTarveluneEvent(int number, const char* text) : CTarveluneEvent(number, QString(text)) {}
  CTarveluneEvent(int number, const nlohmann::ordered_json& object);

  /// An event whose payload is a value of any copyable type; read it with `std::any_cast`.
  static std::unique_ptr<CTarveluneEvent> withPayload(int number, std::any payload,
                                                      std::int64_t count = 0);

  int number() const { return type(); }
  /// "Unknown Event" for all but the messages of a remote session.
  QString typeName() const;

  const std::any& payload() const { return m_payload; }
  std::int64_t count() const { return m_count; }
  const QString& text() const { return m_text; }
  /// The shell's message; an empty object when the event came without one.
  const nlohmann::ordered_json& object() const;

 private:
  std::any m_payload;
  std::int64_t m_count = 0;
  QString m_text;
  std::shared_ptr<const nlohmann::ordered_json> m_object;
};
