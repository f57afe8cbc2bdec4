// A canal that its tracking could not follow all the way, as the user meets it in the window: told
// of the stretch where its course is a guess, the user finds it marked on the canal in the views.
#include <gmock/gmock.h>

#include <QMessageBox>
#include <chrono>

#include "anatomy/nerves/nerve.h"
#include "controls/tool_button.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "tests/journey/phantom_road.h"
#include "tests/journey/phantom_window.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "views/view.h"
#include "widgets/nerves/nerve_widget.h"

namespace {

using namespace journey;
using namespace std::chrono_literals;
using enum oxaGuiCommand;

// Where the lumen is as grey as the marrow over 5 mm, half way along the canal.
class UncertainCanal : public PhantomWindow {
 protected:
  UncertainCanal() : PhantomWindow("uncertain-canal", false, {{48, 5, true}}) {}
};

// Where the canal passes a height, from its start.
std::vector<Point3d> crossingsAtHeight(const std::vector<phantom::Point>& line, double z) {
  std::vector<Point3d> found;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const Point3d a(line[i].data()), b(line[i + 1].data());
    if ((a[2] - z) * (b[2] - z) > 0 || a[2] == b[2]) continue;
    found.push_back(a + (b - a) * ((z - a[2]) / (b[2] - a[2])));
  }
  return found;
}

TEST_F(UncertainCanal, TheStretchWhoseCourseIsAGuessShowsInTheViews) {
  const HangReporter hang(240s);
  const auto series = expectTheSeries();
  startNewCase();
  saveNewCase();
  click(named("nerve"));
  settle();
  dialogs.takeUnexpected();
  click(entry(NerveLeftDetection));
  settle();
  // The axial slice through both crossings of the canal with the height -26: the way down from
  // the mandibular foramen and the way up to the mental one.
  constexpr double kHeight = -26;
  CTarveluneView& axial = *doc().sliceViews().getAxialView();
  CTarveluneView& section = *doc().sliceViews().getSagittalView();
  const auto crossing = section.getSliceCrossing();
  ASSERT_TRUE(crossing);
  drag(section, crossing->point + Vec3d(0, 30, 0),
       crossing->point + Vec3d(0, 30, 0) + Vec3d(0, 0, kHeight - crossing->point[2]),
       Qt::ControlModifier);
  const auto told = dialogs.expectMessage("uncertain-stretch", "could not be told", "OK");
  for (const Point3d& marker : crossingsAtHeight(phantom::truth().leftCanal, kHeight))
    clickAt(axial, marker);
  oxaNerve* nerve = doc().nerves().findNerve(0);
  ASSERT_TRUE(nerve);
  ASSERT_TRUE(waitUntil([&] { return nerve->getCurve() && !doc().nerves().trackingProgress(); }));
  EXPECT_TRUE(waitUntil([&] { return *told; }));
  ASSERT_FALSE(nerve->uncertainStretches().empty());
  // The slices through the middle of the first stretch, which the views then show cut across.
  const UncertainStretch& stretch = nerve->uncertainStretches().front();
  doc().sliceViews().moveSlicesThroughPoint(stretch.from + (stretch.to - stretch.from) * 0.5,
                                            ViewType::Axial, false);
  picture("uncertain-stretch");
  EXPECT_TRUE(doc().nerves().nerveWidget(ViewType::Volume, 0)->showsUncertainTube());
  for (const ViewType view : {ViewType::Axial, ViewType::Coronal, ViewType::Sagittal}) {
    EXPECT_NE(doc().nerves().nerveWidget(view, 0)->uncertainContour(), nullptr)
        << static_cast<int>(view);
  }
  test::keepOutput(output / "steps", "uncertain-canal-steps");
}

}  // namespace
