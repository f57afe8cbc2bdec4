#include "views/view.h"

#include <algorithm>

#include <vtkCommand.h>
#include <vtkObjectFactory.h>
#include <vtkOpenGLRenderer.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkVolume.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include "kernel/base/log.h"
#include "views/capture.h"
#include "views/render_widget.h"
#include "views/view_host.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/image/image_viewer.h"
#include "widgets/measuring/measure_line.h"
#include "widgets/measuring/ruler.h"
#include "widgets/slice_plane_widget.h"

namespace {

/// Draws a slice view's translucent props (faint rings, slice lines at rest, meshes shown through)
/// over its picture in one pass by plain blending, the later added over the earlier. VTK's
/// order-independent pass would clear and blend two more buffers the size of the view at every
/// render, which under a software renderer costs more than all the rest of the view's picture.
class SliceRenderer : public vtkOpenGLRenderer {
 public:
  static SliceRenderer* New();
  vtkTypeMacro(SliceRenderer, vtkOpenGLRenderer);

  void DeviceRenderTranslucentPolygonalGeometry(vtkFrameBufferObjectBase* fbo) override {
    if (GetUseDepthPeeling()) return Superclass::DeviceRenderTranslucentPolygonalGeometry(fbo);
    vtkRenderer::DeviceRenderTranslucentPolygonalGeometry(fbo);
  }
};

vtkStandardNewMacro(SliceRenderer);

vtkSmartPointer<vtkRenderer> rendererFor(ViewType type) {
  if (type == ViewType::Volume) return vtkSmartPointer<vtkRenderer>::New();
  return vtkSmartPointer<SliceRenderer>::New();
}

std::vector<vtkVolume*> volumesOf(vtkRenderer& renderer) {
  std::vector<vtkVolume*> found;
  vtkVolumeCollection* volumes = renderer.GetVolumes();
  for (volumes->InitTraversal(); vtkVolume* volume = volumes->GetNextVolume();) {
    found.push_back(volume);
  }
  return found;
}

}  // namespace

CTarveluneView::CTarveluneView(ViewGroup& group, ViewType type, QWidget& frame)
    : m_group(&group),
      m_type(type),
      m_frame(frame),
      m_widget(new CTLQVTKWidget(&frame)),
      m_renderer(rendererFor(type)),
      m_viewer(vtkSmartPointer<oxaImageViewer>::New()) {
  group.m_views.at(static_cast<size_t>(type)) = this;
  m_widget->setObjectName("vtkWidget");
  m_widget->renderRequested = [this] { requestRender(); };
  getRenderWindow()->AddRenderer(m_renderer);
  // The slice goes first, over nothing but the clear, so that it can keep its picture while only
  // what lies over it changes.
  if (type != ViewType::Volume)
    m_renderer->AddViewProp(m_viewer->GetImagePlaneWidget()->GetTexturePlaneActor());
  createOverlays();
  if (type == ViewType::Volume) return;
  connectImageViewer();
  // A side label must never be older than the camera.
  m_renderObserver =
      m_renderer->AddObserver(vtkCommand::StartEvent, this, &CTarveluneView::prepareRender);
}

CTarveluneView::~CTarveluneView() {
  if (m_group) std::ranges::replace(m_group->m_views, this, nullptr);
  m_renderer->RemoveObserver(m_renderObserver);
  m_viewer->setHost(nullptr);
  // Others may hold renderer and interactor for longer, but nothing may call back from here on.
  m_grid = nullptr;
  m_measureLine = nullptr;
  for (ViewAttachment* attachment : m_attachments.all()) attachment->attachView(nullptr);
  m_widget->disconnect(&m_frame);
  // A render widget under the mouse sends its frame a leave as it goes, which the frame, out of
  // its group, leaves alone instead of rendering through the widget half gone.
  m_group = nullptr;
  delete m_widget;
}

vtkRenderWindow* CTarveluneView::getRenderWindow() const { return m_widget->renderWindow(); }

vtkRenderer* CTarveluneView::getRenderer() const { return m_renderer; }

vtkRenderWindowInteractor* CTarveluneView::getInteractor() const {
  return getRenderWindow()->GetInteractor();
}

oxaImageViewer* CTarveluneView::getImageViewer() const { return m_viewer; }

IWidgetView* CTarveluneView::otherView(ViewType type) const { return m_group->getViewByType(type); }

std::optional<SliceCrossing> CTarveluneView::getSliceCrossing() const {
  return m_group->getSliceCrossing();
}

ViewOptions CTarveluneView::options() const {
  return m_group ? m_group->host().viewOptions() : ViewOptions();
}

bool CTarveluneView::renderView(bool prepareCamera) {
  if (QThread::currentThread() != qApp->thread()) {
    logfile::diagnostics() << "CTarveluneView::renderView render, not current thread\n";
    return false;
  }
  // A hidden view is not rendered, but is painted with this camera when it comes back.
  if (prepareCamera) fitClippingRange();
  if (!m_widget->isVisible()) return true;
  getRenderWindow()->SetAbortRender(0);
  getRenderWindow()->Render();
  return true;
}

void CTarveluneView::fitClippingRange() {
  isVolumeView() ? m_renderer->ResetCameraClippingRange() : void(m_viewer->resetClippingRange());
}

void CTarveluneView::requestRender() {
  if (m_group) m_group->requestRender(*this);
}

bool CTarveluneView::saveImage(const QString& path, int size) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != "jpeg" && suffix != "jpg" && suffix != "png") return false;
  CaptureMark mark;
  mark.keepVerdict();
  return savePicture(m_widget->capture(), path, size);
}

vtkVolume* CTarveluneView::findVolumeProp() const {
  const auto volumes = volumesOf(*m_renderer);
  return volumes.empty() ? nullptr : volumes.back();
}

bool CTarveluneView::hideVolumesExcept(const vtkProp* keep) {
  auto volumes = volumesOf(*m_renderer);
  std::erase(volumes, keep);
  for (vtkVolume* volume : volumes) volume->VisibilityOff();
  return !volumes.empty();
}

int CTarveluneView::mousePadWidth() const {
  // In a narrow view the band would cover the picture, and no press would reach what it shows.
  const int band = static_cast<int>(options().edgeMargin * m_widget->devicePixelRatioF());
  return std::min(band, getRenderWindow()->GetSize()[0] / 2);
}

bool CTarveluneView::isNearRightEdge(int x, int y) const {
  return toNormalizedViewport(x, y) && getRenderWindow()->GetSize()[0] - x < mousePadWidth();
}

bool CTarveluneView::isMouseNearRightEdge() const {
  const QPoint position = m_widget->mapFromGlobal(QCursor::pos()) * m_widget->devicePixelRatioF();
  return isNearRightEdge(position.x(), position.y());
}

std::optional<std::array<double, 2>> CTarveluneView::toNormalizedViewport(int x, int y) const {
  const double width = getRenderWindow()->GetSize()[0];
  const double height = getRenderWindow()->GetSize()[1];
  if (x <= 0 || x >= width || y <= 0 || y >= height) return std::nullopt;
  return {{x / width, y / height}};
}

void CTarveluneView::placeBottomLeft(QWidget& panel, const QRect& area) {
  panel.move(area.left() + kPanelMargin, area.bottom() - kPanelMargin - panel.height());
}

void CTarveluneView::placeBottomRight(QWidget& panel, const QRect& area) {
  panel.move(area.right() - kPanelMargin - panel.width(),
             area.bottom() - kPanelMargin - panel.height());
}
