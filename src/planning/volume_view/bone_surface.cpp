/*
 * Makes a mesh of the bone from the voxels, shows it in the 3-D view and draws its cuts in the
 * slice views. A request is turned into a key, which is compared with the run under way, the mesh
 * at hand and the file beside the case before a new extraction starts. The extraction ends in
 * finish_iso(), which shows and stores the mesh and then tells the listeners. The pending key
 * marks a run whose result is still wanted; without it the end of a run is ignored.
 */
#include "planning/volume_view/bone_surface.h"

#include <vtkActor.h>
#include <vtkImageData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPolyDataReader.h>
#include <vtkPolyDataWriter.h>
#include <vtkProperty.h>

#include <QCryptographicHash>
#include <QDir>

#include "kernel/base/log.h"
#include "planning/case/case_session.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_view/volume_rendering.h"
#include "slicing/planar_intersection_filter.h"
#include "support/files/files.h"
#include "views/view.h"
#include "volume/voxels.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/image_viewer.h"

namespace {

/// The stored surface may be that of another bone level, of the volume before it was mirrored, or,
/// where volumes share a folder, of another patient. So its title says what it was made from.
std::string surfaceKey(vtkImageData& voxels, int boneLevel, const Box3d& box) {
  // Only every 1009th voxel is hashed, which keeps the key cheap enough to be made on each
  // request. The number of voxels is added as well, since the samples alone do not tell it.
  constexpr std::size_t kStride = 1009;
  QCryptographicHash digest(QCryptographicHash::Md5);
  const auto add = [&](const auto& value) {
    digest.addData(reinterpret_cast<const char*>(&value), sizeof value);
  };
  const auto values = voxelsOf(voxels);
  for (std::size_t i = 0; i < values.size(); i += kStride) add(values[i]);
  add(values.size());
  add(boneLevel);
  // The points of a reopened case have been rounded.
  for (int axis = 0; axis < 3; ++axis) {
    // Box corners count in tenths: 12.34 and 12.31 both become 123 and give the same key.
    add(std::lround(10 * box.min[axis]));
    add(std::lround(10 * box.max[axis]));
  }
  return "bone " + digest.result().toHex().toStdString();
}

vtkSmartPointer<vtkPolyData> readSurface(const QString& path, const std::string& key) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  // In a legacy VTK file the first line holds the format version and the second the title, where
  // writeSurface() puts the key. Reading these two lines rejects a foreign surface before the
  // whole mesh is parsed.
  file.readLine(256);
  if (file.readLine(256).trimmed().toStdString() != key) return nullptr;

  vtkNew<vtkPolyDataReader> reader;
  reader->SetFileName(QFile::encodeName(path).constData());
  reader->Update();
  vtkPolyData* surface = reader->GetOutput();
  // The smart pointer that is returned takes its reference before the reader goes, so the mesh
  // outlives it. A mesh without polygons counts as none.
  return reader->GetErrorCode() == 0 && surface->GetNumberOfPolys() > 0 ? surface : nullptr;
}

/// A surface that cannot be stored only has to be calculated again.
void writeSurface(const QString& path, const std::string& key, vtkPolyData& surface) {
  vtkNew<vtkPolyDataWriter> writer;
  writer->SetInputData(&surface);
  writer->SetFileTypeToBinary();
  writer->SetHeader(key.c_str());
  // The file is composed in memory and handed over in one piece. The byte array only refers to the
  // writer's string, so the writer has to live until replaceFile() returns.
  writer->WriteToOutputStringOn();
  QString error;
  if (!writer->Write() ||
      !replaceFile(path,
                   QByteArray::fromRawData(writer->GetOutputString(),
                                           static_cast<int>(writer->GetOutputStringLength())),
                   &error)) {
    logfile::diagnostics() << "The bone surface was not stored. " << error.toStdString() << '\n';
  }
}

}  // namespace

BoneSurface::BoneSurface(CTarveluneDoc& doc) : m_doc(doc) {
  // Also after a run on this thread, where the extraction's own could not start.
  connect(&m_extraction, &CExtractIsoSurface::IsoSurfaceFinished, this, &BoneSurface::finish_iso);
}

BoneSurface::~BoneSurface() = default;

vtkPolyData* BoneSurface::getSurfacePolyData() const { return m_surface; }

QString BoneSurface::cachePath() const {
  const QFileInfo caseFile(m_doc.session().getFilePath());
  // Without an absolute path there is no folder to store in. The empty result makes the callers
  // skip both reading and writing.
  if (caseFile.isRelative()) return {};
  return caseFile.dir().filePath("isoSurface.bvtkPolyData");
}

void BoneSurface::calculateSurface(vtkImageData& voxels, int boneLevel, const Box3d& box) {
  const std::string key = surfaceKey(voxels, boneLevel, box);
  // The same surface is already on its way, so its run goes on undisturbed.
  if (key == m_pendingKey) return;
  stopCalculation();
  // Without its key the run that was just stopped can no longer deliver: finish_iso() drops its
  // end.
  m_pendingKey.clear();

  // The mesh may only have been hidden. It is shown again as it is, and onCalculated is not
  // called.
  if (key == m_key) return setSurfacePolyData(m_surface, key);
  if (const auto stored = cachePath().isEmpty() ? nullptr : readSurface(cachePath(), key)) {
    setSurfacePolyData(stored, key);
    // Shown in place of a calculated one, it is what those who wait for one are given.
    onCalculated(true);
    return;
  }
  // The stop is only a request, so the old run must have ended before the same object gets a new
  // box and is started again.
  m_extraction.wait();
  m_pendingKey = key;
  m_extraction.setClipBox(
      {{box.min.x(), box.min.y(), box.min.z()}, {box.max.x(), box.max.y(), box.max.z()}});
  m_extraction.start(&voxels, boneLevel, true);
}

void BoneSurface::stopCalculation() { m_extraction.requestStop(); }

// A late signal is dropped if no key is pending, as after hide(), or if a newer run is already at
// work. A run ended by stopCalculation() alone still has its key, so it passes and is reported as
// giving no surface.
void BoneSurface::finish_iso() {
  // The end of a run that was abandoned.
  if (!isCalculating() || m_extraction.isRunning()) return;
  // The key is taken out first, so isCalculating() is already false when the listeners of
  // onCalculated ask.
  const std::string key = std::exchange(m_pendingKey, {});
  const vtkSmartPointer<vtkPolyData> surface = m_extraction.getResult();
  m_extraction.clearResult();

  const bool found = surface && surface->GetNumberOfPolys() > 0;
  if (found) {
    setSurfacePolyData(surface, key);
    if (!cachePath().isEmpty()) writeSurface(cachePath(), key, *surface);
  } else {
    clear();
  }
  onCalculated(found);
}

void BoneSurface::setSurfacePolyData(vtkPolyData* surface, const std::string& key) {
  const CTarveluneView* view = m_doc.sliceViews().getVolumeView();
  if (!view) return;
  if (surface != m_surface) {
    // The outlines are cuts through the old mesh. Once they are gone, updateLook() makes new ones
    // if they are wanted.
    m_outlines.clear();
    m_surface = surface;
    m_key = key;
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputData(surface);
    mapper->ScalarVisibilityOff();
    // Emplacing destroys the previous actor's holder, which takes that actor out of its renderer.
    m_actor.emplace(*view->getRenderer())->SetMapper(mapper);
  }
  (*m_actor)->VisibilityOn();
  updateLook();
}

// Keeps the mesh and its key, so a later request for the same surface can show it at once.
void BoneSurface::hide() {
  stopCalculation();
  m_pendingKey.clear();
  if (m_actor) (*m_actor)->VisibilityOff();
  updateLook();
}

void BoneSurface::clear() {
  // Has to come before the actor goes: updateLook() returns early without an actor and would leave
  // the outlines in the slice views.
  hide();
  m_actor.reset();
  m_surface = nullptr;
  m_key.clear();
}

void BoneSurface::updateLook() {
  if (!m_actor) return;
  const CaseOptions& options = m_doc.session().options();
  // Outlines follow the actor's visibility, so hiding the surface in the 3-D view also removes
  // them from the slices.
  showSurfInSliceViews((*m_actor)->GetVisibility() && options.m_bVolumeViewShowSurfInSliceViews);

  Point3d color = m_doc.volumeRendering().getVolumeViewColorSurface();
  (*m_actor)->GetProperty()->SetColor(color.data());
  (*m_actor)->GetProperty()->SetOpacity(options.m_nVolumeViewOpacity / 100.0);
  for (const auto& outline : m_outlines) {
    outline->GetProperty()->SetColor(color.data());
    outline->GetProperty()->SetLineWidth(options.m_nThicknessSliceLines);
  }
  m_doc.ui().request(Refresh::RenderAll);
}

void BoneSurface::showSurfInSliceViews(bool show) {
  if (!show) m_outlines.clear();
  // Existing outlines are kept, as each is cut by a filter wired to its view's own plane source.
  if (!show || !m_outlines.empty()) return;
  for (const CTarveluneView* view : m_doc.sliceViews().group().sliceViews()) {
    const oxaImagePlaneWidget& plane = *view->getImageViewer()->GetImagePlaneWidget();
    vtkNew<oxaPlanarIntersectionFilter> cut;
    cut->SetInputData(m_surface);
    cut->SetPlaneSource(plane.GetPlaneSource());
    cut->SetCurveObject(plane.GetReslice());
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputConnection(cut->GetContourPort());
    mapper->ScalarVisibilityOff();

    const auto& outline = m_outlines.emplace_back(*view->getRenderer());
    outline->SetMapper(mapper);
    outline->GetProperty()->LightingOff();
    outline->PickableOff();
  }
}
