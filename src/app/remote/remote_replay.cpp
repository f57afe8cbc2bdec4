/*
 * Applies what arrives from the partner of a remote session to the open case. handle() sorts the
 * events by number; for the partner's edits current() first checks payload type and session, then
 * an applyRemote method makes the change. These methods hold a MirroringPause while they touch the
 * case, because the planning code they call may itself send through the mirror. Session messages
 * change the partner's state, the mirroring flag and the statistics window instead. Removed
 * objects are kept here between a removal and its restore.
 */
#include "app/remote/remote_replay.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QTimer>
#include <QUndoStack>
#include <cstring>
#include <memory>

#include "app/remote/nerve_message.h"
#include "app/remote/remote_mirror.h"
#include "casefile/document/document.h"
#include "comm/json_messages.h"
#include "comm/shell_interface.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "kernel/base/log.h"
#include "planning/account_settings.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/application_services.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_traits.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/undo/undo_command.h"
#include "planning/views/slice_views.h"
#include "planning/views/window_level.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/commands/application_event.h"
#include "support/dental/surgical_kits.h"
#include "support/prompts/user_prompts.h"
#include "support/texts/strings.h"
#include "views/camera_state.h"
#include "views/view.h"

namespace {

using enum CTarveluneEvent::Number;

ON_UUID uuidOf(const std::string& bytes) {
  ON_UUID id;
  std::memcpy(&id, bytes.data(), sizeof id);
  return id;
}

/// What the executor forwards is what a partner may run: its own sends and those that the table of
/// commands marks as mirrored. Exports, language and the windows of one user's own never come.
bool isForwarded(oxaGuiCommand command) {
  using enum oxaGuiCommand;
  // These four are accepted without a look at the table of commands.
  if (command == ReferenceFitStarted || command == ImplantInsert || command == DigitalWaxup ||
      command == eActivateObject)
    return true;
  // Stands before the lookup: ReferenceFit is refused whatever the table says, and numbers from
  // NoGuiCommand upwards never reach traitsOf.
  if (command == ReferenceFit || command >= NoGuiCommand) return false;
  return traitsOf(command).mirrored;
}

/// The text of a session's own message up to its first zero byte.
std::string senderOf(const std::string& text) { return text.substr(0, text.find('\0')); }

}  // namespace

// The result points into the event's payload, so it must not be kept beyond the event. Null stands
// for a payload of another type, no shell, no running session, or a session id other than the
// current one, as when a message of an earlier session is delivered late.
template <class Record>
const Record* RemoteReplay::current(const CTarveluneEvent& event) const {
  const auto* received = std::any_cast<RemoteReceived<Record>>(&event.payload());
  const auto& shell = m_doc.account().shell;
  if (!received || !shell || !shell->isSessionActive() ||
      received->sessionId != shell->remoteSessionId()) {
    logfile::diagnostics() << "a remote message outside its session was dropped: "
                           << event.typeName().toStdString() << '\n';
    return nullptr;
  }
  return &received->record;
}

// An empty partner id matches nobody; without that test, a message with an empty sender would pass
// while no partner is known.
bool RemoteReplay::isFromPartner(const std::string& text) const {
  const auto& shell = m_doc.account().shell;
  return shell && !shell->remotePartnerId().isEmpty() &&
         QString::fromStdString(senderOf(text)) == shell->remotePartnerId();
}

// The result says only whether the number belongs to a remote session. A message that current()
// drops still returns true, so the caller does not take it for an event of another kind.
bool RemoteReplay::handle(const CTarveluneEvent& event) {
  switch (event.number()) {
    case SetXForm:
      if (const auto* record = current<RemoteTransform>(event)) applyRemoteObjectTransform(*record);
      return true;
    case ExecuteGuiCommand:
      if (const auto* record = current<RemoteGuiCommand>(event)) applyRemoteGuiCommand(*record);
      return true;
    case RemoteAction:
      if (const auto* text = current<std::string>(event)) applyRemoteAction(*text);
      return true;
    case SetBiteSpline:
      // The spline's own undo hands its text over as a plain event.
      if (!event.payload().has_value()) {
        m_doc.anatomy().applyRemoteBiteSpline(event.text().toStdString());
      } else if (const auto* text = current<std::string>(event)) {
        applyRemoteBiteSpline(*text);
      }
      return true;
    case RemoveObject:
      if (const auto* id = current<std::string>(event)) applyRemoteRemoveObject(*id);
      return true;
    case RestoreObject:
      if (const auto* id = current<std::string>(event)) applyRemoteRestoreObject(*id);
      return true;
    case SetWindowLevel:
      if (const auto* record = current<RemoteWindowLevel>(event)) applyRemoteWindowLevel(*record);
      return true;
    case SetCamera:
      if (const auto* text = current<std::string>(event)) applyRemoteCamera(*text);
      return true;
    // The three share one method, since they carry their sender's id as text and need the check
    // against the partner's id on top of the session check.
    case EnterSession:
    case LeaveSession:
    case RejectSession:
      sessionMessage(event);
      return true;
    case AcceptRemoteAssistance:
      m_partner.accepted = true;
      return true;
    case RejectRemoteAssistance:
      m_partner.refused = true;
      return true;
    case BytesRead:
    case BytesSent:
    case PendingCommands:
      countTraffic(event);
      return true;
    case InviteToRemoteAssistance:
      // Made once and then reused, so further invitations are added through the same dialog.
      if (!m_choice) m_choice = std::make_unique<DlgChooseRemoteSession>(m_host);
      m_choice->fillRemoteSessionList(answerText(event.object(), "caseID"),
                                      answerText(event.object(), "remoteUserID"),
                                      answerText(event.object(), "sessionID"));
      m_choice->show();
      return true;
    case ParticipateSession:
      beginSession();
      return true;
    case TerminateSession:
      m_mirror.setMirroring(false);
      return true;
    case SetImplantNumbers:
      if (const auto* text = current<std::string>(event)) applyRemoteImplantNumbers(*text);
      return true;
    case SetMousePos:
      // A partner who moves the mouse in our views wants to see what we do.
      if (current<std::string>(event)) m_mirror.setMirroring(true);
      return true;
    case SetSlicePos:
      if (const auto* record = current<RemoteSlice>(event)) applyRemoteSlicePosition(*record);
      return true;
    case SetAbutmentParams:
      if (const auto* record = current<RemoteAbutment>(event)) applyRemoteAbutmentParams(*record);
      return true;
    case InsertNewImplant:
      if (const auto* text = current<std::string>(event)) applyRemoteInsertImplant(*text);
      return true;
    // Written with its class, because a type of the same name exists in the global namespace.
    case CTarveluneEvent::RCNerveCommand:
      if (const auto* bytes = current<std::string>(event)) applyRemoteNerveCommand(*bytes);
      return true;
    default:
      return false;
  }
}

// Two checks come before any change: the message must belong to the running session, and the id in
// its text must be the partner's. Entering only records the partner; leaving and rejecting both
// hide the window and stop mirroring.
void RemoteReplay::sessionMessage(const CTarveluneEvent& event) {
  const auto* text = current<std::string>(event);
  if (!text) return;
  if (!isFromPartner(*text)) {
    logfile::diagnostics() << "a session message in the name of somebody else was dropped\n";
    return;
  }
  const auto& shell = m_doc.account().shell;
  switch (event.number()) {
    case EnterSession:
      m_partner.joined = true;
      if (m_window) m_window->remoteMouseBox()->hide();
      break;
    case LeaveSession: {
      // The case is the owner's, whose program saves what the two planned: this program's copy of
      // it is left as it was opened.
      const bool othersCase = m_doc.storage().isCaseOfOtherUser();
      if (m_window) m_window->hide();
      // The partner has gone: nothing more goes out or comes in.
      shell->clearSessionID();
      m_mirror.setMirroring(false);
      if (QTimer* check = m_doc.application().checkNewSaveTimer()) check->stop();
      m_doc.prompts().infoSlot(
          QCoreApplication::translate("Remote_Control", "Your remote partner left the session."),
          {}, true);
      // Applies only to a case of another user: the program closes without keeping the changes.
      // With a case of one's own it stays open, and the modified flag is left as it is.
      if (othersCase) {
        m_doc.session().SetModifiedFlag(false);
        m_doc.window().writeSettings();
        m_doc.window().ForceToClose();
        QCoreApplication::quit();
      }
      break;
    }
    default:
      // Reached for RejectSession, the only other number that handle() passes on. Here the session
      // is still to be ended through the shell, whereas after a leave only its id is cleared.
      if (m_window) m_window->hide();
      m_partner.refused = true;
      m_mirror.setMirroring(false);
      m_doc.prompts().infoSlot(QCoreApplication::translate(
          "Remote_Control", "Your remote partner rejected assistance."));
      shell->endSession();
  }
}

// False means that no session has begun yet, as the window is made by beginSession().
bool RemoteReplay::showSessionWindow() {
  if (!m_window) return false;
  m_window->show();
  m_window->raise();
  return true;
}

// The window outlives a session and is used again for the next one, so its statistics are reset at
// each start.
void RemoteReplay::beginSession() {
  if (!m_window) {
    m_window = std::make_unique<DlgRemoteControl>();
    m_window->setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  }
  m_window->resetStatistics();
  m_window->remoteMouseBox()->setEnabled(false);
  // Stopped for the session; the timer is null when the application has none.
  if (QTimer* check = m_doc.application().checkNewSaveTimer()) check->stop();
  m_mirror.setMirroring(true);
}

void RemoteReplay::countTraffic(const CTarveluneEvent& event) {
  // Traffic reported before the first session has no window to be shown in and is not counted.
  if (!m_window) return;
  // The payload must hold exactly a std::int64_t, since any_cast by value throws for another type.
  // For PendingCommands this first number is the count of commands and the second is not used.
  const auto first = static_cast<unsigned long>(std::any_cast<std::int64_t>(event.payload()));
  const auto second = static_cast<unsigned long>(event.count());
  if (event.number() == BytesRead) m_window->incBytesRead(first, second);
  if (event.number() == BytesSent) m_window->incBytesSent(first, second);
  if (event.number() == PendingCommands) m_window->setPendingCommands(static_cast<long>(first));
}

// The object is moved first and checked against the canals afterwards, with the same transform, so
// that the check concerns the new place.
void RemoteReplay::applyRemoteObjectTransform(const RemoteTransform& record) {
  const MirroringPause pause(m_mirror);
  m_doc.objects().setObjectTransformByUuid(record.objectId, record.xform,
                                           static_cast<ViewType>(record.viewType));
  // The warning about the canals is to be of the implant where the partner left it.
  if (m_doc.nerves().checkMovedObject(record.objectId, record.xform)) {
    logfile::diagnostics() << "starting remote Nerve Collision Detection\n";
  }
}

// The command is judged before mirroring is paused or anything runs; a refused one leaves only a
// line in the log.
void RemoteReplay::applyRemoteGuiCommand(const RemoteGuiCommand& record) {
  const auto command = static_cast<oxaGuiCommand>(record.command);
  if (!isForwarded(command)) {
    logfile::diagnostics() << "remote command not run: " << guiCommandToStdString(command) << '\n';
    return;
  }
  const MirroringPause pause(m_mirror);
  m_doc.executeCommand(command, record.state, record.objectId,
                       static_cast<oxaGuiCommand>(record.relatedCommand), false,
                       QString::fromStdString(record.text));
}

// The text is turned back into an undo command. When no reader can make one of it, nothing
// happens.
void RemoteReplay::applyRemoteAction(const std::string& text) {
  const MirroringPause pause(m_mirror);
  Workflow& workflow = m_doc.workflow();
  if (std::unique_ptr<oxaUndoCommandBase> action =
          workflow.actionReaders().createActionFromStream(text)) {
    // push() takes ownership and at once calls the command's redo(), which is what carries the
    // action out. It therefore has to happen while the pause lives. The user can undo the
    // partner's action like one of their own.
    workflow.getUndoStack().push(action.release());
  }
}

void RemoteReplay::applyRemoteBiteSpline(const std::string& text) {
  const MirroringPause pause(m_mirror);
  m_doc.anatomy().applyRemoteBiteSpline(text);
}

// removeObjectById fills the record with what it took out. It is kept under the object's id, as a
// later restore message brings nothing but that id.
void RemoteReplay::applyRemoteRemoveObject(const std::string& id) {
  const MirroringPause pause(m_mirror);
  ONX_Model_Object record;
  m_doc.objects().removeObjectById(record, uuidOf(id));
  // An empty record, or one of another object, is not kept, so that a restore can't bring back
  // something else.
  if (record.m_object && record.m_object->ModelObjectId() == uuidOf(id)) {
    m_removed[uuidOf(id)] = record;
  }
}

// Only objects removed by a message of the partner can be restored here, as m_removed is filled
// nowhere else.
void RemoteReplay::applyRemoteRestoreObject(const std::string& id) {
  const auto removed = m_removed.find(uuidOf(id));
  if (removed == m_removed.end()) {
    logfile::diagnostics() << "the partner restored an object that was not removed here\n";
    return;
  }
  const MirroringPause pause(m_mirror);
  m_doc.objects().restoreObject(removed->second.m_object.get(),
                                removed->second.m_attributes.m_layer_index);
  // Erased last, since restoreObject reads from this entry. A second restore of the same id then
  // ends in the log instead of adding the object twice.
  m_removed.erase(removed);
}

void RemoteReplay::applyRemoteWindowLevel(const RemoteWindowLevel& record) {
  const MirroringPause pause(m_mirror);
  m_doc.sliceViews().windowLevel().setWindowLevel(record.window, record.level, false);
}

void RemoteReplay::applyRemoteCamera(const std::string& text) {
  const MirroringPause pause(m_mirror);
  applyCameraState(m_doc.sliceViews().group(), text);
}

// Reads the text that RemoteMirror::sendRemoteImplantNumbers writes. From "3;6;id; 2;0;1" it takes
// quadrant 3, position 6, kit 2 and abutment type 1; the fifth field only counts towards the six.
void RemoteReplay::applyRemoteImplantNumbers(const std::string& text) {
  const MirroringPause pause(m_mirror);
  const std::vector<QString> fields = splitWString(QString::fromStdString(text), ";");
  if (fields.size() != 6) return;
  const ON_UUID id = ON_UuidFromString(fields[2].trimmed().toStdString());
  if (auto* implant = oxaImplant::Cast(m_doc.session().model().findObjectByUuid(id))) {
    // toInt gives 0 for text that is no number. The tooth is set before the kit is judged, so the
    // message below asks an implant that already has its new numbers. Tooth and abutment type are
    // taken even when the kit is not.
    implant->quadrant = fields[0].trimmed().toInt();
    implant->position = fields[1].trimmed().toInt();
    const int kit = fields[3].trimmed().toInt();
    // Another kit in its place would be drilled by: the user is told that the two differ.
    if (const ImplantEnvironment& environment = ImplantEnvironment::current();
        environment.catalogue && !hasSurgicalKit(environment.kitNames(), kit)) {
      m_doc.prompts().infoSlot(
          QCoreApplication::translate("Remote",
                                      "Your remote partner chose the surgical kit %1 for implant "
                                      "%2, which your catalogue does not have. The implant keeps "
                                      "its kit here.")
              .arg(kit)
              .arg(implant->getFdiNumber()));
    } else {
      // Also reached when no catalogue is loaded: the kit is then taken unchecked.
      implant->setSurgicalKit(kit);
    }
    implant->setAbutmentType(fields[5].trimmed().toInt());
    m_doc.implants().refreshInViews(*implant);
  }
  // Requested even when no implant has the id.
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::TeethList | Refresh::RenderAll);
}

// Reads the fields in the order in which RemoteMirror::sendRemoteInsertImplant writes them.
void RemoteReplay::applyRemoteInsertImplant(const std::string& text) {
  const MirroringPause pause(m_mirror);
  // split() keeps empty parts, so a blank series, for instance, does not shift the fields behind
  // it.
  const QStringList fields = QString::fromStdString(text).split(';');
  // The first eleven fields, up to the body's id, are required; surface and the two order codes
  // may be absent.
  if (fields.size() < 11) return;
  // Counts from 1, while fields[] counts from 0: field(10), the implant's id, is fields[9], and
  // the quadrant in fields[4] is the fifth field.
  const auto field = [&](int number) { return fields[number - 1].toStdString(); };
  // An absent field becomes nullopt, which stays distinct from one that was sent empty.
  const auto optional = [&](int number) {
    return fields.size() >= number ? std::optional(field(number)) : std::nullopt;
  };
  const PartnerImplant description{
      .quadrant = fields[4].trimmed().toInt(),
      .position = fields[5].trimmed().toInt(),
      .company = field(1),
      .series = field(2),
      .length = field(3),
      .diameter = field(4),
      .surface = optional(12),
      .orderCode = optional(13),
      .abutmentOrderCode = optional(14),
      .implantId = field(10),
      .bodyId = field(11),
      .point = Point3d(fields[6].toDouble(), fields[7].toDouble(), fields[8].toDouble())};
  // On failure the user is shown the first four fields: company, series, length and diameter.
  if (!m_doc.implants().takePartnerImplant(description)) {
    const QString article = QStringList(fields.mid(0, 4)).join(' ');
    m_doc.prompts().show(
        {.text = QCoreApplication::translate("Remove",
                                             "Remote insertion of an Implant of type %1 failed")
                     .arg(article),
         .title = QCoreApplication::translate("Remove", "Remote insert an Implant"),
         .icon = QMessageBox::Critical,
         .buttons = QMessageBox::Ok});
  }
  m_doc.ui().request(Refresh::MiddleToolbars);
}

void RemoteReplay::applyRemoteNerveCommand(const std::string& bytes) {
  // The leading :: picks the global type, as the using enum above also brings in an event number
  // of this name. The bytes are read in full before the case is touched, so a message cut short
  // can't leave half an edit.
  const std::optional<::RCNerveCommand> command = readNerveCommand(bytes);
  if (!command) {
    logfile::diagnostics() << "a remote nerve edit whose values are cut short was dropped\n";
    return;
  }
  const MirroringPause pause(m_mirror);
  // The pointer leads into the local optional and is valid only until this method returns.
  m_doc.nerves().applyRemoteNerveEdit(&*command);
}

void RemoteReplay::applyRemoteSlicePosition(const RemoteSlice& record) {
  CTarveluneView* view = m_doc.sliceViews().getViewByType(static_cast<ViewType>(record.viewType));
  // No view of that type here means nothing to follow, and the message has no effect.
  if (!view) return;
  const MirroringPause pause(m_mirror);
  view->setSliceNumber(record.slice);
  // Only an axial slice moves the bite plane, and the new slice number must be set before the
  // plane is aligned.
  if (record.viewType == int(ViewType::Axial)) m_doc.anatomy().alignBitePlaneToSliceCrossing(false);
  view->fitPlaneWidgetToCursor();
  m_doc.ui().request(Refresh::RenderSlices | Refresh::Render3D);
}

// The four measures are set together and the views refreshed once after them. An implant that is
// not in this case is passed over without a message.
void RemoteReplay::applyRemoteAbutmentParams(const RemoteAbutment& record) {
  auto* implant = oxaImplant::Cast(m_doc.session().model().findObjectByUuid(record.implantId));
  if (!implant) return;
  const MirroringPause pause(m_mirror);
  // Taken whether or not a view here has the focus: the two cases are to stay alike.
  implant->setDiamAbutment(record.diameter);
  implant->setLength1Abutment(record.length1);
  implant->setLength2Abutment(record.length2);
  implant->setAngleAbutment(record.angle);
  m_doc.implants().refreshInViews(*implant);
  // The setters are followed by an explicit mark, so the case counts as changed by the partner's
  // edit too.
  m_doc.session().SetModifiedFlag(true);
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::RenderAll);
}
