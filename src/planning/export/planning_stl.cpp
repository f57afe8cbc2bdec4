// The planning of the active version as triangle meshes for the lab: one combined STL of the case
// surfaces, the simplified implants and their sleeve channels, with one file per component.

#include <vtkActor.h>
#include <vtkPolyData.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <optional>

#include "casefile/document/document.h"
#include "casefile/document/reduction_guides.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/pol_meshes.h"
#include "export/cad/plan_helpers.h"
#include "export/cad/planning_frame.h"
#include "export/stl/component_stl.h"
#include "export/stl/export_meshes.h"
#include "export/stl/template_files.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "implants/part_names.h"
#include "implants/scanbodies/scan_body.h"
#include "implants/scanbodies/scan_body_registry.h"
#include "implants/tooth_number.h"
#include "kernel/base/transformation.h"
#include "kernel/boolean/repair/close_holes.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/nurbs/foreign/ci_curve.h"
#include "kernel/nurbs/knots/knots.h"
#include "kernel/nurbs/shapes/tube.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/tessellation/tessellation.h"
#include "planning/account_settings.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/export/exports.h"
#include "planning/implants/catalogue_abutments.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/tarvelune_doc.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/window_interfaces.h"
#include "support/files/files.h"
#include "support/prompts/user_prompts.h"
#include "support/texts/dates.h"
#include "widgets/sleeve/abutment_geometry.h"

namespace {

bool hasCells(vtkPolyData* mesh) { return mesh && mesh->GetNumberOfCells() > 0; }

void transformBy(CFlatMesh& mesh, const ON_Xform& transform) {
  transformMesh(mesh, C3DTransformation(transform.data()));
}

struct PlanningMeshes {
  CFlatMesh combined;
  std::vector<StlComponent> components;

  void add(std::unique_ptr<CFlatMesh> mesh, const QString& name) {
    if (!mesh) return;
    combined.appendMesh(*mesh, false);
    if (!name.isEmpty()) components.push_back({std::move(mesh), name.toStdString()});
  }
};

// A surface of the version that the planning holds: not one of the jaw's reference objects.
bool isPlannedSurface(const CaseSession& session, const oxaPolyData* surface, int jaw) {
  return !isReferenceObject(session, surface, jaw) && surface->getMesh() &&
         findOxaUserData(surface);
}

// The template and a scan of one go to production only with the account's right to export
// templates, in this file as in the CAD file.
void addCaseSurfaces(PlanningMeshes& meshes, const CaseSession& session,
                     const std::vector<oxaPolyData*>& surfaces, int jaw, bool templates) {
  for (oxaPolyData* surface : surfaces) {
    if (!isPlannedSurface(session, surface, jaw) || !hasCells(surface->getMesh())) continue;
    if (!templates && oxaDocument::isTemplateObject(surface)) continue;
    meshes.add(polyDataToFlatMesh(surface->getMesh(), getObjectUserDataXform(surface)),
               caseSurfaceComponentName(exportNameOf(session.model(), *surface)));
  }
}

// The sleeve as a closed ring between its inner and outer wall, along the implant's axis from its
// start: a body that a lab can print or subtract, not the inner wall alone.
std::unique_ptr<CFlatMesh> sleeveBody(const oxaImplant& implant) {
  const double inner = implant.getInnerRadiusSleeve();
  const double outer = implant.getSleeveOuterRadius();
  const double start = implant.getDistSleeve();
  const double end = start + implant.getLengthSleeve();
  if (!(inner > 0 && outer > inner && end > start)) return nullptr;
  const std::pair<double, double> profile[] = {
      {inner, start}, {outer, start}, {outer, end}, {inner, end}, {inner, start}};
  iTorv::NurbsSurf curve(knots(4, 1, 0, 1, knots::ClampedEnd));
  for (int i = 0; const auto& [radius, height] : profile) {
    curve.setCtrlPt(i++, 0, Vector(radius, 0, height));
  }
  auto body = std::make_unique<CFlatMesh>();
  const ON_Xform placement = implant.getPlacement();
  if (!revolveProfileIntoMesh(*body, curve, placement.data(), nullptr)) return nullptr;
  body->mergeDuplicateVertices(1e-8);
  return body;
}

// Each implant's sleeve and a simplified body, named by its tooth.
void addImplants(PlanningMeshes& meshes, const CaseSession& session) {
  const bool universal = session.caseInt("DentalNotationScheme").value_or(1) == 2;
  for (const oxaImplant* implant : getImplants(session.model(), Scope::CurrentVersion)) {
    // The sleeve channel and the implant are built from the planned article alone, so an implant
    // counts whether or not a view shows it with an abutment.
    if (!findOxaUserData(&implant->mesh)) continue;
    const ON_Xform placement = implant->getPlacement();
    const QString tooth = QString::number(toothNumber(*implant, universal));
    const double radius = implant->getDiameter() * 0.5;
    meshes.add(sleeveBody(*implant), QStringLiteral("Sleeve-") + tooth);
    auto body = std::make_unique<CFlatMesh>();
    coneIntoMesh(*body, 0, -implant->getLength(), placement.data(), ON_Xform::Identity().data(),
                 radius, radius * 0.8, true, true);
    meshes.add(std::move(body), QStringLiteral("Implant-") + tooth);
    if (QString::fromStdString(implant->getCompany()).contains(QLatin1String("FairImplant"))) {
      // Its catalogue abutment is a surface of the case and came with the surfaces above: taking
      // it here as well would give the lab two abutments in one place.
      meshes.add(polyDataToFlatMesh(implant->mesh.getMesh(), placement), {});
    }
  }
}

// The bone surface, where it is shown, is calculated in the case's coordinates.
void addBoneSurface(PlanningMeshes& meshes, const BoneSurface& bone) {
  if (vtkActor* actor = bone.getSurfaceActor();
      actor && actor->GetVisibility() && hasCells(bone.getSurfacePolyData())) {
    meshes.add(polyDataToFlatMesh(bone.getSurfacePolyData()), QStringLiteral("IsoSurface"));
  }
}

// The template scan (where the account exports templates), the comparison surfaces and the
// designed volumes.
void addDesignSurfacesOf(PlanningMeshes& meshes, const CaseSession& session,
                         const std::vector<oxaPolyData*>& surfaces, int jaw, bool templates) {
  for (oxaPolyData* surface : surfaces) {
    if (!isPlannedSurface(session, surface, jaw)) continue;
    if (!((templates && isTemplate(session, surface)) || isVCSurface(surface) ||
          isDesignVolume(surface)))
      continue;
    const QString name = getObjectUserDataNameW(surface);
    auto mesh = polyDataToFlatMesh(surface->getMesh());
    if (!mesh) continue;
    transformBy(*mesh, getObjectUserDataXform(surface));
    const bool common = name == QLatin1String("CommonUJ") || name == QLatin1String("CommonLJ");
    meshes.add(std::move(mesh), common ? QStringLiteral("Model") : name);
  }
}

void addBrickScanSurface(PlanningMeshes& meshes, const oxaPolyData& brick) {
  if (auto scanSurface = loadPolMeshFromResource(QStringLiteral("brick3002ScanSurface"))) {
    transformBy(*scanSurface, getObjectUserDataXform(&brick));
    meshes.add(std::move(scanSurface), {});
  }
}

// A thin tube along the bite spline.
void addBiteSpline(PlanningMeshes& meshes, const CParametricGeometry& spline) {
  const auto* curve = dynamic_cast<const ciCurve*>(&spline);
  if (!curve) return;
  const auto nurbs = curve->toNurbs(3, 49);
  if (const auto tube = tubeSurface(nurbs.get(), 0.1, true, false)) {
    auto mesh = std::make_unique<CFlatMesh>();
    meshFromNurbsSurfPerSpan(tube.get(), *mesh, 2, 2);
    meshes.add(std::move(mesh), QStringLiteral("BiteSpline"));
  }
}

// The template's own file is one closed solid in the file's coordinates, moved there once from its
// own, and the reduction guide's closed solids, or the planning is not written; the combined file
// holds them as they are.
bool makeTemplateComponentSolid(PlanningMeshes& meshes, const CaseSession& session,
                                const ON_Xform& exportTransform, QString& error) {
  const oxaPolyData* stent = nullptr;
  const oxaPolyData* guide = nullptr;
  // The jaw's own guide; the other jaw's goes in as it is, as the other jaw's template does.
  for (const oxaPolyData* surface :
       findReductionGuides(session.model(), session.currentJaw() != kLowerJaw)) {
    if (surface->getMesh() && findOxaUserData(surface)) {
      guide = surface;
      break;
    }
  }
  std::unique_ptr<CFlatMesh> scan;
  for (const oxaPolyData* surface : session.model().getPolyDataList(Scope::CurrentVersion)) {
    if (!surface->getMesh() || !findOxaUserData(surface)) continue;
    if (isStent(session, surface)) stent = surface;
    if (isModel(session, surface)) {
      scan =
          polyDataToFlatMesh(surface->getMesh(), exportTransform * getObjectUserDataXform(surface));
    }
  }
  for (const oxaPolyData* printed : {stent, guide}) {
    if (!printed) continue;
    const std::string name = getObjectUserDataNameW(printed).toStdString();
    for (StlComponent& component : meshes.components) {
      if (component.name != name) continue;
      const ON_Xform transform = exportTransform * getObjectUserDataXform(printed);
      // Printed with its reduction guide, the template may be in pieces that its pins hold.
      component.mesh = printed == guide
                           ? solidGuideForFile(printed->getMesh(), transform, scan.get(), &error)
                           : solidTemplateForFile(printed->getMesh(), transform, scan.get(), &error,
                                                  templateSourceOf(printed), guide != nullptr);
      if (!component.mesh) return false;
    }
  }
  return true;
}

// What of a lab file cannot be removed, and why.
struct LeftOver {
  QString file;
  QString reason;
};

// Removes a lab file with its components. A link to a folder elsewhere goes itself: emptying it
// would remove the user's own files there.
std::optional<LeftOver> removeLabFile(const QString& path) {
  QFile file(path);
  if ((file.exists() || QFileInfo(path).isSymLink()) && !file.remove())
    return LeftOver{path, file.errorString()};
  const QString folder = componentFolder(path);
  if (QFile link(folder); QFileInfo(folder).isSymLink()) {
    if (!link.remove()) return LeftOver{folder, link.errorString()};
  } else if (QDir components(folder); components.exists() && !components.removeRecursively()) {
    return LeftOver{components.path(),
                    QCoreApplication::translate("Export", "a file in it cannot be removed")};
  }
  return std::nullopt;
}

// A lab file of an earlier export, with its components: where this export does not write it again,
// it would pass for this planning's.
bool removeEarlierLabFile(const QString& path, QString& error) {
  const std::optional<LeftOver> left = removeLabFile(path);
  if (!left) return true;
  error = QCoreApplication::translate(
              "Export",
              "%1 is left from an earlier export and cannot be removed (%2). Beside this "
              "planning it would pass for its own, so nothing was written.")
              .arg(QDir::toNativeSeparators(left->file), left->reason);
  return false;
}

}  // namespace

bool Exports::writePlanningStl(const QString& path, const QString& exportName,
                               bool addDesignSurfaces, bool dicomCoordinates, ON_Xform& frame,
                               QString& error) {
  if (path.isEmpty()) return false;
  const CaseSession& session = m_doc.session();
  const int jaw = session.currentJaw();
  const std::vector<oxaPolyData*> surfaces = session.model().getPolyDataList(Scope::CurrentVersion);
  const bool templates = m_doc.account().templateExportEnabled();
  PlanningMeshes meshes;
  addCaseSurfaces(meshes, session, surfaces, jaw, templates);
  addImplants(meshes, session);
  addBoneSurface(meshes, m_doc.volumeRendering().surface());
  if (addDesignSurfaces) addDesignSurfacesOf(meshes, session, surfaces, jaw, templates);
  const oxaPolyData* brick = m_doc.objects().getLegoBrick(jaw);
  // The CAD file beside these takes the same frame.
  const ON_Xform exportTransform =
      planningFileFrame(session.model(), jaw != kLowerJaw,
                        m_doc.account().edition.isFaltrumEdition(), dicomCoordinates);
  if (brick) addBrickScanSurface(meshes, *brick);
  // As the CAD file takes it: the views' spline, else the one the case stores.
  std::shared_ptr<const CParametricGeometry> spline = m_doc.anatomy().getBiteSplineCurve(false);
  if (!spline) spline = getBiteSplineCurve(session.model(), false);
  if (spline) addBiteSpline(meshes, *spline);

  if (!exportTransform.IsIdentity()) {
    transformBy(meshes.combined, exportTransform);
    for (StlComponent& component : meshes.components) transformBy(*component.mesh, exportTransform);
  }

  if (!makeTemplateComponentSolid(meshes, session, exportTransform, error)) return false;

  // The lab's further files, written where the planning has what they hold: never beside an
  // earlier export's, which are gone before anything is written.
  const QString scanPosts =
      replacedInFileName(path, QStringLiteral(".stl"), QStringLiteral("-scanposts.stl"));
  const QString abutments =
      replacedInFileName(path, QStringLiteral(".stl"), QStringLiteral("-abutments.stl"));
  if (!removeEarlierLabFile(scanPosts, error) || !removeEarlierLabFile(abutments, error))
    return false;
  frame = exportTransform;
  if (!writeStlWithComponents(path, exportName, &meshes.combined, &meshes.components, &error))
    return false;
  // One that was to be written and was not fails the export: its absence would pass for a
  // planning without scan posts or abutments. What was written of it goes.
  QString why;
  const QString failed =
      !exportScanPostsStl(scanPosts, exportName, &exportTransform, &why)   ? scanPosts
      : !exportAbutmentsStl(abutments, exportName, &exportTransform, &why) ? abutments
                                                                           : QString();
  if (failed.isEmpty()) return true;
  error = QCoreApplication::translate(
              "Export", "The planning was written to %1, but its lab file %2 could not be: %3")
              .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(failed), why);
  if (const std::optional<LeftOver> left = removeLabFile(failed)) {
    error += "\n\n" + QCoreApplication::translate(
                          "Export", "What was written of it stays: %1 cannot be removed (%2).")
                          .arg(QDir::toNativeSeparators(left->file), left->reason);
  }
  return false;
}

namespace {

void applyFrame(CFlatMesh& mesh, const ON_Xform* frame) {
  if (frame && !frame->IsIdentity()) transformBy(mesh, *frame);
}

// The model scan in the case's coordinates; null without one.
std::unique_ptr<CFlatMesh> placedModelScan(CTarveluneDoc& doc) {
  const oxaPolyData* scan = doc.objects().getModel();
  if (!scan || !hasCells(scan->getMesh()) || !findOxaUserData(scan)) return nullptr;
  return polyDataToFlatMesh(scan->getMesh(), getObjectUserDataXform(scan));
}

// The implant as the lab's abutment software expects it: a closed, rounded stand-in of its size.
std::unique_ptr<CFlatMesh> simplifiedImplant(const oxaImplant& implant) {
  const double r = implant.getDiameter() * 0.5, length = implant.getLength();
  const double profile[] = {0.01 * r, -length, 0.9 * r, -0.97 * length, r, 0, 0.01 * r, 0};
  const auto surface = coneSurfaceMulti(profile, false, false, false);
  if (!surface) return nullptr;
  auto mesh = std::make_unique<CFlatMesh>();
  meshFromNurbsSurfPerSpan(surface.get(), *mesh, 13, 11);
  mesh->mergeDuplicateVertices(1e-8);
  mesh->computePolygonEdges();
  closeHoles(*mesh, 250);
  transformBy(*mesh, implant.getPlacement());
  return mesh;
}

// The segments as closed cylinders. Two in one line are one: written as two, their caps would lie
// face to face inside the body.
std::vector<AxisBody> abutmentBodies(const AbutmentSizes& sizes) {
  const ImplantFrame own;
  AxisBody first = firstAbutmentSegment(own, sizes);
  const AxisBody second = secondAbutmentSegment(own, sizes);
  if (sizes.angle != 0 || first.height <= 0 || second.height <= 0) return {first, second};
  first.height += second.height;
  return {first};
}

// One segment on the implant, closed, with its seam and its caps' centres welded, moved by `frame`.
std::unique_ptr<CFlatMesh> segmentMesh(const oxaImplant& implant, const AxisBody& body,
                                       const ON_Xform& frame) {
  // The cone runs along z from the body's start.
  const ON_Xform along =
      ON_Xform::Translation({body.start[0], body.start[1], body.start[2]}) *
      ON_Xform::Rotation(ON_3dVector(0, 0, 1),
                         ON_3dVector(body.direction[0], body.direction[1], body.direction[2]));
  const ON_Xform placed = frame * implant.getPlacement() * along;
  auto mesh = std::make_unique<CFlatMesh>();
  coneIntoMesh(*mesh, 0, body.height, placed.data(), ON_Xform::Identity().data(), body.radius,
               body.radius, true, true);
  mesh->mergeDuplicateVertices(1e-8);
  return mesh;
}

struct AbutmentMesh {
  /// Null for an implant without an abutment of its own.
  std::unique_ptr<CFlatMesh> mesh;
  /// Why the abutment could not be made one body.
  QString failure;
};

// The implant's own abutment where the views show it, as one closed body in the file's frame; none
// for a pin, a one-piece implant or an abutment of the catalogue. A tilted one is the union of its
// segments, whose caps cross at the joint: the body that the views draw, without the volume that
// the segments share counted twice. The union is judged, and mended where it must be, in the float
// coordinates that the file will hold.
AbutmentMesh abutmentSegments(const oxaImplant& implant, const ON_Xform& frame) {
  const AbutmentSizes sizes = readAbutmentSizes(implant);
  if (!sizes.segments || sizes.diameter <= 0) return {};
  std::vector<std::unique_ptr<CFlatMesh>> segments;
  for (const AxisBody& body : abutmentBodies(sizes)) {
    if (body.height <= 0) continue;
    if (auto mesh = segmentMesh(implant, body, frame); mesh->getNumberOfPolygons() > 0) {
      segments.push_back(std::move(mesh));
    }
  }
  if (segments.empty()) return {};
  if (segments.size() == 1) return {std::move(segments.front()), {}};
  AbutmentMesh united;
  united.mesh = uniteIntoOneSolid(*segments[0], *segments[1], united.failure);
  return united;
}

}  // namespace

namespace {

/// Gives why a lab file was not written to the caller who asks, else to the debug output.
void tellFailure(UserPrompts& prompts, const QString& why, QString* error) {
  if (error) {
    *error = why;
  } else {
    prompts.debugSlot(why);
  }
}

/// What the scan posts file lacks of the bodies: the lab would take a body missing from it for an
/// implant planned without one, and a body with holes for a whole one. Empty when it lacks
/// nothing.
QString scanBodyGaps(const QStringList& unread, const QStringList& holed, const QString& path) {
  const struct {
    const QStringList& implants;
    const char* one;
    const char* more;
  } gaps[] = {
      {unread,
       QT_TRANSLATE_NOOP("Export",
                         "The scan body of implant %1 is not in %2: its mesh could not be read."),
       QT_TRANSLATE_NOOP("Export",
                         "The scan bodies of implants %1 are not in %2: their meshes "
                         "could not be read.")},
      {holed,
       QT_TRANSLATE_NOOP("Export",
                         "The scan body of implant %1 has holes in %2: part of its mesh "
                         "could not be read."),
       QT_TRANSLATE_NOOP("Export",
                         "The scan bodies of implants %1 have holes in %2: part of their "
                         "meshes could not be read.")},
  };
  QStringList texts;
  for (const auto& [implants, one, more] : gaps) {
    if (implants.isEmpty()) continue;
    texts << QCoreApplication::translate("Export", implants.size() == 1 ? one : more)
                 .arg(implants.join(", "), QDir::toNativeSeparators(path));
  }
  return texts.join("\n\n");
}

}  // namespace

bool Exports::exportScanPostsStl(const QString& path, const QString& exportName,
                                 const ON_Xform* frame, QString* error) {
  if (path.isEmpty()) return false;
  PlanningMeshes meshes;
  auto scanBodies = std::make_unique<CFlatMesh>();
  meshes.add(placedModelScan(m_doc), QStringLiteral("Model"));
  oxaDocument& model = m_doc.session().model();
  for (oxaPolyData* object : model.getPolyDataList(Scope::CurrentVersion)) {
    if (getObjectUserDataNameW(object) != QLatin1String("ScanAbutments")) continue;
    // Placed like every other part, so that the posts stand where the scan has them.
    auto mesh = findOxaUserData(object)
                    ? polyDataToFlatMesh(object->getMesh(), getObjectUserDataXform(object))
                    : polyDataToFlatMesh(object->getMesh());
    if (!mesh) continue;
    scanBodies->appendMesh(*mesh, false);
    meshes.add(std::move(mesh), getObjectUserDataNameW(object));
  }
  const bool universal = m_doc.session().caseInt("DentalNotationScheme").value_or(1) == 2;
  QStringList unread, holed;
  for (const oxaImplant* implant : getImplants(model, Scope::CurrentVersion)) {
    auto body = implant->getScanBody();
    if (!body) body = oxaScanBodyRegistry::instance().getScanBodyForImplant(*implant);
    if (!body) continue;
    auto mesh = body->hasModel()
                    ? polyDataToFlatMesh(body->getPolyData(), body->computePlacement(*implant))
                    : nullptr;
    const QString named = QStringLiteral("%1 (%2")
                              .arg(toothNumber(*implant, universal))
                              .arg(QString::fromStdString(body->getName()));
    if (!mesh) {
      unread << named + ')';
      continue;
    }
    if (const int leftOut = body->leftOutPolygons(); leftOut > 0) {
      holed << named + QCoreApplication::translate("Export", ", %n polygon(s) left out)", nullptr,
                                                   leftOut);
    }
    scanBodies->appendMesh(*mesh, false);
    meshes.add(std::move(mesh),
               QStringLiteral("ScanBody %1%2").arg(implant->quadrant).arg(implant->position));
  }
  if (const QString gaps = scanBodyGaps(unread, holed, path); !gaps.isEmpty()) {
    m_doc.prompts().show({.text = gaps,
                          .title = QCoreApplication::translate("Export", "Planning Export"),
                          .icon = QMessageBox::Warning});
  }
  if (scanBodies->getNumberOfPolygons() == 0) return true;
  // The bodies are in the combined file already: this file of all of them is a component only,
  // or the lab would get every body twice, one shell on the other.
  meshes.components.push_back({std::move(scanBodies), "all-scanbodys"});
  applyFrame(meshes.combined, frame);
  for (StlComponent& component : meshes.components) applyFrame(*component.mesh, frame);
  QString why;
  const bool written =
      writeStlWithComponents(path, exportName, &meshes.combined, &meshes.components, &why);
  if (!written) tellFailure(m_doc.prompts(), why, error);
  return written;
}

bool Exports::exportAbutmentsStl(const QString& path, const QString& exportName,
                                 const ON_Xform* frame, QString* error) {
  if (path.isEmpty()) return false;
  const ON_Xform toFile = frame ? *frame : ON_Xform::Identity();
  CFlatMesh combined;
  const auto add = [&](std::unique_ptr<CFlatMesh> mesh) {
    if (!mesh) return;
    applyFrame(*mesh, frame);
    combined.appendMesh(*mesh, false);
  };
  add(placedModelScan(m_doc));
  const std::vector<oxaImplant*> implants =
      getImplants(m_doc.session().model(), Scope::CurrentVersion);
  for (const oxaImplant* implant : implants) {
    if (findOxaUserData(&implant->mesh)) add(simplifiedImplant(*implant));
  }
  // The abutments, as the views show them on the implants, after all the implants. One that
  // cannot be made one body leaves the file unwritten: two shells through each other would pass
  // for it.
  const bool universal = m_doc.session().caseInt("DentalNotationScheme").value_or(1) == 2;
  for (const oxaImplant* implant : implants) {
    if (!findOxaUserData(&implant->mesh)) continue;
    AbutmentMesh abutment = abutmentSegments(*implant, toFile);
    if (!abutment.failure.isEmpty()) {
      tellFailure(m_doc.prompts(),
                  QCoreApplication::translate("Export",
                                              "The abutments were not written to %1: the abutment "
                                              "of implant %2 could not be made one body: %3.")
                      .arg(QDir::toNativeSeparators(path))
                      .arg(toothNumber(*implant, universal))
                      .arg(abutment.failure),
                  error);
      return false;
    }
    // Built in the file's frame already.
    if (abutment.mesh) combined.appendMesh(*abutment.mesh, false);
  }
  // The catalogue's abutments, and then in a second walk their add-ons, where the views show them.
  const CatalogueAbutments& catalogue = m_doc.implants().catalogueAbutments();
  for (const bool addOns : {false, true}) {
    for (const oxaImplant* implant : implants) {
      const oxaPolyData* object = addOns ? catalogue.findAnchorPolyData(*implant)
                                         : catalogue.findAnchorPolyDataOf(*implant);
      if (!object || !hasCells(object->getMesh()) || attributeText(object, "is_shown") == "false") {
        continue;
      }
      add(polyDataToFlatMesh(object->getMesh(), implant->getPlacement()));
    }
  }
  QString why;
  const bool written = writeStlWithComponents(path, exportName, &combined, nullptr, &why);
  if (!written) tellFailure(m_doc.prompts(), why, error);
  return written;
}
