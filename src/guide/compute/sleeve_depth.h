#pragma once

#include "guide/compute/guide_snapshot.h"

class CFlatMesh;

/// How deep the bottom of the implant's sleeve lies in the model scan: the most, over its middle
/// and its outer rim, by which the scan's surface stands over it along the implant's axis, met
/// from within (the scan's facets facing out); 0 where the bottom lies clear of it, and where only
/// a few points of its rim lie within. The template cannot be seated with a sleeve that is sunk
/// into the gum or a tooth.
double sleeveDepthInScan(const CFlatMesh& scan, const GuideImplantSnapshot& implant);
