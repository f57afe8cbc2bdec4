/*
 * Lets the case react to the finished move first, then passes the placement on unchanged, but only
 * when a remote mirror is present.
 */
#include "planning/objects/remote_xform.h"

#include "planning/objects/case_objects.h"
#include "planning/remote_mirror.h"
#include "planning/tarvelune_doc.h"

void sendRemoteXForm(CTarveluneDoc& doc, const ON_UUID& object, const ON_Xform& placement,
                     ViewType view, int flag, bool throttle) {
  doc.objects().afterObjectMoved(object, placement);
  if (IRemoteMirror* partner = doc.remoteMirror()) {
    partner->sendRemoteXForm(object, placement, view, flag, throttle);
  }
}
