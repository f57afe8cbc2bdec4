/*
 * Cuts a mesh with the slice of a view by giving each mesh point a level, its height along the
 * plane's normal or its offset from the panorama curve, and joining the places where polygon edges
 * pass the slice's own level. `RequestData` has `updateLevels` refresh the cached levels and their
 * key first, because the cut level and the point placement are read from that key. `PolygonCutter`
 * then collects segments in volume space, `unrolled` carries them into the panorama if there is a
 * curve, and `setLines` and `passCellScalars` write them out in the same order.
 */
#include "slicing/planar_intersection_filter.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkGarbageCollector.h>
#include <vtkInformation.h>
#include <vtkIntArray.h>
#include <vtkMatrix4x4.h>
#include <vtkObjectFactory.h>
#include <vtkPlaneSource.h>
#include <vtkTransform.h>

#include <span>

#include "kernel/base/log.h"
#include "kernel/base/parallel.h"
#include "slicing/image_reslice.h"

namespace {

// Levels this near the cut count as on it. `reachesCut` and `cut` must share the tolerance, or
// polygons that just touch the slice would be skipped before their corners are looked at.
constexpr double kOnCut = 1e-8;

struct Segment {
  Point3d from;
  Point3d to;
  // Counts polygons alone, so it is not yet a cell id of the mesh; `passCellScalars` converts it.
  vtkIdType polygon;
};

/// The points of a mesh where its transform puts them.
struct PlacedPoints {
  vtkPoints& points;
  const std::array<double, 16>& matrix;

  Point3d operator[](vtkIdType id) const {
    Point3d local;
    points.GetPoint(id, local.data());
    // The matrix is stored row by row with the translation in the fourth column. Its last row is
    // ignored, so the placement must be affine.
    const auto row = [&](int i) { return dot(Point3d(&matrix[4 * i]), local) + matrix[4 * i + 3]; };
    return {row(0), row(1), row(2)};
  }
};

/// Finds where the levels of a mesh's polygons pass through `cutLevel`.
struct PolygonCutter {
  PlacedPoints points;
  std::span<const double> levels;
  double cutLevel;
  std::vector<Segment> segments{};

  // A template because `vtkCellArray` may store its ids in 32 or 64 bits; `Visit` calls this with
  // whichever storage is in use.
  template <class Cells>
  void operator()(Cells& cells) {
    const auto* offsets = cells.GetOffsets()->GetPointer(0);
    const auto* ids = cells.GetConnectivity()->GetPointer(0);
    for (vtkIdType polygon = 0, count = cells.GetNumberOfCells(); polygon < count; ++polygon) {
      const std::span corners(ids + offsets[polygon], ids + offsets[polygon + 1]);
      if (reachesCut(corners)) cut(corners, polygon);
    }
  }

  bool reachesCut(auto corners) const {
    double lowest = std::numeric_limits<double>::max();
    double highest = std::numeric_limits<double>::lowest();
    for (const size_t id : corners) {
      // A negative id turns into a huge unsigned one, so this single test catches both ends of the
      // range. Skipping the whole polygon here is what allows `cut` to index the levels unchecked.
      if (id >= levels.size()) return false;
      lowest = std::min(lowest, levels[id]);
      highest = std::max(highest, levels[id]);
    }
    // A polygon without corners keeps the starting extremes and fails this test.
    return lowest < cutLevel + kOnCut && highest > cutLevel - kOnCut;
  }

  // A corner on the cut counts once, with the edge that leaves it: counted for both of its edges
  // it could be both ends of the segment, and the contour would have a gap.
  void cut(auto corners, vtkIdType polygon) {
    std::array<Point3d, 2> ends;
    size_t found = 0;
    bool hasEdgeOnCut = false;
    for (size_t k = 0; k < corners.size(); ++k) {
      const vtkIdType a = corners[k];
      const vtkIdType b = corners[(k + 1) % corners.size()];
      const double levelA = levels[a] - cutLevel;
      const double levelB = levels[b] - cutLevel;
      const bool onA = std::abs(levelA) < kOnCut;
      const bool onB = std::abs(levelB) < kOnCut;
      if (onA && onB) {
        // An edge lying in the cut is a segment by itself. `hasEdgeOnCut` then stops the polygon's
        // other corners and crossings from adding a second one.
        segments.push_back({points[a], points[b], polygon});
        hasEdgeOnCut = true;
      } else if (found < 2 && (onA || (!onB && levelA * levelB < 0))) {
        // The levels have opposite signs here, so the divisor cannot be zero. Corners at -1, 1 and
        // 3 around the cut give ends halfway along the first edge and three quarters along the
        // last, from 3 back to -1.
        ends[found++] =
            interpolatePoint(onA ? 0 : levelA / (levelA - levelB), points[a], points[b]);
      }
    }
    // A polygon touching the cut with a single corner has found one end and yields nothing.
    if (found == 2 && !hasEdgeOnCut) segments.push_back({ends[0], ends[1], polygon});
  }
};

/// Drops what lies beyond the curve's ends, and what leaps from one branch of the arch to the
/// other.
std::vector<Segment> unrolled(const std::vector<Segment>& segments, const oxaImageReslice& reslice,
                              double pictureY) {
  // Both ends are projected separately, so a short segment midway between the two branches can
  // land on both. One of length 1 whose ends come out 60 apart exceeds the factor of 4 and is
  // dropped.
  std::vector<Segment> flat;
  const Vec3d ontoPicture(0, pictureY, 0);
  for (const Segment& segment : segments) {
    const std::optional<Point3d> from = reslice.projectToPanorama(segment.from);
    const std::optional<Point3d> to = reslice.projectToPanorama(segment.to);
    if (from && to &&
        distanceBetween(*from, *to) <= 4 * distanceBetween(segment.from, segment.to)) {
      flat.push_back({*from + ontoPicture, *to + ontoPicture, segment.polygon});
    }
  }
  return flat;
}

void setLines(vtkPolyData& contour, const std::vector<Segment>& segments) {
  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> lines;
  for (const Segment& segment : segments) {
    // Each segment brings two points of its own, even where it meets a neighbour, so line n uses
    // points 2n and 2n + 1.
    lines->InsertNextCell(
        {points->InsertNextPoint(segment.from.data()), points->InsertNextPoint(segment.to.data())});
  }
  contour.SetPoints(points);
  contour.SetLines(lines);
}

void passCellScalars(vtkPolyData& mesh, const std::vector<Segment>& segments,
                     vtkPolyData& contour) {
  auto* source = vtkIntArray::SafeDownCast(mesh.GetCellData()->GetScalars());
  if (!source) return;
  // `vtkPolyData` numbers its cells vertices first, then lines, then polygons: with 2 vertices and
  // 3 lines, polygon 4 is cell 9.
  const vtkIdType firstPolygon = mesh.GetNumberOfVerts() + mesh.GetNumberOfLines();
  vtkNew<vtkIntArray> scalars;
  for (const Segment& segment : segments) {
    const vtkIdType cell = firstPolygon + segment.polygon;
    // A scalar array shorter than the mesh gives 0 for the cells it lacks, which keeps one value
    // for every segment.
    const int value = cell < source->GetNumberOfTuples() ? source->GetTypedComponent(cell, 0) : 0;
    scalars->InsertNextValue(std::clamp(value, 0, 9));
  }
  contour.GetCellData()->SetScalars(scalars);
}

}  // namespace

vtkStandardNewMacro(oxaPlanarIntersectionFilter);

oxaPlanarIntersectionFilter::oxaPlanarIntersectionFilter() {
  SetNumberOfInputPorts(2);
  SetNumberOfOutputPorts(3);
}

oxaPlanarIntersectionFilter::~oxaPlanarIntersectionFilter() = default;

void oxaPlanarIntersectionFilter::ReportReferences(vtkGarbageCollector* collector) {
  Superclass::ReportReferences(collector);
  // The filter holds counted references to these objects; reporting them lets VTK's collector find
  // reference loops that run through it.
  vtkGarbageCollectorReport(collector, m_planeSource, "PlaneSource");
  vtkGarbageCollectorReport(collector, m_reslice, "CurveObject");
}

vtkPolyData* oxaPlanarIntersectionFilter::GetContour() {
  Update(kContourPort);
  return GetOutput(kContourPort);
}

void oxaPlanarIntersectionFilter::SetPlaneSource(vtkPlaneSource* source) {
  m_planeSource = source;
  // The connection makes the pipeline rerun this filter when the plane changes, while the pointer
  // kept above is for reading its centre, normal and corner.
  SetInputConnection(1, source ? source->GetOutputPort() : nullptr);
}

void oxaPlanarIntersectionFilter::SetCurveObject(oxaImageReslice* reslice) {
  if (m_reslice == reslice) return;
  m_reslice = reslice;
  // Needed even though `GetMTime` looks at the reslice: the new one may have changed last before
  // the contour was made.
  Modified();
}

void oxaPlanarIntersectionFilter::SetTransform(int index, vtkTransform* transform) {
  if (index != 0 && index != 1) {
    vtkErrorMacro("Index " << index
                           << " is out of range in SetTransform. Only two transforms allowed!");
    return;
  }
  if (m_transforms[index] == transform) return;
  m_transforms[index] = transform;
  Modified();
}

vtkPlaneSource* oxaPlanarIntersectionFilter::GetPlaneSource() const { return m_planeSource; }

oxaImageReslice* oxaPlanarIntersectionFilter::GetCurveObject() const { return m_reslice; }

vtkTransform* oxaPlanarIntersectionFilter::GetTransform(int index) const {
  // Unlike `SetTransform`, which reports a bad index and returns, this throws for one.
  return m_transforms.at(index);
}

// The transforms and the reslice are not pipeline inputs, so their changes must show up in this
// filter's own time. The reslice contributes its surface time, which leaves out settings that move
// neither curve nor offset.
vtkMTimeType oxaPlanarIntersectionFilter::GetMTime() {
  vtkMTimeType time = Superclass::GetMTime();
  for (vtkTransform* transform : m_transforms) {
    if (transform) time = std::max(time, transform->GetMTime());
  }
  return m_reslice ? std::max(time, m_reslice->getSurfaceTime()) : time;
}

int oxaPlanarIntersectionFilter::FillInputPortInformation(int port, vtkInformation* information) {
  information->Set(INPUT_IS_OPTIONAL(), 1);
  return Superclass::FillInputPortInformation(port, information);
}

int oxaPlanarIntersectionFilter::RequestData(vtkInformation*, vtkInformationVector** inputs,
                                             vtkInformationVector* outputs) {
  vtkPolyData* mesh = vtkPolyData::GetData(inputs[0]);
  if (!mesh) {
    vtkWarningMacro("Input [i] hasn't been added... can't execute!");
    return 1;
  }
  vtkPolyData::GetData(outputs, 0)->ShallowCopy(mesh);

  std::vector<Segment> segments;
  if (!m_planeSource) {
    logfile::diagnostics()
        << "***** unexptected pL is nullptr in oxaPlanarIntersectionFilter::RequestData() ****\n";
  } else if (mesh->GetNumberOfPoints() > 0) {
    // A mesh with points is sure to have a point object, which this call and the cutter
    // dereference.
    updateLevels(*mesh);
    // Must be measured as the levels are: for normal (0, 0, 1) and centre (5, 5, 12) the cut is at
    // 12, and a point at z = 10 has level 10. The key's normal is used because the levels were
    // computed with it.
    const double cutLevel = m_key.curve ? m_reslice->getSliceOffset()
                                        : dot(m_key.normal, Point3d(m_planeSource->GetCenter()));
    PolygonCutter cutter{{*mesh->GetPoints(), m_key.placement}, m_levels, cutLevel};
    mesh->GetPolys()->Visit(cutter);
    segments = std::move(cutter.segments);
    if (m_key.curve) segments = unrolled(segments, *m_reslice, m_planeSource->GetPoint1()[1]);
  }

  vtkPolyData& contour = *vtkPolyData::GetData(outputs, kContourPort);
  // Runs without segments too, so that an earlier contour does not linger.
  setLines(contour, segments);
  passCellScalars(*mesh, segments, contour);
  return 1;
}

void oxaPlanarIntersectionFilter::updateLevels(vtkPolyData& mesh) {
  // The key shares ownership of the curve. While it is held, no new curve can appear at the same
  // address and pass for the old one.
  LevelKey key{mesh.GetMTime(),
               mesh.GetPoints()->GetMTime(),
               {},
               Vec3d(m_planeSource->GetNormal()),
               m_reslice ? m_reslice->getCurve() : nullptr};
  vtkMatrix4x4::Identity(key.placement.data());
  if (m_transforms[0]) vtkMatrix4x4::DeepCopy(key.placement.data(), m_transforms[0]->GetMatrix());

  // The plane source derives its normal from its corners, so the last bits waver as it moves.
  const bool sameSurface =
      key.curve == m_key.curve && (key.curve || distanceBetween(key.normal, m_key.normal) < 1e-12);
  // With a curve the plane's normal plays no part in the levels, so it is not compared. The size
  // test also forces the first computation.
  if (sameSurface && key.meshTime == m_key.meshTime && key.pointsTime == m_key.pointsTime &&
      key.placement == m_key.placement && std::ssize(m_levels) == mesh.GetNumberOfPoints()) {
    return;
  }

  m_key = std::move(key);
  m_levels.resize(mesh.GetNumberOfPoints());
  const PlacedPoints points{*mesh.GetPoints(), m_key.placement};
  const auto setLevel = [&](int id) {
    m_levels[id] =
        m_key.curve ? m_key.curve->toPanorama(points[id]).y() : dot(m_key.normal, points[id]);
  };
  // Each call writes its own element and reads shared data, so the order does not matter. Finding
  // the closest curve point costs far more than a dot product, hence the different last argument.
  parallelFor(static_cast<int>(m_levels.size()), setLevel, m_key.curve ? 1024 : 65536);
}
