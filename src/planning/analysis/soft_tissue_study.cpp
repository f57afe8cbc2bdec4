/*
 * Measures four volumes about a single implant: the bone before and after, and the soft tissue on
 * the model scan and on a later scan. Whatever the study needs is looked up and converted first,
 * then the user is asked for the extension, and after that the case is changed. Two boxes are laid
 * from the implant's axis and the arch; the bone surfaces are cut with one and the scans with the
 * other. The cut parts are inserted in the case, and the figures are shown together, with a reason
 * in place of a figure that could not be had.
 */
#include "planning/analysis/soft_tissue_study.h"

#include <vtkActor.h>
#include <vtkNew.h>
#include <vtkPlane.h>
#include <QString>

#include <optional>

#include "analysis/tissue_volumes.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "kernel/base/log.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/compare/picked_points.h"
#include "planning/objects/case_objects.h"
#include "planning/tarvelune_doc.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/volume_rendering.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"
#include "support/settings/planning_values.h"

namespace {

using enum oxaGuiCommand;

// The same key is used in two stores, the case's own attributes and the planning values, so a
// change of the name affects both.
constexpr const char* kExtensionKey = "RoduriMesialDistalExtension";

std::unique_ptr<CFlatMesh> worldMeshOf(const oxaPolyData& object) {
  return polyDataToFlatMesh(object.getMesh(), getObjectUserDataXform(&object));
}

// The last shown scan of the user's whose name says it was taken two months on.
const oxaPolyData* monthScanOf(const oxaDocument& model) {
  const oxaPolyData* found = nullptr;
  for (const oxaPolyData* object : model.getUserDefinedStlObjects()) {
    // An object that has no actor in the view counts as not shown.
    vtkActor* actor = viewActorOf(object);
    if (getObjectUserDataNameW(object).contains("month scan") && actor && actor->GetVisibility())
      found = object;
  }
  return found;
}

// The case's own value comes first and the planning value second; 4.0 is what remains when neither
// of them supplies a number.
double startingExtension(const oxaDocument& model) {
  double value = 4.0;
  if (!model.getDoubleAttribute(value, kExtensionKey))
    readPlanningValueNumber(kExtensionKey, value);
  return value;
}

// Asks again until the answer is usable, so the result is either a number in range or empty for a
// cancelled question.
std::optional<double> askExtension(UserPrompts& prompts, double proposal) {
  for (;;) {
    const std::optional<QString> answer =
        prompts.askText({.question = "Mesial distal extension",
                         .proposal = QString::number(proposal, 'f', 1),
                         .title = "Mesial distal extension"});
    if (!answer) return std::nullopt;
    bool number = false;
    const double value = answer->trimmed().toDouble(&number);
    // The range is tested before rounding to tenths: 4.26 becomes 42.6, then 43, then 4.3. Both
    // limits are whole tenths, so rounding cannot leave the range. A NaN fails the comparisons and
    // is asked for again.
    if (number && value >= 0.1 && value <= 20) return std::round(value * 10) / 10;
    prompts.warn("The extension must be a number from 0.1 to 20 mm.");
  }
}

// The direction from the soft tissue towards the bone, away from the teeth's tips: up in the
// upper jaw, down in the lower.
std::optional<Vec3d> towardsBone(const JawAnatomy& anatomy, bool lowerJaw, int jaw) {
  vtkNew<vtkPlane> plane;
  if (!anatomy.getBitePlane(plane, jaw)) return std::nullopt;
  Vec3d d(plane->GetNormal());
  // A normal of almost no length has no usable direction, and normalizing it would divide by
  // nearly zero.
  if (d.length() < 1e-9) return std::nullopt;
  // A plane's normal may point to either side, so the sign of z decides. A normal of (0, 0.6, 0.8)
  // is turned to (0, -0.6, -0.8) in the lower jaw and kept in the upper one.
  if (lowerJaw ? d[2] > 0 : d[2] < 0) d = -d;
  return d.normalized();
}

}  // namespace

// The steps are ordered so that the refusals up to the question leave the case as it was: surfaces
// are found, converted and tested for polygons first. From the stored extension onwards the case
// changes, and a cut that fails is reported in the final text instead of ending the study.
void SoftTissueStudy::analyzeSoftTissueExtension() {
  UserPrompts& prompts = m_doc.prompts();
  const auto refuse = [&prompts](const QString& text) { prompts.infoSlot(text, {}, false); };
  CaseSession& session = m_doc.session();
  oxaDocument& model = session.model();
  const std::vector<oxaImplant*> implants = m_doc.objects().getImplantList();
  // The boxes are laid about one shoulder and one axis, so with several implants it would be open
  // which one is meant.
  if (implants.size() != 1) {
    refuse(QString("Please make sure you have only one implant in this version, you have %1 "
                   "implants now")
               .arg(implants.size()));
    return;
  }
  const oxaImplant& implant = *implants.front();
  CaseObjects& objects = m_doc.objects();
  const oxaPolyData* waxup = objects.getWaxup();
  if (!waxup) return refuse("please have the first iso-surface imported and aligned as waxup");
  const oxaPolyData* modelScan = objects.getModel();
  if (!modelScan) return refuse("no model data present");
  const oxaPolyData* monthScan = monthScanOf(model);
  if (!monthScan)
    return refuse("please have a compare scan with name containing 'month scan' visible");
  vtkPolyData* bone = m_doc.volumeRendering().surface().getSurfacePolyData();
  if (!bone) return refuse("please extract the isoSurface which has to be analyzed.");

  const ON_Xform placement = implant.getPlacement();
  // A point is moved by the whole transform, a vector by its rotation part without the
  // translation. This gives the implant's origin in the case and the direction of its axis.
  const ON_3dPoint s = placement * ON_3dPoint(0, 0, 0);
  const ON_3dVector a = placement * ON_3dVector(0, 0, 1);
  const Point3d shoulder(s.x, s.y, s.z);
  const std::optional<ArchFrame> arch = m_doc.anatomy().archFrameAt(s);
  if (!arch)
    return refuse(
        "The study needs the dental arch: the boxes about the implant are laid along it.");

  // Each surface as a mesh of the case, before anything is asked or changed.
  const auto preBone = worldMeshOf(*waxup);
  // The bone surface comes straight from the volume rendering and not from a case object, so there
  // is no object transform to apply.
  const auto postBone = polyDataToFlatMesh(bone, ON_Xform::Identity());
  // These two meshes stay changeable because they are extended further down; the wax-up and the
  // bone are just read.
  auto softModel = worldMeshOf(*modelScan);
  auto softMonth = worldMeshOf(*monthScan);
  const std::pair<const CFlatMesh*, const char*> surfaces[] = {{preBone.get(), "the wax-up"},
                                                               {postBone.get(), "the bone surface"},
                                                               {softModel.get(), "the model scan"},
                                                               {softMonth.get(), "the month scan"}};
  for (const auto& [mesh, what] : surfaces) {
    // A missing mesh and one without polygons are refused alike, and the label tells the user
    // which surface it was.
    if (!mesh || mesh->getNumberOfPolygons() == 0)
      return refuse(QString("Nothing is measured: %1 has no surface.").arg(what));
  }

  const std::optional<double> extension = askExtension(prompts, startingExtension(model));
  if (!extension) return;
  // Saved before the boxes are laid, so the value is proposed next time even if the study stops
  // below.
  model.setCaseAttribute(QString::number(*extension, 'g', 6), kExtensionKey);
  writePlanningValueNumber(kExtensionKey, *extension);
  const CWaitCursor wait;

  for (oxaPolyData* object : model.getPolyDataList(Scope::CurrentVersion)) {
    if (getObjectUserDataNameW(object).startsWith("Hard-Soft-Study"))
      m_doc.executeCommand(eDeleteObject, kCommandOff, object->ModelObjectId(), NoGuiCommand);
  }
  // The boxes need the axis and the arch's side direction to differ; when both run the same way
  // they span no plane, and no regions come back.
  const std::optional<TissueStudyRegions> regions = makeTissueStudyRegions(
      shoulder, Vec3d(a.x, a.y, a.z), Vec3d(arch->side[0], arch->side[1], arch->side[2]),
      implant.getLength(), *extension);
  if (!regions)
    return refuse("The implant's axis runs along the arch's side direction: no boxes are laid.");
  objects.insertSurfaceObject(&regions->softTissueBox, "Soft-Tissue-Study ROI");
  objects.insertSurfaceObject(&regions->hardTissueBox, "Hard-Tissue-Study ROI");

  // Cuts one surface with one box and returns text in either case: the volume with six significant
  // digits, so 123.4567 reads 123.457, or the reason for the failure. The caller can thus go on
  // with the next surface.
  const auto measure = [&](const CFlatMesh& surface, const CFlatMesh& box, const char* name,
                           const char* colour, const char* debugName) {
    // Written before the cut, so the mesh is there to look at when the cut fails.
    if (logfile::isLogging()) surface.writePolFile(logfile::debugPath(debugName));
    std::string failure;
    const std::optional<CutVolume> cut = cutWithRegion(surface, box, &failure);
    if (!cut) return QString("not measured (%1)").arg(QString::fromStdString(failure));
    // The volume comes from the cut and not from the inserted object, so it is returned even if
    // the object could not be added.
    if (oxaPolyData* object = objects.insertSurfaceObject(&cut->part, name))
      objects.setColorFromText(object, colour);
    return QString::number(cut->volume, 'g', 6);
  };
  // Both bone surfaces are cut with the same box, so a difference between the volumes comes from
  // the surfaces and not from the region.
  const QString post = measure(*postBone, regions->hardTissueBox, "Hard-Study Yellow volume",
                               "255;140;0", "soft-tissue-iso.pol");
  const QString pre = measure(*preBone, regions->hardTissueBox, "Hard-Study Blue volume",
                              "65;105;256", "soft-tissue-waxup.pol");
  // Both texts start as the notice and are replaced when a direction is found; without a bite
  // plane the bone volumes are still reported.
  QString soft = "not measured (the jaw has no bite plane)", month = soft;
  if (const std::optional<Vec3d> d =
          towardsBone(m_doc.anatomy(), session.isLowerJaw(), session.currentJaw())) {
    // The extension changes the mesh in place and has to come before measure(), which cuts the
    // mesh as it finds it.
    extendOpenScan(*softModel, *d);
    extendOpenScan(*softMonth, *d);
    soft = measure(*softModel, regions->softTissueBox, "Soft-Study green volume", "64;224;208",
                   "soft-tissue-mesh-ex.pol");
    month = measure(*softMonth, regions->softTissueBox, "Soft-Study Red volume", "255;20;147",
                    "soft-tissue-compareMesh-ex.pol");
  }
  // arg() with four texts fills the markers in one pass, so a failure text that itself holds a "%"
  // and a digit is left as it is.
  prompts.show({.text = QString("Volumes of : Pre-Op bone %1, Post Op bone %2, model %3, 2mths "
                                "model %4")
                            .arg(pre, post, soft, month),
                .title = "Hard/Soft changes"});
}
