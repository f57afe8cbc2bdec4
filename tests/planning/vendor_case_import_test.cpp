#include "planning/import/vendor_case_import.h"

#include <gmock/gmock.h>

#include "anatomy/nerves/nerve.h"
#include "casefile/document/document.h"
#include "dialogs/dicom/dicom_dialog.h"
#include "imports/vendor/vendor_case.h"
#include "imports/vendor/wendelholm_data.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/case/case_session.h"
#include "planning/import/startup_import.h"
#include "tests/imports/export_fixture.h"
#include "tests/planning/viewed_document.h"

namespace {

using namespace test;

TEST(VendorCaseImport, StartBringsTheVendorsPlanningToItsVolume) {
  ScratchFolder folder;
  phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), folder / "dicom");
  writeVendorExport(folder.path());
  const QString directory = QString::fromStdString(folder.path());
  const std::string series = findDicomSeries(folder / "dicom")->series.at(0).uid;

  ViewedDocument viewed;
  viewed.session.setCurrentJaw(1);
  ASSERT_TRUE(importPrentixCase(
      viewed.doc, {.mode = "wendelholm", .directory = directory, .seriesId = series}));
  oxaDocument& model = viewed.session.model();
  EXPECT_NE(model.findObjectByName("CommonLJ"), nullptr);
  EXPECT_NE(model.findObjectByName("Antagonist"), nullptr);
  EXPECT_NE(model.findObjectByName("Crown-11"), nullptr);
  EXPECT_TRUE(hasWendelholmJson(model));

  // One nerve a canal, each ending where its own canal ends (markers are stored as floats).
  const auto& canals = findWendelholmData(model)->getParsedCase()->canals();
  ASSERT_EQ(canals.size(), 2u);
  for (const auto& [side, canal] : {std::pair{1, &canals[1]}, {0, &canals[0]}}) {
    SCOPED_TRACE(side);
    const auto markers = viewed.doc.nerves().getNerve(side)->markerPositions();
    ASSERT_GE(markers.size(), 2u);
    const auto& first = canal->points.front();
    const auto& last = canal->points.back();
    EXPECT_LT(distanceBetween(markers.front(), Point3d(first.x, first.y, first.z)), 1e-5);
    EXPECT_LT(distanceBetween(markers.back(), Point3d(last.x, last.y, last.z)), 1e-5);
  }
}

TEST(VendorCaseImport, AManifestThatCannotBeReadAddsNothingAndSaysWhy) {
  ScratchFolder folder;
  writeVendorExport(folder.path(), "<Length>ten</Length>");
  ViewedDocument viewed;
  const std::size_t before = viewed.session.model().m_object_table.size();
  EXPECT_FALSE(importWendelholmCase(viewed.doc, QString::fromStdString(folder.path()), 1));
  EXPECT_EQ(viewed.session.model().m_object_table.size(), before);
  EXPECT_THAT(viewed.prompts.text(), testing::HasSubstr("Length"));
}

}  // namespace
