#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/base/vertex.h"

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
  /// Where a surface that ends within the template leaves it uncut: of a sample of the template's
  /// corners, those that no line along the surface's normal brings onto it.
  std::vector<Point3d> uncut;
  /// Where the surface passes the template by: true where the template lies in front of it, so
  /// that the surface passes on the jaw's side of it (below it in a lower jaw), false where behind;
  /// none where that cannot be told.
  std::optional<bool> passesBelow;
  bool ok() const { return failure.empty(); }
};

/// The surface's normal as a whole, weighted by area; zero where it has none.
Vec3f meanNormal(const CFlatMesh& surface);

/// Of a sample of some thousand of the template's corners, those that no line along the surface's
/// normal brings onto it: where a surface that ends within the template leaves it uncut.
std::vector<Point3d> uncutCorners(const CFlatMesh& templateMesh, const CFlatMesh& surface);

/// Cuts the template in two along the reduction surface, which must reach across it. Each part is
/// closed, or there is no split at all.
TemplateSplit splitTemplate(const CFlatMesh& templateMesh, const CFlatMesh& reductionSurface);
