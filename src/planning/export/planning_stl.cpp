// The planning of the active version as triangle meshes for the lab: one combined STL of the case
// surfaces, the simplified implants and their sleeve channels, with one file per component.

#include <vtkActor.h>
#include <vtkPolyData.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLocale>

#include "casefile/document.h"
#include "casefile/mesh_conversions.h"
#include "casefile/poly_data.h"
#include "casefile/user_data.h"
#include "casefile/user_strings.h"
#include "catalogue/pol_meshes.h"
#include "export/stl/component_stl.h"
#include "export/stl/export_meshes.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "kernel/base/transformation.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/nurbs/foreign/ci_curve.h"
#include "kernel/nurbs/shapes/tube.h"
#include "kernel/nurbs/tessellation/tessellation.h"
#include "planning/account_settings.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_objects.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/export/exports.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/tarvelune_doc.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/window_interfaces.h"
#include "support/dates.h"
#include "support/prompts/user_prompts.h"

namespace {

bool hasCells(vtkPolyData* mesh) { return mesh && mesh->GetNumberOfCells() > 0; }

QString componentNameOf(const QString& name) {
  if (name.startsWith(QLatin1String("Model")) || name.startsWith(QLatin1String("Common")))
    return QStringLiteral("Model");
  if (name.startsWith(QLatin1String("Waxup"))) return QStringLiteral("Waxup");
  return name;
}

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

}  // namespace

bool Exports::exportPlanningStl(const QString& path, const QString& exportName,
                                bool addDesignSurfaces, bool dicomCoordinates) {
  ON_Xform frame;
  QString error;
  if (!writePlanningStl(path, exportName, addDesignSurfaces, dicomCoordinates, frame, error)) {
    if (!error.isEmpty()) m_doc.prompts().debugSlot(error);
    return false;
  }
  incrementPlanCount();
  incrementExportCount();
  return markPlanningExported();
}

bool Exports::writePlanningStl(const QString& path, const QString& exportName,
                               bool addDesignSurfaces, bool dicomCoordinates, ON_Xform& frame,
                               QString& error) {
  if (path.isEmpty()) return false;
  CaseSession& session = m_doc.session();
  oxaDocument& model = session.model();
  const int jaw = session.currentJaw();
  PlanningMeshes meshes;

  const std::vector<oxaPolyData*> surfaces = model.getPolyDataList(Scope::CurrentVersion);
  const auto taken = [&](const oxaPolyData* surface) {
    return !isReferenceObject(session, surface, jaw) && surface->getMesh() &&
           findOxaUserData(surface);
  };
  for (oxaPolyData* surface : surfaces) {
    if (!taken(surface) || !hasCells(surface->getMesh())) continue;
    meshes.add(polyDataToFlatMesh(surface->getMesh(), getObjectUserDataXform(surface)),
               componentNameOf(getObjectUserDataNameW(surface)));
  }

  const bool universal = session.caseInt("DentalNotationScheme").value_or(1) == 2;
  for (const oxaImplant* implant : getImplants(model, Scope::CurrentVersion)) {
    // The sleeve channel and the implant are built from the planned article alone, so an implant
    // counts whether or not a view shows it with an abutment.
    if (!findOxaUserData(&implant->mesh)) continue;
    const ON_Xform placement = implant->getPlacement();
    const QString tooth =
        QString::number(universal ? implant->getUniversalToothNumber() : implant->getFdiNumber());
    const double radius = implant->getDiameter() * 0.5;
    const double sleeveStart = implant->getDistSleeve();
    auto sleeve = std::make_unique<CFlatMesh>();
    coneIntoMesh(*sleeve, sleeveStart, sleeveStart + implant->getLengthSleeve(), placement.data(),
                 ON_Xform::Identity().data(), implant->getInnerRadiusSleeve(),
                 implant->getInnerRadiusSleeve(), false, false);
    meshes.add(std::move(sleeve), QStringLiteral("Sleeve-") + tooth);
    auto body = std::make_unique<CFlatMesh>();
    coneIntoMesh(*body, 0, -implant->getLength(), placement.data(), ON_Xform::Identity().data(),
                 radius, radius * 0.8, true, true);
    meshes.add(std::move(body), QStringLiteral("Implant-") + tooth);
    if (QString::fromStdString(implant->getCompany()).contains(QLatin1String("FairImplant"))) {
      meshes.add(polyDataToFlatMesh(implant->mesh.getMesh(), placement), {});
      // TODO(findAnchorPolyDataOf): the abutment of the implant's anchor widget joins the combined
      // mesh here, mapped by the implant's placement.
    }
  }

  // The bone surface is calculated in the case's coordinates.
  const BoneSurface& bone = m_doc.volumeRendering().surface();
  if (vtkActor* actor = bone.getSurfaceActor();
      actor && actor->GetVisibility() && hasCells(bone.getSurfacePolyData())) {
    meshes.add(polyDataToFlatMesh(bone.getSurfacePolyData()), QStringLiteral("IsoSurface"));
  }

  if (addDesignSurfaces) {
    const bool templates = m_doc.account().templateExportEnabled();
    for (oxaPolyData* surface : surfaces) {
      if (!taken(surface)) continue;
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

  // One frame for every file: the brick's, else the model scan's, else the case's own.
  ON_Xform exportTransform = ON_Xform::Identity();
  const oxaPolyData* brick = m_doc.objects().getLegoBrick(jaw);
  if (!dicomCoordinates) {
    if (brick && findOxaUserData(brick)) {
      exportTransform = getObjectUserDataXform(brick).Inverse();
    } else if (const oxaPolyData* scan = m_doc.objects().getModel();
               scan && findOxaUserData(scan)) {
      exportTransform = getObjectUserDataXform(scan).Inverse();
    }
  }

  if (brick) {
    if (auto scanSurface = loadPolMeshFromResource(QStringLiteral("brick3002ScanSurface"))) {
      transformBy(*scanSurface, getObjectUserDataXform(brick));
      meshes.add(std::move(scanSurface), {});
    }
  }

  if (const auto spline = m_doc.anatomy().getBiteSplineCurve(false)) {
    if (const auto* curve = dynamic_cast<const ciCurve*>(spline.get())) {
      const auto nurbs = curve->toNurbs(3, 49);
      if (const auto tube = tubeSurface(nurbs.get(), 0.1, true, false)) {
        auto mesh = std::make_unique<CFlatMesh>();
        meshFromNurbsSurfPerSpan(tube.get(), *mesh, 2, 2);
        meshes.add(std::move(mesh), QStringLiteral("BiteSpline"));
      }
    }
  }

  if (!exportTransform.IsIdentity()) {
    transformBy(meshes.combined, exportTransform);
    for (StlComponent& component : meshes.components) transformBy(*component.mesh, exportTransform);
  }

  frame = exportTransform;
  if (!writeStlWithComponents(path, exportName, &meshes.combined, &meshes.components, &error))
    return false;
  // TODO(exportScanPostsStl): the model scan with the scan abutments and scan bodies, written to
  // the path with "-scanposts.stl" for ".stl" in the same frame.
  // TODO(exportAbutmentsStl): the model scan, simplified implant bodies and abutments, written to
  // the path with "-abutments.stl" for ".stl" in the same frame.
  return true;
}

bool Exports::markPlanningExported() {
  CaseSession& session = m_doc.session();
  oxaDocument& model = session.model();
  ON_Layer* version = model.getCurrentVersionLayer();
  if (!version) return true;
  setAttribute(version,
               QString::fromStdString(formatDateTimeUtc(QDateTime::currentDateTime(), true, false)),
               "cadexportdate");
  if (!attributeText(version, "export").isEmpty()) return true;
  setAttribute(version, QStringLiteral("true"), "export");
  version->m_name += u" exported for production (CAD)";
  QString comment;
  if (getStringAttribute(version, comment, "comment")) {
    setAttribute(
        version,
        comment + ' ' +
            QCoreApplication::translate("Export_LockVersion", "Locked by exporting surgical plan."),
        "comment");
  }
  model.stampVersionSave(version->m_layer_index, m_doc.account().getUserId().toInt());
  return m_doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), true, true,
                                                   true);
}
