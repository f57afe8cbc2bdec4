/*
 * Lays out the entries of a plan on printed sheets and writes them as one XHTML page, with either
 * the surgeon's drill data or the lab's milling coordinates. Paging comes first: it decides how
 * many entries each sheet takes and which warnings go ahead of them, and the writer then walks the
 * entries in that same order. The pose and the size texts are separate calculations whose results
 * the entries carry. All markup goes to the current document, so the writing helpers depend on the
 * scope that the entry point opens.
 */
#include "export/report/fq_plan.h"

#include <QCoreApplication>
#include <cmath>
#include <numbers>
#include <sstream>

#include "export/cad/plan_helpers.h"
#include "export/report/html_writer.h"
#include "export/report/report_blocks.h"
#include "export/report/report_frame.h"
#include "kernel/base/log.h"
#include "kernel/base/solvers/matrix.h"
#include "kernel/base/vector.h"

namespace {

constexpr int kEntriesPerPage = 3;
constexpr double kMillimetresPerInch = 25.4;
constexpr double kDegrees = 180 / std::numbers::pi;

// Null without a current document, in which case `writeMarkup` drops its text.
AHTML* html() { return HDocument::current ? &HDocument::current->html : nullptr; }

/// Only the program's own texts and numbers reach the entries: nothing in them is escaped.
void writeMarkup(const QString& markup) {
  if (AHTML* out = html()) out->writeText(markup.toUtf8().constData());
}

QString integer(int value) { return QString::number(value); }

// Halves go up: 1.239 with a scale of 100 gives 124.4 before the floor and so 1.24. A tiny
// negative value becomes 0 and not -0, as the half is added first.
double rounded(double value, double scale) { return std::floor(scale * value + 0.5) / scale; }

QString general(double value) { return QString::number(value, 'g', 6); }

FqPoint pointOf(const ON_3dPoint& p) { return {p.x, p.y, p.z}; }

// A vector of length 0 comes back unchanged, which avoids a division by zero.
ON_3dVector unit(const ON_3dVector& v) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0 ? ON_3dVector(v.x / length, v.y / length, v.z / length) : v;
}

ON_3dVector cross(const ON_3dVector& a, const ON_3dVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

QString notation(const FqPlan& plan) {
  return plan.universalNotation ? QStringLiteral("US") : QStringLiteral("ISO");
}

QString kindText(const FqPlanEntry& entry) {
  return entry.size.fixation ? QStringLiteral("Fixation") : QStringLiteral("Implant");
}

QString pointText(const FqPoint& p, const char* separator = ", ") {
  return fqCoordinateText(p[0]) + separator + fqCoordinateText(p[1]) + separator +
         fqCoordinateText(p[2]);
}

// The div closes in its destructor, so the early return for a fixation screw still ends the
// element. One call of `arg` fills all placeholders in a single pass, so a percent sign and digit
// inside a value are not taken for a placeholder.
void surgicalEntry(const FqPlan& plan, const FqPlanEntry& entry) {
  Hdiv div("'ABEntry'");
  if (entry.size.fixation) {
    writeMarkup(QStringLiteral("Fixation Screw at (%1, %2), <br/>\nGN=%3<br/>\nLength = %4\n"
                               "Gingival depth = %5<br/>\n")
                    .arg(integer(entry.position), notation(plan), integer(entry.guideDrillLength),
                         integer(entry.length), integer(entry.guideNumber)));
    return;
  }
  const QString dot = "<div class='circle20' style='background-color:" + entry.colour +
                      "'>&#160;&#160;&#160;</div>";
  writeMarkup(QStringLiteral("Implant at (%1, %2), <br/>\nGN=%3<br/>\nOsteotomy depth = %4 "
                             "diameter: %5<br/>\nGingival depth = %6<br/>\nSurgical Kit = %7 - "
                             "%8<br/>\nDrills %9\n")
                  .arg(integer(entry.position), notation(plan), integer(entry.guideDrillLength),
                       integer(entry.length), entry.size.letter, integer(entry.guideNumber),
                       entry.size.nestType, dot, entry.size.code));
}

void millingEntry(const FqPlan& plan, const FqPlanEntry& entry) {
  const FqMillingPose& pose = entry.pose;
  const FqMachineParameters& machine = entry.machine;
  {
    // The inner scope ends this div before the next one opens; without it the machine parameters
    // would be nested in the entry.
    Hdiv div("'ABEntry'");
    // Each of the two literals counts from %1 and is filled before they are joined, so the second
    // one's %1 is the pitch.
    writeMarkup(QStringLiteral(
                    "%1 at (%2, %3), GN=%4<br/>Nest type: %5<br/>A(%6)<br/>B(%7) <br/>C(%8) <br/> "
                    "Angle I(roll), rotation about X-Axis =%9 degree <br/>")
                    .arg(kindText(entry), integer(entry.position), notation(plan),
                         integer(entry.guideDrillLength), entry.size.nestType, pointText(pose.apex),
                         pointText(pose.top), pointText(pose.shoulder), fqAngleText(pose.roll)) +
                QStringLiteral("Angle J(pitch), rotation about Y-Axis=%1 degree <br/>Angle K(yaw), "
                               "rotation about Z-Axis=%2 degree <br/>")
                    .arg(fqAngleText(pose.pitch), fqAngleText(pose.yaw)));
  }
  // Derived from the millimetres at print time, so the two lines cannot disagree: 50.8 mm gives 2
  // inches.
  const FqPoint inches{machine.top[0] / kMillimetresPerInch, machine.top[1] / kMillimetresPerInch,
                       machine.top[2] / kMillimetresPerInch};
  Hdiv div("'BCDeltaEntry'");
  writeMarkup(QStringLiteral("Machine Parameters for %1 at (%2, %3), GN=%4<br/>Nest type: %5<br/>"
                             "xyz(%6),abc(%7)<br/>Top_Coordinates_mm (%8)<br/>")
                  .arg(kindText(entry), integer(entry.position), notation(plan),
                       integer(entry.guideDrillLength), entry.size.nestType,
                       pointText(machine.topInBrick, ","), pointText(machine.apexInBrick, ","),
                       pointText(machine.top)) +
              QStringLiteral("Top_Coordinates_inch (%1)<br/>rotation in degrees:<br/>C_Rotation,"
                             "B_Rotation, delta=angle(Y-nest,Y-machine)<br/>(%2)<br/>")
                  .arg(pointText(inches), pointText(machine.rotations)));
}

// Looked up at run time; the source text itself comes back when no translation is installed for
// it.
QString translated(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

void writeEntries(const FqPlan& plan) {
  Hdiv main("'main'");
  ReportCaseTexts header = plan.texts;
  header.title = translated("SurgicalHTMLHeader", "Faltrum Plan") +
                 translated("SurgicalHTMLHeader", " for case ID ") + plan.caseId;
  ReportCaseTexts footer = plan.texts;
  footer.title = plan.surgical ? translated("SurgicalHTML", "Faltrum surgical plan")
                               : translated("SurgicalHTML", "Faltrum milling coordinates");
  const std::vector<FqPlanPage> pages = fqPlanPages(plan);
  const int pageCount = static_cast<int>(pages.size());
  int pageCounter = 0;
  // Runs on across the pages. A page holds just a number of entries, so these must add up to the
  // plan's entries and follow their order; a restart on each page would print the first entries
  // again.
  std::size_t i = 0;
  // An empty plan is still one whole page, which says that it holds nothing.
  for (const FqPlanPage& page : pages) {
    writeCaseDataForm(header, plan.surgeryDate, {}, false, plan.edition);
    writeReportWarnings(page.warnings);
    for (int k = 0; k < page.entries; ++k, ++i) {
      // Only the first entry of a page can have warnings that earlier sheets showed: with
      // `shownBefore` at 5 it starts at its sixth.
      writeReportWarnings(plan.entries[i].warnings.mid(k == 0 ? page.shownBefore : 0));
      HTag holder("div", "class='fqEntry'");
      if (plan.surgical)
        surgicalEntry(plan, plan.entries[i]);
      else
        millingEntry(plan, plan.entries[i]);
    }
    writeReportPageFooter(footer, pageCount, pageCounter, plan.edition);
  }
}

}  // namespace

// Two case-sensitive passes over the name: the first finds screws and minis, the second the size,
// whose texts overwrite those of the first. A series with both "Fixation " and "M (" gets the nest
// "M" but stays a fixation. A name that matches nothing keeps the default texts.
FqSizeTexts fqSizeTexts(const QString& series) {
  FqSizeTexts size;
  // Leaves `fixation` alone, so the flag survives the second pass.
  const auto set = [&size](const char* letter, const char* code, const char* nest) {
    size.letter = letter;
    size.code = code;
    size.nestType = nest;
  };
  const auto any = [&series](std::initializer_list<const char*> parts) {
    for (const char* part : parts) {
      if (series.contains(QLatin1String(part))) return true;
    }
    return false;
  };
  if (series.contains(QLatin1String("Fixation "))) {
    set("S", "S", "Fixation screw");
    size.fixation = true;
  } else if (series.contains(QLatin1String("Mini ("))) {
    set("M", "M", "Mini");
  }
  // The size of a fixation screw's series names its nest after all.
  if (any({"S (", "Small (", "S T"}))
    set("S", "S", "S");
  else if (any({"M (", "Medium (", "M T"}))
    set("M", "M", "M");
  else if (any({"L (", "Large (", "L T"}))
    set("L", "L", "L");
  else if (any({"Lp ("}))
    set("L", "Lp", "Lp");
  return size;
}

// The points are set in the implant's own frame, with the shoulder as origin and the apex on
// negative Z, then moved into the brick's. If both frames are equal, a length of 12 and a guide of
// 9 give the apex (0, 0, -12) and the top (0, 0, 9). `brick` must be invertible.
FqMillingPose fqMillingPose(const ON_Xform& brick, const ON_Xform& implant, double length,
                            double guide, bool upperJaw) {
  const ON_Xform relative = brick.Inverse() * implant;
  FqMillingPose pose;
  pose.apex = pointOf(relative * ON_3dPoint(0, 0, -length));
  pose.top = pointOf(relative * ON_3dPoint(0, 0, guide));
  pose.shoulder = pointOf(relative * ON_3dPoint(0, 0, 0));

  // The frame at the guide top spanned by the implant's X and Y: right-handed by construction.
  const ON_3dVector x = unit(relative * ON_3dVector(1, 0, 0));
  const ON_3dVector y = unit(relative * ON_3dVector(0, 1, 0));
  const ON_3dVector z = unit(cross(x, y));
  // The axes are the columns, so the matrix turns implant directions into brick directions; as
  // rows they would describe the opposite turn.
  Matrix rotation(3, 3);
  int column = 0;
  for (const ON_3dVector& axis : {x, y, z}) {
    rotation(0, column) = axis.x;
    rotation(1, column) = axis.y;
    rotation(2, column) = axis.z;
    ++column;
  }
  Vector angles(0, 0, 0);
  auto log = logfile::diagnostics();
  // A failure is only logged; the pose is filled from `angles` either way.
  if (!getRollPitchYaw(rotation, angles)) log << "upps getRollPitchYaw failed \n";
  pose.roll = angles[0] * kDegrees;
  pose.pitch = angles[1] * kDegrees;
  pose.yaw = angles[2] * kDegrees;
  log << "A=" << Vector(pose.apex[0], pose.apex[1], pose.apex[2])
      << " B=" << Vector(pose.top[0], pose.top[1], pose.top[2]) << " IJK angles=" << pose.roll
      << ' ' << pose.pitch << ' ' << pose.yaw << '\n';

  // A half turn about Y negates X and Z: (1, 2, -12) becomes (-1, 2, 12). The angles are not
  // brought back into a range: roll 10, pitch 5 and yaw 20 become 190, -5 and -200.
  if (upperJaw) {
    for (FqPoint* p : {&pose.apex, &pose.top, &pose.shoulder}) {
      (*p)[0] = -(*p)[0];
      (*p)[2] = -(*p)[2];
    }
    pose.roll += 180;
    pose.pitch = -pose.pitch;
    pose.yaw = -180 - pose.yaw;
  }
  return pose;
}

// Fills pages in plan order and does not go back to an earlier one. If milling entries take 31
// lines each, warnings included, two use 62 of the 90 lines; the 28 left cannot hold the third,
// which opens a new page.
std::vector<FqPlanPage> fqPlanPages(const FqPlan& plan) {
  // A sheet's room between its header and its footer, and an entry's height, in the lines of
  // `warningListLines`, each with a margin of some lines on what the printer takes: three
  // entries with a warning or two fill a sheet.
  constexpr int kRoom = 90;
  const int entryLines = plan.surgical ? 19 : 23;
  std::vector<FqPlanPage> pages;
  int used = 0;  // by the last page's entries
  const auto room = [&] { return kRoom - warningListLines(pages.back().warnings) - used; };
  // The plan's warnings come first, on as many pages as they fill; one taller than a page is
  // broken across pages, as it ran past its page's footer whole.
  for (QStringList& part : partedWarnings(plan.warnings, kRoom, kRoom))
    pages.push_back({.warnings = std::move(part)});
  for (const FqPlanEntry& entry : plan.entries) {
    // Adding a page may move the vector's elements and end this reference, so it is read only
    // before that and `pages.back()` is used afterwards. The vector must not be empty here, which
    // relies on `partedWarnings` giving a part even for a plan without warnings.
    const FqPlanPage& page = pages.back();
    int lines = entryLines + warningListLines(entry.warnings);
    const bool taken = page.entries > 0 || !page.warnings.isEmpty();
    // An untouched page is kept even if the entry is too tall for it; leaving it would print a
    // blank sheet.
    if (page.entries == kEntriesPerPage || (lines > room() && taken)) {
      pages.emplace_back();
      used = 0;
    }
    if (lines > kRoom) {
      // The entry keeps the last of its warnings that fit with it on its sheet.
      int kept = 0;
      const qsizetype count = entry.warnings.size();
      // Adds one warning per step from the end. A milling entry takes 23 lines itself, so its kept
      // warnings may fill 67.
      while (kept < count &&
             entryLines + warningListLines(entry.warnings.mid(count - kept - 1)) <= kRoom)
        ++kept;
      const QStringList before = entry.warnings.mid(0, count - kept);
      for (const QStringList& part : partedWarnings(before, kRoom, kRoom)) {
        // The first part takes the blank page at hand, each later part a new one.
        if (!pages.back().warnings.isEmpty()) pages.emplace_back();
        pages.back().warnings = part;
      }
      pages.emplace_back();
      pages.back().shownBefore = static_cast<int>(before.size());
      used = 0;
      // Counts just the kept warnings, so the next entries can share the sheet if there is room.
      lines = entryLines + warningListLines(entry.warnings.mid(before.size()));
    }
    ++pages.back().entries;
    used += lines;
  }
  return pages;
}

// Runs the same paging as the writer, so the number matches the printed pages; each call lays out
// the whole plan again.
int fqPlanPageCount(const FqPlan& plan) { return static_cast<int>(fqPlanPages(plan).size()); }

QString fqCoordinateText(double value) { return general(rounded(value, 100000)); }

QString fqAngleText(double value) { return general(rounded(value, 100)); }

std::string writeFqPlan(const FqPlan& plan) {
  std::ostringstream page;
  {
    // Makes `page` the target of all tags and of `writeMarkup`. The block ends before the text is
    // taken, and the document that was current before is restored.
    HDocumentScope scope(page);
    writeReportSkeleton(translated("x1HTMLTitle", "Faltrum Plan"),
                        QStringLiteral("'images/logoFQ.png' alt=''"),
                        [&plan] { writeEntries(plan); });
  }
  return page.str();
}
