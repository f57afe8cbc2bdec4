#include "planning/startup/startup_import.h"

#include <gmock/gmock.h>

#include <QDialog>

#include "dialogs/dicom/dicom_dialog.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/event_waits.h"
#include "tests/support/test_files.h"

namespace {

using namespace test;

// Whatever else the start is called, a directory with a CT gives a volume on screen; a partner's
// order start wants an order there, and says so.
TEST(StartupImport, EveryStartWithADirectoryShowsItsVolumeButPartnersAreRefused) {
  ScratchFolder folder;
  phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), folder.path());
  const QString directory = QString::fromStdString(folder.path());
  // Taken without asking, as when the shell names it.
  const std::string series = findDicomSeries(folder.path())->series.at(0).uid;

  const struct {
    const char* mode;
    bool ready;
  } cases[] = {{"", true}, {"prentix", true}, {"Vortal", true}, {"Prentix", false}};
  for (const auto& [mode, ready] : cases) {
    SCOPED_TRACE(mode);
    ViewedDocument viewed;
    EXPECT_EQ(
        importPrentixCase(viewed.doc, {.mode = mode, .directory = directory, .seriesId = series}),
        ready);
    EXPECT_EQ(hasVolumes(viewed.session.model()), ready);
    EXPECT_EQ(viewed.session.model().m_object_table.empty(), !ready);
    if (ready) {
      EXPECT_EQ(viewed.session.getMode(), kViewingMode);
      EXPECT_TRUE(viewed.session.getFilePath().endsWith("-vol.oxa"));
      EXPECT_TRUE(viewed.crossing().point.isFinite());
      EXPECT_EQ(viewed.prompts.text(), "");
    } else {
      EXPECT_THAT(viewed.prompts.text(), testing::HasSubstr("does not contain valid Prentix data"));
    }
  }
}

// With nothing to choose the dialog waits for another folder, and the user gives up.
TEST(StartupImport, ACancelledChoiceEndsTheStartAndAddsNothing) {
  ScratchFolder folder;
  ViewedDocument viewed;
  const test::WindowAnswers<QDialog> cancel([](QDialog& dialog) { dialog.reject(); },
                                            test::WindowAnswers<QDialog>::kEvery);
  EXPECT_FALSE(importPrentixCase(viewed.doc, {.directory = QString::fromStdString(folder.path())}));
  EXPECT_TRUE(viewed.session.model().m_object_table.empty());
  EXPECT_FALSE(viewed.session.isModified());
  EXPECT_EQ(viewed.prompts.text(), "");
}

}  // namespace
