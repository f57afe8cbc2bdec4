#include <vtkCylinderSource.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include "implants/implant.h"
#include "tests/views/object_scene.h"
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
      oxaAbutmentWidget::attach(box, implant, objectHost);
    }
    show(implant.mesh);
    return implant;
  }

  static oxaAbutmentWidget& abutmentOf(oxaImplant& implant, CTarveluneView& view) {
    return *oxaAbutmentWidget::SafeDownCast(boxOf(implant.mesh, view).companion());
  }

  std::vector<std::unique_ptr<oxaImplant>> implants;
};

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

}  // namespace
}  // namespace test
