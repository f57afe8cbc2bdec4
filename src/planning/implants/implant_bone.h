#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "kernel/archive/uuid.h"
#include "kernel/archive/xform.h"

class CTarveluneDoc;
class oxaImplant;

/// An implant of the current version whose body leaves the bone of the jaw where it stands, or
/// reaches beyond the CT, where its bone is not known, as `measureBodyInBone` judges it in the CT
/// at the jaw's own bone level there (`trustedBoneLevel`); or whose body stands in a tooth.
struct ImplantOutsideBone {
  ON_UUID implant;
  QString implantName;
  /// Of its body's length, in mm: where part or all of a section across it lies outside the bone,
  /// and where part of one lies beyond the CT.
  double outside = 0;
  double beyond = 0;
  double length = 0;
  bool inTooth = false;
  /// How near its body comes to the root of a tooth beside it, in mm, where it stands in none;
  /// none where that was not measured.
  std::optional<double> toRoot = std::nullopt;
};

/// Every such implant, measured here and now, the implant `moved` (or its model) in `placement`;
/// none without a CT.
std::vector<ImplantOutsideBone> implantsOutsideBone(
    const CTarveluneDoc& doc, const ON_UUID& moved = ON_nil_uuid,
    const ON_Xform& placement = ON_Xform::Identity());

/// The implant where it stands, judged as `implantsOutsideBone` judges each, whether or not its
/// body leaves the bone; none without a CT, or for an implant without a length or a placement.
std::optional<ImplantOutsideBone> judgeImplantInBone(const CTarveluneDoc& doc,
                                                     const oxaImplant& implant);

/// What the implant where it stands is to be warned of, a sentence each: a body that leaves the
/// bone (a sinus's air is none), reaches beyond the CT or stands in a tooth, one nearer than
/// `kRootClearance` to a root beside it, and its contacts with the nerves' canals. Empty where it
/// stands clear of all.
QStringList standingWarnings(const CTarveluneDoc& doc, const oxaImplant& implant);

/// A sentence that names the implant and over how much of its length its body leaves the bone, and
/// reaches beyond the CT; another before it where the body stands in a tooth.
QString outsideBoneText(const ImplantOutsideBone& implant);
/// A sentence for each, or for `implant` alone.
QStringList outsideBoneTexts(const std::vector<ImplantOutsideBone>& implants,
                             const ON_UUID* implant = nullptr);

/// Has such implants named where one too near a nerve is: in the question that approves the
/// implants and in those before a plan is printed, and in the info window once one is moved.
void addOutsideBoneWarnings(CTarveluneDoc& doc);
