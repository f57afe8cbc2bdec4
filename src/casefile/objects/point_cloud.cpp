/*
 * Collects contours and loose points, and carries them between drawing, display and archive. A
 * contour grows in m_current, is copied into m_planes on commit, and is read through its editor
 * once it has one. The views are given m_shown: setCurrentPlane empties it, addPoint extends it,
 * and rebuildPointsPolyData fills it again from the committed data before the display hears of the
 * change. The display is optional, so the data methods work without one. Write and Read must keep
 * the same field order.
 */
#include "casefile/objects/point_cloud.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <numbers>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "kernel/archive/binary_archive.h"
#include "kernel/base/data_point.h"
#include "kernel/nurbs/construction/fitted_curves.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

ON_OBJECT_IMPLEMENT(oxaPointCloud, ON_Geometry, "471E5622-2AD2-43b7-8502-107D11748522");

namespace {

ON_3dPoint toOn(const Point3d& point) { return {point.x(), point.y(), point.z()}; }
Point3d fromOn(const ON_3dPoint& point) { return {point.x, point.y, point.z}; }

Point3d fromVector(const Vector& v) { return {v[0], v[1], v[2]}; }

// A stored point is three doubles, the smallest thing that a count of them may claim.
constexpr std::size_t kPointBytes = 3 * sizeof(double);

// Counts from 1, so the default serial 0 is not handed out; the atomic increment keeps serials
// distinct across threads.
std::uint64_t nextPlaneSerial() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

// Goes through the assignment operator because oxaPolyData has no copy constructor; the result
// shares the mesh but has an id of its own.
std::shared_ptr<oxaPolyData> copyOf(const std::shared_ptr<oxaPolyData>& mesh) {
  if (!mesh) return nullptr;
  auto copy = std::make_shared<oxaPolyData>();
  *copy = *mesh;
  return copy;
}

}  // namespace

int oxaPointCloud::pointsInPlane::getNodeCount() const {
  return editor ? editor->nodeCount() : static_cast<int>(nodes.size());
}

Point3d oxaPointCloud::pointsInPlane::getNodePosition(int index) const {
  if (editor) {
    if (const std::optional<Point3d> position = editor->nodePosition(index)) return *position;
  }
  // Also reached when the editor gives no position; at() throws for an index outside the stored
  // nodes.
  return nodes.at(index);
}

double oxaPointCloud::pointsInPlane::closedPerimeter() const {
  double length = 0;
  const std::size_t n = nodes.size();
  // For i = 0 the index wraps to n - 1, which adds the closing segment. With no nodes the loop
  // does not run, so there is no modulo by zero.
  for (std::size_t i = 0; i < n; ++i) length += (nodes[i] - nodes[(i + n - 1) % n]).length();
  return length;
}

// The gap is compared with the perimeter, so the test does not depend on scale. Four corners of a
// square of side 10 give a gap of 10 against a limit of 4: open. Nodes 1 apart round the same
// square give 1 against 4: closed. Nodes that all coincide count as open, since 0 is not below 0.
bool oxaPointCloud::pointsInPlane::isClosed() const {
  if (nodes.size() < 2) return false;
  return (nodes.back() - nodes.front()).length() < 0.1 * closedPerimeter();
}

// Fits a curve through the nodes and evaluates it at its Greville abscissae, so the knots decide
// the new number of nodes. The nodes are replaced only at the end, which leaves the contour
// untouched on each early return.
bool oxaPointCloud::pointsInPlane::resample() {
  if (nodes.size() < 3) return false;
  CDataPointList fitPoints;
  for (const Point3d& node : nodes) fitPoints.append(CDataPoint(Vector(node), Vector(0.0, 0.0)));
  const bool closed = isClosed();
  // The fit thins its points to 25 times this tolerance: a node every fifth of a millimetre on a
  // contour of 7 cm.
  const double tolerance = closedPerimeter() / (700 * std::numbers::pi);
  const std::unique_ptr<iTorv::NurbsSurf> curve =
      fitCurveWithBoundaryConstraints(fitPoints, closed, tolerance, 3, true);
  if (!curve) return false;
  const Vector abscissae = curve->uKnots().getGrevilleAbscissae();
  // A closed curve's last abscissa is its first again.
  const int count = abscissae.size() - (closed ? 1 : 0);
  if (count < 3) return false;
  std::vector<Point3d> spread;
  spread.reserve(count);
  for (int i = 0; i < count; ++i) spread.push_back(fromVector(curve->evalPoint(abscissae[i])));
  nodes = std::move(spread);
  return true;
}

oxaPointCloud::oxaPointCloud() { m_planes.reserve(30); }

// The members start from their defaults and are then filled by the assignment, so the rules for
// copying stand in one place.
oxaPointCloud::oxaPointCloud(const oxaPointCloud& source) : ON_Geometry(source) { *this = source; }

oxaPointCloud& oxaPointCloud::operator=(const oxaPointCloud& source) {
  if (this == &source) return *this;
  ON_Geometry::operator=(source);
  m_planes = source.m_planes;
  // Editors are of the source's display: the copy takes the nodes as they stand.
  for (pointsInPlane& plane : m_planes) {
    if (!plane.editor) continue;
    // Gathered in a separate list because getNodePosition may fall back on plane.nodes; the editor
    // must stay set until the last node is read.
    std::vector<Point3d> nodes;
    for (int i = 0; i < plane.getNodeCount(); ++i) nodes.push_back(plane.getNodePosition(i));
    plane.nodes = std::move(nodes);
    plane.editor = nullptr;
  }
  m_current = source.m_current;
  m_freePoints = source.m_freePoints;
  m_shown = source.m_shown;
  // The copy keeps the id of its source until renewIds is called.
  m_id = source.m_id;
  m_selectedPlane = source.m_selectedPlane;
  m_colour = source.m_colour;
  meshesVisible = source.meshesVisible;
  // Each cloud owns the object of its design volume, so that deleting one leaves the other's.
  m_designVolume = copyOf(source.m_designVolume);
  return *this;
}

// The display goes while the other members still exist, so its destructor can still read the
// planes.
oxaPointCloud::~oxaPointCloud() { m_display.reset(); }

// A new display is notified at once, since the points may have been there before it. Null takes
// the display away.
void oxaPointCloud::setDisplay(std::unique_ptr<IPointCloudDisplay> display) {
  m_display = std::move(display);
  if (m_display) m_display->pointsChanged();
}

void oxaPointCloud::notifyPoints() {
  if (m_display) m_display->pointsChanged();
}

void oxaPointCloud::setCurrentPlane(const double* point, const double* normal) {
  m_shown.clear();
  if (point) m_current.point = Point3d(point);
  if (normal) m_current.normal = Point3d(normal);
  m_current.nodes.clear();
  if (m_display) m_display->drawingChanged(true);
  notifyPoints();
}

void oxaPointCloud::addPoint(const Point3d& point, bool free) {
  (free ? m_freePoints : m_current.nodes).push_back(point);
  // Appending keeps committed nodes out of the view while a contour is drawn. Outside drawing, a
  // free point lands where displayedPoints would put it too, at the end.
  m_shown.push_back(point);
  notifyPoints();
}

// Commits a copy, so m_current keeps its point and normal for a next contour on the same plane.
// The result of resample is not needed: if the fit fails, the nodes are committed as drawn.
int oxaPointCloud::commitCurrentPlane(bool resample) {
  int index = -1;
  if (currentNodeCount() >= 3) {
    pointsInPlane committed = m_current;
    committed.editor = nullptr;
    committed.serial = nextPlaneSerial();
    if (resample) committed.resample();
    m_planes.push_back(std::move(committed));
    index = planeCount() - 1;
  }
  m_current.nodes.clear();
  if (m_display) m_display->drawingChanged(false);
  rebuildPointsPolyData();
  return index;
}

int oxaPointCloud::addContourFromCurve(const iTorv::NurbsSurf* curve, const double* point,
                                       const double* normal) {
  // Checked before setCurrentPlane, so a null curve does not discard a contour that is being
  // drawn.
  if (!curve) return -1;
  setCurrentPlane(point, normal);
  for (int i = 0; i < curve->getNumCtrlPtsU(); ++i)
    m_current.nodes.push_back(fromVector(curve->getCtrlPt(i, 0)));
  return commitCurrentPlane(true);
}

bool oxaPointCloud::appendPlane(int expectedIndex, const pointsInPlane& plane) {
  // The caller states the index it expects the plane to get: with 3 planes, only 3 is accepted.
  // The plane keeps the serial it comes with.
  if (expectedIndex != planeCount()) return false;
  m_planes.push_back(plane);
  rebuildPointsPolyData();
  return true;
}

bool oxaPointCloud::removePlane(int index) {
  if (index < 0) index = planeCount() - 1;
  // Catches an empty cloud as well: there a negative index has become 0 - 1 = -1.
  if (index < 0 || index >= planeCount()) return false;
  // Must come before the erase, while the index still refers to the plane that leaves.
  if (m_display) m_display->planeRemoving(index);
  m_planes.erase(m_planes.begin() + index);
  // Keeps the selection within range; when the only plane goes, 0 becomes -1, which means none.
  if (m_selectedPlane >= planeCount()) m_selectedPlane = planeCount() - 1;
  rebuildPointsPolyData();
  return true;
}

int oxaPointCloud::indexOfPlane(std::uint64_t serial) const {
  const auto found = std::ranges::find(m_planes, serial, &pointsInPlane::serial);
  return found == m_planes.end() ? -1 : static_cast<int>(found - m_planes.begin());
}

bool oxaPointCloud::removeNearestFreePoint(const Point3d& point) {
  if (m_freePoints.empty()) return false;
  auto nearest = m_freePoints.begin();
  for (auto it = m_freePoints.begin(); it != m_freePoints.end(); ++it) {
    // Squared lengths order the points as lengths do, without a root. The strict comparison keeps
    // the earlier of two equally near points.
    if ((*it - point).squaredLength() < (*nearest - point).squaredLength()) nearest = it;
  }
  m_freePoints.erase(nearest);
  rebuildPointsPolyData();
  return true;
}

std::vector<Point3d> oxaPointCloud::displayedPoints() const {
  std::vector<Point3d> points;
  for (const pointsInPlane& plane : m_planes) {
    for (int i = 0; i < plane.getNodeCount(); ++i) points.push_back(plane.getNodePosition(i));
  }
  points.insert(points.end(), m_freePoints.begin(), m_freePoints.end());
  return points;
}

void oxaPointCloud::rebuildPointsPolyData() {
  m_shown = displayedPoints();
  notifyPoints();
}

// Tests m_shown, so during drawing the drawn points count and not the committed ones. Without a
// display the result is still true if there are points.
bool oxaPointCloud::showIn3DView() {
  if (m_shown.empty()) return false;
  if (m_display) m_display->showIn3DView();
  return true;
}

// Free points and the contour being drawn do not count towards the box.
ON_BoundingBox oxaPointCloud::GetBBox() const {
  ON_BoundingBox box;
  for (const pointsInPlane& plane : m_planes) {
    for (int i = 0; i < plane.getNodeCount(); ++i) box.Include(toOn(plane.getNodePosition(i)));
  }
  return box;
}

bool oxaPointCloud::renewIds() {
  m_id = ON_CreateUuid();
  if (m_designVolume) m_designVolume->renewIds();
  return true;
}

// Stores version, planes, free points and then the optional mesh. Nodes are taken through
// getNodePosition, so edits held by an editor are saved. After the first failure nothing more is
// written.
bool oxaPointCloud::Write(ON_BinaryArchive& archive) const {
  bool ok = archive.WriteInt(kRecordVersion) && archive.WriteInt(planeCount());
  for (const pointsInPlane& plane : m_planes) {
    if (!ok) break;
    const int count = plane.getNodeCount();
    ok = archive.WriteFields(ON_Plane(toOn(plane.point), ON_3dVector(toOn(plane.normal)))) &&
         archive.WriteInt(count) && archive.WriteInt(plane.viewType);
    for (int i = 0; ok && i < count; ++i) ok = archive.WritePoint(toOn(plane.getNodePosition(i)));
  }
  ok = ok && archive.WriteInt(static_cast<std::int32_t>(m_freePoints.size()));
  for (const Point3d& point : m_freePoints) ok = ok && archive.WritePoint(toOn(point));
  ok = ok && archive.WriteBool(m_designVolume != nullptr);
  if (ok && m_designVolume) ok = archive.WriteObject(*m_designVolume);
  return ok;
}

bool oxaPointCloud::Read(ON_BinaryArchive& archive) {
  // Drawing is done through the plane records directly: a cloud being read has no views.
  std::int32_t version = 0;
  std::size_t planes = 0;
  if (!archive.ReadInt(version)) return false;
  // The least size of a plane leaves out the view type, because records up to version 2 do not
  // have it.
  if (!archive.ReadCount(planes, sizeof(ON_Plane) + sizeof(std::int32_t))) return false;
  for (std::size_t p = 0; p < planes; ++p) {
    ON_Plane frame;
    std::size_t count = 0;
    pointsInPlane plane;
    if (!archive.ReadFields(frame) || !archive.ReadCount(count, kPointBytes)) return false;
    // Older records leave the view at kNoView.
    if (version > 2 && !archive.ReadInt(plane.viewType)) return false;
    plane.point = fromOn(frame.origin);
    plane.normal = fromOn(ON_3dPoint(frame.zaxis.x, frame.zaxis.y, frame.zaxis.z));
    plane.nodes.resize(count);
    for (Point3d& node : plane.nodes) {
      ON_3dPoint read;
      if (!archive.ReadPoint(read)) return false;
      node = fromOn(read);
    }
    // A contour of fewer than 3 nodes is no contour: it is passed over, as drawing one is.
    plane.serial = nextPlaneSerial();
    if (plane.nodes.size() >= 3) m_planes.push_back(std::move(plane));
  }
  std::size_t free = 0;
  if (!archive.ReadCount(free, kPointBytes)) return false;
  for (std::size_t i = 0; i < free; ++i) {
    ON_3dPoint read;
    if (!archive.ReadPoint(read)) return false;
    m_freePoints.push_back(fromOn(read));
  }
  if (version >= 4) {
    bool hasMesh = false;
    if (!archive.ReadBool(hasMesh)) return false;
    if (hasMesh) {
      auto mesh = std::make_shared<oxaPolyData>();
      // The mesh is read into a local object first, so a failed read does not leave a half-read
      // design volume in the cloud.
      if (!archive.ReadObject(*mesh)) return false;
      m_designVolume = std::move(mesh);
    }
  }
  // A later release may store more behind what this one knows.
  if (version > kRecordVersion) archive.SkipRestOfChunk();
  m_shown = displayedPoints();
  return true;
}

QColor contourColour(int index) {
  static constexpr std::array<std::array<int, 3>, 28> kPalette{{
      {228, 228, 0},   {0, 255, 0},   {0, 255, 255},   {176, 176, 255}, {255, 0, 255},
      {228, 228, 228}, {176, 0, 0},   {186, 186, 0},   {0, 176, 0},     {0, 176, 176},
      {132, 132, 255}, {176, 0, 176}, {186, 186, 186}, {135, 0, 0},     {135, 135, 0},
      {0, 135, 0},     {0, 135, 135}, {73, 73, 255},   {135, 0, 135},   {135, 135, 135},
      {85, 0, 0},      {84, 84, 0},   {0, 85, 0},      {0, 85, 85},     {0, 0, 255},
      {85, 0, 85},     {84, 84, 84},  {255, 0, 0},
  }};
  // The second modulo brings negative indices into range: -1 gives -1 + 28 = 27, the last colour,
  // and 30 gives 2.
  const auto& rgb = kPalette[((index % 28) + 28) % 28];
  return QColor(rgb[0], rgb[1], rgb[2]);
}

std::vector<oxaPointCloud*> pointCloudsOf(const oxaDocument& model) {
  return model.objectsOf<oxaPointCloud>(Scope::CurrentVersion);
}

// The number is a position in the current list, so it can come to mean another cloud when the
// model's objects change.
oxaPointCloud* getPointCloud(const oxaDocument& model, int number) {
  const std::vector<oxaPointCloud*> clouds = pointCloudsOf(model);
  return number >= 0 && number < static_cast<int>(clouds.size()) ? clouds[number] : nullptr;
}
