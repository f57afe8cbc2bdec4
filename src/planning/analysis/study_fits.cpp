/*
 * Prepares objects for a fit to the CT and brings in scans and implants at given teeth. The fits
 * are not computed here: an object is handed to the alignment, and the result tells whether a fit
 * job was created, not how well it fitted. Teeth are given as two-digit numbers that are split
 * into quadrant and position, and the planner supplies the default point for them. The fits work
 * on the current selection, so the implant or surface has to be active before the call.
 */
#include "planning/analysis/study_fits.h"

#include <QCoreApplication>
#include <QString>
#include <iostream>

#include <vtkPolyData.h>

#include "analysis/pin_check.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/implants/implant_selection.h"
#include "implants/implant.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/tessellation/tessellation.h"
#include "planning/account_settings.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/implants/implant_planner.h"
#include "planning/import/importers.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "support/prompts/user_prompts.h"

namespace {

// One row serves both jaws: the jaw decides which of the two teeth is used, while the article is
// the same. The texts are used to look the article up, so they have to agree with the catalogue's.
struct StudyImplant {
  int upperTooth;
  int lowerTooth;
  const char* company;
  const char* series;
  const char* diameter;
  const char* surface;
  bool sleeveSettings;  ///< DistSleeve 4 and the surgical kit 4.
};

// The first three on the patient's right, the last three on the left.
constexpr StudyImplant kStudyImplants[] = {
    {17, 47, "Astra Tech", "OsseoSpeed S", "4.00", "", false},
    {16, 46, "Straumann", "Standard Plus RN", "4.10", "SLA", true},
    {15, 45, "Astra Tech", "OsseoSpeed S", "4.00", "", false},
    {27, 37, "Astra Tech", "OsseoSpeed S", "4.00", "", false},
    {26, 36, "Straumann", "Standard Plus RN", "4.10", "SLA", true},
    {25, 35, "Astra Tech", "OsseoSpeed S", "4.00", "", false},
};

// The pin stands 7 to 21 mm above the top of the sleeve, open below and closed on top.
std::unique_ptr<CFlatMesh> sleevePinMesh(const oxaImplant& implant) {
  const double radius =
      sleevePinRadius(implant.getSurgicalKitEnum(), implant.getInnerRadiusSleeve());
  // Heights are along the implant's axis: a sleeve distance of 4 and a sleeve length of 5 give a
  // top of 9, so the pin reaches from 16 to 30.
  const double top = implant.getDistSleeve() + implant.getLengthSleeve();
  // With equal radii at both ends the cone surface is a cylinder.
  const auto surface = coneSurface(radius, radius, top + 7, top + 21, false, true);
  if (!surface) return nullptr;
  auto mesh = std::make_unique<CFlatMesh>();
  meshFromNurbsSurfPerSpan(surface.get(), *mesh, 4, 4);
  // Meshing span by span can leave coincident vertices where spans meet; merging them lets
  // neighbouring faces share their vertices.
  mesh->mergeDuplicateVertices(1e-6);
  return mesh;
}

// A cancelled question and a text that is no whole number give the same empty result, so callers
// treat them alike.
std::optional<int> askNumber(UserPrompts& prompts, const QString& question, int proposal) {
  const std::optional<QString> answer =
      prompts.askText({.question = question, .proposal = QString::number(proposal)});
  if (!answer) return std::nullopt;
  bool number = false;
  const int value = answer->trimmed().toInt(&number);
  return number ? std::optional(value) : std::nullopt;
}

}  // namespace

bool StudyFits::fitSleevePin(bool pin, bool steel) {
  oxaImplant* implant = m_doc.selection().getActiveImplant();
  if (!implant) {
    m_doc.prompts().show({.text = "no implant", .title = "no latest implant"});
    return false;
  }
  // Without the pin the implant's own mesh is fitted, and steel has no effect.
  if (!pin) return m_doc.alignment().createFitJob(&implant->mesh);

  const auto mesh = sleevePinMesh(*implant);
  if (!mesh) return false;
  CaseObjects& objects = m_doc.objects();
  oxaPolyData* object =
      objects.addPolyData(meshToPolyData(mesh.get()),
                          QString("Sleeve Pin at Position %1").arg(implant->getFdiNumber()));
  if (!object) return false;
  // The pin was built in the implant's coordinates, so the implant's placement is what puts it on
  // the axis above the sleeve.
  objects.setObjectTransform(object, implant->getPlacement(), ViewType::Unassigned, true);
  m_doc.selection().activateModelObject(object, false, false);
  // The level is kept as an attribute of the object and is not an argument of the job, so it is
  // set before the job is created.
  setDoubleAttribute(object, steel ? 6000 : 300, "dBestfitLevel");
  return m_doc.alignment().createFitJob(object);
}

bool StudyFits::fitCommon() {
  oxaPolyData* surface = m_doc.selection().getActivePolyData();
  if (!surface) return false;
  // The brick of the current edition passes without a question. For another surface just a Yes
  // goes on, so closing the question counts as a refusal.
  if (getObjectUserDataNameW(surface) != getLegoObjectName(1, m_doc.account().edition) &&
      m_doc.prompts().ask("polyData not LEGO, fitting last moved PolyData?", "Fit polyData") !=
          QMessageBox::Yes)
    return false;
  surface->touch();
  m_doc.sliceViews().setSliceViewMode(2);
  m_doc.ui().request(Refresh::MiddleToolbars);
  if (!m_doc.alignment().createFitJob(surface)) {
    m_doc.prompts().critical(QCoreApplication::translate("Message", "Fit wax up failed"),
                             QCoreApplication::translate("Message", "Geometry Failure"));
    return false;
  }
  return true;
}

void StudyFits::insertScannedTooth() {
  Importers& importers = m_doc.importers();
  // Tooth numbers are entered as two digits, quadrant first; the proposal 11 is quadrant 1, tooth
  // 1.
  const std::optional<int> number = askNumber(m_doc.prompts(), "quad tooth", 11);
  // No number does not mean no import: the mesh then comes in under a general name, with a higher
  // triangle limit, and is not moved to a tooth.
  if (!number) {
    importers.importMeshFile("General Mesh ", 150000);
    return;
  }
  const QString name = QString("Scanned Tooth %1").arg(*number);
  if (!importers.importMeshFile(name, 75000)) return;
  // For 16 this asks for quadrant 16 / 10 = 1 and tooth 16 % 10 = 6.
  const std::optional<Point3d> point =
      m_doc.implants().getDefaultToothPoint(*number / 10, *number % 10);
  // The import reports success and not the object, so the object is looked up by the name it was
  // just given.
  oxaPolyData* tooth = m_doc.session().model().findObjectByName(name);
  // Without a default point the scan stays in the case where the import put it.
  if (!point || !tooth) return;
  std::cout << "inserting at default position=" << *number << '\n';
  m_doc.objects().setObjectTransform(tooth,
                                     ON_Xform::Translation({(*point)[0], (*point)[1], (*point)[2]}),
                                     ViewType::Unassigned, true);
}

// Goes through the table row by row and stops at the first article that the catalogue does not
// have. Implants of earlier rows stay in the case, which is why the warning names the tooth from
// which on they are missing.
void StudyFits::insertStudyImplants() {
  ImplantPlanner& planner = m_doc.implants();
  const bool lower = m_doc.session().isLowerJaw();
  for (const StudyImplant& row : kStudyImplants) {
    const int tooth = lower ? row.lowerTooth : row.upperTooth;
    const ImplantSelection article{.company = row.company,
                                   .series = row.series,
                                   .diameter = row.diameter,
                                   .length = "8.00",
                                   .surface = row.surface};
    // A miss leaves what stands at the tooth as it was.
    oxaImplant* implant = planner.insertImplantFromDescription(tooth / 10, tooth % 10, article,
                                                               ImplantPlanner::Standing::ByCaller);
    if (!implant) {
      m_doc.prompts().warn(
          QString("The catalogue has no %1 %2 of %3 x 8.00 mm: the study implants from %4 on "
                  "were not inserted.")
              .arg(row.company, row.series, row.diameter)
              .arg(tooth));
      return;
    }
    if (row.sleeveSettings) {
      implant->setDistSleeve(4.0, false);
      implant->setSurgicalKit(4);
    }
    // Without a default point the implant keeps the place it was inserted at, and the loop goes on
    // with the next row.
    if (const std::optional<Point3d> point = planner.getDefaultToothPoint(tooth / 10, tooth % 10))
      planner.placeImplantOnSurface(*implant, *point, true);
  }
  m_doc.ui().request(Refresh::RenderAll | Refresh::MiddleToolbars | Refresh::TeethList);
}
