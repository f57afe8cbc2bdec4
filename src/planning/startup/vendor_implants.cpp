#include "planning/startup/vendor_implants.h"

#include <vtkPolyData.h>

#include <QCoreApplication>
#include <cmath>
#include <memory>

#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/implants/implant_selection.h"
#include "implants/implant.h"
#include "imports/implant_placement.h"
#include "imports/json_search.h"
#include "imports/vendor/wendelholm_data.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/projection/arch_frame.h"
#include "planning/case/case_session.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/tarvelune_doc.h"

namespace {

QString tr(const char* text) { return QCoreApplication::translate("Import", text); }

QString qt(const std::string& text) { return QString::fromStdString(text); }

/// The kit and sleeve distance of an implant for which no kit rule holds.
constexpr int kFallbackKit = 67;
constexpr double kFallbackSleeveDistance = 4;

/// Differences of the platform from the coronal end below this are the mesh's own rounding.
constexpr double kSmallestCollar = 0.1;

QString name(const Wendelholm::ManifestImplant& record) {
  return QString("%1-%2").arg(record.toothNumber).arg(qt(record.modelName));
}

// The catalogue's article by the vendor's code, else by the maker's sizes, else a generic
// cylinder of the vendor's sizes. A generic one of other sizes does not stand in: its length would
// set the drill's and the nerve's checks, so the implant is named instead.
std::vector<ImplantSelection> candidates(const Wendelholm::ManifestImplant& record, int lengthUm) {
  const QString diameter = qt(formatImportedLength(record.coronalDiameter, true));
  const QString length = qt(formatImportedLength(lengthUm, true));
  return {
      {.orderCode = qt(mapImportedOrderCode(record.manufacturerName, record.modelName))},
      {.company = qt(record.manufacturerName),
       .series = qt(record.brandName),
       .diameter = diameter,
       .length = length},
      {.company = "Generic", .series = "Cylinder", .diameter = diameter, .length = length},
  };
}

/// The axis that the export gives, which tells an implant as short as it is wide from its width.
std::optional<ON_3dVector> orientationOf(const Wendelholm::ManifestImplant& record) {
  if (!record.hasOrientation) return std::nullopt;
  return ON_3dVector(record.orientation.x, record.orientation.y, record.orientation.z);
}

/// The arch as the export's panoramic points draw it, in the plane z = 0; null for fewer than two.
std::unique_ptr<iTorv::NurbsSurf> panoramicArch(
    const Wendelholm::ManifestPanoramicSurface& surface) {
  if (surface.points.size() < 2) return nullptr;
  CDataPointList points;
  for (const auto& [x, y] : surface.points) points.append(CDataPoint(Vector(x, y, 0)));
  return interpolPoints(CDataPointSubset(points), kChordLengthParams, 3, false, false);
}

/// `placement` turned about its own z axis so that its x axis runs along `along` as far as the
/// axis lets it. Unchanged where `along` runs with the axis.
ON_Xform turnedAlong(const ON_Xform& placement, const Vector& along) {
  const ON_3dVector local = placement.Inverse() * ON_3dVector(along[0], along[1], along[2]);
  if (std::hypot(local.x, local.y) < 1e-9) return placement;
  return placement * ON_Xform::Rotation(std::atan2(local.y, local.x), ON_3dVector(0, 0, 1));
}

void standAt(CTarveluneDoc& doc, oxaImplant& implant, const ON_Xform& placement) {
  doc.objects().setObjectTransform(&implant.mesh, placement, ViewType::Unassigned, true);
  doc.implants().refreshInViews(implant);
}

void writeVendorData(oxaImplant& implant, const Wendelholm::ManifestImplant& record) {
  ON_Object* object = &implant;
  setAttribute(object, qt(record.modelName), "Wendelholm3d_OrderCode");
  setAttribute(object, qt(record.manufacturerName), "Wendelholm3d_ManufacturerName");
  setAttribute(object, qt(formatImportedLength(record.length, false)), "Wendelholm3d_Length");
  setAttribute(object, qt(formatImportedLength(record.coronalDiameter, false)),
               "Wendelholm3d_CoronalDiameter");
  setAttribute(object, qt(formatImportedLength(record.apicalDiameter, false)),
               "Wendelholm3d_ApicalDiameter");
}

}  // namespace

oxaImplant* createImplantFromWendelholm(CTarveluneDoc& doc, Wendelholm::oxaWendelholmData& data,
                                        const Wendelholm::ManifestImplant& record,
                                        QStringList& problems) {
  const Wendelholm::ModelFile model = data.loadImplantModel(record);
  if (!model.loaded()) {
    problems << tr("Implant %1: %2").arg(name(record), model.problem);
    return nullptr;
  }
  if (record.quadrant < 1 || record.quadrant > 4 || record.toothInQuadrant < 1 ||
      record.toothInQuadrant > 8) {
    problems << tr("Implant %1 stands at no tooth.").arg(name(record));
    return nullptr;
  }
  // The insertion below would put this one in the place of the implant that the tooth holds.
  if (doc.implants().findImplantByPosition(record.quadrant, record.toothInQuadrant)) {
    problems << tr("Implant %1: tooth %2 holds an implant already; it was not placed.")
                    .arg(name(record))
                    .arg(10 * record.quadrant + record.toothInQuadrant);
    return nullptr;
  }
  const ImplantPlacement placed =
      computeImplantPlacementForQuadrant(*model.mesh, record.quadrant, orientationOf(record));
  // A generic implant is as long as its body below the platform.
  const double collar = placed.platformDepth > kSmallestCollar ? placed.platformDepth : 0;
  const int bodyLength = static_cast<int>(std::lround(record.length - 1000 * collar));

  ImplantPlanner& planner = doc.implants();
  oxaImplant* implant = nullptr;
  for (const ImplantSelection& selection : candidates(record, bodyLength)) {
    implant = planner.insertImplantFromDescription(record.quadrant, record.toothInQuadrant,
                                                   selection, ImplantPlanner::Standing::ByCaller);
    if (implant) break;
  }
  if (!implant) {
    problems << tr("Implant %1: the catalogue holds neither it nor a generic implant of %2 by %3 "
                   "mm; it was not placed.")
                    .arg(name(record), qt(formatImportedLength(record.coronalDiameter, true)),
                         qt(formatImportedLength(bodyLength, true)));
    return nullptr;
  }
  writeVendorData(*implant, record);
  if (implant->getSurgicalKitEnum() == 0) {
    implant->setSurgicalKit(kFallbackKit);
    implant->setDistSleeve(kFallbackSleeveDistance);
  }
  standAt(doc, *implant,
          placed.placement * ON_Xform::Translation(ON_3dVector(0, 0, -placed.platformDepth)));
  return implant;
}

int importWendelholmImplants(CTarveluneDoc& doc, Wendelholm::oxaWendelholmData& data,
                             QStringList& problems) {
  const int caseJaw = doc.session().currentJaw();
  const auto arch = panoramicArch(data.getParsedCase()->panoramicSurface());
  int made = 0;
  for (Wendelholm::ManifestImplant& record : data.getParsedCase()->implants()) {
    if (record.jaw == 2) {
      const Wendelholm::ModelFile model = data.loadImplantModel(record);
      if (model.loaded() && record.toothNumber <= 0) {
        const ImplantPlacement placed =
            computeImplantPlacement(*model.mesh, caseJaw, orientationOf(record));
        const ON_3dPoint at = placed.placement * ON_3dPoint(0, 0, 0);
        const ON_3dVector axis = placed.placement * ON_3dVector(0, 0, 1);
        int side = 0;
        record.toothNumber = doc.implants().getToothNumberAtPoint({at.x, at.y, at.z},
                                                                  {axis.x, axis.y, axis.z}, side);
        record.setQuadrantFromToothNumber();
        record.applyJawRule();
        // A tooth of the other jaw is the same tooth of this one, seen from the other side.
        if (record.jaw != 2 && record.jaw != caseJaw) {
          record.quadrant = 5 - record.quadrant;
          record.jaw = 2;
          record.applyJawRule();
        }
      }
    }
    if (record.jaw == 2) record.jaw = caseJaw;
    if (record.jaw != caseJaw) continue;
    oxaImplant* implant = createImplantFromWendelholm(doc, data, record, problems);
    if (!implant) continue;
    ++made;
    // Its mesh is round: which way its own x axis points the arch tells, along which it runs.
    if (arch) {
      const ON_Xform placement = getObjectUserDataXform(&implant->mesh);
      const ON_3dPoint at = placement * ON_3dPoint(0, 0, 0);
      const ArchFrame frame = getArchFrameAtPoint(*arch, caseJaw == 1, Vector(at.x, at.y, at.z));
      standAt(doc, *implant, turnedAlong(placement, frame.tangent));
    }
  }
  return made;
}
