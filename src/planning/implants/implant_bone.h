#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "kernel/archive/uuid.h"

class CTarveluneDoc;

/// An implant of the current version whose body leaves the bone of the jaw where it stands, or
/// reaches beyond the CT, where its bone is not known, as `measureBodyInBone` judges it in the CT
/// at the bone level of the 3-D view.
struct ImplantOutsideBone {
  ON_UUID implant;
  QString implantName;
  /// Of its body's length, in mm: outside the bone, and beyond the CT.
  double outside = 0;
  double beyond = 0;
  double length = 0;
};

/// Every such implant, measured here and now; none without a CT.
std::vector<ImplantOutsideBone> implantsOutsideBone(const CTarveluneDoc& doc);

/// A sentence that names the implant and how much of its body lies outside the bone, and beyond
/// the CT.
QString outsideBoneText(const ImplantOutsideBone& implant);
/// A sentence for each, or for `implant` alone.
QStringList outsideBoneTexts(const std::vector<ImplantOutsideBone>& implants,
                             const ON_UUID* implant = nullptr);

/// Has such implants named where one too near a nerve is: in the question that approves the
/// implants and in those before a plan is printed.
void addOutsideBoneWarnings(CTarveluneDoc& doc);
