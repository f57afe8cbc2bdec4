/*
 * Checks the HTML blocks of the printed reports: page footers, the form of case data, headings,
 * the division of warnings into sheets, and the folder of pictures and styles. Page opens a
 * document over a string stream; the block writers are handed no document and write to the current
 * one, so a Page has to exist before they are called. The tests then search its text for fragments
 * of markup. The resource tests work on a temporary folder instead, and the warnings are only
 * divided and measured, not written.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <sstream>

#include "export/report/html_writer.h"
#include "export/report/report_blocks.h"
#include "support/files/resources.h"
#include "tests/export/plan_page.h"

namespace {

using test::count;

// The apostrophe, the tag and the ampersand show whether values are escaped. The %2 shows whether
// a value already filled in is taken for a placeholder by a later substitution.
ReportCaseTexts caseTexts() {
  return {.title = "Surgical plan",
          .patient = "(A17) O'Neil <b>%2",
          .birthday = "1961-02-03",
          .scanDate = "2026-03-04",
          .caseOwner = "Dr. Amsel & Partner",
          .version = "3",
          .locked = "2026-03-05 10:11:12",
          .printed = "2026-03-06 08:00:00",
          .patientId = "P-77"};
}

struct Page {
  std::ostringstream out;
  // Declared after `out` because it is built on it: members are made in this order and destroyed
  // in reverse.
  HDocumentScope scope{out};
  std::string text() const { return out.str(); }
};

TEST(ReportFooter, CountsPagesAndBreaksAfterAllButTheLast) {
  Page page;
  int counter = 0;
  writeReportPageFooter(caseTexts(), 2, counter, Edition());
  writeReportPageFooter(caseTexts(), 2, counter, Edition());
  const std::string text = page.text();
  EXPECT_EQ(counter, 2);
  EXPECT_NE(text.find(">1/2</strong>"), std::string::npos);
  EXPECT_NE(text.find(">2/2</strong>"), std::string::npos);
  EXPECT_EQ(count(text, "page-break-before"), 1u);
  EXPECT_NE(text.find("2026-03-04\n<label id="), std::string::npos) << "the version in the date";
  EXPECT_NE(text.find("Version:3</label>"), std::string::npos);
  // Back at 0, the elements that were opened have been closed again.
  EXPECT_EQ(HDocument::current->depth, 0);

  // With output switched off a footer is not counted either, so the counter stays at 2.
  page.scope.document().html.enabled = false;
  writeReportPageFooter(caseTexts(), 5, counter, Edition());
  EXPECT_EQ(counter, 2);
}

TEST(ReportFooter, AScanWithoutADateLeavesTheScanDateOutAndKeepsTheVersion) {
  Page page;
  int counter = 0;
  ReportCaseTexts texts = caseTexts();
  texts.scanDate.clear();
  writeReportPageFooter(texts, 1, counter, Edition());
  const std::string text = page.text();
  EXPECT_EQ(text.find("Scandate:"), std::string::npos) << text;
  // Without the date the version's label stands alone and the value follows in a strong element;
  // with the date, label and value are one text, Version:3.
  EXPECT_NE(text.find("Version:</label>"), std::string::npos) << text;
  EXPECT_NE(text.find("class=\"additinal-info-label\">3</strong>"), std::string::npos) << text;
}

TEST(ReportFooter, ThePartnerEditionShowsTheIdInPlaceOfTheName) {
  // Edition 2 is the partner's. The name is looked for in its escaped form, as the page holds it.
  for (const int code : {2, 4}) {
    Page page;
    int counter = 0;
    writeReportPageFooter(caseTexts(), 1, counter, Edition(code));
    const bool partner = code == 2;
    EXPECT_EQ(page.text().find("Patient ID") != std::string::npos, partner) << code;
    EXPECT_EQ(page.text().find("O&#39;Neil") != std::string::npos, !partner) << code;
    EXPECT_EQ(page.text().find("page-break"), std::string::npos);
  }
}

TEST(CaseDataForm, ValuesAreEscapedAndSubstitutedOnce) {
  Page page;
  writeCaseDataForm(caseTexts(), "2026-04-01 09:30", "", true, Edition());
  const std::string text = page.text();
  EXPECT_NE(text.find("value='(A17) O&#39;Neil &lt;b&gt;%2' disabled='disabled' "
                      "class='dark fullline'/>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("value='Dr. Amsel &amp; Partner'"), std::string::npos);
  EXPECT_EQ(text.find("<b>"), std::string::npos);
  // The two counts do not overlap: the first finds elements closed in place, the second finds
  // opening tags.
  EXPECT_EQ(count(text, "class='short-left'/>"), 2u);
  EXPECT_EQ(count(text, "class='short-left'>"), 2u);
  EXPECT_EQ(text.find("Name of Physician"), std::string::npos);
  EXPECT_EQ(HDocument::current->depth, 0);
}

TEST(CaseDataForm, AScanWithoutADateReadsUnknownRatherThanABlankField) {
  Page page;
  ReportCaseTexts texts = caseTexts();
  texts.scanDate.clear();
  writeCaseDataForm(texts, "", "", false, Edition());
  const std::string text = page.text();
  const auto field = text.find("value='unknown'");
  ASSERT_NE(field, std::string::npos) << text;
  EXPECT_LT(field, text.find("Date of scan")) << "the field of the scan's date";
}

TEST(CaseDataForm, APhysicianGetsAFieldAndThePartnerEditionTheId) {
  Page page;
  writeCaseDataForm(caseTexts(), "", "Dr. Lind", false, Edition(2));
  const std::string text = page.text();
  EXPECT_NE(text.find("value='Dr. Lind'"), std::string::npos);
  EXPECT_NE(text.find("value='P-77'"), std::string::npos);
  EXPECT_EQ(text.find("Name of patient"), std::string::npos);
  EXPECT_EQ(count(text, "class='short'/>"), 3u);
}

TEST(ReportResources, EachEditionGetsItsLogoAndEveryPicture) {
  struct Case {
    int edition;
    bool tandelOnly;
    const char* logo;
    bool svg;
    // Resource names joined by a plus sign; the sheets are expected in that order with a line feed
    // between them.
    const char* style;
  };
  const Case cases[] = {
      {4, false, ":ZarnLogoSVG", true, ":style"},
      {8, true, ":ZarnLogoSVG", true, ":style"},
      {2, false, ":haldo_logo", false, ":style"},
      // The maker's colours after the whole sheet, which lays the plan out.
      {2, true, ":/IMAGES/TandelLogoSmall", false, ":style+:styleTandel"},
      {3, false, ":logovelsa", false, ":style"},
      {9, false, ":Vortal_Logo_small", false, ":style"},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/report";
    EXPECT_TRUE(copyReportResources(folder, c.tandelOnly, Edition(c.edition))) << c.edition;
    // A second export into the same folder meets the files of the first and must still succeed.
    EXPECT_TRUE(copyReportResources(folder, c.tandelOnly, Edition(c.edition))) << "again";
    const auto bytes = [&](const QString& file) {
      QFile f(folder + file);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The logo is named logo.gif whatever its resource is; the editions marked svg get a logo.svg
    // besides.
    EXPECT_EQ(bytes("/images/logo.gif"), readResourceBytes(c.logo)) << c.edition;
    EXPECT_EQ(QFile::exists(folder + "/images/logo.svg"), c.svg) << c.edition;
    const QStringList sheets = QString(c.style).split('+');
    EXPECT_EQ(bytes("/styles/style.css"), sheets.size() == 1 ? readResourceBytes(sheets[0])
                                                             : readResourceBytes(sheets[0]) + '\n' +
                                                                   readResourceBytes(sheets[1]))
        << c.edition;
    EXPECT_FALSE(bytes("/images/WithoutBrick_Right.jpg").isEmpty());
    EXPECT_FALSE(bytes("/images/tick.gif").isEmpty());
  }
}

TEST(ReportResources, AFolderThatCannotBeMadeIsReportedAndNothingIsWritten) {
  QTemporaryDir dir;
  // A plain file stands where the parent folder would have to be, so no folder can be made under
  // it.
  QFile blocker(dir.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(copyReportResources(dir.path() + "/file/report", false, Edition()));
}

// Warnings fill sheets whole; one taller than a sheet is broken between its words, its start
// filling what is left of the sheet before, or within a word that has no room between others.
TEST(ReportWarnings, AWarningTallerThanASheetIsBrokenAcrossSheets) {
  constexpr int kFirst = 40, kRoom = 100;
  QStringList clauses;
  // About 82 lines: 11 on the first sheet, 31 on each after.
  for (int k = 1; k <= 200; ++k) clauses << QString("over %1.5 mm its course is a guess;").arg(k);
  const QString tall = clauses.join(' '), word = QString(4000, 'x'), shortOne = "A short one.";
  const struct {
    const char* what;
    QStringList warnings;
    // For the tall warning alone, 82 lines less the first 11 leave 71, which need three more
    // sheets of 31, 31 and 9 lines: four in all.
    std::size_t sheets;
  } cases[] = {
      {"short ones", {shortOne, shortOne}, 1},
      {"a tall one alone", {tall}, 4},
      {"a tall one after short ones", {shortOne, tall, shortOne}, 4},
      {"one word taller than a sheet", {shortOne, word}, 3},
  };
  for (const auto& [what, warnings, sheets] : cases) {
    SCOPED_TRACE(what);
    const std::vector<QStringList> parts = partedWarnings(warnings, kFirst, kRoom);
    EXPECT_EQ(parts.size(), sheets);
    for (std::size_t k = 0; k < parts.size(); ++k)
      EXPECT_LE(warningBlockLines(parts[k]), k == 0 ? kFirst : kRoom) << "sheet " << k + 1;
    // Nothing is lost, nor any warning but a tall one broken.
    QStringList pieces;
    for (const QStringList& part : parts) pieces << part;
    const QString joined = pieces.join(' ');
    // Blanks are taken out on both sides, since a break within a word gains one when the pieces
    // are joined. QString::remove changes the string it is called on, hence the copy of `joined`.
    EXPECT_EQ(QString(joined).remove(' '), warnings.join(' ').remove(' '));
    EXPECT_EQ(pieces.count(shortOne), warnings.count(shortOne));
  }
}

TEST(ReportHeadings, AHeadingIsEscaped) {
  Page page;
  writeH2Heading("Implant 3 <Alpha & Co>");
  writeH2Heading("");
  // The ids count up from 1 within a page, and an empty heading takes its number too.
  EXPECT_EQ(page.text(),
            "\n<h2 id='1' >Implant 3 &lt;Alpha &amp; Co&gt;</h2><!--'1'-->\n"
            "\n<h2 id='2' ></h2><!--'1'-->\n");
}

}  // namespace
