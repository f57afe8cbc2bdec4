#include "app/remote/remote_mirror.h"

#include <charconv>

#include "comm/remote/remote_envelope.h"
#include "comm/shell_interface.h"
#include "implants/implant.h"
#include "planning/account_settings.h"
#include "planning/tarvelune_doc.h"

namespace {

template <class Value>
void appendBytes(std::string& message, const Value& value) {
  message.append(reinterpret_cast<const char*>(&value), sizeof value);
}

/// Six significant digits, as printf's "%g" writes them in the C locale.
std::string decimal(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return std::string(text, end.ptr);
}

}  // namespace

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

void RemoteMirror::sendRemoteImplantNumbers(const oxaImplant& implant) {
  send("setImplantNumbers=" + std::to_string(implant.quadrant) + ";" +
           std::to_string(implant.position) + ";" + ON_UuidToString(implant.ModelObjectId()) +
           "; " + std::to_string(implant.getSurgicalKitEnum()) + ";0;" +
           std::to_string(implant.getAbutmentType()),
       false);
}
