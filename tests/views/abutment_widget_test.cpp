#include <vtkCylinderSource.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <numeric>

#include "implants/implant.h"
#include "tests/views/object_scene.h"
#include "widgets/objects/slice_space.h"
#include "widgets/sleeve/abutment_widget.h"

namespace test {
namespace {

/// An implant 4.1 mm wide and 13 mm long, whose shoulder stands at the placement's origin.
class AbutmentWidgets : public ObjectScene {
 protected:
  oxaImplant& addImplant(const ON_Xform& placement) {
    oxaImplant& implant = *implants.emplace_back(std::make_unique<oxaImplant>(3, 6));
    implant.setDiameterText("4.1");
    implant.setLengthText("13");
    implant.setSleeveSizes({.length = 5, .distance = 9, .innerRadius = 2.55, .thickness = 0.5});
    implant.setDiamAbutment(3.6);
    implant.setLength1Abutment(1.5);
    implant.setLength2Abutment(4);

    vtkNew<vtkCylinderSource> body;
    body->SetRadius(2.05);
    body->SetHeight(13);
    body->SetResolution(24);
    vtkNew<vtkTransform> upright;
    upright->Translate(0, 0, -6.5);
    upright->RotateX(90);
    vtkNew<vtkTransformPolyDataFilter> placed;
    placed->SetInputConnection(body->GetOutputPort());
    placed->SetTransform(upright);
    placed->Update();
    implant.mesh.setPolyData(placed->GetOutput());
    implant.mesh.setColor255(0, 255, 0);

    enter(implant.mesh, ObjectRole::Implant, placement);
    for (CTarveluneView* view : allViews()) {
      oxaBoxWidget& box = buildPipeline(implant.mesh).widgets().addWidget(*view, objectHost);
      objectHost.observe(oxaAbutmentWidget::attach(box, implant, objectHost));
    }
    show(implant.mesh);
    return implant;
  }

  static oxaAbutmentWidget& abutmentOf(oxaImplant& implant, CTarveluneView& view) {
    return *oxaAbutmentWidget::SafeDownCast(boxOf(implant.mesh, view).companion());
  }

  /// The values of the commands sent, by command.
  std::map<oxaGuiCommand, int> sentSteps() const {
    std::map<oxaGuiCommand, int> sums;
    for (const auto& [command, value] : host.commands) sums[command] += value;
    return sums;
  }

  std::vector<std::unique_ptr<oxaImplant>> implants;
};

constexpr auto kPress = vtkCommand::LeftButtonPressEvent;
constexpr auto kRelease = vtkCommand::LeftButtonReleaseEvent;

/// The distances of the contour's points from the placed implant axis.
std::vector<double> radiiOf(vtkPolyData* contour, const ON_Xform& placement) {
  std::vector<double> radii;
  if (!contour) return radii;
  const Point3d base = placePoint(placement, {});
  const Vec3d axis = placeDirection(placement, {0, 0, 1});
  for (vtkIdType i = 0; i < contour->GetNumberOfPoints(); ++i) {
    const Vec3d offset = Point3d(contour->GetPoint(i)) - base;
    radii.push_back((offset - dot(offset, axis) * axis).length());
  }
  return radii;
}

/// The walls have 20 facets each: their cut runs between the facets' corners and their middles.
MATCHER_P2(AllNearOneOf, first, second, "") {
  const double inner = std::cos(std::numbers::pi / 20);
  return !arg.empty() && std::ranges::all_of(arg, [&](double radius) {
    return std::ranges::any_of(std::array{first, second}, [&](double wall) {
      return radius > inner * wall - 1e-4 && radius < wall + 1e-4;
    });
  });
}

TEST_F(AbutmentWidgets, SleeveAndSafetyCylinderAreCutAtTheirRadiiHowEverTheImplantStands) {
  // The axial slice, z = 0, crosses the sleeve, 9 to 14 mm above the shoulder.
  for (const ON_Xform& turn :
       {ON_Xform::Identity(), ON_Xform::Rotation(0.5, {1, 0, 0}),
        ON_Xform::Rotation(-0.6, {1, 1, 0}), ON_Xform::Rotation(std::numbers::pi, {0, 1, 0})}) {
    const Vec3d axis = placeDirection(turn, {0, 0, 1});
    const ON_Xform placement = translationBy(-11.5 * axis) * turn;
    SCOPED_TRACE(testing::PrintToString(axis));
    implants.clear();
    oxaImplant& implant = addImplant(placement);
    ASSERT_TRUE(implant.needsSleeve());

    oxaAbutmentWidget& inAxial = abutmentOf(implant, axial);
    EXPECT_TRUE(inAxial.hasSliceContour());
    EXPECT_THAT(radiiOf(inAxial.abutmentContour(), placement), AllNearOneOf(2.55, 3.05));
    const double safety = implant.getThickSafetyCylinder() + 2.05;
    EXPECT_THAT(radiiOf(inAxial.safetyContour(), placement), AllNearOneOf(safety, safety));

    // The 3-D view shows the sleeve whole, and no safety cylinder.
    oxaAbutmentWidget& inVolume = abutmentOf(implant, volume);
    ASSERT_TRUE(inVolume.shownSleeve());
    EXPECT_FALSE(inVolume.shownSafetyCylinder());
  }
}

TEST_F(AbutmentWidgets, SwitchesHideTheSleeveAndTheSafetyCylinder) {
  oxaImplant& implant = addImplant(translationBy({0, 0, -11.5}));
  objectHost.options.showSleeves = false;
  objectHost.options.showSafetyCylinders = false;
  renderAll();
  EXPECT_FALSE(abutmentOf(implant, axial).abutmentContour());
  EXPECT_FALSE(abutmentOf(implant, axial).safetyContour());
  EXPECT_FALSE(abutmentOf(implant, volume).shownSleeve());

  objectHost.options.showSleeves = true;
  boxOf(implant.mesh, axial).SetEnabled(false);
  renderAll();
  EXPECT_FALSE(abutmentOf(implant, axial).abutmentContour());
  EXPECT_TRUE(abutmentOf(implant, volume).shownSleeve());
}

TEST_F(AbutmentWidgets, LabelCarriesTheToothNumberInTheCasesNotation) {
  oxaImplant& implant = addImplant(ON_Xform::Identity());
  EXPECT_EQ(abutmentOf(implant, volume).labelText(), "36");
  objectHost.options.dentalNotationScheme = 2;
  EXPECT_EQ(abutmentOf(implant, volume).labelText(), "19");
  objectHost.options.dentalNotationScheme = 3;
  EXPECT_EQ(abutmentOf(implant, volume).labelText(), "");
}

TEST_F(AbutmentWidgets, DiskTiltsTheAbutmentInWholeDegreesOfTheMousesWay) {
  objectHost.options.showAbutments = true;
  oxaImplant& implant = addImplant(ON_Xform::Identity());
  oxaAbutmentWidget& widget = abutmentOf(implant, coronal);
  const auto centre = widget.gripPosition(oxaAbutmentWidget::Grip::Disk);
  ASSERT_TRUE(centre);
  // On an arm of the arc, clear of the handle at the segment's top.
  const double inner = std::min(0.08 * SliceSpace(coronal).diagonal(), 4.0);
  const double arm = 0.1 * 2 * std::numbers::pi;
  const Point3d onArm = *centre + 1.05 * inner * Vec3d(std::sin(arm), 0, std::cos(arm));
  const QPoint from = pixelOf(coronal, onArm);

  objectHost.events.clear();
  send(coronal, QEvent::MouseMove, from);
  send(coronal, QEvent::MouseButtonPress, from);
  for (int i = 1; i <= 40; ++i) send(coronal, QEvent::MouseMove, from + QPoint(i, 0));
  send(coronal, QEvent::MouseButtonRelease, from + QPoint(40, 0));

  const QSize size = coronal.getRenderWidget()->size();
  const int degrees = static_cast<int>(360 * 40 / std::hypot(size.width(), size.height()));
  const auto sent = sentSteps();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent.contains(oxaGuiCommand::AbutmentNextAngle) ||
              sent.contains(oxaGuiCommand::AbutmentPrevAngle));
  EXPECT_EQ(sent.begin()->second, degrees);
  // The release says so, and the case is edited once.
  EXPECT_EQ(objectHost.events.front(), kPress);
  EXPECT_EQ(objectHost.events.back(), kRelease);
  EXPECT_EQ(std::ranges::count(objectHost.events, kPress), 1);
  EXPECT_EQ(objectHost.edits, 1);
  EXPECT_THAT(originOf(implant.mesh), IsNear({0, 0, 0}));
}

TEST_F(AbutmentWidgets, HandlesSendTheirStepsForTheWayAlongTheirSize) {
  objectHost.options.showAbutments = true;
  oxaImplant& implant = addImplant(ON_Xform::Identity());
  oxaAbutmentWidget& widget = abutmentOf(implant, coronal);
  const double perPixel = millimetresPerPixel(coronal);
  using Grip = oxaAbutmentWidget::Grip;
  struct Case {
    Grip grip;
    oxaGuiCommand grows;
    double step;
  };
  for (const Case& c : {Case{Grip::SleeveLength, oxaGuiCommand::SleeveNextLength, 0.1},
                        Case{Grip::Length1, oxaGuiCommand::AbutmentNextLength1, 0.1}}) {
    SCOPED_TRACE(static_cast<int>(c.grip));
    host.commands.clear();
    const auto at = widget.gripPosition(c.grip);
    ASSERT_TRUE(at);
    const QPoint from = pixelOf(coronal, *at);
    const QPoint up = pixelOf(coronal, *at + Vec3d(0, 0, 1)) - from;
    const QPoint step(0, up.y() > 0 ? 1 : -1);
    send(coronal, QEvent::MouseMove, from);
    send(coronal, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= 25; ++i) send(coronal, QEvent::MouseMove, from + i * step);
    send(coronal, QEvent::MouseButtonRelease, from + 25 * step);
    const auto sent = sentSteps();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.begin()->first, c.grows);
    EXPECT_EQ(sent.begin()->second, static_cast<int>(25 * perPixel / c.step + 1e-9));
  }
}

}  // namespace
}  // namespace test
