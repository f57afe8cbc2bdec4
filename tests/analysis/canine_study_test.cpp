/*
 * Checks the canine study from its typed grid line to the printed PDF. One test feeds lines
 * straight to the parser; the other runs the whole command on a document holding the contours of a
 * sphere. That run takes scripted prompt answers, reports its end through a callback, and is
 * judged by the text pdftotext reads back from the PDF. The printed cell volumes are summed and
 * compared with an integral worked out here, independently of the study's own geometry.
 */
#include <gmock/gmock.h>

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <cmath>
#include <regex>

#include "analysis/canine_cells.h"
#include "casefile/document/document.h"
#include "casefile/objects/point_cloud.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/volume_design/volume_designer.h"
#include "support/files/platform.h"
#include "support/settings/window_settings.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/event_waits.h"
#include "tests/support/sphere_contours.h"
#include "tests/support/test_files.h"

namespace {

using namespace test;
using enum oxaGuiCommand;

std::string printedText(const QString& pdf) {
  // Runs of white space become one blank, so a row that the PDF breaks over lines still matches
  // the patterns below.
  return std::regex_replace(runCommand("pdftotext -raw '" + pdf.toStdString() + "' -").output,
                            std::regex("\\s+"), " ");
}

// Leading blanks and words after the fifth number are tolerated. Too few numbers, zero or negative
// values, a decimal comma, hexadecimal and infinity are refused.
TEST(DesignVolume, TheCanineGridTakesFiveNumbersInRange) {
  struct Case {
    const char* line;
    std::optional<FitBlockGrid> grid;
  };
  const Case cases[] = {
      {"4 4 10.0 5.0 3.0", FitBlockGrid{4, 4, 10, 5, 3}},
      {"  2 3 10 5.5 3 and more", FitBlockGrid{2, 3, 10, 5.5, 3}},
      {"4 4 10.0", std::nullopt},
      {"0 4 10 5 3", std::nullopt},
      {"4 -1 10 5 3", std::nullopt},
      {"4 4 -10 5 3", std::nullopt},
      {"4 4 10 5 0", std::nullopt},
      {"4 4 10,0 5 3", std::nullopt},
      {"4 4 inf 5 3", std::nullopt},
      {"0x4 4 10 5 3", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<FitBlockGrid> grid = parseCanineParameters(c.line);
    ASSERT_EQ(grid.has_value(), c.grid.has_value()) << c.line;
    // Both sides are empty here, and reading the fields of an empty optional would be undefined.
    if (!grid) continue;
    EXPECT_EQ(std::tie(grid->nx, grid->ny, grid->dimx, grid->dimy, grid->dimz),
              std::tie(c.grid->nx, c.grid->ny, c.grid->dimx, c.grid->dimy, c.grid->dimz))
        << c.line;
  }
  // The colours repeat: cell 40 gets the colour of cell 0 again.
  EXPECT_EQ(canineCellColour(40), canineCellColour(0));
  EXPECT_EQ(canineCellColour(3), (std::array{26, 56, 102}));
}

// A case whose name would lead the report's file out of the temporary folder.
struct NamedCase final : IApplicationServices {
  QString getCaseFileName() const override { return "../../Smith/Ann"; }
};

TEST(DesignVolume, TheCanineStudyPrintsACellPerRowAndEntersNothingIntoTheCase) {
  const CapturedDiagnostics quiet;
  ViewedDocument viewed;
  CTarveluneDoc& doc = viewed.doc;
  NamedCase named;
  doc.surroundings().application = &named;
  viewed.showPhantom();
  oxaDocument& model = viewed.session.model();
  doc.account().settings.values["CanineStudy"] = "1";
  // The apostrophe and the angle brackets would be lost or altered if the name were taken as
  // markup; the printed text must hold them literally.
  model.setOwnersDescription("O'Neil <b>");
  doc.executeCommand(VolumeEditNewVolume);
  // Circles of a sphere of radius 10 about the origin on 11 planes.
  ASSERT_TRUE(drawSphereContours(*doc.volumeDesigner().getPointCloud(), {0, 0, 0}, 10, 11));
  const auto surfacesBefore = model.getPolyDataList(Scope::CurrentVersion).size();

  CanineStudy& study = doc.volumeDesigner().canineStudy();
  std::optional<bool> printed;
  // The hooks have to be in place before the command runs. This one records the outcome, and
  // showReport stands in for opening the PDF.
  study.printed = [&printed](bool written) { printed = written; };
  study.showReport = [](const QString&) { return true; };
  // A line of three numbers is asked again.
  viewed.prompts.texts = {QString("4 4 10.0"), QString("4 4 10.0 5.0 3.0")};
  doc.executeCommand(VolumeEditFinalVolume);
  // The outcome is awaited, as it may arrive after the command has returned; only then may the
  // optional be read.
  ASSERT_TRUE(test::waitUntil([&printed] { return printed.has_value(); })) << viewed.prompts.text();
  ASSERT_TRUE(*printed) << viewed.prompts.text();
  EXPECT_EQ(viewed.prompts.textRequests.size(), 2u);
  // The accepted line is remembered, not the refused one before it.
  EXPECT_EQ(readSettingText("canine-study", "parms"), "4 4 10.0 5.0 3.0");
  EXPECT_EQ(model.getPolyDataList(Scope::CurrentVersion).size(), surfacesBefore);
  EXPECT_EQ(doc.volumeDesigner().getPointCloud()->designVolume(), nullptr);
  // The slashes of the case name turn into underscores, so "../../Smith/Ann" stays a plain file
  // name and the PDF lies directly in the temporary folder.
  EXPECT_EQ(QFileInfo(study.pdfPath).fileName(), "canine-.._.._Smith_Ann-Vol-1.pdf");
  EXPECT_EQ(QFileInfo(study.pdfPath).absolutePath(), QFileInfo(getTempFolder()).absoluteFilePath());

  // QFile::copy does not overwrite, so a PDF kept from an earlier run stays as it is.
  if (const char* keep = std::getenv("TL_KEEP_ANALYSIS"))
    QFile::copy(study.pdfPath, QString(keep) + "/canine-study.pdf");
  const std::string text = printedText(study.pdfPath);
  EXPECT_THAT(text, testing::HasSubstr("O'Neil <b>"));
  EXPECT_THAT(text, testing::HasSubstr("4 4 10.0 5.0 3.0"));
  // Each row: its cell, then its volume or "na".
  const std::regex row(R"((\d),(\d) (na|[0-9.e+-]+))");
  int rows = 0;
  double total = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator();
       ++it, ++rows) {
    // A cell without a volume adds nothing; std::stod would throw on "na".
    if ((*it)[3] != "na") total += std::stod((*it)[3]);
  }
  // The 4 by 4 grid gives 16 rows, cells marked "na" included.
  EXPECT_EQ(rows, 16) << text;
  // The cells of 2.5 × 1.25 mm, the outer ones 3 mm wider, and the blocks 3 mm to either side:
  // the sphere within 16 × 11 × 6 mm about its centre, whichever way the box is turned.
  double inBox = 0;
  constexpr int kSteps = 400;
  for (int i = 0; i < kSteps; ++i) {
    for (int j = 0; j < kSteps; ++j) {
      // Midpoint rule over 400 × 400 columns, each 0.04 × 0.0275 mm, with the sphere's centre in
      // the middle.
      const double x = -8 + 16 * (i + 0.5) / kSteps, y = -5.5 + 11 * (j + 0.5) / kSteps;
      // Half the sphere's height over this column. At the corner (8, 5.5) it is sqrt(100 - 94.25),
      // about 2.4 mm, so there the sphere and not the 3 mm limit ends the column.
      const double half = std::sqrt(std::max(0.0, 100 - x * x - y * y));
      inBox += 2 * std::min(3.0, half) * (16.0 / kSteps) * (11.0 / kSteps);
    }
  }
  EXPECT_NEAR(total, inBox, 0.03 * inBox) << text;
}

}  // namespace
