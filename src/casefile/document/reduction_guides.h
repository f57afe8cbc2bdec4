#pragma once

#include <QString>

#include <vector>

#include "support/dental/object_names.h"

class oxaDocument;
class oxaPolyData;

/// The reduction guide computed with the jaw's template, printed beside it.
inline constexpr JawObjectNames kReductionGuideNames{"RGuideLJ", "RGuideUJ"};
/// What a case stored before the guides had a jaw names its guide: a name that holds this and
/// neither jaw's guide name.
inline constexpr char kUnsidedReductionGuideName[] = "RGuide";

/// Whether the name is that of the jaw's reduction guide or of one that names no jaw.
bool isReductionGuideOf(const QString& name, bool upperJaw);

/// The reduction guides of the current version printed beside the jaw's template, in the case's
/// order: the one named for the jaw, or where there is none, those that name no jaw.
std::vector<oxaPolyData*> findReductionGuides(const oxaDocument& document, bool upperJaw);
