#include "views/implant_view.h"

#include <vtkActor.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include <QImage>

#include "views/capture.h"
#include "views/render_widget.h"
#include "widgets/camera/arcball_style.h"

CViewImplant::CViewImplant() : m_widget(std::make_unique<CTLQVTKWidget>()) {
  m_widget->setAttribute(Qt::WA_QuitOnClose, false);
  m_widget->renderWindow()->AddRenderer(m_renderer);
  m_renderer->SetBackground(kSceneBackground.data());
  m_renderer->AddActor(m_actor);

  vtkNew<oxaInteractorStyleArcballCamera> style;
  style->setRotation(
      {0.8278191874994808, 0.3497815313043532, -0.3726916428848583, -0.2312341075401176});
  style->SetCurrentRenderer(m_renderer);
  style->applyRotation();
}

CViewImplant::~CViewImplant() = default;

void CViewImplant::setImplant(vtkPolyData* mesh, const QColor& color, int width, int height) {
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputData(mesh);
  m_actor->SetMapper(mapper);
  m_actor->GetProperty()->SetColor(color.redF(), color.greenF(), color.blueF());
  m_widget->resize(width, height);
  m_renderer->ResetCamera();
}

bool CViewImplant::renderToImage(const QString& path, int size) {
  const CaptureMark mark;
  const QSize wanted = m_widget->size();
  m_widget->setVisible(!mark.offScreenAllowed());
  const QImage picture = m_widget->capture();
  m_widget->hide();
  // The capture comes in device pixels.
  return !picture.isNull() &&
         savePicture(picture.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation), path,
                     size);
}
