#pragma once

// The surgical plan that the surgeon takes to the operation: summary pages with the table of all
// implants, six to a page, then one page per implant with its planning and surgical data, its
// screenshot and its sketch. Written from plain values, so that the page can be checked without a
// case; the pictures lie beside the page under the names `screenshotFileName` and
// `sketchFileName` give.

#include <QString>
#include <QStringList>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "export/report/report_frame.h"
#include "implants/drilling_plan_record.h"

/// One entry of the case's implant list, as the plan prints it. Texts are plain; the page escapes
/// them.
struct SurgicalPlanEntry {
  /// 1-based place in the list; names the entry's pictures.
  int ordinal = 0;
  /// The tooth number in the case's notation.
  int position = 0;
  bool pin = false;
  bool pinOrMini = false;
  int kit = 0;
  bool tSleeveKit = false;

  QString manufacturer;
  QString series;
  QString lengthText;
  QString diameterText;
  QString orderCode;
  QString surfaceType;
  /// Name and order code of the abutment, when it has both.
  QStringList abutmentParts;
  DrillingPlanRecord plan;

  double sleeveDistance = 0;
  double sleeveLength = 0;
  /// The drill's length as sold, and for Thommen's kits the part of it that cuts.
  double commercialDrillLength = 0;
  double activeDrillLength = 0;
  double sleeveOuterDiameter = 0;
  /// Red, green and blue from 0 to 1.
  std::array<double, 3> colour{};
  /// What puts the patient at risk where this implant stands, a sentence each: the plan prints
  /// them on its page.
  QStringList warnings;
};

struct SurgicalPlan {
  /// Heading, case texts and edition; its texts' title heads each page's footer.
  ReportFrame frame;
  std::vector<SurgicalPlanEntry> entries;
  /// The maker's drilling protocol that takes the place of the hidden element; may be empty.
  std::string protocol;
  /// Those of the drill scheme pictures (`kDrillSchemePictures`) that lie beside the page.
  QStringList schemePictures;
};

/// The Thommen drill scheme pictures, by their file names.
inline const QStringList kDrillSchemePictures = {
    "Thommen_Vectodril_Depth_Scale.png", "Thommen_Vectodrill_Drilling_Scheme.png",
    "Steco_Thommen_Medical_inner_D2.0_Drilling_Scheme.png",
    "Steco_Thommen_Medical_outer_D3.5_Drilling_Scheme.png", "Steco_Thommen_Drilling_Scale.png"};

/// The entries on each summary page: at most four on the first and six on each further one, fewer
/// where their lines would not fit on the sheet, the first below the plan's warnings. Warnings
/// that leave the first sheet no room for a row go on sheets of their own before the list, whose
/// first page then holds six. At least one page.
std::vector<int> surgicalPlanSummaryPages(const SurgicalPlan& plan);
/// The sheets that the plan's footers count: the warnings' own, the summary pages, and a page per
/// entry, with sheets after it for its warnings that its page has no room for.
int surgicalPlanPageCount(const SurgicalPlan& plan);

/// The whole XHTML page, with the protocol in place of the hidden element when there is one.
std::string writeSurgicalPlan(const SurgicalPlan& plan);
