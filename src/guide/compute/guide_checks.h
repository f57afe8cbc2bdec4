#pragma once

// What a computed template is checked for before it is handed on: each finding is a warning for
// the user, who decides whether the template can be used.

#include <QString>

#include <memory>
#include <vector>

#include "guide/compute/guide_snapshot.h"
#include "guide/compute/scan_preparation.h"
#include "kernel/base/box.h"

class CFlatMesh;

/// Where an element's solid was and how large, to name a part of the template that is left out.
struct GuidePiece {
  Box3f box;
  double volume = 0;
  QString name;
};

/// How the user is told of the support of the implant at the tooth (FDI number).
QString sleeveSupportName(int tooth);

/// Warns where `guide`, named `what`, comes nearer to the scan than half the scan's clearance.
void warnWhereTooNear(const CFlatMesh& guide, const CFlatMesh& scan, const QString& what,
                      std::vector<QString>& warnings);
/// Warns where it rests on the closing of one of the scan's wide holes rather than on the scan.
void warnWhereOverGaps(const CFlatMesh& guide, const CFlatMesh& scan,
                       const std::vector<ScanGap>& gaps, const QString& what,
                       std::vector<QString>& warnings);
/// Warns when the part is not closed, with the length of its open edges.
void warnWhereOpen(const CFlatMesh& part, const QString& what, std::vector<QString>& warnings);
/// Keeps the template's part of the most volume and warns of each other part left out, named by
/// the implant's support or the element that it holds.
void keepLargestPart(std::unique_ptr<CFlatMesh>& guide,
                     const std::vector<GuideImplantSnapshot>& implants,
                     const std::vector<GuidePiece>& pieces, std::vector<QString>& warnings);
