/*
 * Writes the recurring parts of a report page, copies the style sheet and pictures it refers to,
 * and works out how warnings and summary entries are spread over sheets. The writers send their
 * text to the document in HDocument::current and nest elements through the lifetime of HTag
 * objects, so scopes and declaration order decide the markup. The page arithmetic writes nothing:
 * it estimates heights in list lines, from wrappedLines up through warningBlockLines to
 * partedWarnings, while summaryPageSizes takes heights that its caller has counted.
 */
#include "export/report/report_blocks.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>

#include "export/report/html_writer.h"
#include "support/files/files.h"
#include "support/files/resources.h"

namespace {

QString caption(const char* text) { return QCoreApplication::translate("SurgicalHTML", text); }

// Null while no document is current; callers test it, and their text is then dropped.
AHTML* html() { return HDocument::current ? &HDocument::current->html : nullptr; }

void writeEscaped(const QString& text) {
  if (AHTML* out = html()) out->writeEscaped(text.toStdString());
}

// An element opened without attributes, holding `text`.
void plainElement(const char* name, const QString& text) {
  HTag tag(name, nullptr, true);
  writeEscaped(text);
}

void element(const char* name, const char* attributes, const QString& text) {
  HTag tag(name, attributes);
  writeEscaped(text);
}

// The value goes in escaped, and once: a value that holds "%2" must not take the class.
void field(const QString& value, const QString& cls, const char* captionText,
           const char* captionAttributes = nullptr) {
  HTag cell("div", nullptr, true);
  const QString attributes = QStringLiteral(
                                 "type='text' name='' value='%1' disabled='disabled' "
                                 "class='%2'")
                                 .arg(QString::fromStdString(escapeHtml(value.toStdString())), cls);
  { HTag input("input", attributes.toUtf8().constData()); }
  // Only null selects the plain element. An empty string, as writeCaseDataForm passes for dates
  // that are not left-aligned, takes the first branch with empty attributes.
  if (captionAttributes)
    element("div", captionAttributes, caption(captionText));
  else
    plainElement("div", caption(captionText));
}

void infoRow(const char* captionText, const QString& value, const QString* version = nullptr) {
  HTag row("tr", nullptr, true);
  {
    // The inner scope ends the left cell before the right one opens; without it the cells would
    // nest.
    HTag left("td", "class=\"br additional-info-middle-left\"");
    element("label", "class=\"additinal-info-label\"", caption(captionText));
  }
  HTag right("td", "class=\"br additional-info-middle-right\"");
  HTag strong("strong", "class=\"additinal-info-label\"");
  writeEscaped(value);
  if (version) element("label", "class=\"additinal-info-label\"", caption("Version:") + *version);
}

struct ResourceCopy {
  const char* resource;
  const char* file;
};

constexpr ResourceCopy kPictures[] = {
    {"tick", "/images/tick.gif"},
    {"ticksmall", "/images/tick-small.gif"},
    {"ticksmaller", "/images/tick-smaller.gif"},
    {"h2span", "/images/h2-span-bg.gif"},
    {"arrow", "/images/arrow.gif"},
    {"h1bg", "/images/h1-bg.gif"},
    {"h1sep", "/images/h1-separator.gif"},
    {"h2bg", "/images/h2-bg.gif"},
    {"q2img1", "/images/WithBrick_Down.jpg"},
    {"q2img2", "/images/WithBrick_Up.jpg"},
    {"q2img3", "/images/WithBrick_Left.jpg"},
    {"q2img4", "/images/WithBrick_Right.jpg"},
    {"q2img5", "/images/WithoutBrick_Down.jpg"},
    {"q2img6", "/images/WithoutBrick_Up.jpg"},
    {"q2img7", "/images/WithoutBrick_Left.jpg"},
    {"q2img8", "/images/WithoutBrick_Right.jpg"},
};

}  // namespace

void writeEscapedText(const QString& text) {
  if (AHTML* out = html(); out && !text.isEmpty()) out->writeEscaped(text.toStdString());
}

// The markup goes out without escaping, so a value from the case must be escaped by the caller or
// go through writeEscapedText.
void writeMarkupText(const QString& markup) {
  if (AHTML* out = html(); out && !markup.isEmpty()) out->writeText(markup.toUtf8().constData());
}

// Gives false if a copy fails, yet still tries the remaining ones, because &= does not
// short-circuit. The mkdir results are ignored: mkdir also returns false for a folder that exists
// already, and a folder that could not be made shows up as failed copies. mkdir creates one level
// only, so the parent of the folder must exist. The tandelOnly flag matters only for edition code
// 2.
bool copyReportResources(const QString& folder, bool tandelOnly, Edition edition) {
  QDir().mkdir(folder);
  QDir().mkdir(folder + "/styles");
  QDir().mkdir(folder + "/images");
  const auto copy = [&folder](const char* resource, const char* file) {
    return copyResourceToFile(resource, folder + file);
  };
  bool copied = copy("style", "/styles/style.css");
  copied &= copy("logo", "/images/logo.gif");
  copied &= copy("LogoFaltrum", "/images/logoFQ.png");
  copied &= copy("IMAGES/TandelLogo", "/images/TandelLogo.png");
  copied &= copy("IMAGES/TandelLogoSmall", "/images/TandelLogoSmall.png");

  const char* logo = "ZarnLogoSVG";
  switch (edition.code()) {
    case 2:
      logo = tandelOnly ? "IMAGES/TandelLogoSmall" : "haldo_logo";
      // The maker's colours over the whole sheet: on their own they would leave the plan's
      // layout out, and its summary would run over its pages.
      if (tandelOnly) {
        const QByteArray sheet = readResourceBytes("style");
        const QByteArray colours = readResourceBytes("styleTandel");
        // If either sheet reads as empty, replaceFile is not called, the plain style.css copied
        // above stays, and the result becomes false.
        copied &= !sheet.isEmpty() && !colours.isEmpty() &&
                  replaceFile(folder + "/styles/style.css", sheet + '\n' + colours);
      }
      break;
    case 3:
      logo = "logovelsa";
      break;
    case 9:
      logo = "Vortal_Logo_small";
      break;
    default:
      copied &= copy(logo, "/images/logo.svg");
  }
  copied &= copy(logo, "/images/logo.gif");
  for (const ResourceCopy& picture : kPictures) copied &= copy(picture.resource, picture.file);
  return copied;
}

QString screenshotFileName(int ordinal) { return QStringLiteral("bigshot%1.png").arg(ordinal); }

QString sketchFileName(int ordinal) { return QStringLiteral("detail%1.png").arg(ordinal); }

void writeH2Heading(const QString& text) { plainElement("h2", text); }

// The caller passes the same counter to each footer and must know pageCount beforehand. Starting
// from 0 with three pages, the calls print 1/3, 2/3 and 3/3, and the first two also write a page
// break. With no document, or with output disabled, the counter does not move.
void writeReportPageFooter(const ReportCaseTexts& texts, int pageCount, int& pageCounter,
                           Edition edition) {
  AHTML* out = html();
  if (!out || !out->enabled) return;
  ++pageCounter;
  {
    // This scope closes the table before the page break is written, so that the break stands
    // outside it.
    HTag table("table", "class='nobg' border='0' cellspacing='0' cellpadding='0'");
    HTag row("tr", nullptr, true);
    {
      HTag cell("td", "width='20%' class='br additional-info'");
      plainElement("strong", texts.title);
    }
    {
      HTag cell("td", "style=\"border-right: 1px dotted #58595B;\"");
      HTag inner("table",
                 "class='nobg' border='0' cellspacing='0' cellpadding='0' "
                 "style='margin-top: 0px;'");
      if (edition.isTravexEdition())
        infoRow("Patient ID", texts.patientId);
      else
        infoRow("Name:", texts.patient);
      // A case whose scan has no date says nothing of one, rather than leave a blank to fill in.
      if (texts.scanDate.isEmpty())
        infoRow("Version:", texts.version);
      else
        infoRow("Scandate:", texts.scanDate, &texts.version);
      infoRow("Locked:", texts.locked);
      infoRow("Printed:", texts.printed);
    }
    HTag cell("td", "class=\"br additional-info\" style=\"border:none;\"");
    plainElement("label", caption("Page:"));
    element("strong", "class=\"br additional-info\"",
            QStringLiteral("%1/%2").arg(pageCounter).arg(pageCount));
  }
  if (pageCounter < pageCount) out->writeText("<p style='page-break-before: always;'/>");
}

// Heading first, then one table whose opening row holds only blanks and sets the 60 to 40 column
// widths. An empty physician leaves that cell out altogether instead of showing an empty field.
void writeCaseDataForm(const ReportCaseTexts& texts, const QString& surgeryDate,
                       const QString& physician, bool leftAligned, Edition edition) {
  {
    HTag heading("h1", nullptr, true);
    plainElement("span", texts.title);
  }
  Htable table("'0'", "'0'", "'100%'");
  const QString dateClass = leftAligned ? "short-left" : "short";
  const char* dateCaption = leftAligned ? "class='short-left'" : "";
  {
    HTag row("tr", nullptr, true);
    for (const char* width : {"width='60%'", "width='40%'"}) {
      HTag cell("td", width);
      if (AHTML* out = html()) out->writeNbsp(1);
    }
  }
  {
    HTag row("tr", nullptr, true);
    {
      HTag cell("td", nullptr, true);
      field(texts.caseOwner, "", "Case owner");
    }
    if (!physician.isEmpty()) {
      HTag cell("td", nullptr, true);
      field(physician, "", "Name of Physician");
    }
  }
  {
    HTag row("tr", nullptr, true);
    if (edition.isTravexEdition()) {
      HTag cell("td", nullptr, true);
      field(texts.patientId, "", "Patient ID");
    } else {
      {
        HTag cell("td", "colspan='2'");
        field(texts.patient, "dark fullline", "Name of patient");
      }
      HTag cell("td", nullptr, true);
      if (AHTML* out = html()) out->writeNbsp(1);
    }
  }
  const auto fieldRow = [&](const QString& leftValue, const QString& leftClass,
                            const char* leftCaption, const QString& rightValue,
                            const char* rightCaption) {
    HTag row("tr", nullptr, true);
    {
      HTag cell("td", nullptr, true);
      field(leftValue, leftClass, leftCaption);
    }
    HTag cell("td", nullptr, true);
    field(rightValue, dateClass, rightCaption, dateCaption);
  };
  // A field left empty reads as one to fill in by hand; a scan without a date says so.
  const QString scanDate = texts.scanDate.isEmpty() ? caption("unknown") : texts.scanDate;
  fieldRow(scanDate, "", "Date of scan", surgeryDate, "Date of surgery");
  fieldRow(texts.locked, "short", "Case locked", texts.printed, "Plan printed");
  // These two close at the end of the function, in reverse order of declaration, and so before the
  // table declared above them.
  HTag row("tr", nullptr, true);
  HTag cell("td", nullptr, true);
  field(texts.version, "very-short", "Version");
}

// Counts lines as a greedy word wrap would fill them, with runs of spaces counted as one. At 10
// characters a line, "implant site" takes two: 7 + 1 + 4 is 12, so the second word moves down. An
// empty text still counts as one line, and perLine must be positive.
int wrappedLines(const QString& text, int perLine) {
  int lines = 1, used = 0;
  for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
    const int length = static_cast<int>(word.size());
    if (used > 0 && used + 1 + length <= perLine) {
      used += 1 + length;
      continue;
    }
    if (used > 0) ++lines;
    // A word longer than a line is broken: 25 characters at 10 a line add 24 / 10 = 2 lines and
    // leave 24 % 10 + 1 = 5 characters on the last. Subtracting one keeps a word of exactly 10
    // from costing an extra line.
    lines += (length - 1) / perLine;
    used = (length - 1) % perLine + 1;
  }
  return lines;
}

int warningListLines(const QStringList& warnings) {
  // A warning's line runs across the sheet in a larger type than a list's line, and the
  // paragraph keeps a margin. A line of the surgical plans' holds 80 to 85 characters of the
  // warnings' bold type; counted at 90, a warning of a sheet and more ran past its sheet's footer.
  constexpr int kCharactersPerLine = 80, kListLinesPerLine = 3, kMargin = 3;
  if (warnings.isEmpty()) return 0;
  // The margin counts once for the list. A warning that wraps to two lines gives 3 + 3 * 2 = 9,
  // and 13 with the gap that warningBlockLines adds.
  int lines = kMargin;
  for (const QString& warning : warnings)
    lines += kListLinesPerLine * wrappedLines(warning, kCharactersPerLine);
  return lines;
}

int warningBlockLines(const QStringList& warnings) {
  constexpr int kWarningsGap = 4;
  return warnings.isEmpty() ? 0 : warningListLines(warnings) + kWarningsGap;
}

namespace {

// Where `text`, a warning taller than a sheet, is broken so that its start, written after
// `before`, takes at most `left` lines: after its last word that fits, or within the word where
// none does and `within` allows it. Zero where nothing of it fits.
qsizetype breakOfWarning(const QStringList& before, const QString& text, int left, bool within) {
  const auto fits = [&](qsizetype length) {
    return warningBlockLines(before + QStringList{text.left(length)}) <= left;
  };
  // Binary search for the longest start that fits. low is zero or a length that fits, and high is
  // one that does not; this relies on the caller having found that the whole text does not fit.
  qsizetype low = 0, high = text.size();
  while (high - low > 1) {
    const qsizetype middle = (low + high) / 2;
    (fits(middle) ? low : high) = middle;
  }
  if (low == 0 || text.at(low) == u' ') return low;
  // The limit fell inside a word or just after a space, so go back to the last space. For "left
  // sinus floor" with room up to length 12, the cut comes at 10, giving "left sinus" and, once
  // trimmed, "floor".
  const qsizetype space = text.lastIndexOf(' ', low - 1);
  return space > 0 ? space : within ? low : 0;
}

}  // namespace

// Gives one list per sheet, the first with firstRoom lines and the later ones with room. No
// warnings give one empty list, and the first list also stays empty when the first warning fits
// only on a full sheet. With firstRoom 13 and room 20, a warning of six wrapped lines needs 25, so
// two lines (13) go on the first sheet and four (19) on the next.
std::vector<QStringList> partedWarnings(const QStringList& warnings, int firstRoom, int room) {
  std::vector<QStringList> parts(1);
  int left = firstRoom;
  for (const QString& warning : warnings) {
    QString rest = warning;
    for (;;) {
      if (warningBlockLines(parts.back() + QStringList{rest}) <= left) {
        parts.back() << rest;
        break;
      }
      // An empty sheet with full room is the best a warning can get, so moving on would gain
      // nothing; only here may a word be cut.
      const bool emptySheet = parts.back().isEmpty() && left >= room;
      // One taller than a sheet fills what is left of this one and goes on to the next; printed
      // whole, it ran past the sheet's footer.
      if (emptySheet || warningBlockLines(QStringList{rest}) > room) {
        const qsizetype at = breakOfWarning(parts.back(), rest, left, emptySheet);
        // Not even one character fits on a full sheet. The warning is placed whole, since
        // otherwise the loop would add sheets forever.
        if (at == 0 && emptySheet) {
          parts.back() << rest;
          break;
        }
        if (at > 0) {
          parts.back() << rest.left(at).trimmed();
          rest = rest.mid(at).trimmed();
        }
      }
      parts.emplace_back();
      left = room;
    }
  }
  return parts;
}

// Returns the number of entries on each page, filled in order and two to a row. Empty input still
// gives one page, of 0 entries. With heights 4, 6, 5, 3, an opening room of 10 and enough entries
// allowed, the rows are 6 and 5 high; 11 exceeds 10, so the first page takes 2. layout.most must
// be positive, or first would stop advancing.
std::vector<int> summaryPageSizes(std::span<const int> lines, const SummaryLayout& layout) {
  std::vector<int> pages;
  const int count = static_cast<int>(lines.size());
  for (int first = 0; pages.empty() || first < count;) {
    const bool opening = pages.empty();
    const int most = opening ? layout.firstMost : layout.most;
    const int room = opening ? layout.firstRoom : layout.room;
    int taken = 0, used = 0;
    while (taken < most && first + taken < count) {
      const int at = first + taken;
      const int row = at + 1 < count ? std::max(lines[at], lines[at + 1]) : lines[at];
      // The first row of a page is taken even when it is higher than the room, so that the outer
      // loop moves on.
      if (taken > 0 && used + row > room) break;
      used += row;
      taken = std::min({taken + 2, count - first, most});
    }
    pages.push_back(taken);
    first += taken;
  }
  return pages;
}
