#include "planning/implants/implant_bone.h"

#include <QCoreApplication>

#include "anatomy/ridge/body_in_bone.h"
#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/implants/tooth_geometry.h"
#include "planning/tarvelune_doc.h"
#include "planning/undo/undo_texts.h"
#include "planning/workflow/workflow.h"
#include "volume/volume_data.h"

std::vector<ImplantOutsideBone> implantsOutsideBone(const CTarveluneDoc& doc) {
  const CaseSession& session = doc.session();
  oxaVolumeData* volume = getVolumeData(session.model());
  vtkImageData* ct = volume ? volume->getImageData() : nullptr;
  if (!ct) return {};
  const auto curve = doc.anatomy().getBiteSplineCurve(false);
  const double level = session.options().m_nVolumeViewBoneLevel;
  std::vector<ImplantOutsideBone> found;
  for (const oxaImplant* implant : session.model().objectsOf<oxaImplant>(Scope::CurrentVersion)) {
    const double length = implant->getLength();
    if (!(length > 0)) continue;
    const ON_Xform pose = implant->getPlacement();
    const ON_3dPoint shoulder = pose * ON_3dPoint(0, 0, 0);
    ON_3dVector up = pose * ON_3dVector(0, 0, 1), side = pose * ON_3dVector(1, 0, 0);
    if (!up.Unitize() || !side.Unitize()) continue;
    const Point3d at(shoulder.x, shoulder.y, shoulder.z);
    const Vec3d outward(up.x, up.y, up.z);
    // Across the arch where there is one; else across the implant's own model.
    const auto buccal =
        curve ? tooth_geometry::buccalDirection(*curve, at, outward) : std::optional<Vec3d>();
    const BodyInBone body =
        measureBodyInBone(*ct, level,
                          {.shoulder = at,
                           .outward = outward,
                           .across = buccal.value_or(Vec3d(side.x, side.y, side.z)),
                           .length = length,
                           .radius = implant->getDiameter() / 2});
    if (body.inBone()) continue;
    const QString name = implant->quadrant > 0 && implant->position > 0
                             ? QString::number(undoToothNumber(session.model(), implant->quadrant,
                                                               implant->position))
                             : QString::fromStdString(getObjectUserDataName(&implant->mesh));
    found.push_back({implant->ModelObjectId(), name, body.outside, body.beyond, length});
  }
  return found;
}

QString outsideBoneText(const ImplantOutsideBone& implant) {
  const auto mm = [](double value) { return QString::number(value, 'f', 1); };
  const auto tr = [](const char* text) { return QCoreApplication::translate("ImplantBone", text); };
  const QString& name = implant.implantName;
  if (implant.beyond <= 0) {
    return tr(QT_TRANSLATE_NOOP(
                  "ImplantBone",
                  "Implant %1: %2 mm of its %3 mm body lie outside the bone of the jaw."))
        .arg(name, mm(implant.outside), mm(implant.length));
  }
  if (implant.outside <= 0) {
    return tr(QT_TRANSLATE_NOOP("ImplantBone",
                                "Implant %1: %2 mm of its %3 mm body lie beyond the CT, where its "
                                "bone is not known."))
        .arg(name, mm(implant.beyond), mm(implant.length));
  }
  return tr(QT_TRANSLATE_NOOP(
                "ImplantBone",
                "Implant %1: %2 mm of its %3 mm body lie outside the bone of the jaw, "
                "and %4 mm beyond the CT, where its bone is not known."))
      .arg(name, mm(implant.outside), mm(implant.length), mm(implant.beyond));
}

QStringList outsideBoneTexts(const std::vector<ImplantOutsideBone>& implants,
                             const ON_UUID* implant) {
  QStringList texts;
  for (const ImplantOutsideBone& outside : implants) {
    if (!implant || outside.implant == *implant) texts << outsideBoneText(outside);
  }
  return texts;
}

void addOutsideBoneWarnings(CTarveluneDoc& doc) {
  for (const auto step : {oxaGuiCommand::Implants, oxaGuiCommand::ExportSurgicalPlan,
                          oxaGuiCommand::ExportX1, oxaGuiCommand::ExportX2}) {
    doc.workflow().rulesOf(step).warnings.add(
        [&doc](QStringList& warnings) { warnings << outsideBoneTexts(implantsOutsideBone(doc)); });
  }
}
