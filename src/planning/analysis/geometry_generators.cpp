/*
 * Builds sleeve geometry for trial, either from a pasted JSON definition or from the implants of
 * the case. The dialog's answer picks the path: text goes to the definition run, blank text to the
 * implant run. Both insert their meshes as named surface objects and then set a placement on them.
 * In the definition run the plate, bore and sleeve are attempted in turn, and a failure of one is
 * reported without stopping the others.
 */
#include "planning/analysis/geometry_generators.h"

#include <QCoreApplication>
#include <iostream>

#include "analysis/calibration_plate.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "implants/bodies/sleeve_bodies.h"
#include "implants/implant.h"
#include "implants/sleeves/sleeve_mesh_builder.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "support/files/platform.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"

namespace {

QString tr(const char* text) { return QCoreApplication::translate("GeometryGenerators", text); }

QString title() { return tr("drop json content here"); }

}  // namespace

QString sampleSleeveDefinition() {
  return R"(
{
    "Sleeve": {
        "holeR": 3.0,
        "bodyR": 3.384,
        "L": 7.0,
        "H": 0.0,
        "rimHeight": 1.0,
        "rimR": 4.1,
        "outerR": 5.0,
        "numRimFacets": 17,
        "xOnRimFacets": 3.5,
        "rimRotOffsetDeg": 30,
        "keyGuideLength": 15,
        "keyGuideHeight": 1.5,
        "keyGuideWidth": 1.2,
        "printSleeveHousing": 1
    }
}
)";
}

void GeometryGenerators::testGeometryGenerators() {
  const std::optional<QString> text =
      m_doc.prompts().askText({.question = tr("test geometric generators"),
                               .proposal = sampleSleeveDefinition(),
                               .title = title(),
                               .multiline = true});
  // A cancelled dialog gives no value, which differs from an empty text: the first stops here, the
  // second runs on the implants. Text of spaces and line breaks alone counts as empty, so clearing
  // the proposal is enough.
  if (!text) return;
  if (text->trimmed().isEmpty()) {
    runOnImplants();
  } else {
    runOnDefinition(*text);
  }
}

void GeometryGenerators::runOnDefinition(const QString& json) {
  UserPrompts& prompts = m_doc.prompts();
  const std::string definition = json.toStdString();
  const CWaitCursor wait;
  // Cleared before building, so that a run that fails to build or write the plate does not leave
  // the path of an earlier one behind. It is set again only once the file has been written.
  platePath.clear();
  const CalibrationPlate built = buildCalibrationPlate(definition);
  if (built.plate) {
    const QString path = getTempFolder() + "/calibration-plate.pol";
    std::string reason;
    if (built.plate->writePolFile(path.toStdString(), &reason)) {
      platePath = path;
      std::cout << path.toStdString() << std::endl;
    } else {
      prompts.warn(
          tr("The calibration plate could not be written: %1").arg(QString::fromStdString(reason)),
          title());
    }
  } else {
    prompts.warn(tr("No calibration plate is written: %1").arg(built.failure), title());
  }

  CaseObjects& objects = m_doc.objects();
  std::string boreFailure, sleeveFailure;
  // The sleeve takes over the placement read from the inserted bore, so that the two stay
  // together. If the bore cannot be built or inserted, identity remains and the sleeve is placed
  // at the origin.
  ON_Xform placement = ON_Xform::Identity();
  if (const auto bore = buildSleeveCutFromText(definition, 0.05, &boreFailure)) {
    if (const oxaPolyData* object = objects.insertSurfaceObject(bore.get(), "SleeveBoreGeo"))
      placement = getObjectUserDataXform(object);
  } else {
    prompts.warn(
        tr("The sleeve's bore cannot be built: %1").arg(QString::fromStdString(boreFailure)),
        title());
  }
  if (const auto sleeve = buildSleeveBodyFromText(definition, &sleeveFailure)) {
    if (oxaPolyData* object = objects.insertSurfaceObject(sleeve.get(), "SleeveGeo"))
      objects.setObjectTransform(object, placement, ViewType::Unassigned, false);
  } else {
    prompts.warn(tr("The sleeve cannot be built: %1").arg(QString::fromStdString(sleeveFailure)),
                 title());
  }
  m_doc.ui().request(Refresh::Render3D);
}

void GeometryGenerators::runOnImplants() {
  CaseObjects& objects = m_doc.objects();
  const CWaitCursor wait;
  const SleeveBodyOptions options{.botThickness = 0.75,
                                  .topThickness = 1.25,
                                  .ovality = 1,
                                  .flags = SleeveBodyOptions::forTemplate,
                                  .printerOffset = 0.5};
  for (oxaImplant* implant : objects.getImplantList()) {
    const QString tooth = QString::number(implant->getFdiNumber());
    const ON_Xform placement = implant->getPlacement();
    // The mesh goes in unplaced and the implant's placement is then set as the object's transform.
    // When the insertion returns null there is nothing to place.
    const auto insert = [&](const CFlatMesh& mesh, const QString& name) {
      if (oxaPolyData* object = objects.insertSurfaceObject(&mesh, name))
        objects.setObjectTransform(object, placement, ViewType::Unassigned, true);
    };
    // Declared inside the loop, so each implant starts with empty meshes and nothing carries over
    // from the one before.
    CFlatMesh support, bore, sleeve;
    if (computeSleeveBodies(*implant, support, bore, options).status == SleeveBodyStatus::built) {
      insert(support, "SleeveSupport-" + tooth);
      insert(bore, "SleeveBore-" + tooth);
    }
    // Tried even when the support and bore were not built, so tooth 36 may end up with "Sleeve-36"
    // alone.
    if (buildSleeveMesh(*implant, sleeve)) insert(sleeve, "Sleeve-" + tooth);
  }
}
