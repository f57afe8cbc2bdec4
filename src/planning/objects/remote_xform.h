#pragma once

#include "kernel/archive/uuid.h"
#include "widgets/view_type.h"

class CTarveluneDoc;
struct ON_Xform;

/// Every move of an object ends here. While the lower jaw is planned, an implant is checked against
/// the nerve canals in its new placement, whether or not a partner follows; then a partner in a
/// remote session gets the placement, with `throttle` at most once every 500 ms.
void sendRemoteXForm(CTarveluneDoc& doc, const ON_UUID& object, const ON_Xform& placement,
                     ViewType view, int flag, bool throttle);
