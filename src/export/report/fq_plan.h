#pragma once

// The two plans of the FQ edition, three implants to a printed page: for the lab each implant's
// points and angles in the frame of the jaw's reference body (the brick) with the parameters of
// the milling machine whose nest holds it, and for the surgeon the guide and drill data. Written
// from plain values; the page escapes nothing it is not given by the program itself.

#include <QString>
#include <QStringList>
#include <array>
#include <string>
#include <vector>

#include "export/report/report_blocks.h"
#include "kernel/archive/xform.h"
#include "support/settings/edition.h"

/// What the series name tells of an implant's size and of the nest that mills its seat.
struct FqSizeTexts {
  QString letter = QStringLiteral("unknwon");
  QString code = QStringLiteral("unknown");
  QString nestType = QStringLiteral("unkown");
  bool fixation = false;
};
FqSizeTexts fqSizeTexts(const QString& series);

using FqPoint = std::array<double, 3>;

/// An implant in the brick's frame: apex, guide top and shoulder, and the roll, pitch and yaw in
/// degrees of its axes. In the upper jaw the nest holds the brick turned over about its Y axis.
struct FqMillingPose {
  FqPoint apex{}, top{}, shoulder{};
  double roll = 0, pitch = 0, yaw = 0;
};
/// `length` is the implant's whole millimetres below its shoulder, `guide` the height of the guide
/// top above it.
FqMillingPose fqMillingPose(const ON_Xform& brick, const ON_Xform& implant, double length,
                            double guide, bool upperJaw);

/// What the milling machine is set to for one implant.
struct FqMachineParameters {
  FqPoint top{};        // millimetres, after the machine's rotations
  FqPoint rotations{};  // C, B and the angle between the nest's and the machine's Y, degrees
  FqPoint topInBrick{};
  FqPoint apexInBrick{};
};

struct FqPlanEntry {
  /// The tooth number in the case's notation.
  int position = 0;
  int length = 0;
  int guideNumber = 0;
  int guideDrillLength = 0;
  FqSizeTexts size;
  /// "#rrggbb".
  QString colour = QStringLiteral("#7f7f7f");
  FqMillingPose pose;
  FqMachineParameters machine;
  /// What puts the patient at risk where this implant stands, a sentence each: printed over its
  /// entry.
  QStringList warnings;
};

struct FqPlan {
  bool surgical = false;
  /// The universal notation ("US") in place of the two-digit one ("ISO").
  bool universalNotation = false;
  QString caseId;
  /// The case data of each page's header and footer; their titles are the plan's own.
  ReportCaseTexts texts;
  QString surgeryDate;
  Edition edition;
  /// What holds for the whole plan, printed on its first page.
  QStringList warnings;
  std::vector<FqPlanEntry> entries;
};

/// What one page of a plan holds: some of the plan's warnings, then its next entries.
struct FqPlanPage {
  /// The plan's, or those of the next entry that fill more than its own sheet.
  QStringList warnings;
  int entries = 0;
  /// The first entry's warnings that the sheets before showed; it shows the rest.
  int shownBefore = 0;
};

/// The pages of `plan`, at least one: three entries to a page, fewer where warnings take the room
/// of one, and the plan's warnings on pages of their own where they leave none for an entry. An
/// entry's warnings that leave its sheet no room for it go on sheets before it.
std::vector<FqPlanPage> fqPlanPages(const FqPlan& plan);
int fqPlanPageCount(const FqPlan& plan);

/// A coordinate as the milling entries print it: to five decimals, six significant digits.
QString fqCoordinateText(double value);
/// An angle as the milling entries print it: to two decimals, six significant digits.
QString fqAngleText(double value);

/// The whole XHTML page.
std::string writeFqPlan(const FqPlan& plan);
