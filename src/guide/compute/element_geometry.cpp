#include "guide/compute/element_geometry.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "guide/compute/template_file.h"
#include "guide/compute/tube_parts.h"
#include "guide/stent.h"
#include "kernel/base/data_point.h"
#include "kernel/boolean/repair/clean_mesh.h"
#include "kernel/boolean/repair/close_holes.h"
#include "kernel/boolean/repair/fine_facets.h"
#include "kernel/boolean/repair/mend_solid.h"
#include "kernel/boolean/unite_meshes.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/facetting/arc_length.h"
#include "kernel/nurbs/shapes/tube.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/spline/bezier_arc.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/nurbs/tessellation/tessellation.h"

namespace {

using Curve = std::unique_ptr<iTorv::NurbsSurf>;

QString tr(const char* text) { return QCoreApplication::translate("StentConstruction", text); }

// How many rings of polygons around a fault of a united element its mending takes out at most.
constexpr int kMendRings = 4;

Vector toVector(const Vec3d& v) { return {v[0], v[1], v[2]}; }

struct WorkPoint {
  Vec3d position;
  std::optional<Vec3d> normal;
  bool free = false;
  bool hasFoot() const { return normal && !free; }
};

struct Sizes {
  double footRadius;
  double footLength;
  double tubeRadius;
};

Sizes sizesOf(const GuideElementSnapshot& element) {
  GuideElementParameters p = element.parameters;
  if (element.kind == MucosaSupport) {
    p.footRadius = 0.25 * p.height;
    p.tubeRadius = 0.5 * p.height;
  }
  const double footLength = p.footDistance == 0 ? 1.3 * p.footRadius : p.footDistance;
  return {p.footRadius, footLength, p.tubeRadius};
}

std::unique_ptr<CFlatMesh> tessellate(const iTorv::NurbsSurf& surface, int perSpan) {
  auto mesh = std::make_unique<CFlatMesh>();
  meshFromNurbsSurfPerSpan(&surface, *mesh, perSpan, perSpan);
  mesh->mergeDuplicateVertices(1e-8);
  return mesh;
}

// The curve through the points; `params`, when given, receives each point's parameter on it.
Curve interpolate(const std::vector<WorkPoint>& points, bool closed,
                  std::vector<double>* params = nullptr) {
  CDataPointList list;
  for (const WorkPoint& point : points) list.append(CDataPoint(toVector(point.position)));
  Curve curve = interpolPoints(CDataPointSubset(list), kCentripetalParams, 3, false, closed);
  if (params) {
    params->clear();
    for (int i = 0; i < list.count(); ++i) params->push_back(list[i].uv[0]);
  }
  return curve;
}

double turnDegrees(const Vec3d& a, const Vec3d& b) {
  const double la = a.length(), lb = b.length();
  const double cosine = la > 0 && lb > 0 ? std::clamp(dot(a, b) / (la * lb), -1.0, 1.0) : 0.0;
  return std::acos(cosine) * 180 / std::numbers::pi;
}

std::vector<int> findCorners(const std::vector<WorkPoint>& points, double threshold) {
  std::vector<int> corners;
  for (int i = 1; i + 1 < std::ssize(points); ++i) {
    const Vec3d before = points[i].position - points[i - 1].position;
    const Vec3d after = points[i + 1].position - points[i].position;
    if (turnDegrees(before, after) > threshold) corners.push_back(i);
  }
  return corners;
}

// Collects what an element is made of: the preview appends everything into one mesh, the final
// build keeps each closed part for the union.
class Builder {
 public:
  Builder(const ElementBuildOptions& options, NurbsCurves* curves)
      : m_options(options), m_curves(curves) {}

  void keepCurve(Curve curve) {
    if (m_curves && curve) m_curves->push_back(std::move(curve));
  }

  void previewSurface(const iTorv::NurbsSurf* surface, int perSpan) {
    if (surface) meshFromNurbsSurfPerSpan(surface, m_preview, perSpan, perSpan);
  }

  void previewSphere(const Vec3d& centre, double radius) {
    previewSurface(sphereSurface(toVector(centre), radius).get(), 2);
  }

  CFlatMesh& preview() { return m_preview; }
  const ElementBuildOptions& options() const { return m_options; }

 private:
  ElementBuildOptions m_options;
  NurbsCurves* m_curves;
  CFlatMesh m_preview;
};

ElementBuild unite(std::vector<std::unique_ptr<CFlatMesh>> parts, const QString& what,
                   const CFlatMesh* scan) {
  std::vector<const CFlatMesh*> pointers;
  for (const auto& part : parts) pointers.push_back(part.get());
  MeshUnion united = uniteMeshes(pointers);
  if (united.failed()) {
    return {nullptr,
            tr("%1 could not be united: %2").arg(what, QString::fromStdString(united.failure))};
  }
  mendUnitedElement(*united.mesh, scan);
  return {std::move(united.mesh), {}};
}

// Why the parts of the tube round an arch's curve, or a wire's or clamp's, could not be made.
QString tooTightOrUnmade(TubeParts::Failure failure, bool arch, const QString& name,
                         double radius) {
  if (failure == TubeParts::Failure::tooTight) {
    return (arch ? tr("The arch %1 bends more tightly than its radius of %2 mm along too much of "
                      "its length to be made without crossing itself. Move its points further "
                      "apart or make it thinner.")
                 : tr("The tube of %1 bends more tightly than its radius of %2 mm along too much "
                      "of its length to be made without crossing itself. Move its points further "
                      "apart or make it thinner."))
        .arg(name)
        .arg(radius);
  }
  return (arch ? tr("The arch %1 could not be made into a tube.")
               : tr("The tube of %1 could not be made."))
      .arg(name);
}

// Where the arch bends tighter than its radius, its tube's surface would cross itself: there it is
// made of pieces to unite.
ElementBuild buildFinalArch(const iTorv::NurbsSurf& curve, const iTorv::NurbsSurf& tube,
                            double radius, int perSpan, const QString& name,
                            const CFlatMesh* scan) {
  const std::vector<CurveStretch> tight = findTightStretches(curve, radius);
  if (tight.empty()) return {tessellate(tube, perSpan), {}};
  TubeParts parts = tubePartsAround(curve, radius, tight, perSpan);
  if (parts.failure == TubeParts::Failure::none) return unite(std::move(parts.meshes), name, scan);
  return {nullptr, tooTightOrUnmade(parts.failure, true, name, radius)};
}

ElementBuild buildBridge(const GuideElementSnapshot& element, std::vector<WorkPoint> points,
                         Builder& builder) {
  const Sizes sizes = sizesOf(element);
  const double t = sizes.tubeRadius;
  const double u = -0.2 * t;
  const bool final = builder.options().final;
  Curve curve;
  if (points.size() == 2) {
    if (!points[0].normal || !points[1].normal) {
      return {nullptr, tr("The arch %1 needs the surface normal at both of its points.")
                           .arg(QString::fromStdString(element.name))};
    }
    const Vec3d n0 = *points[0].normal, n1 = *points[1].normal;
    const Vec3d p0 = points[0].position + u * n0;
    const Vec3d p1 = points[1].position + u * n1;
    curve = cubicBezierCurve(toVector(p0), toVector(n0), toVector(p1), toVector(-n1), 3, 0.33, 0.33,
                             0.3);
  } else {
    for (WorkPoint& point : points) {
      if (point.hasFoot()) point.position += u * *point.normal;
    }
    if (points.size() > 2) curve = interpolate(points, false);
  }

  if (points.size() == 1) {
    if (!final) builder.previewSphere(points[0].position, t);
    return {};
  }
  if (!curve || approximateArcLength(*curve, 20, false) < 0.001) return {};
  const Curve tube = tubeSurface(curve.get(), t, true, false);
  if (!tube) {
    return {
        nullptr,
        tr("The arch %1 could not be made into a tube.").arg(QString::fromStdString(element.name))};
  }
  const int controls = curve->getNumCtrlPtsU();
  const double q = (controls - 2) / 3.0;
  const int perSpan = static_cast<int>(5 * (1 - q) + 8 * q);
  ElementBuild build;
  if (final) {
    build = buildFinalArch(*curve, *tube, t, perSpan, QString::fromStdString(element.name),
                           builder.options().scan);
    if (build.failed()) return build;
  } else {
    builder.previewSurface(tube.get(), 2 * static_cast<int>((1 - q) + 3 * q));
    if (points.size() >= 3) {
      for (std::size_t i = 1; i + 1 < points.size(); ++i)
        builder.previewSphere(points[i].position, 0.62 * t);
    }
  }
  builder.keepCurve(std::move(curve));
  if (build.mesh) cleanMesh(build.mesh.get());
  return build;
}

// The final meshes of a run's tube; where `pieces` allows it and the curve bends tighter than the
// radius, the parts that keep the tube from crossing itself. Why they could not be made, or empty.
// `reshape` is what was done to the whole tube, done again to each of those parts.
QString addRunMeshes(const iTorv::NurbsSurf& curve, const iTorv::NurbsSurf& tube, double radius,
                     bool pieces, const std::function<void(iTorv::NurbsSurf&)>& reshape,
                     const QString& name, std::vector<std::unique_ptr<CFlatMesh>>& meshes) {
  const std::vector<CurveStretch> tight =
      pieces ? findTightStretches(curve, radius) : std::vector<CurveStretch>{};
  if (tight.empty()) {
    meshes.push_back(tessellate(tube, 3));
    return {};
  }
  TubeParts parts = tubePartsAround(curve, radius, tight, 3, reshape);
  if (parts.failure != TubeParts::Failure::none)
    return tooTightOrUnmade(parts.failure, false, name, radius);
  for (auto& part : parts.meshes) meshes.push_back(std::move(part));
  return {};
}

// The points that steer a wire's widening, each with the normal that sets its direction. A point
// picked without a normal takes one blended, by the length along the points, from the nearest
// points before and after it that have one: left out, it would leave a gap in the field, across
// which the field swings well past the widening it is meant to give. Each starts from its parameter
// on the curve, `params`: the widening's search for a point's place is local, and from the start
// of a wire that turns more than half round it stops there for the points of the far end, whose
// widening would then be asked for at the wrong end. Empty when no point has a normal.
CDataPointList wideningPoints(const std::vector<WorkPoint>& points,
                              const std::vector<double>& params) {
  std::vector<double> along(points.size(), 0.0);
  for (std::size_t i = 1; i < points.size(); ++i)
    along[i] = along[i - 1] + (points[i].position - points[i - 1].position).length();
  const auto nearest = [&](std::size_t i, int step) -> std::optional<std::size_t> {
    for (auto j = static_cast<std::ptrdiff_t>(i); j >= 0 && j < std::ssize(points); j += step) {
      if (points[j].normal) return static_cast<std::size_t>(j);
    }
    return std::nullopt;
  };
  CDataPointList list;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto before = nearest(i, -1), after = nearest(i, 1);
    if (!before && !after) return {};
    Vec3d normal;
    if (before && after && *before != *after && along[*after] > along[*before]) {
      const double s = (along[i] - along[*before]) / (along[*after] - along[*before]);
      const Vec3d blend = (1 - s) * *points[*before].normal + s * *points[*after].normal;
      normal =
          blend.length() > 1e-6 ? blend.normalized() : *points[s < 0.5 ? *before : *after].normal;
    } else {
      normal = *points[before ? *before : *after].normal;
    }
    list.append(CDataPoint(toVector(points[i].position), {params[i], 0}, toVector(normal)));
  }
  return list;
}

struct GroupParts {
  std::vector<std::unique_ptr<CFlatMesh>> feet;
  std::vector<Vec3d> footAxes;
  std::unique_ptr<CFlatMesh> tube;
};

// Runs share their end points at the corners, and neighbouring runs differ slightly in radius so
// that their surfaces cross rather than coincide where they meet.
ElementBuild buildGroupTube(const GuideElementSnapshot& element,
                            const std::vector<WorkPoint>& group, const Sizes& sizes,
                            Builder& builder) {
  const bool final = builder.options().final;
  const bool mucosa = element.kind == MucosaSupport;
  const bool closed = mucosa && final && group.size() > 3;
  const double threshold = element.kind == Clamp ? 30 : 50;
  const std::vector<int> corners =
      mucosa || group.size() < 3 ? std::vector<int>{} : findCorners(group, threshold);
  const bool drop = !(mucosa && !final);
  const bool deform = builder.options().reductionSurface &&
                      (element.kind == BuccalWire || element.kind == LingualWire);

  std::vector<std::vector<WorkPoint>> runs;
  if (corners.empty()) {
    runs.push_back(group);
  } else {
    int start = 0;
    for (int corner : corners) {
      runs.emplace_back(group.begin() + start, group.begin() + corner + 1);
      start = corner;
    }
    runs.emplace_back(group.begin() + start, group.end());
  }

  std::vector<std::unique_ptr<CFlatMesh>> meshes;
  QString notWidened;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const double radius =
        corners.empty() ? sizes.tubeRadius : sizes.tubeRadius * (k % 2 == 0 ? 1.02 : 0.98);
    std::vector<double> params;
    Curve curve = interpolate(runs[k], closed && corners.empty(), &params);
    if (!curve) {
      return {nullptr, tr("No curve passes through the points of %1.").arg(elementName(element))};
    }
    Curve tube = tubeSurface(curve.get(), radius, !closed, drop);
    if (!tube) {
      return {nullptr, tr("The tube of %1 could not be made.").arg(elementName(element))};
    }
    // Widened along the reduction surface: the same field moves the whole tube or each of its
    // parts. Where there is no such field it stays round, thinner than designed, and says so.
    const CDataPointList widening = deform ? wideningPoints(runs[k], params) : CDataPointList{};
    if (deform && widening.empty()) {
      notWidened = runs.size() == 1 ? tr("none of its points has a normal")
                                    : tr("a stretch of it between its corners has no point with "
                                         "a normal");
    }
    const auto widen = [&](iTorv::NurbsSurf& surface) {
      if (widening.empty()) return;
      CDataPointList points = widening;
      if (!rbfDeformSurface(curve.get(), CDataPointSubset(points), &surface, sizes.footRadius)) {
        notWidened = tr("its points' normals give no smooth widening");
      }
    };
    if (deform) widen(*tube);
    if (final) {
      // A closed tube has no ends to round.
      const QString failure =
          addRunMeshes(*curve, *tube, radius, !closed,
                       deform ? std::function<void(iTorv::NurbsSurf&)>(widen) : nullptr,
                       elementName(element), meshes);
      if (!failure.isEmpty()) return {nullptr, failure};
    } else {
      builder.previewSurface(tube.get(), 2);
    }
    builder.keepCurve(std::move(curve));
  }
  if (!final) return {};
  ElementBuild build = meshes.size() == 1 ? ElementBuild{std::move(meshes.front()), {}}
                                          : unite(std::move(meshes), elementNameAtStart(element),
                                                  builder.options().scan);
  if (!build.failed() && !notWidened.isEmpty()) {
    build.warnings.push_back(tr("%1 does not follow the reduction surface: %2. It is built round "
                                "and thinner than designed.")
                                 .arg(elementNameAtStart(element), notWidened));
  }
  return build;
}

ElementBuild buildSeries(const GuideElementSnapshot& element, std::vector<WorkPoint> points,
                         Builder& builder) {
  const Sizes sizes = sizesOf(element);
  const bool final = builder.options().final;
  const int groupSize = element.kind == Clamp ? 4 : static_cast<int>(points.size());
  std::vector<std::unique_ptr<CFlatMesh>> groupMeshes;
  std::vector<QString> warnings;

  for (std::size_t first = 0; first < points.size(); first += groupSize) {
    std::vector<WorkPoint> group(points.begin() + first,
                                 points.begin() + std::min(points.size(), first + groupSize));
    GroupParts parts;
    for (WorkPoint& point : group) {
      if (!point.hasFoot()) {
        if (!final) builder.previewSphere(point.position, sizes.footRadius);
        continue;
      }
      const Vec3d n = *point.normal;
      const Curve axis = makeNurbsLine(toVector(point.position - 0.5 * sizes.footRadius * n),
                                       toVector(point.position + 0.95 * sizes.footLength * n));
      const Curve foot = tubeSurface(axis.get(), sizes.footRadius, true, false);
      if (!foot) {
        return {nullptr, tr("A foot of %1 could not be made.").arg(elementName(element))};
      }
      if (final) {
        auto mesh = tessellate(*foot, 3);
        closeHoles(*mesh, 50);
        parts.feet.push_back(std::move(mesh));
        parts.footAxes.push_back(n);
      } else {
        builder.previewSurface(foot.get(), 2);
      }
      point.position += sizes.footLength * n;
    }
    if (group.size() < 2) continue;
    ElementBuild tube = buildGroupTube(element, group, sizes, builder);
    if (tube.failed()) return tube;
    warnings.insert(warnings.end(), tube.warnings.begin(), tube.warnings.end());
    if (!final || !tube.mesh) continue;

    const bool wire = element.kind == BuccalWire || element.kind == LingualWire;
    std::vector<std::unique_ptr<CFlatMesh>> pieces;
    for (std::size_t i = 0; i < parts.feet.size(); ++i) {
      // Where a foot stands along the wire, the partner edition leaves it out.
      if (builder.options().partnerEdition && wire && i > 0 && i + 1 < group.size()) {
        const Vec3d chord = (group[i + 1].position - group[i - 1].position).normalized();
        if (std::abs(dot(parts.footAxes[i].normalized(), chord)) >
            std::cos(20 * std::numbers::pi / 180)) {
          continue;
        }
      }
      pieces.push_back(std::move(parts.feet[i]));
    }
    pieces.push_back(std::move(tube.mesh));
    if (pieces.size() == 1) {
      groupMeshes.push_back(std::move(pieces.front()));
      continue;
    }
    ElementBuild united =
        unite(std::move(pieces), elementNameAtStart(element), builder.options().scan);
    if (united.failed()) return united;
    groupMeshes.push_back(std::move(united.mesh));
  }
  if (!final || groupMeshes.empty()) return {};
  std::unique_ptr<CFlatMesh> result = std::move(groupMeshes.front());
  for (std::size_t k = 1; k < groupMeshes.size(); ++k) result->appendMesh(*groupMeshes[k]);
  cleanMesh(result.get());
  return {std::move(result), {}, std::move(warnings)};
}

}  // namespace

// The union of a tube and its feet may keep a few facets that cross where they meet: they are
// mended on the element, which is small, rather than in the whole template. Whether they cross is
// rounding's, so near the scan a patch must keep to the surface as the template's own do: one
// that stood 9.6 µm off moved the fitting side of a design that far in one placement only.
// Mostly rounding folded a cap finer than the grid, and it goes by the changes of the fine facets
// as the template's folds go, before any patch: a patch of four rings round a cap 66 nm high on a
// wire stood 130 µm off where the other placements, which did not fold it, kept the surface.
Mesh::SolidFaults mendUnitedElement(CFlatMesh& element, const CFlatMesh* scan) {
  element.mergeIdenticalVertices();
  Mesh::SolidFaults faults = Mesh::findSolidFaults(element);
  if (faults.isClosedSolids() || faults.triangles == 0) return faults;
  faults = removeFoldedFacets(element, kFinestSide, kLeastCorner,
                              scan ? keepsTheClearance(*scan) : FacetChangeCheck{}, &faults);
  if (faults.isClosedSolid()) return faults;
  return mendSolidFaults(element, kMendRings, {}, nullptr,
                         scan ? fillsOnTheFit(*scan) : FillBound{});
}

ElementBuild buildElementGeometry(const GuideElementSnapshot& element,
                                  const ElementBuildOptions& options, NurbsCurves* curves) {
  if (element.points.empty()) return {};
  std::vector<WorkPoint> points;
  for (const GuidePoint& point : element.points) {
    points.push_back({point.position, point.normal, point.free});
  }
  Builder builder(options, curves);
  ElementBuild build = element.kind == Bridge ? buildBridge(element, std::move(points), builder)
                                              : buildSeries(element, std::move(points), builder);
  if (!options.final && !build.failed()) {
    build.mesh = std::make_unique<CFlatMesh>(std::move(builder.preview()));
    if (build.mesh->getNumberOfPolygons() == 0) build.mesh.reset();
  }
  return build;
}

ElementBuild buildElementMesh(const oxaStent& stent, int kind, const tinyxml2::XMLElement* node,
                              NurbsCurves* curves) {
  if (!node || countDesignPoints(node) == 0) return {};
  const ElementBuildOptions options{.reductionSurface = stent.getReductionSurface() != nullptr};
  return buildElementGeometry(takeElementSnapshot(stent, kind, node), options, curves);
}
