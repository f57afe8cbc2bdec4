#pragma once

// The parts that every printed plan shares: the files beside the page, the section headings, the
// case data under the plan's heading and the footer of each page. All write into the current
// `HDocument`, and escape the texts they are given.

#include <QString>
#include <QStringList>
#include <span>
#include <vector>

#include "support/settings/edition.h"

/// Creates `folder`, its "styles" and "images" and copies the style sheet and the pictures into
/// them; the edition picks the logo, and in the partner edition `tandelOnly` the kit maker's style.
/// False when any of them could not be copied; the page can still be written without them.
bool copyReportResources(const QString& folder, bool tandelOnly, Edition edition);

/// Into the current `HDocument`: a text from a case, a user or the catalogue, escaped; or markup
/// of the program's own, as it stands. Nothing for an empty one.
void writeEscapedText(const QString& text);
void writeMarkupText(const QString& markup);

/// The names of an implant's screenshot and sketch beside a plan's page, by the implant's 1-based
/// place in the plan: two implants at one tooth position keep pictures of their own.
QString screenshotFileName(int ordinal);
QString sketchFileName(int ordinal);

/// One h2 element holding `text`.
void writeH2Heading(const QString& text);

/// The texts that the footer and the case-data form show, already formatted.
struct ReportCaseTexts {
  QString title = {};
  QString patient = {};
  QString birthday = {};
  QString scanDate = {};
  QString caseOwner = {};
  QString version = {};
  QString locked = {};
  QString printed = {};
  QString patientId = {};  // shown in place of the name in the partner edition
};

/// The footer after the content of a page. Counts `pageCounter` on, and breaks the page after all
/// but the last. Without a scan date the version stands alone in the scan date's row. Writes
/// nothing, and counts nothing, while the document's output is off.
void writeReportPageFooter(const ReportCaseTexts& texts, int pageCount, int& pageCounter,
                           Edition edition);

/// The heading and the grid of case fields, once under a plan's heading. A physician's field is
/// written only for a name; `leftAligned` gives the two right-hand dates the left style. A scan
/// without a date reads "unknown" in its field.
void writeCaseDataForm(const ReportCaseTexts& texts, const QString& surgeryDate,
                       const QString& physician, bool leftAligned, Edition edition);

/// The lines that `text` takes in a cell of about `perLine` characters, broken between words. A
/// word longer than the line counts as the lines it would fill.
int wrappedLines(const QString& text, int perLine);
/// The lines of a summary page's list that the warnings above it take, written as
/// `writeReportWarnings` writes them: none without warnings.
int warningListLines(const QStringList& warnings);

/// The room above a sheet's footer, in the lines of `warningListLines` read off printed sheets
/// with a margin, the room of the first sheet between the case data and its footer, and what a
/// section heading takes.
inline constexpr int kSheetRoomLines = 148;
inline constexpr int kFirstSheetRoomLines = 100;
inline constexpr int kHeadingLines = 6;
/// The lines that `warnings` take with the gap between them and what follows: none without
/// warnings.
int warningBlockLines(const QStringList& warnings);
/// `warnings` parted into the lists of consecutive sheets: the first list in `firstRoom` lines,
/// which may leave it empty, the others in `room` lines each. A warning taller than `room` is
/// broken between its words: its start fills what is left of a sheet, and the rest goes on.
std::vector<QStringList> partedWarnings(const QStringList& warnings, int firstRoom, int room);

/// How a summary's list of two columns fills its pages: rows of two entries, each as tall as its
/// taller entry, while their lines fit in `room` and the page holds at most `most` entries. The
/// first page, below the case's data, has figures of its own.
struct SummaryLayout {
  int firstMost;
  int most;
  int firstRoom;
  int room;
};

/// The number of entries on each summary page, of entries of `lines` each. Every page takes at
/// least one row; there is one page even for no entry.
std::vector<int> summaryPageSizes(std::span<const int> lines, const SummaryLayout& layout);
