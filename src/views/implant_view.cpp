/*
 * Draws one coloured mesh in a VTK window of its own and writes the picture to a file. The
 * constructor fixes the direction of view, setImplant gives the actor its mapper and refits the
 * camera, and renderToImage draws, reads the back buffer and passes it to savePicture.
 */
#include "views/implant_view.h"

#include <vtkActor.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkUnsignedCharArray.h>

#include <QColor>
#include <QImage>

#include "views/capture.h"
#include "views/render_widget.h"
#include "widgets/camera/arcball_style.h"

namespace {

/// The back buffer of the window's last render, from its upper left.
QImage backBufferOf(vtkRenderWindow& window) {
  const int width = window.GetSize()[0];
  const int height = window.GetSize()[1];
  vtkNew<vtkUnsignedCharArray> pixels;
  if (width <= 0 || height <= 0 ||
      window.GetPixelData(0, 0, width - 1, height - 1, /*front=*/0, pixels) != VTK_OK) {
    return {};
  }
  // VTK delivers the bottom row first and QImage expects the top one, hence the mirroring. The
  // first QImage only borrows the memory of `pixels`, which is freed on return, so the result has
  // to be a copy.
  return QImage(pixels->GetPointer(0), width, height, 3 * width, QImage::Format_RGB888)
      .mirrored()
      .copy();
}

}  // namespace

CViewImplant::CViewImplant() {
  m_window->SetOffScreenRendering(1);
  m_window->SetMultiSamples(0);
  m_window->AddRenderer(m_renderer);
  m_renderer->SetBackground(kSceneBackground.data());
  m_renderer->AddActor(m_actor);

  vtkNew<oxaInteractorStyleArcballCamera> style;
  style->setRotation(
      {0.8278191874994808, 0.3497815313043532, -0.3726916428848583, -0.2312341075401176});
  style->SetCurrentRenderer(m_renderer);
  style->applyRotation();
}

CViewImplant::~CViewImplant() { m_window->Finalize(); }

void CViewImplant::setImplant(vtkPolyData* mesh, const QColor& color, int width, int height) {
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputData(mesh);
  m_actor->SetMapper(mapper);
  m_actor->GetProperty()->SetColor(color.redF(), color.greenF(), color.blueF());
  m_window->SetSize(width, height);
  // Follows SetSize because the fit depends on the window's aspect ratio. It moves the camera but
  // keeps the direction set in the constructor.
  m_renderer->ResetCamera();
}

bool CViewImplant::renderToImage(const QString& path, int size, QString* error) {
  const CaptureMark mark;
  // A window cannot be taken off the screen once it has been shown on it.
  if (!mark.offScreenAllowed()) m_window->SetOffScreenRendering(0);
  m_window->Render();
  const QImage picture = backBufferOf(*m_window);
  if (!mark.offScreenAllowed()) m_window->Finalize();
  return savePicture(picture, path, size, error);
}
