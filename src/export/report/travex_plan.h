#pragma once

// The surgical plan of the Travex edition: summary pages with the table of all implants, then a
// page per implant with its planning data, its sketch, the window's screenshot and, on the Tandel
// kit, its drill table. Written from plain values; the pictures lie beside the page under the
// names `screenshotFileName` and `sketchFileName` give.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "export/report/report_frame.h"

struct TravexPlanEntry {
  /// 1-based place in the list; names the entry's pictures.
  int ordinal = 0;
  /// The tooth number in the case's notation.
  int position = 0;
  bool pin = false;
  int kit = 0;

  QString manufacturer;
  QString series;
  QString lengthText;
  QString diameterText;
  QString orderCode;
  QString surfaceType;
  QStringList abutmentParts;
  QString abutmentCode;
  QString abutmentDescription;
  QString kitName, kitCode, sleeveName, sleeveCode;

  double length = 0;
  double sleeveDistance = 0;
  double sleeveLength = 0;
  double sleeveDiameter = 0;
  /// The drill table's markup, rendered by the program; none when empty.
  std::string drillTable;
  /// What puts the patient at risk where this implant stands, a sentence each: the plan prints
  /// them on its page.
  QStringList warnings;
};

struct TravexPlan {
  ReportFrame frame;
  /// Every implant but the pins is on the Tandel kit: more implants to a summary page, the
  /// abutment in place of kit and sleeve.
  bool allTandel = false;
  std::vector<TravexPlanEntry> entries;
};

/// The entries on each summary page: at most two on the first and four on each further one, four
/// and six when all are on the Tandel kit, fewer where their lines would not fit on the sheet.
/// Warnings that leave the first sheet no room for a row go on sheets of their own before the
/// list, whose first page then holds as many as the others. At least one page.
std::vector<int> travexSummaryPages(const TravexPlan& plan);
/// The sheets that the plan's footers count: the warnings' own, the summary pages, and a page per
/// entry, with sheets after it for its warnings that its page has no room for.
int travexPlanPageCount(const TravexPlan& plan);

/// The whole XHTML page.
std::string writeTravexPlan(const TravexPlan& plan);
