#include "volume/iso_surface.h"

#include <vtkCommand.h>
#include <vtkExtractVOI.h>
#include <vtkMarchingCubes.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkQuadricDecimation.h>
#include <vtkWindowedSincPolyDataFilter.h>

#include <cmath>

#include "casefile/meshes/mesh_conversions.h"
#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"
#include "volume/voxels.h"

namespace {

using Surface = vtkSmartPointer<vtkPolyData>;

int sampleRate(int resolution) { return std::clamp((500 - 4 * resolution) / 100, 1, 5); }

std::array<int, 6> regionOf(const VoxelGrid& grid, const ON_BoundingBox& box) {
  const auto [nx, ny, nz] = grid.size;
  if (!box.IsValid()) return {0, nx - 1, 0, ny - 1, 0, nz - 1};
  const auto index = [&](double place, int axis) {
    return std::clamp((place - grid.origin[axis]) / grid.spacing[axis], 0.0, grid.size[axis] - 1.0);
  };
  return {0,
          nx - 1,
          0,
          static_cast<int>(index(box.m_max.y, 1)),
          static_cast<int>(std::ceil(index(box.m_min.z, 2))),
          std::max(static_cast<int>(index(box.m_max.z, 2)), 1)};
}

void dumpSurface(vtkPolyData* surface, std::string_view name) {
  if (!surface || !logfile::isLogging()) return;
  if (const auto mesh = polyDataToFlatMesh(surface)) mesh->writePolFile(logfile::debugPath(name));
}

}  // namespace

CExtractIsoSurface::CExtractIsoSurface() {
  connect(this, &QThread::finished, this, &CExtractIsoSurface::IsoSurfaceFinished);
}

CExtractIsoSurface::~CExtractIsoSurface() {
  requestStop();
  wait();
}

void CExtractIsoSurface::start(vtkImageData* input, double isoValue, bool async) {
  requestStop();
  wait();
  m_stop = false;
  m_isoValue = isoValue;
  m_input = input ? viewOf(*input) : nullptr;
  m_result = nullptr;
  // The lowest priority that a busy machine still serves. Idle priority is, on Linux, a policy
  // that runs only on processors with nothing else to do: while anything else kept them busy the
  // surface, and with it every pick on the CT, would not come.
  if (async) {
    QThread::start(LowestPriority);
    if (isRunning() || isFinished()) return;
    // A thread that could not start, as where the system has none left to give, never finishes:
    // the surface is made here, and the window stands still meanwhile.
    logfile::diagnostics()
        << "The bone surface is made on the caller's thread: no thread started\n";
  }
  run();
  emit IsoSurfaceFinished();
}

// A stop asked for after the run ended, before its result was taken, still leaves none.
Surface CExtractIsoSurface::getResult() const { return m_stop ? nullptr : m_result; }

void CExtractIsoSurface::clearResult() { m_result = nullptr; }

void CExtractIsoSurface::run() {
  const ImagePointer input = std::exchange(m_input, nullptr);
  try {
    Surface surface = input ? extractSurface(*input) : nullptr;
    dumpSurface(surface, "iso.pol");
    if (surface) surface = decimate(*surface);
    if (surface) m_result = smooth(*surface);
    dumpSurface(m_result, "iso-smooth.pol");
  } catch (const std::bad_alloc&) {
    // The owner takes the missing result for a resolution that is too high.
  } catch (const std::exception& error) {
    // As where a filter's own threads cannot start: no surface, which the owner reports.
    logfile::diagnostics() << "The bone surface was not made: " << error.what() << '\n';
    m_result = nullptr;
  }
}

Surface CExtractIsoSurface::extractSurface(vtkImageData& image) {
  const int rate = sampleRate(m_resolution);
  vtkNew<vtkExtractVOI> region;
  region->SetInputData(&image);
  region->SetVOI(regionOf(gridOf(image), m_clipBox).data());
  region->SetSampleRate(rate, rate, rate);
  region->Update();
  if (std::ranges::min(gridOf(*region->GetOutput()).size) < 2) return nullptr;

  vtkNew<vtkMarchingCubes> cubes;
  cubes->SetInputData(viewOf(*region->GetOutput()));
  cubes->SetValue(0, m_isoValue);
  cubes->ComputeNormalsOff();
  cubes->ComputeScalarsOff();
  return runStoppable(*cubes);
}

Surface CExtractIsoSurface::decimate(vtkPolyData& surface) {
  const vtkIdType count = surface.GetNumberOfPolys();
  const double kept = m_targetPolygonCount / static_cast<double>(count);
  logfile::diagnostics() << "extract=numIni=" << count << " target=" << m_targetPolygonCount
                         << " red=" << kept << '\n';
  if (kept >= 1) return &surface;
  if (kept < 0.25) return nullptr;

  vtkNew<vtkQuadricDecimation> decimator;
  decimator->SetInputData(&surface);
  decimator->SetTargetReduction(std::max(1 - kept, 0.001));
  const Surface decimated = runStoppable(*decimator);
  return decimated && decimated->GetNumberOfPolys() < count ? decimated : nullptr;
}

Surface CExtractIsoSurface::smooth(vtkPolyData& surface) {
  vtkNew<vtkWindowedSincPolyDataFilter> smoother;
  smoother->SetInputData(&surface);
  smoother->SetNumberOfIterations(8);
  smoother->BoundarySmoothingOff();
  smoother->FeatureEdgeSmoothingOff();
  smoother->SetFeatureAngle(120);
  smoother->SetPassBand(0.1);
  smoother->NonManifoldSmoothingOn();
  smoother->NormalizeCoordinatesOn();
  return runStoppable(*smoother);
}

Surface CExtractIsoSurface::runStoppable(vtkAlgorithm& filter) {
  filter.AddObserver(vtkCommand::ProgressEvent, this, &CExtractIsoSurface::abortIfStopped);
  filter.Update();
  vtkPolyData* output = vtkPolyData::SafeDownCast(filter.GetOutputDataObject(0));
  return !m_stop && output->GetNumberOfPolys() > 0 ? output : nullptr;
}

void CExtractIsoSurface::abortIfStopped(vtkObject* filter, unsigned long, void*) {
  if (m_stop) static_cast<vtkAlgorithm*>(filter)->AbortExecuteOn();
}
