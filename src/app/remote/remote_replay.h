#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/remote/session_host.h"
#include "comm/remote/remote_records.h"
#include "dialogs/remote/remote_session_choice.h"
#include "dialogs/remote/remote_statistics_window.h"
#include "kernel/archive/model.h"
#include "planning/objects/remote_planning.h"

class CTarveluneDoc;
class CTarveluneEvent;
class RemoteMirror;

/// Replays the partner's messages on the case with mirroring paused, so that none goes back. A
/// message counts only in the session that its poll was made for, while that session runs; the
/// session's own messages only from its partner. Owns the session's statistics window.
class RemoteReplay final : public IRemoteSession {
 public:
  /// What is known of the partner of the session that this side asked for.
  struct Partner {
    bool joined = false;
    bool accepted = false;
    bool refused = false;
  };

  RemoteReplay(CTarveluneDoc& doc, RemoteMirror& mirror) : m_doc(doc), m_mirror(mirror) {}

  /// True for the events of a remote session, whether applied or dropped.
  bool handle(const CTarveluneEvent& event);

  const Partner& partner() const { return m_partner; }
  bool showSessionWindow() override;
  void resetPartner() override { m_partner = {}; }
  bool partnerJoined() const override { return m_partner.joined; }
  bool partnerAccepted() const override { return m_partner.accepted; }
  bool partnerRefused() const override { return m_partner.refused; }
  DlgRemoteControl* statisticsWindow() const { return m_window.get(); }
  /// The requests for assistance on another case; made with the first of them.
  DlgChooseRemoteSession* sessionChoice() const { return m_choice.get(); }

  void applyRemoteObjectTransform(const RemoteTransform& record);
  void applyRemoteGuiCommand(const RemoteGuiCommand& record);
  void applyRemoteAction(const std::string& text);
  void applyRemoteBiteSpline(const std::string& text);
  void applyRemoteRemoveObject(const std::string& id);
  void applyRemoteRestoreObject(const std::string& id);
  void applyRemoteWindowLevel(const RemoteWindowLevel& record);
  void applyRemoteCamera(const std::string& text);
  /// Tooth, kit and abutment type of an implant; a text of another than six fields changes nothing.
  void applyRemoteImplantNumbers(const std::string& text);
  /// A new implant or another article at a tooth. One that the catalogue lacks changes nothing,
  /// and the user is told.
  void applyRemoteInsertImplant(const std::string& text);
  void applyRemoteNerveCommand(const std::string& bytes);
  void applyRemoteSlicePosition(const RemoteSlice& record);
  void applyRemoteAbutmentParams(const RemoteAbutment& record);

 private:
  /// The record of a message of the running session; null for any other.
  template <class Record>
  const Record* current(const CTarveluneEvent& event) const;
  bool isFromPartner(const std::string& text) const;
  void sessionMessage(const CTarveluneEvent& event);
  void countTraffic(const CTarveluneEvent& event);
  void beginSession();

  CTarveluneDoc& m_doc;
  RemoteMirror& m_mirror;
  Partner m_partner;
  std::unique_ptr<DlgRemoteControl> m_window;
  RemoteSessionHost m_host{m_doc};
  std::unique_ptr<DlgChooseRemoteSession> m_choice;
  /// What the partner removed, for its restore.
  std::map<ON_UUID, ONX_Model_Object> m_removed;
};
