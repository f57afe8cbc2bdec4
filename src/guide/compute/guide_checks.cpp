#include "guide/compute/guide_checks.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include "guide/compute/clearance.h"
#include "kernel/base/transformation.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

QString tr(const char* text, const char* disambiguation = nullptr, int n = -1) {
  return QCoreApplication::translate("StentConstruction", text, disambiguation, n);
}

}  // namespace

QString sleeveSupportName(int tooth) { return tr("the sleeve support of tooth %1").arg(tooth); }

// Where the scan is rougher than its offset can follow, the template may come too near it. The
// mucosal plates keep a clearance of their own, which their computation checks.
void warnWhereTooNear(const CFlatMesh& guide, const CFlatMesh& scan, const QString& what,
                      std::vector<QString>& warnings) {
  const double approach = nearestApproach(guide, scan, kScanClearance);
  if (approach < 0.5 * kScanClearance) {
    warnings.push_back(tr("%1 comes as near as %2 mm to the model scan, within its clearance of "
                          "%3 mm: check that it seats there.")
                           .arg(what)
                           .arg(approach, 0, 'f', 3)
                           .arg(kScanClearance));
  }
}

// Over a hole of the scan the template rests on the hole's flat closing, which may lie inside the
// tooth or gum that the scan missed. A facet that rests there and not on the scan tells it: the
// closing's facets span the hole, and so do the template's facets on them.
void warnWhereOverGaps(const CFlatMesh& guide, const CFlatMesh& scan,
                       const std::vector<ScanGap>& gaps, const QString& what,
                       std::vector<QString>& warnings) {
  if (gaps.empty()) return;
  const double reach = 2 * kScanClearance;
  CFlatMesh centres;
  for (int polygon = 0; polygon < guide.getNumberOfPolygons(); ++polygon) {
    centres.addVertex(guide.getPolygonCentroid(polygon));
  }
  const std::vector<double> toScan = vertexDistances(centres, scan, reach);
  Box3f around = guide.getBoundingBox();
  around.widen(float(reach));
  double widest = 0;
  for (const ScanGap& gap : gaps) {
    if (gap.width <= widest || !around.intersects(gap.patch->getBoundingBox())) continue;
    const std::vector<double> toGap = vertexDistances(centres, *gap.patch, reach);
    for (std::size_t k = 0; k < toGap.size(); ++k) {
      if (toGap[k] < reach && toScan[k] >= reach) {
        widest = gap.width;
        break;
      }
    }
  }
  if (widest > 0) {
    warnings.push_back(tr("%1 rests on a hole of %2 mm in the model scan, where the scan has no "
                          "surface: there it may reach into the tooth or the gum. Check that it "
                          "seats there.")
                           .arg(what)
                           .arg(widest, 0, 'f', 1));
  }
}

// The repairs close what they can; an edge left open is named by its length, so that the user
// sees how far the part is from printable.
void warnWhereOpen(const CFlatMesh& part, const QString& what, std::vector<QString>& warnings) {
  if (part.isClosed()) return;
  CFlatMesh edges(part);
  edges.computePolygonEdges();
  warnings.push_back(tr("%1 is not a closed body: %2 mm of its edges are open. It is not "
                        "suitable for production.")
                         .arg(what)
                         .arg(boundaryLength(&edges), 0, 'f', 1));
}

// A part that does not hang together with the template would fall off when it is printed. The
// template is the part of the most volume: a loose plate may have more polygons than all of it.
void keepLargestPart(std::unique_ptr<CFlatMesh>& guide,
                     const std::vector<GuideImplantSnapshot>& implants,
                     const std::vector<GuidePiece>& pieces, std::vector<QString>& warnings) {
  auto parts = guide->splitIntoComponents();
  if (parts.size() < 2) return;
  std::vector<double> volumes;
  for (const auto& part : parts) volumes.push_back(std::abs(meshVolume(*part)));
  const auto largest = parts.begin() + (std::ranges::max_element(volumes) - volumes.begin());
  int loose = 0;
  int loosePolygons = 0;
  for (auto part = parts.begin(); part != parts.end(); ++part) {
    if (part == largest) continue;
    const Box3f own = (*part)->getBoundingBox();
    Box3f box = own;
    box.widen(0.5f);
    QString held;
    for (const GuideImplantSnapshot& implant : implants) {
      const C3DTransformation placement(implant.placement.data());
      const double middle = implant.sleeve.sleeve.distance + 0.5 * implant.sleeve.sleeve.length;
      const Point3d centre = placement.transformVertex(Point3d{0, 0, middle});
      if (box.contains(Point3f(centre))) held = sleeveSupportName(implant.toothNumber);
    }
    // An element that joins nothing is left whole, or for the most part, by the scan and bores.
    const double volume = volumes[part - parts.begin()];
    for (const GuidePiece& piece : pieces) {
      Box3f around = piece.box;
      around.widen(0.5f);
      if (held.isEmpty() && around.contains(own.min) && around.contains(own.max) &&
          volume > 0.25 * piece.volume) {
        held = piece.name;
      }
    }
    if (held.isEmpty()) {
      ++loose;
      loosePolygons += (*part)->getNumberOfPolygons();
    } else {
      held[0] = held[0].toUpper();
      warnings.push_back(tr("%1 is not joined to the template and was left out.").arg(held));
    }
  }
  if (loose > 0) {
    warnings.push_back(tr("%n loose part(s) of %1 polygons in all are not joined to the template "
                          "and were left out.",
                          nullptr, loose)
                           .arg(loosePolygons));
  }
  guide = std::move(*largest);
}
