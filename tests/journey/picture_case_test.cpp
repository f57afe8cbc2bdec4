// A case begun from a single picture, as the program's start takes a folder that holds one DICOM
// image: the window shows the picture and speaks of it, not of slices that a picture lacks.
#include <gmock/gmock.h>

#include <QComboBox>

#include <vtkCamera.h>
#include <vtkRenderer.h>

#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "tests/journey/phantom_window.h"
#include "tools/phantom/phantom.h"
#include "views/view.h"
#include "volume/volume_data.h"

namespace {

namespace fs = std::filesystem;
using namespace journey;

class PictureCase : public PhantomWindow {
 protected:
  PictureCase() : PhantomWindow("picture-case") {}

  /// The start's folder keeps one slice of the phantom's CT, a picture of the jaw from above.
  void SetUp() override {
    PhantomWindow::SetUp();
    const auto slices =
        phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), output / "phantom/series");
    fs::remove_all(output / "phantom/dicom");
    fs::create_directories(output / "phantom/dicom");
    fs::copy_file(slices.at(slices.size() / 2), output / "phantom/dicom/picture.dcm");
  }
};

TEST_F(PictureCase, TheHelpAndTheDirectionSpeakOfThePictureSeenFromTheRight) {
  const HangReporter hang(240s);
  expectTheSeries();
  startNewCase();
  ASSERT_TRUE(hasPictureVolume(doc().session().model()));
  picture("picture-imported");

  const std::string help = shownHelp().toStdString();
  EXPECT_THAT(help, testing::HasSubstr("check in the 3-D view that the picture"));
  EXPECT_THAT(help, testing::Not(testing::HasSubstr("slices")));

  // The camera faces the picture from the patient's right, and the list of directions says so.
  double direction[3];
  doc().sliceViews().getVolumeView()->getRenderer()->GetActiveCamera()->GetDirectionOfProjection(
      direction);
  EXPECT_NEAR(direction[0], 1, 1e-6) << "looking from -x, the patient's right, towards +x";
  auto& directions = named<QComboBox>("viewTypes");
  EXPECT_TRUE(directions.isVisible());
  EXPECT_EQ(directions.currentText(), "Right");
}

}  // namespace
