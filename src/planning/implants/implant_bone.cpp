#include "planning/implants/implant_bone.h"

#include <QCoreApplication>
#include <memory>

#include "anatomy/ridge/body_in_bone.h"
#include "anatomy/ridge/bone_ridge.h"
#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/implants/implant_planner.h"
#include "planning/implants/tooth_geometry.h"
#include "planning/objects/case_objects.h"
#include "planning/tarvelune_doc.h"
#include "planning/undo/undo_texts.h"
#include "planning/workflow/workflow.h"
#include "volume/volume_data.h"

namespace {

/// The jaw's contrast is read from this far above the shoulder down into the jaw, through the
/// soft tissue over it.
constexpr double kAboveShoulder = 8;

// The lengths are those along which a section across the body is not wholly in the bone: a body
// whose side alone leaves the cortex is outside over all its length as one wholly in the soft
// tissue is, and the sentence must not read as if the whole of it lay there.
QString lengthOutsideText(const ImplantOutsideBone& implant) {
  const auto mm = [](double value) { return QString::number(value, 'f', 1); };
  const auto tr = [](const char* text) { return QCoreApplication::translate("ImplantBone", text); };
  const QString& name = implant.implantName;
  if (implant.beyond <= 0) {
    return tr(QT_TRANSLATE_NOOP("ImplantBone",
                                "Implant %1: over %2 mm of its %3 mm length, part or all of its "
                                "body lies outside the bone of the jaw."))
        .arg(name, mm(implant.outside), mm(implant.length));
  }
  if (implant.outside <= 0) {
    return tr(QT_TRANSLATE_NOOP("ImplantBone",
                                "Implant %1: over %2 mm of its %3 mm length, part or all of its "
                                "body lies beyond the CT, where its bone is not known."))
        .arg(name, mm(implant.beyond), mm(implant.length));
  }
  return tr(QT_TRANSLATE_NOOP("ImplantBone",
                              "Implant %1: over %2 mm of its %3 mm length, part or all of its "
                              "body lies outside the bone of the jaw, and over %4 mm beyond the "
                              "CT, where its bone is not known."))
      .arg(name, mm(implant.outside), mm(implant.length), mm(implant.beyond));
}

}  // namespace

namespace {

// The implant in the placement, judged in the CT at the jaw's own bone level about it.
std::optional<ImplantOutsideBone> judge(const CTarveluneDoc& doc, vtkImageData& ct,
                                        const CParametricGeometry* curve, const oxaImplant& implant,
                                        const ON_Xform& pose) {
  const CaseSession& session = doc.session();
  const double length = implant.getLength();
  if (!(length > 0)) return std::nullopt;
  const ON_3dPoint shoulder = pose * ON_3dPoint(0, 0, 0);
  ON_3dVector up = pose * ON_3dVector(0, 0, 1), side = pose * ON_3dVector(1, 0, 0);
  if (!up.Unitize() || !side.Unitize()) return std::nullopt;
  const Point3d at(shoulder.x, shoulder.y, shoulder.z);
  const Vec3d outward(up.x, up.y, up.z);
  // Across the arch where there is one; else across the implant's own model.
  const auto buccal =
      curve ? tooth_geometry::buccalDirection(*curve, at, outward) : std::optional<Vec3d>();
  const Vec3d across = buccal.value_or(Vec3d(side.x, side.y, side.z));
  // Judged by the jaw's own contrast, as the implant's site is found: one level for the whole CT
  // may leave a faint ridge out, or take the soft tissue in.
  const double jawLevel = trustedBoneLevel(ct, at + kAboveShoulder * outward, outward, across,
                                           session.options().m_nVolumeViewBoneLevel);
  const double radius = implant.getDiameter() / 2;
  const BodyInBone body = measureBodyInBone(
      ct, jawLevel,
      {.shoulder = at, .outward = outward, .across = across, .length = length, .radius = radius});
  // Dentine is as bright as bone. Teeth stand along the jaw's own vertical, however the
  // implant leans.
  const Vec3d jawUp = doc.implants().jawDirection();
  const auto jawBuccal =
      curve ? tooth_geometry::buccalDirection(*curve, at, jawUp) : std::optional<Vec3d>();
  const TeethAtBody teeth = teethAtBody(ct,
                                        {.point = at,
                                         .outward = jawUp,
                                         .across = jawBuccal.value_or(across),
                                         .boneLevel = jawLevel,
                                         .depth = length,
                                         .radius = radius},
                                        {at, outward});
  const QString name =
      implant.quadrant > 0 && implant.position > 0
          ? QString::number(undoToothNumber(session.model(), implant.quadrant, implant.position))
          : QString::fromStdString(getObjectUserDataName(&implant.mesh));
  return ImplantOutsideBone{.implant = implant.ModelObjectId(),
                            .implantName = name,
                            .outside = body.inBone() ? 0 : body.outside,
                            .beyond = body.inBone() ? 0 : body.beyond,
                            .length = length,
                            .inTooth = teeth.inTooth(),
                            .toRoot = teeth.inTooth() ? std::nullopt : teeth.toRoot};
}

}  // namespace

std::vector<ImplantOutsideBone> implantsOutsideBone(const CTarveluneDoc& doc, const ON_UUID& moved,
                                                    const ON_Xform& placement) {
  oxaVolumeData* volume = getVolumeData(doc.session().model());
  vtkImageData* ct = volume ? volume->getImageData() : nullptr;
  if (!ct) return {};
  const auto curve = doc.anatomy().getBiteSplineCurve(false);
  std::vector<ImplantOutsideBone> found;
  for (const oxaImplant* implant :
       doc.session().model().objectsOf<oxaImplant>(Scope::CurrentVersion)) {
    const bool isMoved = moved != ON_nil_uuid && (implant->ModelObjectId() == moved ||
                                                  implant->mesh.ModelObjectId() == moved);
    const auto judged =
        judge(doc, *ct, curve.get(), *implant, isMoved ? placement : implant->getPlacement());
    if (judged && (judged->outside > 0 || judged->beyond > 0 || judged->inTooth))
      found.push_back(*judged);
  }
  return found;
}

std::optional<ImplantOutsideBone> judgeImplantInBone(const CTarveluneDoc& doc,
                                                     const oxaImplant& implant) {
  oxaVolumeData* volume = getVolumeData(doc.session().model());
  vtkImageData* ct = volume ? volume->getImageData() : nullptr;
  if (!ct) return std::nullopt;
  return judge(doc, *ct, doc.anatomy().getBiteSplineCurve(false).get(), implant,
               implant.getPlacement());
}

QStringList standingWarnings(const CTarveluneDoc& doc, const oxaImplant& implant) {
  QStringList warnings;
  if (const auto judged = judgeImplantInBone(doc, implant)) {
    if (const QString outside = outsideBoneText(*judged); !outside.isEmpty()) warnings << outside;
    if (judged->toRoot && *judged->toRoot < kRootClearance) {
      warnings << QCoreApplication::translate(
                      "ImplantBone",
                      "Implant %1: its body stands %2 mm from the root of a tooth beside it, "
                      "where it should keep %3 mm.")
                      .arg(judged->implantName, QString::number(*judged->toRoot, 'f', 1),
                           QString::number(kRootClearance, 'f', 1));
    }
  }
  const ON_UUID id = implant.ModelObjectId();
  warnings << NerveCanals::contactTexts(doc.nerves().contactsNow(), &id);
  return warnings;
}

QString outsideBoneText(const ImplantOutsideBone& implant) {
  const auto tr = [](const char* text) { return QCoreApplication::translate("ImplantBone", text); };
  const QString inTooth =
      implant.inTooth ? tr(QT_TRANSLATE_NOOP("ImplantBone",
                                             "Implant %1: its body stands in a tooth, not in "
                                             "the bone of the jaw."))
                            .arg(implant.implantName)
                      : QString();
  if (implant.outside <= 0 && implant.beyond <= 0) return inTooth;
  const QString outside = lengthOutsideText(implant);
  return inTooth.isEmpty() ? outside : inTooth + ' ' + outside;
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
  // As a nerve contact is, while an implant is dragged and once it is let go: the placement that
  // a drag hands on is the implant's own only once the move is done. Until then the implant keeps
  // the placement it had when the drag handed it on; once that has changed, by the drag's end or
  // any other move (a partner's, the case read again), the implant stands where it is.
  struct Move {
    ON_UUID object = ON_nil_uuid;
    ON_Xform placement = ON_Xform::Identity();
    ON_Xform standing = ON_Xform::Identity();
  };
  const auto last = std::make_shared<Move>();
  doc.loading().add(LoadStage::Start, [last] { *last = {}; });
  doc.nerves().moreInfoLines.add([&doc, last](QStringList& lines) {
    const ON_Object* object = doc.session().model().findObjectByUuid(last->object);
    const bool dragging = object && getObjectUserDataXform(object) == last->standing;
    lines << outsideBoneTexts(dragging ? implantsOutsideBone(doc, last->object, last->placement)
                                       : implantsOutsideBone(doc));
  });
  doc.objects().afterObjectMoved.add([&doc, last](const ON_UUID& object, const ON_Xform& to) {
    const ON_Object* moved = doc.session().model().findObjectByUuid(object);
    *last = {object, to, moved ? getObjectUserDataXform(moved) : ON_Xform::Identity()};
    doc.nerves().showReport();
  });
}
