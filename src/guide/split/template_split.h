#pragma once

#include <memory>
#include <string>

class CFlatMesh;

/// Smooths a reduction surface for cutting: three subdivisions along its normals.
void refineReductionSurface(CFlatMesh& surface);

struct TemplateSplit {
  /// In front of the surface, where its normals point; the template proper.
  std::unique_ptr<CFlatMesh> templatePart;
  /// Behind it.
  std::unique_ptr<CFlatMesh> reductionGuide;
  /// Why there is no split, for the user; both parts are then null.
  std::string failure;
  bool ok() const { return failure.empty(); }
};

/// Cuts the template in two along the reduction surface, which must reach across it. Each part is
/// closed, or there is no split at all.
TemplateSplit splitTemplate(const CFlatMesh& templateMesh, const CFlatMesh& reductionSurface);
