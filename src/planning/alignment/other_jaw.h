#pragma once

#include <optional>

#include "anatomy/jaw_split.h"
#include "registration/iso_level_fit.h"

class CTarveluneDoc;

/// In a CT of both jaws, where the rows of teeth meet: looked for only about the occlusion spline,
/// which is drawn on the teeth, or else near the bite plane, so that no gap far below or above
/// them, such as the one under the chin, is taken for it; without either, in the whole CT. None
/// where the CT shows one row of teeth, or no split is sure.
std::optional<JawSplit> findCaseJawSplit(const CTarveluneDoc& doc);

/// The plane of the split, a little into the other jaw from the current one, its normal pointing
/// there.
doFitMesh::OtherJaw otherJawOf(const JawSplit& split, bool upperCase);
