/*
 * Gives an implant separate case surfaces for its abutment, its add-on and its scan body, and
 * looks them up in the model by implant and kind instead of holding pointers to them. A build
 * takes its mesh from the catalogue or from the scan body; addObject then replaces the old
 * surface, marks the new one and moves it to the implant. The builds, and the removals that clear
 * the implant's data, hold m_busy while they work. Redraws are requested from the refresh queue,
 * not done on the spot.
 */
#include "planning/implants/catalogue_abutments.h"

#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <QStringList>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/archive_text.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/database/database.h"
#include "catalogue/pol_meshes.h"
#include "implants/catalogue_abutment.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/part_names.h"
#include "implants/scanbodies/scan_body.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/case/case_session.h"
#include "planning/case/implant_parts.h"
#include "planning/display/display_state.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "support/services/matrix_serializer.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/view_type.h"

namespace {

constexpr const char* kAbutmentKind = kAbutmentPart;
constexpr const char* kAddOnKind = kAddOnPart;
constexpr const char* kScanBodyKind = kScanBodyPart;
/// On a scan-body surface: the name of the body it shows.
constexpr char kScanBodyNameKey[] = "scanBodyID";
/// On each surface: the id of the implant that it belongs to.
constexpr const char* kImplantKey = kImplantOfPartKey;
/// On each surface: its kind, as above.
constexpr const char* kKindKey = kPartKindKey;

/// An implant's own placement for a mesh in its frame.
vtkSmartPointer<vtkPolyData> placedBy(vtkPolyData* mesh, const std::string& matrixText) {
  const zarn::MatrixSerializer::Matrix matrix = zarn::MatrixSerializer(matrixText).getMatrix();
  auto transform = vtkSmartPointer<vtkTransform>::New();
  transform->SetMatrix(matrix.data());
  auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
  filter->SetTransform(transform);
  filter->SetInputData(mesh);
  // The filter works on demand: without this call its output would hold no points yet.
  filter->Update();
  // The returned smart pointer takes its own reference before the local filter is released, so the
  // placed mesh outlives the filter.
  return filter->GetOutput();
}

/// Makes `busy` true for as long as it lives.
class Busy {
 public:
  // The value found is remembered, not assumed to be false, because guards nest: removeAbutment
  // calls removeAbutmentAddOn, whose guard ends first and must leave the flag set for the setters
  // that still follow.
  explicit Busy(bool& busy) : m_busy(busy), m_was(busy) { busy = true; }
  ~Busy() { m_busy = m_was; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  bool& m_busy;
  bool m_was;
};

}  // namespace

QColor CatalogueAbutments::abutmentColor(const oxaImplant& implant) {
  const QStringList parts = QString::fromStdString(implant.getAbutmentColorText()).split(',');
  // The split keeps empty parts, so "10,,30" has three and becomes (10, 200, 30), while "10,20"
  // has two and falls back to the implant's own colour.
  if (parts.size() != 3) {
    const ON_Color own = implant.mesh.color();
    return QColor(own.Red(), own.Green(), own.Blue());
  }
  int rgb[3] = {200, 200, 1};
  for (int i = 0; i < 3; ++i) {
    // A part that is not a number does not keep the default: toInt returns 0 for it.
    if (!parts[i].isEmpty()) rgb[i] = parts[i].trimmed().toInt();
  }
  return QColor(rgb[0], rgb[1], rgb[2], 255);
}

oxaPolyData* CatalogueAbutments::findObject(const oxaImplant& implant, const char* kind) const {
  return findImplantPart(m_doc.session().model(), implant, kind);
}

void CatalogueAbutments::placeAtImplant(const oxaImplant& implant) {
  const ON_Xform placement = implant.getPlacement();
  const auto place = [this](oxaPolyData* part, const ON_Xform& where) {
    // A part that the implant does not have, or that already stands there, is left alone, so
    // repeated calls cause no needless redraw.
    if (!part || getObjectUserDataXform(part) == where) return;
    setObjectUserDataXform(part, where);
    if (MeshDisplay* display = MeshDisplay::of(part)) display->refresh();
    m_doc.selection().refreshObjectBoxWidgets(part);
    m_doc.ui().request(Refresh::RenderAll);
  };
  // Abutment and add-on share the implant's placement: the add-on's own offset is already in its
  // points, put there by placedBy when it was built.
  for (oxaPolyData* part : {findAnchorPolyDataOf(implant), findAnchorPolyData(implant)}) {
    place(part, placement);
  }
  if (oxaPolyData* scanBody = findScanBodyObject(implant)) {
    // The scan body has a placement of its own; where the implant gives none, the surface stays
    // where it was.
    if (const auto where = implant.getScanBodyPlacement()) place(scanBody, *where);
  }
}

oxaPolyData* CatalogueAbutments::findAnchorPolyDataOf(const oxaImplant& implant) const {
  return findObject(implant, kAbutmentKind);
}

oxaPolyData* CatalogueAbutments::findAnchorPolyData(const oxaImplant& implant) const {
  return findObject(implant, kAddOnKind);
}

bool CatalogueAbutments::removeObject(const oxaImplant& implant, const char* kind) {
  oxaPolyData* object = findObject(implant, kind);
  if (!object) return false;
  ONX_Model_Object record;
  m_doc.objects().removeObjectById(record, object->ModelObjectId());
  return true;
}

oxaPolyData* CatalogueAbutments::findScanBodyObject(const oxaImplant& implant) const {
  return findObject(implant, kScanBodyKind);
}

oxaPolyData* CatalogueAbutments::addObject(oxaImplant& implant, vtkPolyData* mesh,
                                           const QString& name, const char* kind,
                                           const QColor& color) {
  // The old surface goes first, which keeps the implant to one surface of each kind. If the
  // insertion below fails, the implant is left with none of this kind.
  removeObject(implant, kind);
  // Asked before the insertion, because that makes the new surface the active object.
  const bool implantInHand = m_doc.selection().getActiveObject() == &implant.mesh;
  CaseObjects::Insertion how;
  how.color = color;
  oxaPolyData* object = m_doc.objects().addPolyData(mesh, name, how);
  if (!object) return nullptr;
  // Both marks must be set before placeAtImplant, which finds the surface by implant and kind and
  // would miss an unmarked one.
  setAttribute(object, toQString(implant.ModelObjectId()), kImplantKey);
  setAttribute(object, kind, kKindKey);
  placeAtImplant(implant);
  // A new surface is born the active one; the implant that was in hand stays so.
  if (implantInHand) implant.mesh.touch();
  return object;
}

bool CatalogueAbutments::buildAbutment(oxaImplant* implant) {
  if (!implant) return false;
  const Busy busy(m_busy);
  double z = 0;
  const vtkSmartPointer<vtkPolyData> mesh = getAbutmentCatalogueData(implant, z);
  bool changed = false;
  if (mesh) {
    implant->setAbutmentHeightOffset(z);
    const QString name = QString::fromStdString("Abutment-" + implant->getOrderCode() + "-" +
                                                catalogueAbutmentCode(*implant) + ";");
    changed = addObject(*implant, mesh, name, kAbutmentKind, abutmentColor(*implant)) != nullptr;
  } else {
    // Without a mesh from this catalogue the surfaces go, but the implant keeps its choice.
    changed = removeObject(*implant, kAbutmentKind);
    // The removal stands first in the expression so that it always runs; with `changed` in front,
    // a removed abutment would leave its add-on behind.
    changed = removeObject(*implant, kAddOnKind) || changed;
  }

  const std::vector<AbutmentAddOn> addOns = implant->getAbutmentAddOns();
  // With an empty list the implant's add-on code is left alone. With a list, a code that is not in
  // it is cleared together with its surface.
  if (!addOns.empty()) {
    const QString addOnCode = QString::fromStdString(implant->getOrderCodeAbutmentAddOn());
    const bool listed = std::ranges::any_of(
        addOns, [&](const AbutmentAddOn& addOn) { return addOn.orderCode == addOnCode; });
    if (listed) {
      buildAbutmentAddOn(implant);
    } else {
      removeAbutmentAddOn(implant);
    }
  } else if (!changed) {
    // No surface changed and no add-on is listed, so no redraw is requested. The result is still
    // true, since it only tells whether there was an implant.
    return true;
  }

  if (oxaPolyData* object = findAnchorPolyDataOf(*implant)) {
    // The abutment of a fixation pin or mini gets its surface like any other but is not shown.
    const bool shown = !implant->isFixationPinOrMini();
    m_doc.selection().setObjectActiveState(object, shown, false, false);
  }
  m_doc.ui().request(Refresh::RenderAll);
  return true;
}

std::unique_ptr<CFlatMesh> CatalogueAbutments::findAbutmentAddOnMesh(
    const std::string& abutmentCode, const std::string& addOnCode, std::string& transformation) {
  db::IDatabase* database = ImplantEnvironment::current().database();
  if (!database) return nullptr;
  // The first entry with exactly this code decides. `transformation` is written only then, so an
  // unlisted code leaves the caller's text as it was.
  for (const AbutmentAddOn& addOn :
       database->getAbutmentAddOns(QString::fromStdString(abutmentCode))) {
    if (addOn.orderCode.toStdString() != addOnCode) continue;
    transformation = addOn.transformation;
    return readPolMeshFromByteArray(addOn.polModel);
  }
  return nullptr;
}

bool CatalogueAbutments::buildAbutmentAddOn(oxaImplant* implant) {
  if (!implant) return false;
  const Busy busy(m_busy);
  const std::string addOnCode = implant->getOrderCodeAbutmentAddOn();
  if (addOnCode.empty()) {
    removeObject(*implant, kAddOnKind);
    return false;
  }
  std::string transformation;
  const std::unique_ptr<CFlatMesh> mesh =
      findAbutmentAddOnMesh(catalogueAbutmentCode(*implant), addOnCode, transformation);
  if (mesh) {
    // The catalogue's transformation is worked into the points, which leaves the surface's own
    // transform free to follow the implant in placeAtImplant.
    const vtkSmartPointer<vtkPolyData> placed =
        placedBy(meshToPolyData(mesh.get()), transformation);
    // The name begins with the kind, and setShowAbutmentAddOn looks for just that in the names.
    const QString name =
        QString::fromStdString(kAddOnKind + addOnCode + ";" + catalogueAbutmentCode(*implant));
    oxaPolyData* addOn = addObject(*implant, placed, name, kAddOnKind, abutmentColor(*implant));
    m_doc.display().setShowAbutments(true);
    // Building an add-on does not override its switch: while add-ons are switched off, the new
    // surface is hidden at once.
    if (addOn && !m_doc.session().options().m_bShowAbutmentAddOn)
      m_doc.selection().setObjectActiveState(addOn, false, false, false);
  } else if (removeAbutmentAddOn(implant)) {
    m_doc.display().setShowAbutments(true);
  }
  m_doc.ui().request(Refresh::RenderAll);
  return true;
}

bool CatalogueAbutments::removeAbutment(oxaImplant* implant) {
  if (!implant) return false;
  const Busy busy(m_busy);
  implant->setAbutmentAxisText({});
  implant->setAbutmentColorText({});
  const bool removed = removeObject(*implant, kAbutmentKind);
  removeAbutmentAddOn(implant);
  implant->setAbutment({});
  implant->setOrderCodeAbutment({});
  m_doc.ui().request(Refresh::RenderAll);
  return removed;
}

bool CatalogueAbutments::removeAbutmentAddOn(oxaImplant* implant) {
  if (!implant) return false;
  const Busy busy(m_busy);
  const bool removed = removeObject(*implant, kAddOnKind);
  implant->setOrderCodeAbutmentAddOn({});
  return removed;
}

void CatalogueAbutments::removeObjectsOf(const oxaImplant& implant) {
  removeObject(implant, kScanBodyKind);
  removeObject(implant, kAddOnKind);
  removeObject(implant, kAbutmentKind);
}

void CatalogueAbutments::buildScanBody(oxaImplant& implant) {
  const Busy busy(m_busy);
  const auto& body = implant.getScanBody();
  // A body without a model counts as having no mesh, so a surface left from an earlier body is
  // removed below.
  vtkPolyData* mesh = body && body->hasModel() ? body->getPolyData() : nullptr;
  oxaPolyData* object = findScanBodyObject(implant);
  const QString name = body ? QString::fromStdString(body->getName()) : QString();
  if (!mesh) {
    if (removeObject(implant, kScanBodyKind)) m_doc.ui().request(Refresh::RenderAll);
    return;
  }
  if (!object || attributeText(object, kScanBodyNameKey) != name) {
    object = addObject(implant, mesh, kScanBodyKind, kScanBodyKind, QColor(0, 255, 255));
    if (!object) return;
    // The next call compares this name; without it the surface would be taken for another body's
    // and built again.
    setAttribute(object, name, kScanBodyNameKey);
  }
  // This moves a surface that was kept, which addObject did not touch. A new one already stands
  // there, so for it nothing happens.
  placeAtImplant(implant);
  m_doc.selection().setObjectActiveState(object, m_doc.session().options().m_bShowScanBody, false,
                                         false);
  m_doc.ui().request(Refresh::RenderAll | Refresh::MiddleToolbars | Refresh::BottomToolbar);
}

void CatalogueAbutments::setShowScanBodies(bool show) {
  for (oxaPolyData* object : m_doc.session().model().getPolyDataList(Scope::CurrentVersion)) {
    if (attributeText(object, kKindKey) == kScanBodyKind)
      m_doc.selection().setObjectActiveState(object, show, false, false);
  }
  m_doc.ui().request(Refresh::RenderAll);
}

void CatalogueAbutments::setShowAbutmentAddOn(bool show) {
  for (oxaPolyData* object : m_doc.session().model().getPolyDataList(Scope::CurrentVersion)) {
    // Either sign is enough, the kind within the name or the kind mark, so a surface that carries
    // just one of them is switched too.
    if (getObjectUserDataNameW(object).contains(kAddOnKind) ||
        attributeText(object, kKindKey) == kAddOnKind) {
      m_doc.selection().setObjectActiveState(object, show, false, false);
    }
  }
  m_doc.session().options().m_bShowAbutmentAddOn = show;
  m_doc.ui().request(Refresh::RenderAll);
}
