#pragma once

// The drilling plan of the six-legged drilling device: for each chosen plaster configuration the
// device's set-up (P1), the legs' readings for each safety pin (P2) and each sleeve (P3) of the
// current jaw with their screenshots, and the check of the finished template on the device (P4).
// Written from plain values, so that every reading on the page can be checked without a case.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "export/report/report_frame.h"
#include "guide/device/template_check.h"
#include "guide/device/x1_positions.h"

/// One safety pin or sleeve as one configuration sets it.
struct X1PlanRow {
  /// The pin's reference number or the implant's tooth number.
  int number = 0;
  DevicePosition position;
  /// The screenshot beside the page.
  QString screenshot;

  // Sleeves only. Texts are plain; the page escapes them.
  bool sleeve = false;
  double sleeveLength = 0;
  double innerDiameter = 0;
  double outerDiameter = 0;
  QString company;
  QString series;
  QString kitText;
  /// What the nerve check says of the sleeve's implant, a sentence each.
  QStringList warnings;
};

struct X1ConfigurationPages {
  int number = 0;
  LegSettings settings{};
  /// Where the front teeth point, by `legNameForDirection`.
  QString frontLegs;
  std::vector<X1PlanRow> pins;
  std::vector<X1PlanRow> sleeves;
  /// The template check of the current jaw's sleeves, and their tooth numbers by index.
  TemplateCheck check;
  std::vector<int> checkedToothNumbers;
};

struct X1DrillingPlan {
  ReportFrame frame;
  std::vector<X1ConfigurationPages> configurations;
};

/// A reading as the legs table prints it: the scale step and the millimetres within it, to two
/// decimals ("5", "3.45"). Always true.
bool formatLegLength(double reading, QString& wholeText, QString& tenthsText);

/// One numbered legs table into the current `HDocument`, `tableNumber` counted on first. With no
/// `readings` the table says that the position cannot be set; readings off their scale are
/// marked, and so is the table. `subtitle` is plain text.
void writeX1LegTable(int& tableNumber, const QString& title, const QString& text,
                     const std::optional<std::array<double, 6>>& readings,
                     const QString& subtitle = {});

/// A picture beside the page, 490 pixels wide, with its caption under it (plain text).
void writeScreenshotColumn(const QString& fileName, const QString& caption);

/// The picture that shows how the template is clipped on, as `copyReportResources` names it.
QString checkPictureName(bool withBrick, const char* direction);

/// The sheets of the plan, each ending in its footer. Rows of pins and sleeves fill a sheet while
/// they fit with their warnings; the plan's warnings take the room of the first configuration's
/// page, or sheets of their own.
int x1DrillingPlanPageCount(const X1DrillingPlan& plan);

/// The whole XHTML page; its footers count the pages it has.
std::string writeX1DrillingPlan(const X1DrillingPlan& plan);
