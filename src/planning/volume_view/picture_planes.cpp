/*
 * Shows the case's flat pictures as textured rectangles in the 3-D view and turns the camera to
 * face them. The actors are built from the textured planes of the case and do not follow later
 * changes, so a new scale means building them all again. Loading a case fills the list and a reset
 * empties it. The camera is placed by the bounds of the actors, so they have to exist before
 * lookAtThem() is called.
 */
#include "planning/volume_view/picture_planes.h"

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkImageData.h>
#include <vtkPlaneSource.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkTexture.h>
#include <vtkWindowLevelLookupTable.h>

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "casefile/objects/textured_plane.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "slicing/vtk_bounds.h"
#include "support/prompts/user_prompts.h"
#include "views/view.h"
#include "volume/volume_data.h"
#include "widgets/camera/arcball_style.h"

PicturePlanes::PicturePlanes(CTarveluneDoc& doc) : m_doc(doc) {
  doc.loading().add(LoadStage::Details, [this] {
    showThoseOfCase();
    // The camera turns by itself only for a case whose volume is a picture; otherwise it stays as
    // it is.
    if (hasPictureVolume(m_doc.session().model())) lookAtThem();
  });
  // The actors go before the case is reset, as their textures use images that came from its
  // planes.
  doc.session().beforeReset.add([this] { m_actors.clear(); });
}

PicturePlanes::~PicturePlanes() = default;

void PicturePlanes::showThoseOfCase() {
  m_actors.clear();
  for (const auto* plane :
       m_doc.session().model().objectsOf<oxaTexturedPlane>(Scope::AllVersions)) {
    if (plane->getImage()) add(*plane->getImage(), plane->getScale(), 0.3);
  }
}

void PicturePlanes::add(vtkImageData& image, double scale, double level) {
  const CTarveluneView* view = m_doc.sliceViews().getVolumeView();
  if (!view) return;

  const double low = image.GetScalarRange()[0], high = image.GetScalarRange()[1];
  vtkNew<vtkWindowLevelLookupTable> greys;
  greys->SetNumberOfTableValues(1024);
  greys->SetMinimumTableValue(0.1, 0.1, 0.1, 1);
  greys->SetMaximumTableValue(0.9, 0.9, 0.9, 1);
  // An image of a single grey has a range of zero width; the minimum of 1 keeps the window from
  // vanishing.
  greys->SetWindow(std::max(high - low, 1.0));
  // With greys from 0 to 255 and a level of 0.3 the ramp is centred on 76.5 and runs from -51 to
  // 204. Brighter pixels all get the lightest grey, so a level below 0.5 brightens the picture.
  greys->SetLevel(std::lerp(low, high, level));
  greys->ForceBuild();
  vtkNew<vtkTexture> texture;
  texture->SetInputData(&image);
  texture->SetLookupTable(greys);
  // Without this, 8-bit images would be taken as finished colours and bypass the grey table.
  texture->SetColorModeToMapScalars();
  texture->InterpolateOn();

  const ON_3dPoint corner = pictureRectangle(image, scale).m_max;
  vtkNew<vtkPlaneSource> rectangle;
  // The texture starts at the origin and runs towards the two points. For a corner at y 100 and z
  // 80 the first pixel lies at (0, 100, 80), rows run towards -y and the following rows go down
  // towards -z.
  rectangle->SetOrigin(0, corner.y, corner.z);
  rectangle->SetPoint1(0, -corner.y, corner.z);
  rectangle->SetPoint2(0, corner.y, -corner.z);
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputConnection(rectangle->GetOutputPort());

  const auto& actor = m_actors.emplace_back(*view->getRenderer());
  actor->SetMapper(mapper);
  actor->SetTexture(texture);
  actor->GetProperty()->LightingOff();
  m_doc.ui().request(Refresh::Render3D);
}

bool PicturePlanes::lookAtThem() {
  CTarveluneView* view = m_doc.sliceViews().getVolumeView();
  Box3d pictures;
  for (const auto& actor : m_actors) pictures.include(boxFromBounds(actor->GetBounds()));
  if (!view || pictures.isEmpty()) return false;

  // The pictures lie in the sagittal plane, their top towards +z and their left towards +y: seen
  // from -x, the patient's right, none is mirrored.
  vtkCamera* camera = view->getRenderer()->GetActiveCamera();
  const Point3d centre = pictures.centre();
  camera->SetFocalPoint(centre.data());
  // The camera stands off by the diagonal of the pictures; the extra 1 keeps it apart from the
  // focal point even if the box has no extent.
  camera->SetPosition((centre - Vec3d(pictures.diagonal() + 1, 0, 0)).data());
  camera->SetViewUp(0, 0, 1);
  zoomRendererCamera(view->getRenderer(), pictures, false, 0);
  if (auto* style = view->getArcballStyle()) style->setFromCamera(camera);
  view->showCameraPreset(CTarveluneView::kCameraFromTheRight);
  m_doc.ui().request(Refresh::Render3D);
  return true;
}

void PicturePlanes::changeScaleOf2dImage() {
  UserPrompts& prompts = m_doc.prompts();
  const std::vector<oxaTexturedPlane*> planes =
      m_doc.session().model().objectsOf<oxaTexturedPlane>(Scope::CurrentVersion);
  // The first plane decides, as it is the one the user sees first.
  if (planes.empty() || !planes.front()->isScalable()) {
    prompts.infoSlot(QCoreApplication::translate("PicturePlanes", "no scaleable object found."));
    return;
  }
  oxaTexturedPlane& plane = *planes.front();
  const QString title = QCoreApplication::translate("PicturePlanes", "FRS jpg/png scale value");
  // Repeats until the answer is a finite number, or is cancelled or left empty. The conversion
  // uses the C locale, so "1.5" is taken and "1,5" is asked again. "inf" and "nan" do convert,
  // hence the separate test.
  for (;;) {
    const std::optional<QString> answer =
        prompts.askText({.question = QCoreApplication::translate(
                             "PicturePlanes", "Enter scale value for FRS image in [0.01:100] "),
                         .proposal = QString::number(plane.getScale(), 'g', 6),
                         .title = title});
    if (!answer || answer->trimmed().isEmpty()) return;
    bool isNumber = false;
    const double scale = answer->trimmed().toDouble(&isNumber);
    if (isNumber && std::isfinite(scale)) {
      plane.setScale(scale);
      break;
    }
    prompts.warn(QCoreApplication::translate(
                     "PicturePlanes", "\"%1\" is no number; write decimals with a full stop.")
                     .arg(*answer),
                 title);
  }
  m_doc.session().SetModifiedFlag(true);
  // The rectangle was sized when its actor was made, so the new scale shows only after a rebuild.
  showThoseOfCase();
  m_doc.sliceViews().resetViewCameras(true);
  // Follows the reset of the cameras, so that the view of the pictures is the one that remains.
  if (hasPictureVolume(m_doc.session().model())) lookAtThem();
  m_doc.ui().request(Refresh::RenderAll);
}
