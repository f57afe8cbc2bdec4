#pragma once

#include "kernel/archive/xform.h"
#include "kernel/base/box.h"

struct SurgicalPlanEntry;
class oxaImplant;

/// What the slice views show of an implant on its page of the surgical plan: the implant with its
/// safety zone and 7.5 mm beyond either end, in the case's coordinates. Bounds all eight corners of
/// the turned box, so that a tilted implant stays inside.
Box3d implantViewBounds(const ON_Xform& placement, double safetyRadius, double length);

/// The implant as its pages print it, at `position` in the case's tooth notation.
SurgicalPlanEntry surgicalPlanEntryOf(const oxaImplant& implant, int ordinal, int position);
