/*
 * Finds the reduction guides of one jaw among the current version's meshes by their user data
 * names, preferring exact names over looser ones.
 */
#include "casefile/document/reduction_guides.h"

#include <algorithm>
#include <functional>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"

// Rules out only the other jaw's name, so a guide whose name gives no side counts for both jaws.
bool isReductionGuideOf(const QString& name, bool upperJaw) {
  return name.contains(QLatin1String(kUnsidedReductionGuideName)) &&
         !name.contains(QLatin1String(kReductionGuideNames.forJaw(!upperJaw)));
}

std::vector<oxaPolyData*> findReductionGuides(const oxaDocument& document, bool upperJaw) {
  const std::vector<oxaPolyData*> surfaces = document.getPolyDataList(Scope::CurrentVersion);
  const QLatin1String own(kReductionGuideNames.forJaw(upperJaw));
  const auto keep = [&](const auto& fits) {
    std::vector<oxaPolyData*> kept;
    std::ranges::copy_if(surfaces, std::back_inserter(kept), fits);
    return kept;
  };
  std::vector<oxaPolyData*> found =
      keep([&](const oxaPolyData* surface) { return getObjectUserDataNameW(surface) == own; });
  // One exact match is enough to leave out all loosely named guides; the wider test runs only when
  // there is none.
  if (!found.empty()) return found;
  return keep([upperJaw](const oxaPolyData* surface) {
    return isReductionGuideOf(getObjectUserDataNameW(surface), upperJaw);
  });
}
