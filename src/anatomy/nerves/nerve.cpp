#include "anatomy/nerves/nerve.h"

#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkTubeFilter.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

#include "anatomy/nerves/curve_tube.h"
#include "anatomy/nerves/uncertain_spans.h"
#include "kernel/archive/binary_archive.h"
#include "kernel/nurbs/construction/fitted_curves.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/projection/extremal.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/shapes/arcs.h"
#include "kernel/surfnet/offset_grid.h"
#include "kernel/surfnet/surface_net.h"

ON_OBJECT_IMPLEMENT(oxaNerve, ON_Object, "901ddb6e-302e-4a83-bb0c-92e5315d584c");

namespace {

// Version 3 adds the uncertain stretches, version 4 whether a search ran over each. A nerve is
// written in the oldest version that holds what it has, so that an older release still reads it.
constexpr int kRecordVersion = 4;
constexpr int kStretchRecordVersion = 3;
constexpr int kPlainRecordVersion = 2;
// A stretch's two points and its length, and from version 4 on whether it was searched.
constexpr std::size_t kStretchBytes = 7 * sizeof(double);
constexpr std::size_t kSearchedBytes = sizeof(std::int32_t);
constexpr double kNoLimit = std::numeric_limits<float>::max();
// Two positions this close are one place: a marker that an undo puts back, or a stretch's end on
// a marker.
constexpr double kSamePlace = 1e-3;

bool holds(const std::vector<Point3d>& points, const Point3d& point) {
  return std::ranges::any_of(
      points, [&](const Point3d& p) { return distanceBetween(p, point) <= kSamePlace; });
}

// The marker that a stretch read from the record ends on. The markers' text keeps six significant
// digits, which far from the origin moves a marker by more than `kSamePlace` from where the
// stretch, written in full, has its end.
int placeAmong(const std::vector<Point3d>& markers, const Point3d& end) {
  const double largest = std::max({std::abs(end.x()), std::abs(end.y()), std::abs(end.z())});
  const double reach = std::max(kSamePlace, 1e-5 * largest);
  for (std::size_t i = 0; i < markers.size(); ++i) {
    if (distanceBetween(markers[i], end) <= reach) return static_cast<int>(i);
  }
  return -1;
}

// The markers in runs, each ending where one of the `unjoined` ranges of marker indices begins, so
// that no two neighbours inside such a range are in one run.
std::vector<std::vector<Point3d>> runsOutside(const std::vector<Point3d>& markers,
                                              const std::vector<std::pair<int, int>>& unjoined) {
  std::vector<std::vector<Point3d>> runs;
  for (std::size_t k = 0; k < markers.size(); ++k) {
    const int at = static_cast<int>(k);
    const bool cut = std::ranges::any_of(
        unjoined, [at](const auto& range) { return range.first < at && at <= range.second; });
    if (runs.empty() || cut) runs.emplace_back();
    runs.back().push_back(markers[k]);
  }
  return runs;
}

std::shared_ptr<oxaNervePoint> newMarker(const Point3d& position) {
  return std::make_shared<oxaNervePoint>(position, oxaNerve::kMarkerRadius);
}

// How closely the curve through the markers follows a tracked path.
constexpr double kPathTolerance = 0.1;

double distanceToPolyline(const Point3d& p, const std::vector<Point3d>& line) {
  double nearest = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const Vec3d leg = line[i + 1] - line[i];
    const double length2 = leg.squaredLength();
    const double s = length2 > 0 ? std::clamp(dot(p - line[i], leg) / length2, 0.0, 1.0) : 0.0;
    nearest = std::min(nearest, distanceBetween(p, line[i] + s * leg));
  }
  return nearest;
}

// The chords of the curve through the markers, as the nerve interpolates them.
std::vector<Point3d> curveThrough(const std::vector<Point3d>& markers) {
  COffset_Grid grid;
  COffset_PointList& list = grid.addPointList();
  for (const Point3d& marker : markers) {
    list.appendPoint(std::make_shared<Quellorn::CGridPoint>(Point3f(marker)));
  }
  const iTorv::NurbsSurf* curve = list.interpolate();
  if (!curve) return markers;
  FacetOptions options;
  options.dTol = kPathTolerance / 10;
  return pointsAtParams(*curve, facetCurve(*curve, options));
}

// Few markers keep the canal easy to edit, but the curve through them may cut its bends: the path
// point that it misses most becomes a marker in its place along the path, until none is missed by
// more than the tolerance.
std::vector<Point3d> markersFollowingPath(std::vector<Point3d> markers,
                                          const std::vector<Point3d>& path) {
  std::vector<std::size_t> along;
  for (Point3d& marker : markers) {
    std::size_t nearest = 0;
    for (std::size_t j = 1; j < path.size(); ++j) {
      if (distanceBetween(path[j], marker) < distanceBetween(path[nearest], marker)) nearest = j;
    }
    along.push_back(nearest);
    // A marker of the fitted polygon lies off the path, where a bend is cut.
    marker = path[nearest];
  }
  while (markers.size() < path.size()) {
    const std::vector<Point3d> curve = curveThrough(markers);
    std::size_t worst = 0;
    double worstDistance = 0;
    for (std::size_t j = 0; j < path.size(); ++j) {
      if (const double d = distanceToPolyline(path[j], curve); d > worstDistance) {
        worst = j, worstDistance = d;
      }
    }
    if (worstDistance <= kPathTolerance) break;
    const auto at = std::upper_bound(along.begin(), along.end(), worst);
    markers.insert(markers.begin() + (at - along.begin()), path[worst]);
    along.insert(at, worst);
  }
  return markers;
}

QString damagedRecord() {
  return QCoreApplication::translate("Message", "The markers of a nerve canal are damaged.");
}

}  // namespace

// --- oxaNerve ---

oxaNerve::oxaNerve() { resetNet(); }

oxaNerve::oxaNerve(int side) : oxaNerve() {
  m_side = side == 0 ? 0 : 1;
  const std::string name = objectName(m_side);
  SetUserString(u"NerveType", std::u16string(name.begin(), name.end()));
}

oxaNerve::oxaNerve(const oxaNerve& other) : ON_Object(other), CaseObject(other) {
  resetNet();
  *this = other;
}

oxaNerve& oxaNerve::operator=(const oxaNerve& other) {
  if (this == &other) return *this;
  ON_Object::operator=(other);
  m_side = other.m_side;
  m_id = other.m_id;
  m_named = other.m_named;
  m_uncertain = other.m_uncertain;
  adoptMarkers(other.markerPositions());
  m_joined = other.m_joined;
  return *this;
}

oxaNerve::~oxaNerve() {
  for (int i = 0; i < markerCount(); ++i) pointAt(i)->removeSliceActors();
}

const char* oxaNerve::objectName(int side) { return side == 1 ? "RightNerve" : "LeftNerve"; }

bool oxaNerve::renewIds() {
  m_id = ON_CreateUuid();
  return true;
}

void oxaNerve::resetNet() {
  m_net = std::make_unique<Qsn::CSurfaceNet>();
  m_markers = &m_net->addPointList();
  if (!m_tube) m_tube = vtkSmartPointer<vtkTubeFilter>::New();
  if (!m_uncertainTube) m_uncertainTube = vtkSmartPointer<vtkTubeFilter>::New();
}

void oxaNerve::adoptMarkers(const std::vector<Point3d>& positions) {
  for (int i = 0; i < markerCount(); ++i) pointAt(i)->removeSliceActors();
  resetNet();
  for (const Point3d& position : positions) m_markers->appendPoint(newMarker(position));
  // Given as one canal, its markers are joined.
  m_joined = {markerPositions()};
  refresh();
}

void oxaNerve::renewCurveAndTube() {
  m_markers->interpolate();
  buildCurveTube(m_markers->curve(), m_tube, kFacetTolerance, kTubeRadius);
}

void oxaNerve::refresh() {
  renewCurveAndTube();
  // Markers deleted down to fewer than two leave no canal, and nothing of it is uncertain.
  if (markerCount() < 2) m_uncertain.clear();
  buildUncertainTube();
}

void oxaNerve::setUncertainStretches(std::vector<UncertainStretch> stretches) {
  m_named = std::move(stretches);
  if (markerCount() < 2) m_named.clear();
  m_uncertain = m_named;
  if (markerCount() >= 2) nameUnjoinedRuns(centreLine());
  buildUncertainTube();
}

std::vector<bool> oxaNerve::joinedNeighbours() const {
  const std::vector<Point3d> markers = markerPositions();
  std::vector<bool> joined;
  for (std::size_t k = 0; k + 1 < markers.size(); ++k) {
    joined.push_back(std::ranges::any_of(m_joined, [&](const std::vector<Point3d>& run) {
      return holds(run, markers[k]) && holds(run, markers[k + 1]);
    }));
  }
  return joined;
}

// The course between markers that no search joined is the curve through them, which the user
// may have set anywhere: it is named as a guess, as is a stretch that the tracking could not tell.
void oxaNerve::nameUnjoinedRuns(const std::vector<Point3d>& line) {
  const std::vector<bool> joined = joinedNeighbours();
  const auto centre = [this](std::size_t k) { return pointAt(static_cast<int>(k))->center(); };
  std::vector<UncertainStretch> runs;
  for (std::size_t k = 0; k < joined.size(); ++k) {
    if (joined[k]) continue;
    if (k > 0 && !joined[k - 1]) {
      runs.back().to = centre(k + 1);
    } else {
      runs.push_back({.from = centre(k), .to = centre(k + 1), .searched = false});
    }
  }
  const std::vector<std::vector<Point3d>> spans = uncertainSpans(line, runs);
  const std::size_t named = m_uncertain.size();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // A stretch named already, as the line between two clicks in an older record, is not told
    // twice.
    const auto same = [&](const UncertainStretch& other) {
      const auto at = [](const Point3d& p, const Point3d& q) {
        return distanceBetween(p, q) <= kSamePlace;
      };
      return (at(other.from, runs[i].from) && at(other.to, runs[i].to)) ||
             (at(other.from, runs[i].to) && at(other.to, runs[i].from));
    };
    if (spans[i].empty() || std::any_of(m_uncertain.begin(), m_uncertain.begin() + named, same))
      continue;
    runs[i].length = polylineLength(spans[i]);
    m_uncertain.push_back(runs[i]);
  }
}

vtkPolyData* oxaNerve::uncertainTube() const { return m_uncertainTube->GetOutput(); }

std::vector<Point3d> oxaNerve::centreLine() const {
  std::vector<Point3d> line;
  vtkPolyData* canal = getCurve() ? vtkPolyData::SafeDownCast(m_tube->GetInput()) : nullptr;
  for (vtkIdType i = 0; canal && i < canal->GetNumberOfPoints(); ++i) {
    line.emplace_back(canal->GetPoint(i));
  }
  return line;
}

// Over each stretch, the piece of the canal's line between the points nearest to its ends: the
// markers fitted to the path may have moved the curve a little off the path's points.
void oxaNerve::buildUncertainTube() {
  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> lines;
  const std::vector<Point3d> line = m_uncertain.empty() ? std::vector<Point3d>() : centreLine();
  for (const std::vector<Point3d>& span : uncertainSpans(line, m_uncertain)) {
    if (span.empty()) continue;
    lines->InsertNextCell(static_cast<vtkIdType>(span.size()));
    for (const Point3d& at : span) {
      lines->InsertCellPoint(points->InsertNextPoint(at.x(), at.y(), at.z()));
    }
  }
  vtkNew<vtkPolyData> polylines;
  polylines->SetPoints(points);
  polylines->SetLines(lines);
  m_uncertainTube->SetInputData(polylines);
  m_uncertainTube->SetRadius(kUncertainTubeRadius);
  m_uncertainTube->SetNumberOfSides(12);
  m_uncertainTube->Update();
}

// An edit of the markers moves the course over a stretch, and the stretch is then as long as the
// course that shows it; one that the canal does not run over is not shown, and comes back with
// the edit that brings the course back, an undo or a drag on.
void oxaNerve::refreshAfterEdit() {
  renewCurveAndTube();
  m_uncertain.clear();
  if (markerCount() >= 2) {
    const std::vector<Point3d> line = centreLine();
    const std::vector<std::vector<Point3d>> spans = uncertainSpans(line, m_named);
    for (std::size_t i = 0; i < spans.size(); ++i) {
      if (spans[i].empty()) continue;
      m_uncertain.push_back(m_named[i]);
      m_uncertain.back().length = polylineLength(spans[i]);
    }
    nameUnjoinedRuns(line);
  }
  buildUncertainTube();
}

int oxaNerve::markerCount() const { return m_markers->count(); }

oxaNervePoint* oxaNerve::pointAt(int index) const {
  if (index < 0 || index >= markerCount()) return nullptr;
  return dynamic_cast<oxaNervePoint*>(&(*m_markers)[index]);
}

int oxaNerve::indexOf(const Quellorn::CGridPoint* point) const {
  return point ? m_markers->indexOf(point) : -1;
}

std::vector<Point3d> oxaNerve::markerPositions() const {
  std::vector<Point3d> positions;
  for (int i = 0; i < markerCount(); ++i) positions.emplace_back((*m_markers)[i].position());
  return positions;
}

oxaNervePoint* oxaNerve::markerOfActor(const vtkActor* actor) const {
  if (!actor) return nullptr;
  for (int i = 0; i < markerCount(); ++i) {
    if (oxaNervePoint* point = pointAt(i); point && point->actor() == actor) return point;
  }
  return nullptr;
}

oxaNervePoint* oxaNerve::addMarkerPoint(const Point3d& position, bool append, bool force) {
  auto point = newMarker(position);
  if (append) {
    const Point3d at(point->position());
    if (markerCount() == 0) {
      m_joined.push_back({at});
    } else if (const Point3d last((*m_markers)[markerCount() - 1].position());
               !m_joined.empty() && !m_joined.back().empty() &&
               distanceBetween(m_joined.back().back(), last) <= kSamePlace) {
      m_joined.back().push_back(at);
    } else {
      m_joined.push_back({last, at});
    }
    m_markers->appendPoint(point);
  } else if (!m_markers->insertPoint(point, force ? kNoLimit : kInsertDistance, true, true,
                                     COffset_PointList::kDefaultReach)) {
    return nullptr;
  }
  refreshAfterEdit();
  return point.get();
}

oxaNervePoint* oxaNerve::insertMarkerPointAt(const Point3d& position, int index) {
  auto point = newMarker(position);
  m_markers->insertPointAt(point, index);
  refreshAfterEdit();
  return point.get();
}

bool oxaNerve::moveMarkerPoint(const Point3d& position, oxaNervePoint* point) {
  if (!point || indexOf(point) < 0) return false;
  // A stretch that ends at the marker keeps ending there: the course to it is no more certain
  // for the move.
  const Point3d previous = point->center();
  for (UncertainStretch& stretch : m_named) {
    for (Point3d* end : {&stretch.from, &stretch.to}) {
      if (distanceBetween(*end, previous) <= 1e-3) *end = position;
    }
  }
  point->setPosition(position, kMarkerRadius);
  refreshAfterEdit();
  return true;
}

bool oxaNerve::removeMarkerPoint(oxaNervePoint* point) {
  if (!point) return false;
  const int index = indexOf(point);
  if (index < 0) return true;
  // Held until the actors are gone: the list may have been its last owner.
  const GridPointPtr kept = m_markers->removePointAt(index);
  point->removeSliceActors();
  refreshAfterEdit();
  return true;
}

bool oxaNerve::setMarkersFromPath(const CDataPointList& path, double tolerance, bool exactFit) {
  CDataPointList points = path;
  std::unique_ptr<iTorv::NurbsSurf> fitted =
      exactFit ? fitNurbsThroughAllPoints(points, kCentripetalParams, 3, true, false)
               : fitCurveWithBoundaryConstraints(points, false, tolerance / 35, 1, true);
  if (!fitted) return false;
  const Vector peaks = fitted->uKnots().getBasisMaxima();
  std::vector<Point3d> markers;
  for (int i = 0; i < peaks.size(); ++i) {
    const Vector p = fitted->pointAt(peaks[i]);
    markers.emplace_back(p[0], p[1], p[2]);
  }
  std::vector<Point3d> along;
  for (int i = 0; i < path.count(); ++i) {
    const Vector& p = path[i].Point;
    along.emplace_back(p[0], p[1], p[2]);
  }
  // What an earlier tracking could not tell is of another canal.
  m_named.clear();
  m_uncertain.clear();
  adoptMarkers(markersFollowingPath(std::move(markers), along));
  return true;
}

vtkTubeFilter* oxaNerve::tubeFilter() const { return m_tube; }

const iTorv::NurbsSurf* oxaNerve::getCurve() const { return m_markers->curve(); }

oxaNerve::AxisApproach oxaNerve::closestPointOnCurve(const Point3d& first, const Point3d& second,
                                                     double diameter, double margin) const {
  AxisApproach approach;
  const iTorv::NurbsSurf* curve = getCurve();
  if (!curve) return approach;
  const Vector f(first), s(second);
  CDataPointList points;
  points.append(CDataPoint(f, Vector{0, 0}));
  points.append(CDataPoint(s, Vector{0, 0}));
  if (diameter > 0 && margin > 0) {
    const auto circle = circleCurve(s, s - f, diameter / 2 + margin);
    const double t0 = circle->getStartU(), t1 = circle->getEndU();
    for (int i = 0; i <= 10; ++i) {
      points.append(
          CDataPoint(circle->pointAt((1 - i / 11.0) * t0 + (i / 11.0) * t1), Vector{0, 0}));
    }
  }
  CDataPointSubset all(points);
  iTorv::assignStartParams(*curve, all, 3, 1, false);
  projectPoints(*curve, all, 20);
  int nearest = 0;
  for (int i = 1; i < points.count(); ++i) {
    if (points[i].dist2 < points[nearest].dist2) nearest = i;
  }
  const Vector axis = s - f;
  const double a = dot(Vector(curve->pointAt(points[0].uv[0])) - f, axis);
  const double b = dot(Vector(curve->pointAt(points[1].uv[0])) - s, axis);
  if ((a >= 0) != (b >= 0)) {
    const CurveSegmentApproach between =
        closestPointsOfCurveAndSegment(*curve, (points[0].uv[0] + points[1].uv[0]) / 2, f, s);
    return {between.distance, between.t, 2};
  }
  if (points[1].dist2 > points[0].dist2) {
    return {std::sqrt(points[0].dist2), points[0].uv[0], 0};
  }
  if (nearest > 1) return {std::sqrt(points[nearest].dist2), points[nearest].uv[0], 3};
  return {std::sqrt(points[1].dist2), points[1].uv[0], 1};
}

bool oxaNerve::buildTube() {
  refresh();
  return m_tube->GetOutput()->GetNumberOfPoints() > 0;
}

// --- Record ---

std::string oxaNerve::markerText() const {
  std::ostringstream text;
  m_net->write(text, true);
  return std::move(text).str();
}

bool oxaNerve::Write(ON_BinaryArchive& archive) const {
  std::string text = markerText();
  text.push_back('\0');
  const bool plain = m_uncertain.empty();
  const bool unsearched = std::ranges::any_of(
      m_uncertain, [](const UncertainStretch& stretch) { return !stretch.searched; });
  const int version = plain        ? kPlainRecordVersion
                      : unsearched ? kRecordVersion
                                   : kStretchRecordVersion;
  if (!archive.WriteInt(version) || !archive.WriteInt(m_side) ||
      !archive.WriteCompressedBuffer(text.data(), text.size()))
    return false;
  if (plain) return true;
  if (!archive.WriteCount(m_uncertain.size())) return false;
  for (const UncertainStretch& stretch : m_uncertain) {
    for (const Point3d& point : {stretch.from, stretch.to}) {
      for (int i = 0; i < 3; ++i) {
        if (!archive.WriteDouble(point[i])) return false;
      }
    }
    if (!archive.WriteDouble(stretch.length)) return false;
    if (version >= 4 && !archive.WriteInt(stretch.searched ? 1 : 0)) return false;
  }
  return true;
}

namespace {

bool readStretches(ON_BinaryArchive& archive, int version,
                   std::vector<UncertainStretch>& stretches) {
  std::size_t count = 0;
  if (!archive.ReadCount(count, kStretchBytes + (version >= 4 ? kSearchedBytes : 0))) return false;
  stretches.resize(count);
  for (UncertainStretch& stretch : stretches) {
    for (Point3d* point : {&stretch.from, &stretch.to}) {
      for (int i = 0; i < 3; ++i) {
        if (!archive.ReadDouble((*point)[i])) return false;
      }
    }
    if (!archive.ReadDouble(stretch.length)) return false;
    std::int32_t searched = 1;
    if (version >= 4 && !archive.ReadInt(searched)) return false;
    stretch.searched = searched != 0;
  }
  return true;
}

}  // namespace

bool oxaNerve::Read(ON_BinaryArchive& archive) {
  std::int32_t version = -1;
  if (!archive.ReadInt(version)) return false;
  if (version > kRecordVersion) return refuseNewerRecord(archive);
  std::int32_t side = -1;
  std::string bytes;
  std::vector<UncertainStretch> uncertain;
  if (!archive.ReadInt(side) || !archive.ReadCompressedBuffer(bytes)) return false;
  if (version < 0 || (side != 0 && side != 1)) return archive.Fail(damagedRecord().toStdString());
  if (version >= 3 && !readStretches(archive, version, uncertain)) return false;
  std::istringstream text(bytes.substr(0, bytes.find('\0')));
  if (!substituteReadPoints(text)) return archive.Fail(damagedRecord().toStdString());
  m_side = side;
  // The runs that no search joined are kept as their stretches, from one marker to another.
  const std::vector<Point3d> markers = markerPositions();
  std::vector<UncertainStretch> named;
  std::vector<std::pair<int, int>> unjoined;
  for (const UncertainStretch& stretch : uncertain) {
    const int from = placeAmong(markers, stretch.from), to = placeAmong(markers, stretch.to);
    if (!stretch.searched && from >= 0 && to >= 0 && from != to) {
      unjoined.emplace_back(std::min(from, to), std::max(from, to));
    } else {
      named.push_back(stretch);
    }
  }
  m_joined = runsOutside(markers, unjoined);
  setUncertainStretches(std::move(named));
  return true;
}

bool oxaNerve::substituteReadPoints(std::istream& text) {
  Qsn::CSurfaceNet read;
  if (!read.read(text)) return false;
  std::vector<Point3d> positions;
  if (const COffset_PointList* list = read.getPointList(0)) {
    for (int i = 0; i < list->count(); ++i) positions.emplace_back((*list)[i].position());
  }
  adoptMarkers(positions);
  return true;
}

bool addNervePointsFromCurve(oxaNerve* nerve, std::span<const Point3d> points, int first, int end,
                             double chordTolerance) {
  const int count = end - first;
  if (!nerve || count < 2 || first < 0 || static_cast<std::size_t>(end) > points.size()) {
    return false;
  }
  iTorv::NurbsSurf curve(knots(count - 1, std::min(3, count - 1), 0, 1, knots::ClampedEnd));
  for (int k = 0; k < count; ++k) {
    const Point3d& p = points[first + k];
    curve.setCtrlPt(k, 0, Vector(p[0], p[1], p[2]));
  }
  const MK::List<double> params = facetCurve(curve, {.dTol = chordTolerance});
  if (params.size() < 2) return false;
  for (const double u : params) {
    const Vector p = curve.evalPoint(u);
    nerve->addMarkerPoint({p[0], p[1], p[2]}, true, true);
  }
  return true;
}
