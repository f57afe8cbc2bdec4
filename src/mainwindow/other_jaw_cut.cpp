#include "mainwindow/other_jaw_cut.h"

#include <vtkAppendPolyData.h>
#include <vtkCallbackCommand.h>
#include <vtkCellArray.h>
#include <vtkClipPolyData.h>
#include <vtkCommand.h>
#include <vtkDoubleArray.h>
#include <vtkIdTypeArray.h>
#include <vtkImageData.h>
#include <vtkMapper.h>
#include <vtkPlane.h>
#include <vtkPlaneCollection.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataConnectivityFilter.h>

#include <QObject>
#include <QPointer>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "kernel/base/log.h"

namespace {

constexpr const char* kSideArray = "side of the other jaw";

// Along a line, a surface between the jaws is looked for this finely; its crossings are then
// found to within a thousandth of a millimetre.
constexpr double kLineStep = 0.2;
constexpr double kCrossingPrecision = 1e-3;

// How far the surface may be moved out of what shows at the level, and how far beyond its edge.
constexpr double kClearingReach = 1.0;
constexpr double kClearance = 0.5;
constexpr double kClearingStep = 0.05;

// A piece that the cut leaves on the case's side within this of it is the other row's: the other
// row's crowns reach past the split by an overbite at most, and the case's reach on into its jaw.
constexpr double kHanging = 8;
// The points that the cut makes lie on it, within its interpolation.
constexpr double kOnTheCut = 0.05;

// A VTK stage that stops once `stop` is set.
void stopsWith(vtkAlgorithm& stage, const std::atomic<bool>* stop) {
  if (!stop) return;
  vtkNew<vtkCallbackCommand> abort;
  abort->SetClientData(const_cast<std::atomic<bool>*>(stop));
  abort->SetCallback([](vtkObject* caller, unsigned long, void* flag, void*) {
    if (*static_cast<std::atomic<bool>*>(flag))
      static_cast<vtkAlgorithm*>(caller)->AbortExecuteOn();
  });
  stage.AddObserver(vtkCommand::ProgressEvent, abort);
}

bool stopped(const std::atomic<bool>* stop) { return stop && *stop; }

// A face is drawn where the cut passes through what the bone surface shows; that surface, made
// from the voxels smoothed, has no grains of a voxel or two. Islands of the face smaller than this
// are taken away and holes as small are closed, by the sign of the grid's values.
constexpr double kSpeckle = 1.0;

void withoutSpeckles(std::vector<double>& values, const HeightField& grid) {
  const int columns = grid.columns, rows = grid.rows;
  const std::size_t most = static_cast<std::size_t>(std::ceil(kSpeckle / (grid.step * grid.step)));
  std::vector<bool> seen(values.size());
  std::vector<std::size_t> region;
  for (std::size_t start = 0; start < values.size(); ++start) {
    if (seen[start]) continue;
    const bool in = values[start] >= 0;
    region.assign(1, start);
    seen[start] = true;
    bool border = false;
    for (std::size_t next = 0; next < region.size(); ++next) {
      const int i = static_cast<int>(region[next] % columns),
                j = static_cast<int>(region[next] / columns);
      border = border || i == 0 || j == 0 || i == columns - 1 || j == rows - 1;
      for (const auto& [di, dj] :
           {std::pair(1, 0), std::pair(-1, 0), std::pair(0, 1), std::pair(0, -1)}) {
        const int a = i + di, b = j + dj;
        if (a < 0 || b < 0 || a >= columns || b >= rows) continue;
        const std::size_t there = static_cast<std::size_t>(b) * columns + a;
        if (seen[there] || (values[there] >= 0) != in) continue;
        seen[there] = true;
        region.push_back(there);
      }
    }
    // What reaches the grid's border may go on beyond it.
    if (region.size() > most || (border && !in)) continue;
    for (const std::size_t at : region) values[at] = in ? -1 : 1;
  }
}

}  // namespace

VoxelBlock::VoxelBlock(vtkImageData& ct, const Point3d& low, const Point3d& high)
    : m_grid(gridOf(ct)) {
  if (m_grid.voxels() == 0) return;
  // A point is read from the voxels about it, from the one below it on each axis.
  std::array<int, 3> last{};
  for (int axis = 0; axis < 3; ++axis) {
    const auto index = [&](double at) {
      const double from = std::floor((at - m_grid.origin[axis]) / m_grid.spacing[axis]);
      return static_cast<int>(std::clamp(from, 0.0, m_grid.size[axis] - 1.0));
    };
    m_first[axis] = index(low[axis]);
    last[axis] = std::max(m_first[axis], std::min(index(high[axis]) + 1, m_grid.size[axis] - 1));
    m_size[axis] = last[axis] - m_first[axis] + 1;
  }
  const std::span<const std::int16_t> voxels = voxelsOf(ct);
  m_voxels.resize(static_cast<std::size_t>(m_size[0]) * m_size[1] * m_size[2]);
  auto to = m_voxels.begin();
  for (int k = m_first[2]; k <= last[2]; ++k) {
    for (int j = m_first[1]; j <= last[1]; ++j) {
      const std::size_t from =
          (static_cast<std::size_t>(k) * m_grid.size[1] + j) * m_grid.size[0] + m_first[0];
      to = std::copy_n(voxels.begin() + static_cast<std::ptrdiff_t>(from), m_size[0], to);
    }
  }
}

double VoxelBlock::at(const Point3d& point) const {
  std::array<int, 3> base{};
  std::array<double, 3> fraction{};
  for (int axis = 0; axis < 3; ++axis) {
    const double at = (point[axis] - m_grid.origin[axis]) / m_grid.spacing[axis];
    if (!(at >= 0 && at <= m_grid.size[axis] - 1)) return -1e9;
    base[axis] = std::min(static_cast<int>(at), std::max(0, m_grid.size[axis] - 2));
    fraction[axis] = at - base[axis];
  }
  double value = 0;
  for (int corner = 0; corner < 8; ++corner) {
    double weight = 1;
    for (int axis = 0; axis < 3; ++axis)
      weight *= (corner >> axis) & 1 ? fraction[axis] : 1 - fraction[axis];
    if (weight == 0) continue;
    std::size_t index = 0, stride = 1;
    for (int axis = 0; axis < 3; ++axis) {
      const int in =
          std::min(base[axis] + ((corner >> axis) & 1), m_grid.size[axis] - 1) - m_first[axis];
      if (in < 0 || in >= m_size[axis]) throw std::logic_error("a voxel beyond the block was read");
      index += static_cast<std::size_t>(in) * stride;
      stride *= static_cast<std::size_t>(m_size[axis]);
    }
    value += weight * m_voxels[index];
  }
  return value;
}

VoxelBlock voxelsForCut(vtkImageData& ct, const HeightField& surface, vtkPolyData& shown) {
  const auto [lowest, highest] = std::ranges::minmax(surface.heights);
  // As far as clearing reads from a height: out to the edge, and on to the middle of the run.
  constexpr double kClearingReads = kClearingReach + 2 * kClearance + 3 * kClearingStep;
  double low = lowest - kClearingReads, high = highest + kClearingReads;
  // A column moved past a floating piece goes past one of the surface's points.
  if (shown.GetNumberOfPoints() > 0) {
    const double* bounds = shown.GetBounds();
    low = std::min(low, bounds[4] - 2 * kClearance);
    high = std::max(high, bounds[5] + 2 * kClearance);
  }
  return {ct,
          {surface.x, surface.y, low},
          {surface.x + (surface.columns - 1) * surface.step,
           surface.y + (surface.rows - 1) * surface.step, high}};
}

HeightField clearOfLevel(const HeightField& surface, const VoxelBlock& voxels, double level,
                         const std::atomic<bool>* stop) {
  HeightField cleared = surface;
  for (int j = 0; j < surface.rows && !stopped(stop); ++j) {
    for (int i = 0; i < surface.columns; ++i) {
      const double x = surface.x + i * surface.step, y = surface.y + j * surface.step;
      const auto shows = [&](double z) { return voxels.at({x, y, z}) >= level; };
      double& height = cleared.heights[static_cast<std::size_t>(j) * surface.columns + i];
      if (!shows(height)) continue;
      // The nearer edge, up or down.
      const auto edge = [&](double direction) -> std::optional<double> {
        for (double d = kClearingStep; d <= kClearingReach; d += kClearingStep)
          if (!shows(height + direction * d)) return d;
        return std::nullopt;
      };
      const auto up = edge(1), down = edge(-1);
      if (!up && !down) continue;
      const double direction = up && (!down || *up < *down) ? 1 : -1;
      const double out = height + direction * (direction > 0 ? *up : *down);
      // Into the run without it, up to its middle.
      double beyond = 0;
      while (beyond < 2 * kClearance && !shows(out + direction * (beyond + kClearingStep)))
        beyond += kClearingStep;
      height = out + direction * std::min(kClearance, beyond / 2);
    }
  }
  return cleared;
}

vtkSmartPointer<vtkPolyData> cutFaceOf(const HeightField& surface, const VoxelBlock& voxels,
                                       double level) {
  std::vector<double> values(surface.heights.size());
  for (int j = 0; j < surface.rows; ++j) {
    for (int i = 0; i < surface.columns; ++i) {
      const std::size_t at = static_cast<std::size_t>(j) * surface.columns + i;
      values[at] = voxels.at({surface.x + i * surface.step, surface.y + j * surface.step,
                              surface.heights[at]}) -
                   level;
    }
  }
  withoutSpeckles(values, surface);
  vtkNew<vtkPoints> points;
  vtkNew<vtkDoubleArray> inside;
  inside->SetName(kSideArray);
  for (int j = 0; j < surface.rows; ++j) {
    for (int i = 0; i < surface.columns; ++i) {
      const std::size_t at = static_cast<std::size_t>(j) * surface.columns + i;
      points->InsertNextPoint(surface.x + i * surface.step, surface.y + j * surface.step,
                              surface.heights[at]);
      inside->InsertNextValue(values[at]);
    }
  }
  vtkNew<vtkCellArray> triangles;
  const auto corner = [&](int i, int j) { return vtkIdType(j) * surface.columns + i; };
  for (int j = 0; j + 1 < surface.rows; ++j) {
    for (int i = 0; i + 1 < surface.columns; ++i) {
      const vtkIdType a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1),
                      d = corner(i, j + 1);
      const vtkIdType first[] = {a, b, c}, second[] = {a, c, d};
      triangles->InsertNextCell(3, first);
      triangles->InsertNextCell(3, second);
    }
  }
  vtkNew<vtkPolyData> grid;
  grid->SetPoints(points);
  grid->SetPolys(triangles);
  grid->GetPointData()->SetScalars(inside);
  vtkNew<vtkClipPolyData> clip;
  clip->SetInputData(grid);
  clip->SetValue(0);
  clip->Update();
  vtkSmartPointer<vtkPolyData> face = clip->GetOutput();
  face->GetPointData()->RemoveArray(kSideArray);
  return face;
}

bool pastFloatingPieces(HeightField& surface, vtkPolyData& kept, const doFitMesh::OtherJaw& other,
                        const std::atomic<bool>* stop) {
  vtkNew<vtkPolyDataConnectivityFilter> pieces;
  pieces->SetInputData(&kept);
  pieces->SetExtractionModeToAllRegions();
  pieces->ColorRegionsOn();
  stopsWith(*pieces, stop);
  pieces->Update();
  if (stopped(stop)) return false;
  vtkPolyData& labelled = *pieces->GetOutput();
  vtkDataArray* region = labelled.GetPointData()->GetArray("RegionId");
  const int count = pieces->GetNumberOfExtractedRegions();
  if (!region || count < 2) return false;
  vtkIdTypeArray* sizes = pieces->GetRegionSizes();
  int largest = 0;
  for (int piece = 1; piece < count; ++piece)
    if (sizes->GetValue(piece) > sizes->GetValue(largest)) largest = piece;
  // How far each piece reaches into the case's side, and whether it reaches the cut.
  std::vector<double> depth(count, 0), nearest(count, INFINITY);
  const auto pointOf = [&](vtkIdType id) {
    double p[3];
    labelled.GetPoint(id, p);
    return Point3d(p[0], p[1], p[2]);
  };
  for (vtkIdType id = 0; id < labelled.GetNumberOfPoints(); ++id) {
    const auto piece = static_cast<int>(region->GetTuple1(id));
    if (piece < 0 || piece >= count) continue;
    const double into = -other.beyond(pointOf(id));
    depth[piece] = std::max(depth[piece], into);
    nearest[piece] = std::min(nearest[piece], into);
  }
  const auto floating = [&](int piece) {
    return piece != largest && nearest[piece] < kOnTheCut && depth[piece] < kHanging;
  };
  // Every column about a floating piece's point goes past it: the surface between columns is read
  // from the four about a point.
  const double side = other.normal[2] > 0 ? 1 : -1;
  bool moved = false;
  for (vtkIdType id = 0; id < labelled.GetNumberOfPoints(); ++id) {
    const auto piece = static_cast<int>(region->GetTuple1(id));
    if (piece < 0 || piece >= count || !floating(piece)) continue;
    const Point3d p = pointOf(id);
    const int i = static_cast<int>(std::lround((p[0] - surface.x) / surface.step)),
              j = static_cast<int>(std::lround((p[1] - surface.y) / surface.step));
    for (int b = std::max(0, j - 1); b <= std::min(surface.rows - 1, j + 1); ++b) {
      for (int a = std::max(0, i - 1); a <= std::min(surface.columns - 1, i + 1); ++a) {
        double& height = surface.heights[static_cast<std::size_t>(b) * surface.columns + a];
        const double past = p[2] - side * kClearance;
        if (side * (past - height) < 0) {
          height = past;
          moved = true;
        }
      }
    }
  }
  return moved;
}

vtkSmartPointer<vtkPolyData> keptSideOf(vtkPolyData& surface, const doFitMesh::OtherJaw& other,
                                        const std::atomic<bool>* stop) {
  vtkNew<vtkPolyData> marked;
  marked->ShallowCopy(&surface);
  vtkNew<vtkDoubleArray> side;
  side->SetName(kSideArray);
  side->SetNumberOfValues(marked->GetNumberOfPoints());
  for (vtkIdType i = 0; i < marked->GetNumberOfPoints(); ++i) {
    if (i % 65536 == 0 && stopped(stop)) return nullptr;
    double p[3];
    marked->GetPoint(i, p);
    side->SetValue(i, -other.beyond(Point3d(p[0], p[1], p[2])));
  }
  marked->GetPointData()->AddArray(side);
  marked->GetPointData()->SetActiveScalars(kSideArray);
  // What lies above the value is kept: the case's side.
  vtkNew<vtkClipPolyData> clip;
  clip->SetInputData(marked);
  clip->SetValue(0);
  stopsWith(*clip, stop);
  clip->Update();
  if (stopped(stop)) return nullptr;
  vtkSmartPointer<vtkPolyData> kept = clip->GetOutput();
  kept->GetPointData()->RemoveArray(kSideArray);
  return kept;
}

OtherJawCut::OtherJawCut(doFitMesh::OtherJaw other, std::function<void()> cut)
    : m_given(std::move(other)),
      m_other(m_given),
      m_onCut(std::move(cut)),
      m_receiver(std::make_unique<QObject>()) {
  if (m_other.surface) return;
  m_plane = vtkSmartPointer<vtkPlane>::New();
  m_plane->SetOrigin(m_other.origin.data());
  // A clipping plane keeps what lies against the other jaw's normal.
  m_plane->SetNormal((-m_other.normal).data());
}

OtherJawCut::~OtherJawCut() {
  stopWorker();
  remove();
}

void OtherJawCut::apply(vtkMapper& mapper, vtkImageData& ct, double level) {
  if (m_mapper && m_mapper != &mapper) remove();
  if (m_plane) {
    vtkPlaneCollection* planes = mapper.GetClippingPlanes();
    if (!planes || !planes->IsItemPresent(m_plane)) mapper.AddClippingPlane(m_plane);
    m_mapper = &mapper;
    return;
  }
  auto* shown = vtkPolyData::SafeDownCast(mapper.GetInputDataObject(0, 0));
  if (!shown) return;
  if (m_mapper == &mapper &&
      ((shown == m_cut && m_level == level) || (shown == m_pending && m_pendingLevel == level)))
    return;
  if (shown == m_cut) shown = m_whole;
  // A failure would come again, with its message: the surface stays whole until it changes.
  if (m_mapper == &mapper && failedBefore(shown, level)) return;
  startCut(mapper, shown, ct, level);
}

void OtherJawCut::recordFailure(vtkPolyData* shown, double level) {
  m_failed = Failed{shown, shown ? shown->GetMTime() : 0, level};
}

bool OtherJawCut::failedBefore(vtkPolyData* shown, double level) const {
  return m_failed && shown && m_failed->surface == shown &&
         m_failed->modified == shown->GetMTime() && m_failed->level == level;
}

void OtherJawCut::startCut(vtkMapper& mapper, vtkSmartPointer<vtkPolyData> shown, vtkImageData& ct,
                           double level) {
  stopWorker();
  if (m_cut && mapper.GetInputDataObject(0, 0) == m_cut) mapper.SetInputDataObject(0, m_whole);
  m_cut = nullptr;
  m_whole = nullptr;
  m_mapper = &mapper;
  m_pending = shown;
  m_pendingLevel = level;
  m_failed.reset();
  m_stop = std::make_shared<std::atomic<bool>>(false);
  // What the worker reads of the CT is copied here: the view's voxels are made anew, and those
  // read before freed, when its resolution changes.
  try {
    m_worker =
        std::thread([stop = m_stop, shown, voxels = voxelsForCut(ct, *m_given.surface, *shown),
                     level, given = m_given, receiver = QPointer<QObject>(m_receiver.get()), this] {
          std::optional<Made> made;
          try {
            made = cutAlong(*shown, voxels, level, given, *stop);
            if (!made) return;
          } catch (const std::exception& error) {
            // The mapper goes on showing the surface whole.
            logfile::diagnostics() << "The other jaw was not cut away: " << error.what() << '\n';
          }
          // The receiver lives as long as this object, which waits for the worker before it goes.
          QMetaObject::invokeMethod(
              receiver.data(),
              [this, stop, shown, level, made = std::move(made)]() mutable {
                if (!*stop) finishCut(shown, level, std::move(made));
              },
              Qt::QueuedConnection);
        });
  } catch (const std::exception& error) {
    // Where no thread can start, the window stays in use and the mapper shows the surface whole.
    logfile::diagnostics() << "The other jaw was not cut away: " << error.what() << '\n';
    m_pending = nullptr;
    recordFailure(shown, level);
  }
}

std::optional<OtherJawCut::Made> OtherJawCut::cutAlong(vtkPolyData& shown, const VoxelBlock& voxels,
                                                       double level,
                                                       const doFitMesh::OtherJaw& given,
                                                       const std::atomic<bool>& stop) {
  Made made{clearOfLevel(*given.surface, voxels, level, &stop), nullptr};
  if (stop) return std::nullopt;
  doFitMesh::OtherJaw other = given;
  other.surface = made.surface;
  // The cut is closed where it passes through what the bone surface shows: a crown cut where the
  // rows touch shows its face, not its inside.
  vtkSmartPointer<vtkPolyData> kept = keptSideOf(shown, other, &stop);
  if (!kept) return std::nullopt;
  if (pastFloatingPieces(made.surface, *kept, other, &stop)) {
    other.surface = made.surface;
    kept = keptSideOf(shown, other, &stop);
    if (!kept) return std::nullopt;
  }
  if (stop) return std::nullopt;
  vtkNew<vtkAppendPolyData> closed;
  closed->AddInputData(kept);
  closed->AddInputData(cutFaceOf(made.surface, voxels, level));
  stopsWith(*closed, &stop);
  closed->Update();
  if (stop) return std::nullopt;
  made.cut = closed->GetOutput();
  return made;
}

void OtherJawCut::finishCut(vtkPolyData* shown, double level, std::optional<Made> made) {
  if (!m_mapper || shown != m_pending || m_mapper->GetInputDataObject(0, 0) != shown) return;
  if (m_worker.joinable()) m_worker.join();
  m_pending = nullptr;
  if (!made) {
    recordFailure(shown, level);
    return;
  }
  m_other.surface = std::move(made->surface);
  m_level = level;
  m_whole = shown;
  m_cut = made->cut;
  m_mapper->SetInputDataObject(0, m_cut);
  if (m_onCut) m_onCut();
}

void OtherJawCut::stopWorker() {
  if (m_stop) *m_stop = true;
  if (m_worker.joinable()) m_worker.join();
  m_pending = nullptr;
}

void OtherJawCut::remove() {
  stopWorker();
  if (m_mapper) {
    if (m_plane) m_mapper->RemoveClippingPlane(m_plane);
    if (m_cut && m_mapper->GetInputDataObject(0, 0) == m_cut)
      m_mapper->SetInputDataObject(0, m_whole);
  }
  m_mapper = nullptr;
  m_whole = nullptr;
  m_cut = nullptr;
  m_other = m_given;
  m_level.reset();
  m_failed.reset();
}

// A cut that failed, or could not start, leaves the surface whole: picks then take what is shown.
bool OtherJawCut::isApplied() const { return m_mapper && !m_pending && (m_plane || m_cut); }

bool OtherJawCut::isCutting() const { return m_pending != nullptr; }

std::vector<OtherJawCut::Stretch> OtherJawCut::keptStretches(const Point3d& from,
                                                             const Vec3d& along,
                                                             double length) const {
  const auto kept = [&](double t) { return beyond(from + along * t) < 0; };
  std::vector<Stretch> stretches;
  if (!m_other.surface) {
    // A plane is crossed once at most.
    const double side = beyond(from), towards = dot(along, m_other.normal);
    double enter = 0, leave = length;
    if (side >= 0) {
      if (towards >= 0) return {};
      enter = side / -towards;
    } else if (towards > 0) {
      leave = std::min(leave, -side / towards);
    }
    if (enter < leave) stretches.push_back({enter, leave});
    return stretches;
  }
  // Between two samples on either side, the crossing.
  const auto crossing = [&](double low, double high) {
    const bool atLow = kept(low);
    while (high - low > kCrossingPrecision) {
      const double middle = (low + high) / 2;
      (kept(middle) == atLow ? low : high) = middle;
    }
    return (low + high) / 2;
  };
  bool inside = kept(0);
  double enter = 0;
  for (double t = 0; t < length;) {
    const double next = std::min(length, t + kLineStep);
    if (kept(next) != inside) {
      const double at = crossing(t, next);
      if (inside) stretches.push_back({enter, at});
      enter = at;
      inside = !inside;
    }
    t = next;
  }
  if (inside && enter < length) stretches.push_back({enter, length});
  return stretches;
}
