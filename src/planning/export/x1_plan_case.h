#pragma once

#include <QDateTime>
#include <set>
#include <vector>

#include "export/report/x1_drilling_plan.h"

class CTarveluneDoc;
class oxaImplant;
class oxaPolyData;
struct PrintoutGrid;

// What the drilling plan of the six-legged device takes of the case, taken once on the GUI
// thread: the current jaw's safety pins, every implant of the version, the brick and the front.

struct X1PlanObject {
  oxaPolyData* pin = nullptr;
  oxaImplant* implant = nullptr;
  /// The pin's reference number (0 without one) or the implant's tooth number in the case's
  /// notation.
  int number = 0;
  bool currentJaw = true;
  /// An implant whose sleeve support the template lost: it has no sleeve to position.
  bool sleeveLeftOut = false;
  /// The pin's placement, or the implant's sleeve's.
  C3DTransformation placement;
  /// What the nerve check says of the implant.
  QStringList warnings;
};

/// An implant of the current jaw whose sleeve the template holds: the plan positions it.
inline bool positionsSleeve(const X1PlanObject& implant) {
  return implant.currentJaw && !implant.sleeveLeftOut;
}

struct X1PlanCase {
  bool lowerJaw = false;
  bool universalNumbers = false;
  std::vector<X1PlanObject> pins;
  /// Both jaws', in the version's order.
  std::vector<X1PlanObject> implants;
  C3DTransformation brick;
  bool hasSpline = false;
  /// Where the front teeth point, from the bite spline's ends.
  Vec3d front;
  /// What the nerve check says of the whole case, for the plan's first page.
  QStringList warnings;
};

X1PlanCase gatherX1PlanCase(CTarveluneDoc& doc);

/// The pages of the configurations numbered in `numbers`, with their positions; none when the jaw
/// has neither pins nor implants. Their template checks and pictures are added by the export.
std::vector<X1ConfigurationPages> computeX1Configurations(const X1PlanCase& plan,
                                                          const std::set<int>& numbers);

/// The selection pass's grid: every configuration a row, every pin and implant a column, the
/// configurations not computed left "-".
PrintoutGrid x1PrintoutGrid(const X1PlanCase& plan,
                            const std::vector<X1ConfigurationPages>& configurations);

/// The frame of the drilling plan's page.
ReportFrame x1ReportFrame(const CTarveluneDoc& doc, const QDateTime& exportTime);
