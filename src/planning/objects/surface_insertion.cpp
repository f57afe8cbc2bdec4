/*
 * Brings surface meshes into the case and puts them on screen. Everything funnels through the
 * longer addPolyData, which creates or takes over an object, then builds its display, colours it
 * by kind, places it in the volume and shows it in the views, in that order. Showing an object
 * again, switching all objects and reinserting after an undo reuse that path with an existing
 * object. The helpers work on the document's current session, so the current jaw, the edition and
 * the selection influence the result. The display must exist before an object is shown, because
 * showInViews dereferences it without a check.
 */
#include <vtkActor.h>
#include <vtkImageData.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>
#include <vtkTexture.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/digital_waxup.h"
#include "casefile/objects/point_cloud.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "kernel/base/log.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/objects/box_widget_callback.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/surface_palette.h"
#include "planning/refresh_queue.h"
#include "planning/remote_mirror.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "slicing/vtk_bounds.h"
#include "views/view.h"
#include "volume/volume_data.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/objects/view_props.h"

namespace {

// The edition whose brick has a reference key of its own and whose meshes are not turned over for
// the upper jaw.
constexpr int kPartnerEdition = 8;

// There is no separate flag for "placed": an object that was deliberately left at the identity
// counts as unplaced too.
bool isUnplaced(const oxaPolyData& object) {
  return getObjectUserDataXform(&object) == ON_Xform::Identity();
}

// The key under which the library keeps a mesh that comes from the resources.
QString referenceKeyOf(const CaseSession& session, const oxaPolyData& object, Edition edition) {
  // The brick is recognised by its name for the current jaw and edition, so the object has to be
  // named before this is asked.
  if (getObjectUserDataNameW(&object) == getLegoObjectName(session.currentJaw(), edition))
    return edition.code() == kPartnerEdition ? "5mprunners" : "brick3002VolumeView";
  if (oxaDocument::isJawReferenceObject(&object)) return "slimarrow";
  return {};
}

// Compares ids, not pointers, and skips clouds that have no designed volume.
bool isHeldByPointCloud(const oxaDocument& model, const oxaPolyData& object) {
  return std::ranges::any_of(pointCloudsOf(model), [&](const oxaPointCloud* cloud) {
    return cloud->designVolume() &&
           cloud->designVolume()->ModelObjectId() == object.ModelObjectId();
  });
}

ON_Color toOnColor(const QColor& color) {
  return ON_Color(color.red(), color.green(), color.blue());
}

// The four views in the order of the window's grid.
std::vector<CTarveluneView*> viewsInGridOrder(const SliceViews& views) {
  std::vector<CTarveluneView*> found;
  for (const ViewType type :
       {ViewType::Volume, ViewType::Coronal, ViewType::Axial, ViewType::Sagittal}) {
    // A view that does not exist is left out, so callers may get fewer than four but never a null
    // entry.
    if (CTarveluneView* view = views.getViewByType(type)) found.push_back(view);
  }
  return found;
}

}  // namespace

oxaPolyData* CaseObjects::addPolyData(vtkPolyData* mesh, const QString& name, const QColor& color) {
  Insertion how;
  how.color = color;
  return addPolyData(mesh, name, how);
}

// Returns null when there is no mesh, when the model refuses a new object, or when an existing
// object is asked for and none is given. On success the pointer belongs to the model, not to the
// caller.
oxaPolyData* CaseObjects::addPolyData(vtkPolyData* mesh, const QString& name,
                                      const Insertion& how) {
  CaseSession& session = m_doc.session();
  session.SetModifiedFlag(true);
  if (!mesh) return nullptr;
  oxaDocument& model = session.model();

  oxaPolyData* object = how.newObject ? nullptr : how.existing;
  if (how.newObject) {
    auto made = std::make_shared<oxaPolyData>();
    object = made.get();
    getOxaUserData(object, "oxaPolyData");
    // Named before the mesh is set, because referenceKeyOf reads the name from the object.
    setObjectUserDataName(object, name.toStdString());
    object->setPolyData(mesh, referenceKeyOf(session, *object, m_doc.account().edition));
    // The model has to share ownership here: `made` ends with this block, while the raw pointer is
    // used until the function returns.
    if (!model.addObject(made, false, "oxaPolyData")) return nullptr;
    if (name.startsWith("VCSurface")) {
      // Adding 8 steps back by one in the nine colours without going below zero in unsigned
      // arithmetic: a count of 1 gives (1 + 8) % 9 = 0, the first colour, and a count of 10 gives
      // 0 again.
      const auto count = model.collectNumberedMeshes("VCSurface", true).size();
      const QColor numbered = name.startsWith("VCSurface-A")
                                  ? kVCSurfaceAColor
                                  : kVCSurfaceColors[(count + 8) % kVCSurfaceColors.size()];
      object->setColor(toOnColor(numbered));
      model.setObjectColor(object, toOnColor(numbered));
    }
    // An explicit colour comes after the numbered one and so replaces it, here in the model and
    // further down on the object itself.
    if (how.color.isValid()) {
      logfile::diagnostics() << "setting color attribute to " << how.color.red() << ", "
                             << how.color.green() << ", " << how.color.blue() << '\n';
      model.setObjectColor(object, toOnColor(how.color));
    } else {
      logfile::diagnostics() << "no color given.\n";
    }
  } else if (!object) {
    return nullptr;
  } else {
    // An existing object takes the given name as well, so a caller that wants to keep the name
    // must pass the present one.
    getOxaUserData(object, "oxaPolyData");
    setObjectUserDataName(object, name.toStdString());
  }
  if (how.color.isValid()) object->setColor(toOnColor(how.color));
  // A mesh that the object already holds wins over the one passed in, which only fills an object
  // that has none.
  if (!object->getMesh()) object->setPolyData(mesh);

  // Comes before the texture, the colour and the views, which all need the display.
  MeshDisplay& display = buildPipeline(*object);
  if (how.texture) display.setTexture(how.texture);
  colourByKind(*object, how);
  placeInVolume(*object, how);
  showInViews(*object, how);
  return object;
}

// Settles the colour in three steps: face scans are drawn white, listed kinds keep or receive the
// colour of their kind, and the remaining meshes may take one from the palette.
void CaseObjects::colourByKind(oxaPolyData& object, const Insertion& how) {
  const CaseSession& session = m_doc.session();
  const QString name = getObjectUserDataNameW(&object);
  if (name.startsWith("FaceScan")) {
    // White goes to the display only; the colour stored in the object is not set here.
    buildPipeline(object).drawIn(MeshDisplay::Color{1, 1, 1});
    return;
  }
  const bool ofListedKind = isLegoBrick(session, &object) || isModel(session, &object) ||
                            isTemplate(session, &object) || isWaxup(session, &object) ||
                            isVCSurface(&object) || isVCSurfaceAnalyse(&object) ||
                            isReferenceObject(session, &object) || isStent(session, &object) ||
                            isNoteMarker(&object) || isCheckSurface(&object);
  // A listed kind gets in only while it has no colour, but the name match lets an object in even
  // when it has one, so a brick with such a name is recoloured at each call.
  if ((ofListedKind && !object.isColorSet()) || name.contains("FaltrumReference")) {
    if (isLegoBrick(session, &object)) {
      object.setColor(session.isLowerJaw() ? 0.3 : 0.6, 0.3, 0.2);
    } else if (isNoteMarker(&object)) {
      object.setColor(0.418, 1.0, 0.0);
    }
    // Any other keeps its stored colour.
    return;
  }
  // A kind's own colour is kept even where its red is 0, as that of "VCSurface-A" is.
  if (ofListedKind) return;
  // For the remaining meshes a red part of 0 stands for "no colour chosen yet", unless the caller
  // gave a colour.
  if (!how.color.isValid() && object.color().Red() == 0) {
    const auto userMeshes = m_doc.session().model().countUserDefinedStlObjects();
    // The count wraps at ten: 3 user meshes give entry 3, and 12 give entry 2.
    object.setColor(toOnColor(kUserMeshPalette[userMeshes % 10]));
  }
}

// Replaces the object's placement either by the given offset or, for an unplaced object, by the
// move that brings its centre to the volume's. Without image data nothing is placed, not even when
// a position is given.
void CaseObjects::placeInVolume(oxaPolyData& object, const Insertion& how) {
  const oxaVolumeData* volume = getVolumeData(m_doc.session().model());
  if (!volume || !volume->getImageData()) return;
  if (!how.position && !(how.placeWhenUnplaced && isUnplaced(object))) return;
  const Box3d meshBox = boxFromBounds(object.getMesh()->GetBounds());
  // A mesh without points has inverted bounds in VTK and therefore no centre to move.
  if (meshBox.isEmpty()) return;
  const Point3d centre = meshBox.centre();
  // The given position is used as the translation itself, not as a target for the centre.
  // Otherwise a mesh centred at (10, 0, 0) in a volume centred at (50, 50, 30) is moved by (40,
  // 50, 30).
  const Vec3d offset = how.position
                           ? Vec3d(how.position->data())
                           : boxFromBounds(volume->getImageData()->GetBounds()).centre() - centre;

  const CaseSession& session = m_doc.session();
  const Edition edition = m_doc.account().edition;
  const bool turned =
      (getObjectUserDataNameW(&object) == getLegoObjectName(session.currentJaw(), edition) ||
       isReferenceObject(session, &object)) &&
      session.isUpperJaw() && edition.code() != kPartnerEdition;
  // The right-hand factor acts first: with the numbers above, the point (10, 5, 0) is turned to
  // (10, -5, 0) and then moved to (50, 45, 30). In the other order the turn would be about a point
  // that the mesh has already left.
  ON_Xform placement = ON_Xform::Translation(ON_3dVector(offset.data()));
  // Turned about its own centre, so that it still ends on the volume's.
  if (turned)
    placement = placement * ON_Xform::Rotation(std::numbers::pi, ON_3dVector(1, 0, 0),
                                               ON_3dPoint(centre.data()));
  setObjectUserDataXform(&object, placement);
}

void CaseObjects::showInViews(oxaPolyData& object, const Insertion& how) {
  SliceViews& views = m_doc.sliceViews();
  MeshDisplay& display = *MeshDisplay::of(&object);
  // A mesh without points gets no box widgets and falls to the branch that only adds its actor to
  // the volume view.
  const bool hasPoints = object.getMesh()->GetNumberOfPoints() > 0;
  oxaBoxWidget* lastWidget = nullptr;
  for (CTarveluneView* view : viewsInGridOrder(views)) {
    if (how.createWidgets && hasPoints) {
      // A widget from an earlier call is reused, so that its callback is attached only once.
      oxaBoxWidget* widget = display.widgets().findBoxWidget(*view);
      if (!widget) {
        widget = &display.widgets().addWidget(*view, m_doc.selection().widgetHost());
        attachBoxWidgetCallback(m_doc, *widget);
      }
      // Ends as the widget of the last view in grid order, which is the one made active below.
      lastWidget = widget;
      const bool inPanorama = view->isPanorama();
      // This only ever switches a widget on; one that is not to be shown keeps the state it had.
      if (how.showWidgets && (!inPanorama || m_doc.session().options().m_bShowSTLInPanoramaView))
        widget->SetEnabled(true);
    } else if (view->isVolumeView()) {
      showProp(*view->getRenderer(), *display.viewActor(), true);
    }
  }
  if (how.resetCameras) views.resetViewCameras(true);
  // Activation is left out on a worker thread, since Qt's user interface may be touched only from
  // the main one.
  if (how.activate && lastWidget && QThread::currentThread() == qApp->thread())
    m_doc.selection().setActiveWidget(lastWidget, false, true);
  m_doc.ui().request(Refresh::RenderAll);
}

// Shows an object of the case again through addPolyData, handing its own mesh and name back so
// that neither changes. Returns false for an object without a mesh.
bool CaseObjects::addSurfaceObjectToViews(oxaPolyData* object) {
  if (!object || !object->getMesh()) return false;
  oxaDocument& model = m_doc.session().model();
  Insertion how;
  how.newObject = false;
  how.existing = object;
  // A designed volume shows in the slices as the outline that its point cloud draws. A widget there
  // would take the keys and clicks that are meant for the editors of the cloud's contours.
  how.createWidgets = !isHeldByPointCloud(model, *object);
  // A texture takes precedence: the stored colour is passed on only when no image is found for the
  // object.
  if (vtkSmartPointer<vtkImageData> image = model.getImageData(object->getTextureReference())) {
    how.texture = vtkSmartPointer<vtkTexture>::New();
    how.texture->SetInputData(image);
    how.texture->InterpolateOn();
  } else if (object->isColorSet()) {
    // Its own colour, so that shown again it is not handed one of the palette.
    const ON_Color stored = object->color();
    how.color = QColor(stored.Red(), stored.Green(), stored.Blue());
  }
  addPolyData(object->getMesh(), getObjectUserDataNameW(object), how);
  return true;
}

// Returns how many objects were switched. When hiding, those that never got a display are not
// counted.
int CaseObjects::enableAllObjects(bool enable, bool resetCameras) {
  int switched = 0;
  for (oxaPolyData* object : m_doc.session().model().getPolyDataList(Scope::CurrentVersion)) {
    if (enable) {
      switched += addSurfaceObjectToViews(object) ? 1 : 0;
    } else if (MeshDisplay* display = MeshDisplay::of(object)) {
      display->widgets().SetEnabled(false);
      // Disabling the widgets is not enough, as the volume view may hold the actor directly,
      // without a widget.
      removeFromRenderers(*display->viewActor());
      ++switched;
    }
  }
  // The implants' widgets are made where they are missing and follow "ShowImplants" once shown.
  for (oxaImplant* implant : getImplants(m_doc.session().model(), Scope::CurrentVersion)) {
    if (enable) {
      implants().showInViews(*implant);
    } else if (MeshDisplay* display = MeshDisplay::of(&implant->mesh)) {
      display->widgets().SetEnabled(false);
    } else {
      continue;
    }
    ++switched;
  }
  if (switched && resetCameras) m_doc.ui().request(Refresh::RenderAll);
  return switched;
}

// Brings an object back on screen and makes it the active one; an object without a body mesh is
// ignored.
void CaseObjects::reinsertObject(ON_Object* object) {
  oxaPolyData* body = bodyMeshOf(object);
  if (!body) return;
  Selection& selection = m_doc.selection();
  if (oxaPolyData* active = selection.getExplicitlyActiveObject(); active && active != body)
    selection.setObjectActiveState(active, true, false, false);
  const oxaDocument& model = m_doc.session().model();
  // A wax-up on the current layer gets the chance to take back the tooth that this mesh belongs
  // to.
  if (oxaDWaxup* waxup = getWaxupOnLayer(model, model.currentLayerIndex()))
    waxup->restoreToothByPolyData(body);
  if (oxaImplant* implant = oxaImplant::Cast(object)) {
    implants().showInViews(*implant);
    onImplantReinserted();
    selection.deactivate();
    selection.activateObject(body, false, true);
  } else {
    addSurfaceObjectToViews(body);
    selection.setObjectActiveState(body, true, true, true);
    // It becomes the chosen one whatever its kind, as when it was made.
    selection.activateModelObject(body, false, false);
  }
  if (IRemoteMirror* partner = m_doc.remoteMirror())
    partner->sendRemoteUnRemoveObject(object->ModelObjectId());
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::BottomToolbar);
}

oxaPolyData* CaseObjects::insertSurfaceObject(const Mesh::CBaseMesh* mesh, const QString& name) {
  if (!mesh) return nullptr;
  // Clears away objects that already bear the name, one per round and at most 101, before the new
  // one is added.
  for (int deleted = 0; deleted <= 100; ++deleted) {
    oxaPolyData* same = m_doc.session().findObjectByName(name);
    if (!same) break;
    m_doc.executeCommand(oxaGuiCommand::eDeleteObject, 0, same->ModelObjectId());
    // The same object found again means that the deletion did not take effect, and more rounds
    // would only repeat it.
    if (m_doc.session().findObjectByName(name) == same) break;
  }
  const vtkSmartPointer<vtkPolyData> converted = meshToPolyData(mesh);
  if (!converted) return nullptr;
  Insertion how;
  how.activate = true;
  oxaPolyData* object = addPolyData(converted, name, how);
  if (!object) return nullptr;
  setAttribute(object, "true", "user_defined_stl");
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::BottomToolbar);
  return object;
}

// Adds the meshes in the order of their names. A null mesh is passed over, and unlike
// insertSurfaceObject this does not delete objects of the same name first.
void CaseObjects::addUserDefinedMeshes(
    const std::map<QString, vtkSmartPointer<vtkPolyData>>& meshes, const QColor& color) {
  for (const auto& [name, mesh] : meshes) {
    Insertion how;
    how.color = color;
    if (oxaPolyData* object = addPolyData(mesh, name, how))
      setAttribute(object, "true", "user_defined_stl");
  }
}
