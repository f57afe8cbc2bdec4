/*
 * Turns the user's actions into messages such as "SetSliceNumber=42 1" and queues them on the
 * account's shell connection. The senders hand their message to send(), where mirroring and
 * session are tested before anything is queued. The replay of a partner's messages switches the
 * same mirroring flag off while it works, so a sender called from within a replay queues nothing.
 */
#include "app/remote/remote_mirror.h"

#include <charconv>

#include "app/remote/nerve_message.h"
#include "comm/remote/remote_envelope.h"
#include "comm/shell_interface.h"
#include "implants/implant.h"
#include "planning/account_settings.h"
#include "planning/tarvelune_doc.h"
#include "views/camera_state.h"

namespace {

// Copies the value's bytes as they lie in memory, so the type must be trivially copyable and both
// sides need the same layout and byte order.
template <class Value>
void appendBytes(std::string& message, const Value& value) {
  message.append(reinterpret_cast<const char*>(&value), sizeof value);
}

/// As printf's "%g" writes them in the C locale, six significant digits unless said otherwise.
std::string decimal(double value, int digits = 6) {
  // Room enough: ten digits with sign, point and exponent, as in "-1.234567891e-308", take 17
  // characters.
  char text[40];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
  // to_chars writes no closing zero, so the length comes from end.ptr. 1234.5678 gives "1234.57"
  // with six digits and "1234.5678" with ten.
  return std::string(text, end.ptr);
}

}  // namespace

bool RemoteMirror::isFollowed() const {
  const auto& shell = m_doc.account().shell;
  return m_remoteMirroring && shell && shell->isSessionActive();
}

// True does not prove that the message was queued: with mirroring off there was nothing to send,
// which counts as success. False means that mirroring is on but no session runs.
bool RemoteMirror::send(const std::string& message, bool throttle) {
  if (!m_remoteMirroring) return true;
  const auto& shell = m_doc.account().shell;
  if (!shell || !shell->isSessionActive()) return false;
  shell->queueRemoteMessage(message, throttle);
  return true;
}

void RemoteMirror::sendRemoteGuiCommand(oxaGuiCommand command, int state, const ON_UUID& objectId,
                                        oxaGuiCommand relatedCommand, const QString& text) {
  send("GuiCommand=" + guiCommandPayload(guiCommandToStdString(command), state,
                                         ON_UuidToString(objectId),
                                         guiCommandToStdString(relatedCommand), text.toStdString()),
       false);
}

void RemoteMirror::sendRemoteAction(const std::string& text) { send("Action=" + text, false); }

void RemoteMirror::sendRemoteWindowLevel(double window, double level) {
  send("SetWindowLevel=" + decimal(window) + " " + decimal(level), true);
}

void RemoteMirror::sendRemoteSliceNumber(int slice, ViewType view) {
  send("SetSliceNumber=" + std::to_string(slice) + " " + std::to_string(int(view)), true);
}

void RemoteMirror::sendRemoteBiteSpline(const std::string& text, bool throttled) {
  send("BiteSpline=" + text, throttled);
}

void RemoteMirror::sendRemoteXForm(const ON_UUID& object, const ON_Xform& placement, ViewType view,
                                   int flag, bool throttle) {
  std::string message = "SetXForm=";
  appendBytes(message, object);
  // The matrix is passed as an array, not as a pointer, so sizeof covers all its elements.
  appendBytes(message, placement.m_xform);
  appendBytes(message, static_cast<std::int32_t>(view));
  appendBytes(message, static_cast<std::int32_t>(flag));
  send(message, throttle);
}

void RemoteMirror::sendRemoteRemoveObject(const ON_UUID& object) {
  std::string message = "RemoveObject=";
  appendBytes(message, object);
  send(message, false);
}

void RemoteMirror::sendRemoteUnRemoveObject(const ON_UUID& object) {
  std::string message = "UnRemoveObject=";
  appendBytes(message, object);
  send(message, false);
}

// Six fields, for instance "3;6;id; 2;0;1". The 0 holds the fifth place, so that the abutment type
// arrives as the sixth; the receiver trims the blank before the kit.
void RemoteMirror::sendRemoteImplantNumbers(const oxaImplant& implant) {
  send("setImplantNumbers=" + std::to_string(implant.quadrant) + ";" +
           std::to_string(implant.position) + ";" + ON_UuidToString(implant.ModelObjectId()) +
           "; " + std::to_string(implant.getSurgicalKitEnum()) + ";0;" +
           std::to_string(implant.getAbutmentType()),
       false);
}

void RemoteMirror::sendRemoteInsertImplant(const oxaImplant& implant) {
  // The implant's own origin, moved to where it stands in the case.
  const ON_3dPoint shoulder = implant.getPlacement() * ON_3dPoint(0, 0, 0);
  std::string message = "InsertNewImplant=";
  for (const std::string& field :
       {implant.getCompany(), implant.getSeries(), implant.getLengthText(),
        implant.getDiameterText(), std::to_string(implant.quadrant),
        std::to_string(implant.position), decimal(shoulder.x, 10), decimal(shoulder.y, 10),
        decimal(shoulder.z, 10), ON_UuidToString(implant.ModelObjectId()),
        ON_UuidToString(implant.mesh.ModelObjectId()), implant.getSurfaceType(),
        implant.getOrderCode()}) {
    message += field + ";";
  }
  // The insertion has to go first: the two messages after it name the implant and its body by the
  // ids that it carries.
  if (!send(message + implant.getOrderCodeAbutment(), false)) return;
  sendRemoteImplantNumbers(implant);
  sendRemoteXForm(implant.mesh.ModelObjectId(), implant.getPlacement(), ViewType::Unassigned, 0,
                  false);
}

void RemoteMirror::sendRemoteNerveCommand(const RCNerveCommand& command, bool throttle) {
  send("RCNerveCommand=" + nerveCommandBytes(command), throttle);
}

void RemoteMirror::forwardInteractionToRemote(const CTarveluneView& view, bool throttle) {
  if (isFollowed()) send(getCameraState(view), throttle);
}
