#include "guide/split/template_split.h"

#include "kernel/base/log.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/boolean/mesh_measures.h"

namespace {

bool isSolid(const std::unique_ptr<CFlatMesh>& mesh) {
  return mesh && mesh->getNumberOfPolygons() > 0 && mesh->isClosed() && mesh->isManifold();
}

}  // namespace

void refineReductionSurface(CFlatMesh& surface) {
  for (int pass = 0; pass < 3; ++pass) surface.subdivide(false);
}

TemplateSplit splitTemplate(const CFlatMesh& templateMesh, const CFlatMesh& reductionSurface) {
  TemplateSplit split;
  CFlatMesh flipped = reductionSurface;
  flipped.flipAllPolygons();
  if (logfile::isLogging()) {
    reductionSurface.writePolFile(logfile::debugPath("rguide-surface.pol"));
    templateMesh.writePolFile(logfile::debugPath("rguide-A.pol"));
    flipped.writePolFile(logfile::debugPath("rguide-B.pol"));
  }
  std::string reason;
  auto front = meshBoolean(&templateMesh, &reductionSurface, kDifference, nullptr, 1.75,
                           kKeepStrays, &reason);
  auto back = isSolid(front) ? meshBoolean(&templateMesh, &flipped, kDifference, nullptr, 1.75,
                                           kKeepStrays, &reason)
                             : nullptr;
  if (!isSolid(front) || !isSolid(back)) {
    split.failure = reason.empty()
                        ? "The reduction surface does not cut the template into two closed parts."
                        : "The template cannot be split along the reduction surface: " + reason;
    return split;
  }
  // A surface that passes the template by leaves it whole on one side.
  const double whole = meshVolume(templateMesh);
  if (!(meshVolume(*front) < 0.999 * whole && meshVolume(*back) < 0.999 * whole)) {
    split.failure = "The reduction surface does not cut across the template.";
    return split;
  }
  split.templatePart = std::move(front);
  split.reductionGuide = std::move(back);
  return split;
}
