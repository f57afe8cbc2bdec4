#include <vtkActor.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkLineSource.h>
#include <vtkPointData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkSphereSource.h>

#include <functional>

#include "tests/widgets/slice_window.h"
#include "widgets/image/kept_plane_actor.h"

namespace {

double rings(const Point3d& p) {
  return 1000 * std::cos(std::hypot(p.x() - 3, p.y() + 2) / 2) + 40 * p.z();
}

vtkSmartPointer<vtkActor> actorOf(vtkPolyDataAlgorithm& source, const std::array<double, 3>& rgb) {
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputConnection(source.GetOutputPort());
  auto actor = vtkSmartPointer<vtkActor>::New();
  actor->SetMapper(mapper);
  actor->GetProperty()->SetColor(rgb[0], rgb[1], rgb[2]);
  return actor;
}

// A wheel step through the axial slices moves only a line in the other two views: they draw the
// slice from the picture it left, and must draw it anew whenever anything that shows in that
// picture has changed. The slice's picture here has a ball through it, half behind the slice, and
// a line over it, drawn after the slice as the views draw the other planes' lines.
class WheelStepAtOnce : public test::SliceWindow {
 protected:
  struct Picture {
    std::vector<unsigned char> colours;
    std::vector<float> depths;
    bool operator==(const Picture&) const = default;
  };

  WheelStepAtOnce() {
    load(rings);
    viewer->SetSliceOrientation(oxaImageViewer::kAxial);
    lookAt({0, 0, 0});
    ball->SetCenter(6, 4, 0);
    ball->SetRadius(7);
    ball->SetThetaResolution(24);
    ball->SetPhiResolution(24);
    renderer->AddViewProp(actorOf(*ball, {0.9, 0.6, 0.2}));
    placeLine(-10);
    line->SetResolution(1);
    renderer->AddViewProp(actorOf(*line, {1, 0, 0}));
  }

  void placeLine(double y) {
    // A little toward the camera, as the other planes' lines lie over the slice.
    const Vec3d towardCamera =
        (Point3d(camera->GetPosition()) - Point3d(camera->GetFocalPoint())).normalized();
    line->SetPoint1((Point3d(-25, y, viewer->GetPlaneCenter()[2]) + 0.2 * towardCamera).data());
    line->SetPoint2((Point3d(25, y, viewer->GetPlaneCenter()[2]) + 0.2 * towardCamera).data());
  }

  Picture capture() {
    vtkRenderWindow& window = *viewer->GetRenderWindow();
    viewer->Render();
    const int* size = window.GetSize();
    vtkNew<vtkUnsignedCharArray> colours;
    window.GetRGBACharPixelData(0, 0, size[0] - 1, size[1] - 1, /*front=*/0, colours);
    vtkNew<vtkFloatArray> depths;
    window.GetZbufferData(0, 0, size[0] - 1, size[1] - 1, depths);
    Picture picture;
    picture.colours.assign(colours->GetPointer(0),
                           colours->GetPointer(0) + colours->GetNumberOfValues());
    picture.depths.assign(depths->GetPointer(0),
                          depths->GetPointer(0) + depths->GetNumberOfValues());
    return picture;
  }

  oxaKeptPlaneActor& slice() {
    return *oxaKeptPlaneActor::SafeDownCast(plane->GetTexturePlaneActor());
  }

  vtkNew<vtkSphereSource> ball;
  vtkNew<vtkLineSource> line;
};

TEST_F(WheelStepAtOnce, ASliceViewKeepsItsSlicesPictureOnlyWhileNothingInItChanged) {
  struct Change {
    const char* name;
    std::function<void()> make;
    /// Drawn from the kept picture.
    bool kept;
  };
  const double scale = camera->GetParallelScale();
  const Change changes[] = {
      {"a line over the slice moves", [&] { placeLine(6); }, true},
      {"the ball over the slice moves", [&] { ball->SetCenter(2, 4, 0); }, true},
      {"the slice", [&] { viewer->SetSlice(viewer->getCurrentSlice() + 4); }, false},
      {"window and level", [&] { viewer->SetColorWindow(900); }, false},
      {"the camera pans",
       [&] {
         lookAt({3, -2, viewer->GetPlaneCenter()[2]});
       },
       false},
      {"the camera zooms out", [&] { camera->SetParallelScale(1.8 * scale); }, false},
      {"the window's size", [&] { viewer->GetRenderWindow()->SetSize(kSize - 60, kSize); }, false},
      {"the volume's grey values",
       [&] {
         vtkImageData& volume = *plane->getImage();
         auto& values = *vtkFloatArray::SafeDownCast(volume.GetPointData()->GetScalars());
         for (vtkIdType i = 0; i < values.GetNumberOfValues(); i += 7) values.SetValue(i, 2000);
         volume.Modified();
       },
       false},
      {"the background", [&] { renderer->SetBackground(0.3, 0.1, 0.1); }, false},
      {"the texture's interpolation", [&] { plane->SetTextureInterpolate(false); }, false},
      {"the slice's opacity", [&] { plane->GetTexturePlaneProperty()->SetOpacity(0.6); }, false},
      {"the slice opaque again", [&] { plane->GetTexturePlaneProperty()->SetOpacity(1); }, false},
      {"a prop under the slice",
       [&] {
         vtkNew<vtkSphereSource> under;
         under->SetCenter(-12, 0, viewer->GetPlaneCenter()[2]);
         under->SetRadius(4);
         renderer->RemoveViewProp(plane->GetTexturePlaneActor());
         renderer->AddViewProp(actorOf(*under, {0, 1, 0}));
         renderer->AddViewProp(plane->GetTexturePlaneActor());
       },
       false},
  };
  Picture before = capture();
  ASSERT_EQ(capture(), before);
  EXPECT_EQ(slice().keptDraws(), 1) << "nothing changed";

  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    change.make();
    const int kept = slice().keptDraws();
    const Picture shown = capture();
    EXPECT_EQ(slice().keptDraws() > kept, change.kept);
    EXPECT_NE(shown.colours, before.colours) << "the change shows";
    slice().setKeeping(false);
    EXPECT_TRUE(shown == capture()) << "as the slice drawn anew";
    slice().setKeeping(true);
    before = capture();
  }
}

// A slice that changed at every render, as in a turn of the wheel, is kept again once it stays:
// its second draw is kept, the third drawn from it, as the slice drawn anew.
TEST_F(WheelStepAtOnce, ASliceThatChangedAtEveryRenderIsKeptAgainOnceItStays) {
  capture();
  for (int step = 0; step < 3; ++step) {
    viewer->SetSlice(viewer->getCurrentSlice() + 1);
    capture();
  }
  const int kept = slice().keptDraws();
  capture();
  EXPECT_EQ(slice().keptDraws(), kept) << "drawn anew";
  const Picture shown = capture();
  EXPECT_EQ(slice().keptDraws(), kept + 1) << "drawn from the kept picture";
  slice().setKeeping(false);
  EXPECT_TRUE(shown == capture()) << "as the slice drawn anew";
}

}  // namespace
