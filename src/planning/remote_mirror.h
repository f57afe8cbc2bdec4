#pragma once

#include <QString>
#include <string>

#include "kernel/archive/uuid.h"
#include "kernel/archive/xform.h"
#include "support/commands/gui_command.h"
#include "widgets/view_type.h"

/// Where the user's actions go while a partner follows them in a remote session.
struct RCNerveCommand;
class CTarveluneView;
class oxaImplant;

class IRemoteMirror {
 public:
  /// `text` is the executor's text argument, such as a colour.
  virtual void sendRemoteGuiCommand(oxaGuiCommand command, int state, const ON_UUID& objectId,
                                    oxaGuiCommand relatedCommand, const QString& text) = 0;
  /// The text of an undo command; it may hold zero bytes.
  virtual void sendRemoteAction(const std::string& text) = 0;
  virtual void sendRemoteWindowLevel(double /*window*/, double /*level*/) {}
  virtual void sendRemoteSliceNumber(int /*slice*/, ViewType /*view*/) {}
  /// "LowerJaw " or "UpperJaw " and the spline's text. While a drag goes on (`throttled`), at most
  /// one such text every half second reaches the partner.
  virtual void sendRemoteBiteSpline(const std::string& /*text*/, bool /*throttled*/) {}
  /// With `throttle` at most one message every 500 ms.
  virtual void sendRemoteNerveCommand(const RCNerveCommand& /*command*/, bool /*throttle*/) {}
  virtual void sendRemoteXForm(const ON_UUID& /*object*/, const ON_Xform& /*placement*/,
                               ViewType /*view*/, int /*flag*/, bool /*throttle*/) {}
  /// The object has left the case; the partner takes it out too.
  virtual void sendRemoteRemoveObject(const ON_UUID& /*object*/) {}
  /// A removed object is back; the partner restores it from its own removal.
  virtual void sendRemoteUnRemoveObject(const ON_UUID& /*object*/) {}
  /// The implant's tooth, kit and abutment type.
  virtual void sendRemoteImplantNumbers(const oxaImplant& /*implant*/) {}
  /// The view's camera, after the user turned, panned or zoomed it; `throttle` while a drag goes
  /// on.
  virtual void forwardInteractionToRemote(const CTarveluneView& /*view*/, bool /*throttle*/) {}
  /// A new implant, or one of another article: what it is, its ids and where it stands.
  virtual void sendRemoteInsertImplant(const oxaImplant& /*implant*/) {}

 protected:
  ~IRemoteMirror() = default;
};
