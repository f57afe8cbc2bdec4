#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "export/report/report_frame.h"
#include "kernel/archive/xform.h"
#include "kernel/base/box.h"

struct SurgicalPlanEntry;
class CTarveluneDoc;
class CaseSession;
class oxaImplant;

/// What the slice views show of an implant on its page of the surgical plan: the implant with its
/// safety zone and 7.5 mm beyond either end, in the case's coordinates. Bounds all eight corners of
/// the turned box, so that a tilted implant stays inside.
Box3d implantViewBounds(const ON_Xform& placement, double safetyRadius, double length);

/// The implant as its pages print it, at `position` in the case's tooth notation.
SurgicalPlanEntry surgicalPlanEntryOf(const oxaImplant& implant, int ordinal, int position);

/// The case data that a plan prints on its first page and in the footer of each, with
/// `lockedText` as the day the version was locked.
ReportFrame surgicalPlanFrame(const CTarveluneDoc& doc, const QString& lockedText);

/// The day a plan prints as its version's lock: the time of this export, `exportTime`, when it
/// locks the version, else the version's last save before an earlier export locked it.
QString lockDateText(const CaseSession& session, const QDateTime& exportTime);

/// Where the template holds no sleeve for the implant, at `position` in the case's tooth notation,
/// its page and the plan's first page say so. `sleevesLeftOut` holds FDI tooth numbers.
void addSleeveLeftOut(ReportFrame& frame, QStringList& entryWarnings,
                      const std::vector<int>& sleevesLeftOut, const oxaImplant& implant,
                      int position);

/// The folder of the printed plans' pages and their pictures, in the temporary folder.
QString reportFolder();

/// The navigator protocol's pages of the case's implants; null when none of them takes part.
nlohmann::json buildBiomet3iProtocolData(const CTarveluneDoc& doc);

/// Where a plan's pictures of one implant go, and the sketch's size in the view and in its file.
struct PlanPictures {
  /// The implant's tooth as the plan names it.
  int tooth = 0;
  /// The plan's folder, ending in a separator, and the implant's place in the plan, which names
  /// its two files there.
  QString folder;
  int ordinal = 0;
  int sketchWidth = 0;
  int sketchHeight = 0;
  int sketchFileSize = 0;
};
/// The window's screenshot with the implant active and the slice views on it, and its sketch.
/// Empty when both were written; otherwise which picture could not be, where, and why.
QString takePlanPictures(CTarveluneDoc& doc, oxaImplant& implant, const PlanPictures& pictures);
/// Runs `work` under the busy cursor, then gives the views back as the user left them.
void keepingViews(CTarveluneDoc& doc, const std::function<void()>& work);

/// While it lives, a printed picture of a slice view that the user turned to be seen from the other
/// side than at first, and so mirrored, names its sides, even where the views show no side labels.
class PrintedSideLetters {
 public:
  explicit PrintedSideLetters(CTarveluneDoc& doc);
  PrintedSideLetters(const PrintedSideLetters&) = delete;
  PrintedSideLetters& operator=(const PrintedSideLetters&) = delete;
  ~PrintedSideLetters();

 private:
  CTarveluneDoc& m_doc;
  bool m_shown = false;
};
/// Empties the folder of the last plan's files and gives it the style sheet and pictures.
void prepareReportFolder(const QString& folder, Edition edition, bool tandelOnly);
