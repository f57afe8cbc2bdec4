#include "planning/remote_xform.h"

#include "planning/anatomy/nerve_canals.h"
#include "planning/case/case_session.h"
#include "planning/remote_mirror.h"
#include "planning/tarvelune_doc.h"

void sendRemoteXForm(CTarveluneDoc& doc, const ON_UUID& object, const ON_Xform& placement,
                     ViewType view, int flag, bool throttle) {
  // Not only in the implant step: wherever an implant can be moved, the nerves are checked.
  if (doc.session().isLowerJaw()) doc.nerves().startCollisionCheck(object, placement);
  if (IRemoteMirror* partner = doc.remoteMirror()) {
    partner->sendRemoteXForm(object, placement, view, flag, throttle);
  }
}
