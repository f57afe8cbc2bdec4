/*
 * Drives the widgets that accompany an implant's box in the slice views and the 3-D view, and
 * checks what they draw, which hints they show and which commands their grips send. The base
 * fixture builds an implant by hand and attaches a widget in each view; the derived one takes
 * implants from a copy of the sample catalogue and answers the commands by stepping the implant's
 * sizes. Mouse events go in through send, commands collect in host, and events and edits in
 * objectHost. Tests that drag more than once clear the record between the drags. The fixture owns
 * the implants, and the widgets are reached through the implant's mesh.
 */
#include <vtkCallbackCommand.h>
#include <vtkCylinderSource.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <cstdlib>
#include <map>
#include <numeric>

#include "catalogue/catalogue.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/implant_lookups.h"
#include "implants/kits/kit_selection.h"
#include "kernel/base/numeric.h"
#include "slicing/vtk_bounds.h"
#include "support/dental/surgical_kits.h"
#include "tests/support/test_files.h"
#include "tests/views/object_scene.h"
#include "widgets/objects/slice_space.h"
#include "widgets/sleeve/abutment_widget.h"

namespace test {
namespace {

/// An implant 4.1 mm wide and 13 mm long, whose shoulder stands at the placement's origin.
class AbutmentWidgets : public ObjectScene {
 protected:
  // Later tests count on these sizes: the sleeve's walls stand at 2.55 and 2.55 + 0.5 = 3.05 mm,
  // it reaches from 9 to 9 + 5 = 14 mm above the shoulder, and half the diameter is 2.05 mm.
  oxaImplant& addImplant(const ON_Xform& placement, int position = 6) {
    oxaImplant& implant = *implants.emplace_back(std::make_unique<oxaImplant>(3, position));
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
    // A vtkTransform applies the call made last to the points first. The source's cylinder lies
    // along y around the origin, so it is turned upright and then lowered by half its height, to
    // run from z = -13 up to the shoulder at 0. With the calls swapped it would be shifted along y
    // instead.
    upright->Translate(0, 0, -6.5);
    upright->RotateX(90);
    vtkNew<vtkTransformPolyDataFilter> placed;
    placed->SetInputConnection(body->GetOutputPort());
    placed->SetTransform(upright);
    placed->Update();
    implant.mesh.setPolyData(placed->GetOutput());
    implant.mesh.setColor255(0, 255, 0);
    return place(implant, placement);
  }

  // Enters the mesh in the scene first, then gives it a box in each view and attaches the widget
  // to that box. The widget becomes the box's companion, which is how abutmentOf finds it again.
  oxaImplant& place(oxaImplant& implant, const ON_Xform& placement) {
    enter(implant.mesh, ObjectRole::Implant, placement);
    for (CTarveluneView* view : allViews()) {
      oxaBoxWidget& box = buildPipeline(implant.mesh).widgets().addWidget(*view, objectHost);
      objectHost.observe(oxaAbutmentWidget::attach(box, implant, objectHost));
    }
    show(implant.mesh);
    return implant;
  }

  // The implant must have gone through place: the cast gives null for a box without such a
  // companion, and the result is dereferenced unchecked.
  static oxaAbutmentWidget& abutmentOf(oxaImplant& implant, CTarveluneView& view) {
    return *oxaAbutmentWidget::SafeDownCast(boxOf(implant.mesh, view).companion());
  }

  /// The hint at the mouse, with its value if it has one.
  static std::string hintIn(CTarveluneView& view) {
    // The view may show other texts as well, so hints are told by how they begin. An empty result
    // means that no hint is shown.
    for (const auto& [text, x] : textsIn(view)) {
      if (text.starts_with("Modify") || text.starts_with("Abutment")) return text;
    }
    return {};
  }

  /// The values of the commands sent, by command.
  std::map<oxaGuiCommand, int> sentSteps() const {
    // Adds up the values per command, so ten single steps look the same as one command with the
    // value 10. A size of 1 shows that a drag sent no other command.
    std::map<oxaGuiCommand, int> sums;
    for (const auto& [command, value] : host.commands) sums[command] += value;
    return sums;
  }

  std::vector<std::unique_ptr<oxaImplant>> implants;
};

/// Implants of the sample catalogue, which knows their sizes and their sleeves' distances. The
/// commands that the grips send are carried out as their handlers would.
class CatalogueImplants : public AbutmentWidgets {
 protected:
  using Grip = oxaAbutmentWidget::Grip;

  CatalogueImplants() {
    // The catalogue is opened from a copy in the scratch folder, so the sample file itself stays
    // as it is.
    const QString path = QString::fromStdString((folder / "catalogue.db").string());
    EXPECT_TRUE(QFile::copy(sampleCataloguePath(), path));
    catalogue = buildRepositories({}, prompts, path);
    environment.catalogue = &catalogue;
    environment.prompts = &prompts;
    // Steps the implant added last, so a test has to drag that one. The direction comes from the
    // command alone; the value sent with it is ignored.
    host.afterCommand = [this](oxaGuiCommand command, int) {
      oxaImplant& implant = *implants.back();
      using enum oxaGuiCommand;
      if (command == ImplNextLength || command == ImplPrevLength) {
        implant.stepImplantLength(command == ImplNextLength ? 1 : -1);
      } else if (command == ImplNextDiameter || command == ImplPrevDiameter) {
        implant.stepImplantDiameter(command == ImplNextDiameter ? 1 : -1);
      } else if (command == SleeveNextDist || command == SleevePrevDist) {
        implant.stepSleeveDistance(command == SleeveNextDist ? 1 : -1);
      }
    };
  }

  // The members below are destroyed before the base class's implants. Clearing the implants here
  // lets them go while the catalogue and the environment still exist.
  ~CatalogueImplants() override { implants.clear(); }

  /// Upright at the origin, with the coronal view close around that point of its axis.
  oxaImplant& addFromCatalogue(const char* orderCode, double lookAt) {
    // The height to look at lies on the implant's axis: tests pass -8 for the grips near the apex
    // and 6 for the sleeve.
    oxaImplant& implant = *implants.emplace_back(createImplantByOrderCode(orderCode, 3, 6));
    selectSurgicalKit(implant);
    // Close enough that the grips beyond the apex lie clear of the implant's contour.
    coronal.centerOnPoint({0, 0, lookAt});
    coronal.setParallelScale(8, true);
    return place(implant, ON_Xform::Identity());
  }

  /// Presses at the point of the coronal slice, moves through the others and lets go there.
  void dragThrough(const Point3d& from, const std::vector<Point3d>& through) {
    // The move without a button comes first, so that the widget under the mouse is found before
    // the press. The points to move through must not be empty, since the release happens at the
    // last of them.
    send(coronal, QEvent::MouseMove, pixelOf(coronal, from));
    send(coronal, QEvent::MouseButtonPress, pixelOf(coronal, from));
    for (const Point3d& at : through) send(coronal, QEvent::MouseMove, pixelOf(coronal, at));
    send(coronal, QEvent::MouseButtonRelease, pixelOf(coronal, through.back()));
  }

  // Keeps the order and the repeats of the commands but drops their values, unlike sentSteps.
  std::vector<oxaGuiCommand> sentCommands() const {
    std::vector<oxaGuiCommand> sent;
    for (const auto& [command, value] : host.commands) sent.push_back(command);
    return sent;
  }

  // Members are destroyed in reverse order: first the environment that points to the catalogue,
  // then the catalogue, and last the folder that holds its database.
  test::ScratchFolder folder;
  Catalogue catalogue;
  ScopedImplantEnvironment environment;
};

constexpr auto kPress = vtkCommand::LeftButtonPressEvent;
constexpr auto kRelease = vtkCommand::LeftButtonReleaseEvent;

/// The distances of the contour's points from the placed implant axis.
std::vector<double> radiiOf(vtkPolyData* contour, const ON_Xform& placement) {
  std::vector<double> radii;
  // A missing contour gives no radii, and AllNearOneOf refuses an empty list, so it cannot pass
  // for a good one.
  if (!contour) return radii;
  const Point3d base = placePoint(placement, {});
  const Vec3d axis = placeDirection(placement, {0, 0, 1});
  for (vtkIdType i = 0; i < contour->GetNumberOfPoints(); ++i) {
    const Vec3d offset = Point3d(contour->GetPoint(i)) - base;
    // Taking away the part along the axis leaves the offset across it: for an upright axis (3, 4,
    // 7) becomes (3, 4, 0), at distance 5. The axis has to be of unit length, which the rotations
    // used here preserve.
    radii.push_back((offset - dot(offset, axis) * axis).length());
  }
  return radii;
}

/// The walls have 20 facets each: their cut runs between the facets' corners and their middles.
MATCHER_P(AllNearOneOf, walls, "") {
  // The middle of a facet lies at cos(pi / 20) = 0.9877 of the corner radius, so the wall at 3.05
  // accepts radii from about 3.012 to 3.05. The ranges of the walls tested together do not
  // overlap.
  const double inner = std::cos(std::numbers::pi / 20);
  return !arg.empty() && std::ranges::all_of(arg, [&](double radius) {
    return std::ranges::any_of(
        walls, [&](double wall) { return radius > inner * wall - 1e-4 && radius < wall + 1e-4; });
  });
}

using Walls = std::vector<double>;

TEST_F(AbutmentWidgets, SleeveAndSafetyCylinderAreCutAtTheirRadiiHowEverTheImplantStands) {
  // The axial slice, z = 0, crosses the sleeve, 9 to 14 mm above the shoulder.
  for (const ON_Xform& turn :
       {ON_Xform::Identity(), ON_Xform::Rotation(0.5, {1, 0, 0}),
        ON_Xform::Rotation(-0.6, {1, 1, 0}), ON_Xform::Rotation(std::numbers::pi, {0, 1, 0})}) {
    const Vec3d axis = placeDirection(turn, {0, 0, 1});
    // The turn acts first, then the shift along the turned axis. It brings the sleeve's middle, 9
    // + 5 / 2 = 11.5 mm above the shoulder, to the origin, so the slice crosses the sleeve at each
    // tilt.
    const ON_Xform placement = translationBy(-11.5 * axis) * turn;
    SCOPED_TRACE(testing::PrintToString(axis));
    implants.clear();
    oxaImplant& implant = addImplant(placement);
    ASSERT_TRUE(implant.needsSleeve());

    oxaAbutmentWidget& inAxial = abutmentOf(implant, axial);
    EXPECT_TRUE(inAxial.hasSliceContour());
    // With the implant's axis, marked from 2.5 mm above its top.
    const auto radii = radiiOf(inAxial.abutmentContour(), placement);
    // The marker of the implant's axis has radius 0.6; the other two are the sleeve's inner and
    // outer walls.
    EXPECT_THAT(radii, AllNearOneOf(Walls{0.6, 2.55, 3.05}));
    // The matcher is content when a wall is missing altogether. Only the axis marker has radii
    // below 1, so this makes sure that it was cut too.
    EXPECT_TRUE(std::ranges::any_of(radii, [](double r) { return r < 1; }));
    const double safety = implant.getThickSafetyCylinder() + 2.05;
    EXPECT_THAT(radiiOf(inAxial.safetyContour(), placement), AllNearOneOf(Walls{safety}));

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
  // The axis marker is part of the same contour as the sleeve; left on, it would keep
  // abutmentContour from being empty.
  objectHost.options.showImplantAxis = false;
  renderAll();
  EXPECT_FALSE(abutmentOf(implant, axial).abutmentContour());
  EXPECT_FALSE(abutmentOf(implant, axial).safetyContour());
  EXPECT_FALSE(abutmentOf(implant, volume).shownSleeve());

  objectHost.options.showSleeves = true;
  // Disabling the box takes the sleeve out of this view although the option shows it again; the
  // 3-D view has its own box and keeps it.
  boxOf(implant.mesh, axial).SetEnabled(false);
  renderAll();
  EXPECT_FALSE(abutmentOf(implant, axial).abutmentContour());
  EXPECT_TRUE(abutmentOf(implant, volume).shownSleeve());
}

TEST_F(AbutmentWidgets, AxesRunFromAboveTheImplantAndAlongTheAbutment) {
  oxaImplant& implant = addImplant(ON_Xform::Identity());
  implant.setAngleAbutment(20);
  // A marker that is not shown gives an empty box, so presence and extent are checked through the
  // same value.
  const auto boundsOf = [](vtkPolyData* mesh) {
    return mesh ? boxFromBounds(mesh->GetBounds()) : Box3d();
  };
  struct Case {
    bool axes, abutments;
    bool implantAxis, abutmentAxis;
  };
  // The body's mesh ends at the shoulder; the abutment's second segment starts 1.5 above it and
  // leans by its angle about the box's x axis.
  const double tilt = degToRad(20);
  // The tip lies 40 mm along the tilted axis, at about (0, -13.68, 39.09).
  const Point3d tip = Point3d(0, 0, 1.5) + 40 * Vec3d(0, -std::sin(tilt), std::cos(tilt));
  // The abutment's axis needs both switches: in the third case abutments are shown, but no axis
  // is.
  for (const Case& c : {Case{true, true, true, true}, Case{true, false, true, false},
                        Case{false, true, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.axes << c.abutments);
    objectHost.options.showImplantAxis = c.axes;
    objectHost.options.showAbutments = c.abutments;
    renderAll();
    oxaAbutmentWidget& inVolume = abutmentOf(implant, volume);
    const Box3d shownImplantAxis = boundsOf(inVolume.shownImplantAxis());
    const Box3d shownAbutmentAxis = boundsOf(inVolume.shownAbutmentAxis());
    EXPECT_NE(shownImplantAxis.isEmpty(), c.implantAxis);
    EXPECT_NE(shownAbutmentAxis.isEmpty(), c.abutmentAxis);
    if (c.implantAxis) {
      EXPECT_THAT(shownImplantAxis.min, IsNear({-0.6, -0.6, 2.5}, 1e-5));
      EXPECT_THAT(shownImplantAxis.max, IsNear({0.6, 0.6, 42.5}, 1e-5));
    }
    if (c.abutmentAxis) {
      // The far rim of radius 1 stands out beyond the tip across the tilt.
      EXPECT_NEAR(shownAbutmentAxis.min.x(), -1, 1e-5);
      EXPECT_NEAR(shownAbutmentAxis.max.x(), 1, 1e-5);
      // The rim is a circle across the tilted axis, so it adds cos(20) = 0.94 in y and sin(20) =
      // 0.34 in z: the marker reaches to about y = -14.62 and z = 39.43.
      EXPECT_NEAR(shownAbutmentAxis.min.y(), tip.y() - std::cos(tilt), 1e-4);
      EXPECT_NEAR(shownAbutmentAxis.max.z(), tip.z() + std::sin(tilt), 1e-4);
    }
  }
}

TEST_F(AbutmentWidgets, AxialViewNamesTheAxisAboutWhichTheAbutmentTilts) {
  objectHost.options.showAbutments = true;
  // Clear of the slice lines, which have the mouse first.
  addImplant(translationBy({0, 5, -1}));
  // Along the box's x axis, between the implant's outline and the ring.
  send(axial, QEvent::MouseMove, pixelOf(axial, {4.5, 5, 0}));
  EXPECT_EQ(hintIn(axial), "Abutment rotation axis");
  // Three millimetres beside that axis the hint has to go away again.
  send(axial, QEvent::MouseMove, pixelOf(axial, {4.5, 8, 0}));
  EXPECT_EQ(hintIn(axial), "");
}

TEST_F(AbutmentWidgets, OtherViewsFollowEachStepOfAGripOnlyWhenAsked) {
  objectHost.options.showAbutments = true;
  oxaImplant& implant = addImplant(ON_Xform::Identity());
  const auto at = abutmentOf(implant, coronal).gripPosition(oxaAbutmentWidget::Grip::SleeveLength);
  ASSERT_TRUE(at);
  int renders = 0;
  // New returns an object that already holds one reference. TakeSmartPointer takes that one over,
  // while a plain smart pointer would add a second and leak the object.
  const auto counter = vtk::TakeSmartPointer(vtkCallbackCommand::New());
  counter->SetClientData(&renders);
  counter->SetCallback(
      [](vtkObject*, unsigned long, void* count, void*) { ++*static_cast<int*>(count); });
  // The renderer fires StartEvent once for each render, so this counts how often the view beside
  // the dragged one is redrawn.
  sagittal.getRenderer()->AddObserver(vtkCommand::StartEvent, counter);
  for (const bool follow : {false, true}) {
    objectHost.options.performanceMouseUpdate = follow;
    host.commands.clear();
    renders = 0;
    const QPoint from = pixelOf(coronal, *at);
    send(coronal, QEvent::MouseMove, from);
    send(coronal, QEvent::MouseButtonPress, from);
    // Each move covers two pixels, which is enough for at least one step, so ten moves send ten
    // commands.
    for (int i = 1; i <= 10; ++i) send(coronal, QEvent::MouseMove, from + QPoint(0, -2 * i));
    EXPECT_EQ(host.commands.size(), 10u);
    // Read before the release, so a redraw that ends the drag does not count.
    EXPECT_EQ(renders, follow ? 10 : 0);
    send(coronal, QEvent::MouseButtonRelease, from + QPoint(0, -20));
  }
}

TEST_F(AbutmentWidgets, ThommensGuidesAreCutInNavy) {
  objectHost.options.showImplantAxis = false;
  oxaImplant& implant = addImplant(translationBy({0, 0, -11.5}));
  // Between the walls, clear of the slice lines.
  const Point3d onWall(2.8 * std::numbers::sqrt2 / 2, 2.8 * std::numbers::sqrt2 / 2, 0);
  // Until a kit is chosen the sleeve is cut in the implant's own green, set in addImplant.
  EXPECT_TRUE(showsAt(axial, onWall, 0xff00ff00));
  ASSERT_TRUE(implant.setSurgicalKit(oxaSurgicalKit::Thommen_Outer));
  // Set again after the kit, so the point stays between the walls whatever sizes the kit brings
  // along.
  implant.setSleeveSizes({.length = 5, .distance = 9, .innerRadius = 2.55, .thickness = 0.5});
  renderAll();
  EXPECT_TRUE(showsAt(axial, onWall, 0xff000080));
}

TEST_F(AbutmentWidgets, LabelCarriesTheToothNumberInTheCasesNotation) {
  oxaImplant& implant = addImplant(ON_Xform::Identity());
  EXPECT_EQ(abutmentOf(implant, volume).labelText(), "36");
  // The tooth is 36 in FDI notation and 19 in the Universal numbering; scheme 3 gives it no label.
  // The text follows the option without a render in between.
  objectHost.options.dentalNotationScheme = 2;
  EXPECT_EQ(abutmentOf(implant, volume).labelText(), "19");
  objectHost.options.dentalNotationScheme = 3;
  EXPECT_EQ(abutmentOf(implant, volume).labelText(), "");
}

TEST_F(AbutmentWidgets, LabelsOfNeighbouringImplantsStandApartInTheOrderOfTheirImplants) {
  // Shoulders 7 mm apart, seen from so far that a label is wider than the gap between them.
  const Point3d shoulders[] = {{-3.5, 0, 0}, {3.5, 0, 0}};
  addImplant(translationBy(shoulders[0]), 5);
  addImplant(translationBy(shoulders[1]), 6);
  const struct {
    const char* seenFrom;
    Vec3d direction;
  } cases[] = {
      {"the front", {0, -1, 0}}, {"above the front", {0, -1, 0.6}}, {"the side", {1, -0.15, 0}}};
  // Seen from the side, the shoulders are only about 7 * 0.148 = 1 mm apart across the view, so
  // one label has to give way by nearly its whole width.
  for (const auto& [seenFrom, direction] : cases) {
    SCOPED_TRACE(seenFrom);
    vtkCamera* camera = volume.getRenderer()->GetActiveCamera();
    camera->SetFocalPoint(0, 0, 0);
    camera->SetPosition((200 * direction.normalized()).data());
    camera->SetViewUp(0, 0, 1);
    camera->ParallelProjectionOn();
    camera->SetParallelScale(120);
    volume.renderView();

    QRectF boxes[2];
    vtkPropCollection* props = volume.getRenderer()->GetViewProps();
    for (props->InitTraversal(); vtkProp* prop = props->GetNextProp();) {
      auto* label = vtkTextActor::SafeDownCast(prop);
      // Hidden labels and other texts are passed over. A label that was not found leaves its box
      // empty, which the assertions below catch.
      if (!label || !label->GetVisibility()) continue;
      const std::string text = label->GetInput();
      if (text != "35" && text != "36") continue;
      const double* corner =
          label->GetPositionCoordinate()->GetComputedDoubleDisplayValue(volume.getRenderer());
      double size[2] = {};
      label->GetSize(volume.getRenderer(), size);
      // The comparison serves as the index: 35 goes to 0 and 36 to 1, in the order of the
      // shoulders. The y axis of display coordinates points up, which makes no difference to the
      // test for overlap.
      boxes[text == "36"] = QRectF(corner[0], corner[1], size[0], size[1]);
    }
    ASSERT_FALSE(boxes[0].isEmpty());
    ASSERT_FALSE(boxes[1].isEmpty());
    vtkRenderer& renderer = *volume.getRenderer();
    const Point3d anchors[] = {worldToDisplay(renderer, shoulders[0]),
                               worldToDisplay(renderer, shoulders[1])};
    EXPECT_FALSE(boxes[0].intersects(boxes[1]))
        << "shoulders " << anchors[1].x() - anchors[0].x() << " px apart";
    // Each label stands on its implant's line, the left implant's first, and begins at its
    // implant or, pushed aside, right after its neighbour's label.
    const int left = anchors[0].x() <= anchors[1].x() ? 0 : 1;
    const int right = 1 - left;
    for (int i : {0, 1}) {
      EXPECT_NEAR(boxes[i].y(), anchors[i].y(), 0.5);
      EXPECT_GE(boxes[i].x(), anchors[i].x() - 0.5);
    }
    EXPECT_NEAR(boxes[left].x(), anchors[left].x(), 0.5);
    // With implants at x = 100 and 117 and a left label 30 wide, the right label may start no
    // later than max(117, 130 + 8) = 138. This keeps a label from drifting further away than its
    // neighbour demands.
    EXPECT_LE(boxes[right].x(), std::max(anchors[right].x(), boxes[left].right() + 8));
  }
}

TEST_F(AbutmentWidgets, LabelsOfImplantsInARowStandEachAtItsImplantAndOverNoOther) {
  // Eight shoulders 7 mm apart, seen from so far that each label is wider than two gaps.
  std::vector<Point3d> shoulders;
  for (int position = 1; position <= 8; ++position) {
    // Centres the row on the camera's focal point: x runs from -24.5 to 24.5.
    shoulders.push_back({7.0 * position - 31.5, 0, 0});
    addImplant(translationBy(shoulders.back()), position);
  }
  vtkCamera* camera = volume.getRenderer()->GetActiveCamera();
  camera->SetFocalPoint(0, 0, 0);
  camera->SetPosition(0, -200, 0);
  camera->SetViewUp(0, 0, 1);
  camera->ParallelProjectionOn();
  camera->SetParallelScale(200);
  volume.renderView();

  vtkRenderer& renderer = *volume.getRenderer();
  std::map<int, QRectF> boxes;
  vtkPropCollection* props = renderer.GetViewProps();
  for (props->InitTraversal(); vtkProp* prop = props->GetNextProp();) {
    auto* label = vtkTextActor::SafeDownCast(prop);
    if (!label || !label->GetVisibility()) continue;
    const double* corner = label->GetPositionCoordinate()->GetComputedDoubleDisplayValue(&renderer);
    double size[2] = {};
    label->GetSize(&renderer, size);
    // The labels read 31 to 38. Text that is no number gives 0 - 30 = -30 and is dropped by the
    // range check.
    const int position = std::atoi(label->GetInput()) - 30;
    if (position >= 1 && position <= 8)
      boxes[position] = QRectF(corner[0], corner[1], size[0], size[1]);
  }
  ASSERT_EQ(boxes.size(), 8u);
  std::vector<double> anchors;
  for (const Point3d& shoulder : shoulders)
    anchors.push_back(worldToDisplay(renderer, shoulder).x());
  // Ensures the premise: if the first label fitted between its neighbours, the checks below would
  // pass without any crowding.
  ASSERT_LT(anchors[2] - anchors[0], boxes[1].width()) << "the labels would not crowd";
  for (const auto& [position, box] : boxes) {
    SCOPED_TRACE(position);
    // Labels may be moved to the right only. Their heights are not checked here, unlike in the
    // test with two implants.
    EXPECT_GE(box.x(), anchors[position - 1] - 0.5);
    for (const auto& [other, otherBox] : boxes) {
      if (other == position) continue;
      EXPECT_FALSE(box.intersects(otherBox)) << other;
      // A label aside from its implant reaches over no other implant.
      const bool aside = box.x() > anchors[position - 1] + 0.5;
      // Only implants to the right count. A label that starts at its own implant may reach over
      // the next ones; one that was pushed aside may not, since it could be taken for theirs.
      EXPECT_FALSE(aside && anchors[other - 1] > anchors[position - 1] &&
                   anchors[other - 1] <= box.right())
          << other;
    }
  }
}

TEST_F(AbutmentWidgets, DiskTiltsTheAbutmentInWholeDegreesOfTheMousesWay) {
  objectHost.options.showAbutments = true;
  oxaImplant& implant = addImplant(ON_Xform::Identity());
  oxaAbutmentWidget& widget = abutmentOf(implant, coronal);
  const auto centre = widget.gripPosition(oxaAbutmentWidget::Grip::Disk);
  ASSERT_TRUE(centre);
  // On an arm of the arc, clear of the handle at the segment's top.
  const double inner = std::min(0.08 * SliceSpace(coronal).diagonal(), 4.0);
  // 36 degrees from the upright, and the point lies 5 percent outside the inner radius.
  const double arm = 0.1 * 2 * std::numbers::pi;
  const Point3d onArm = *centre + 1.05 * inner * Vec3d(std::sin(arm), 0, std::cos(arm));
  const QPoint from = pixelOf(coronal, onArm);

  objectHost.events.clear();
  send(coronal, QEvent::MouseMove, from);
  send(coronal, QEvent::MouseButtonPress, from);
  for (int i = 1; i <= 40; ++i) send(coronal, QEvent::MouseMove, from + QPoint(i, 0));
  send(coronal, QEvent::MouseButtonRelease, from + QPoint(40, 0));

  const QSize size = coronal.getRenderWidget()->size();
  // A drag across the whole diagonal would make 360 degrees. In a widget of 300 by 400 pixels, 40
  // pixels give 28.8, so 28 are expected. Each move there is worth only 0.72 degrees, so the
  // widget has to carry the fractions over; cutting them off at each move would send nothing.
  const int degrees = static_cast<int>(360 * 40 / std::hypot(size.width(), size.height()));
  const auto sent = sentSteps();
  ASSERT_EQ(sent.size(), 1u);
  // Either direction is accepted, but only one of them: forty moves the same way must not switch
  // between the commands.
  EXPECT_TRUE(sent.contains(oxaGuiCommand::AbutmentNextAngle) ||
              sent.contains(oxaGuiCommand::AbutmentPrevAngle));
  EXPECT_EQ(sent.begin()->second, degrees);
  // The release says so, and the case is edited once.
  EXPECT_EQ(objectHost.events.front(), kPress);
  EXPECT_EQ(objectHost.events.back(), kRelease);
  EXPECT_EQ(std::ranges::count(objectHost.events, kPress), 1);
  EXPECT_EQ(objectHost.edits, 1);
  // The drag turns the abutment only; the implant under it stays where it was.
  EXPECT_THAT(originOf(implant.mesh), IsNear({0, 0, 0}));
}

TEST_F(AbutmentWidgets, HandlesSendTheirStepsForTheWayAlongTheirSize) {
  objectHost.options.showAbutments = true;
  oxaImplant& implant = addImplant(ON_Xform::Identity());
  oxaAbutmentWidget& widget = abutmentOf(implant, coronal);
  const double perPixel = millimetresPerDevicePixel(coronal);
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
    // Widget coordinates usually count y downwards, so the pixel step that goes up along the
    // implant is taken from the projection and not assumed.
    const QPoint step(0, up.y() > 0 ? 1 : -1);
    send(coronal, QEvent::MouseMove, from);
    send(coronal, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= 25; ++i) send(coronal, QEvent::MouseMove, from + i * step);
    send(coronal, QEvent::MouseButtonRelease, from + 25 * step);
    const auto sent = sentSteps();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.begin()->first, c.grows);
    const double way = std::abs(devicePixelsBetween(coronal, from, from + 25 * step).y());
    // Way and scale are both in device pixels. At 0.05 mm per pixel, 25 pixels are 1.25 mm and
    // give 12 steps of 0.1. The small addend keeps an exact multiple from being cut to one step
    // less by rounding.
    EXPECT_EQ(sent.begin()->second, static_cast<int>(way * perPixel / c.step + 1e-9));
  }
}

TEST_F(CatalogueImplants, LengthGripStepsOneCatalogueLengthForEachMovePastTheNext) {
  oxaImplant& implant = addFromCatalogue("SMP-ST-40-100", -8);
  const auto grip = abutmentOf(implant, coronal).gripPosition(Grip::ImplantLength);
  ASSERT_TRUE(grip);
  // The grip lies half a millimetre below the apex of the 10 mm implant and is lifted out of the
  // slice plane by kHandleLift.
  EXPECT_THAT(*grip, IsNear({0, SliceSpace::kHandleLift, -10.5}, 1e-9));
  send(coronal, QEvent::MouseMove, pixelOf(coronal, *grip));
  EXPECT_EQ(hintIn(coronal), "Modify implant length 10.00");

  // Down past 11.5, then past 13; back above 11.5 and above 10.
  dragThrough(*grip,
              {{0, 0, -11}, {0, 0, -12}, {0, 0, -12.5}, {0, 0, -13.5}, {0, 0, -9.5}, {0, 0, -9.4}});
  using enum oxaGuiCommand;
  EXPECT_THAT(sentCommands(),
              testing::ElementsAre(ImplNextLength, ImplNextLength, ImplPrevLength, ImplPrevLength));
  EXPECT_DOUBLE_EQ(implant.getLength(), 10);
  EXPECT_EQ(objectHost.edits, 1);
  EXPECT_THAT(originOf(implant.mesh), IsNear({0, 0, 0}));
}

TEST_F(CatalogueImplants, DiameterGripStepsOnceTheWayAcrossPassesTheNextDiameter) {
  oxaImplant& implant = addFromCatalogue("SMP-ST-40-100", -8);
  const auto grip = abutmentOf(implant, coronal).gripPosition(Grip::ImplantDiameter);
  ASSERT_TRUE(grip);
  // Beside the apex, on the side where the sleeve's grips lie.
  const Vec3d outwards = Vec3d(grip->x(), 0, 0).normalized();
  EXPECT_THAT(*grip, IsNear({2.5 * outwards.x(), SliceSpace::kHandleLift, -10.5}, 1e-9));

  dragThrough(*grip, {*grip + 0.3 * outwards, *grip + 0.6 * outwards});
  EXPECT_THAT(sentCommands(), testing::ElementsAre(oxaGuiCommand::ImplNextDiameter));
  EXPECT_DOUBLE_EQ(implant.getDiameter(), 4.5);

  // A step that the case refuses ends the drag: the way on sends nothing.
  host.commands.clear();
  // Doing nothing stands for the refusal: the diameter is the same after the command as before it.
  host.afterCommand = [](oxaGuiCommand, int) {};
  objectHost.events.clear();
  // Asked for again, because the wider implant has moved its grip.
  const Point3d next = *abutmentOf(implant, coronal).gripPosition(Grip::ImplantDiameter);
  dragThrough(next, {next + 0.6 * outwards, next + 1.2 * outwards, next + 1.8 * outwards});
  EXPECT_THAT(sentCommands(), testing::ElementsAre(oxaGuiCommand::ImplNextDiameter));
  // The drag that ended early still reports its release, exactly once.
  EXPECT_EQ(std::ranges::count(objectHost.events, kRelease), 1);
}

TEST_F(CatalogueImplants, SleeveGoesToTheKitsNextDistanceOnlyOnceTheMousePassesIt) {
  oxaImplant& implant = addFromCatalogue("SMP-ST-40-100", 6);
  const double distance = implant.getDistSleeve();
  // With false the call only tells the next distance; the sleeve stays, as the hint below shows by
  // still giving the old one.
  const double next = implant.stepSleeveDistance(1, false);
  ASSERT_GT(next, distance);
  // Within the outline of the sleeve's model, halfway up.
  const Box3d sleeve = boxFromBounds(abutmentOf(implant, coronal).shownSleeve()->GetBounds());
  const Point3d onWall(0.9 * sleeve.max.x(), 0, sleeve.centre().z());
  send(coronal, QEvent::MouseMove, pixelOf(coronal, onWall));
  EXPECT_EQ(hintIn(coronal),
            "Modify sleeve dist.: " + QString::number(distance, 'f', 2).toStdString());
  std::vector<Point3d> way;
  // Goes up in steps of 0.1 to about 0.3 beyond the next distance: for a gap of 2 mm the last move
  // is at 2.3. Several moves thus lie past it, yet only one step may be sent.
  for (double up = 0.1; up < next - distance + 0.35; up += 0.1)
    way.push_back(onWall + Vec3d(0, 0, up));
  dragThrough(onWall, way);
  // The value is -1 although the distance grows: the direction lies in the command, not in the
  // sign.
  EXPECT_THAT(host.commands, testing::ElementsAre(std::pair(oxaGuiCommand::SleeveNextDist, -1)));
  EXPECT_DOUBLE_EQ(implant.getDistSleeve(), next);
}

TEST_F(CatalogueImplants, ACommandOrAnObserverOfAGripMayRemoveTheImplant) {
  enum class Removed { ByCommand, AtPress, AtMove, AtRelease };
  for (const Grip grip : {Grip::ImplantLength, Grip::SleeveLength}) {
    // Each moment at which the widget calls out is tried with both kinds of grip. The implant, and
    // its widgets with it, goes away while the widget is still handling the mouse, so after such a
    // call it may not touch its own state.
    for (const Removed when :
         {Removed::ByCommand, Removed::AtPress, Removed::AtMove, Removed::AtRelease}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(grip) << " " << static_cast<int>(when));
      oxaImplant& implant = addFromCatalogue("SMP-ST-40-100", -8);
      const auto before = abutmentOf(implant, coronal).gripPosition(grip);
      ASSERT_TRUE(before);
      coronal.centerOnPoint(*before);
      renderAll();
      // The grip is asked for again after the view was centred on it, since its place can depend
      // on the view. Centred, the whole way of the drag stays clear of the border.
      const Point3d at = *abutmentOf(implant, coronal).gripPosition(grip);
      const Vec3d way = grip == Grip::ImplantLength ? Vec3d(0, 0, -3) : Vec3d(0, 0, 1);

      const auto remove = [this] { implants.clear(); };
      // Replaces the fixture's handler, so here no command changes a size.
      host.afterCommand = [&](oxaGuiCommand, int) {
        if (when == Removed::ByCommand) remove();
      };
      objectHost.afterEvent = [&](unsigned long event) {
        if ((when == Removed::AtPress && event == kPress) ||
            (when == Removed::AtMove && event == vtkCommand::MouseMoveEvent) ||
            (when == Removed::AtRelease && event == kRelease)) {
          remove();
        }
      };
      dragThrough(at, {at + 0.5 * way, at + way, at + 2 * way});
      // The reference to the implant dangles from here on; only the container and the view's
      // attachments may be looked at.
      EXPECT_TRUE(implants.empty());
      EXPECT_THAT(coronal.attachments().all<ObjectAttachment>(), testing::IsEmpty());
      objectHost.afterEvent = [](unsigned long) {};
    }
  }
}

TEST_F(CatalogueImplants, SleeveIsDrawnFromTheModelOfTheKitsSleeve) {
  oxaImplant& implant = addFromCatalogue("SMP-ST-40-100", 6);
  vtkPolyData* model = implant.getSleeveDisplayMesh();
  ASSERT_TRUE(model);
  const Box3d placed = boxFromBounds(model->GetBounds());
  vtkPolyData* shown = abutmentOf(implant, volume).shownSleeve();
  ASSERT_TRUE(shown);
  // At the origin, upright: the implant's own coordinates are the case's.
  const Box3d own = boxFromBounds(shown->GetBounds());
  EXPECT_THAT(own.min, IsNear(placed.min, 1e-5));
  EXPECT_THAT(own.max, IsNear(placed.max, 1e-5));
  // A plain tube of the same size could match the bounds; the number of polygons ties the mesh to
  // the model.
  EXPECT_EQ(shown->GetNumberOfPolys(), model->GetNumberOfPolys());
}

TEST_F(AbutmentWidgets, ACatalogueAbutmentsAxisIsMarkedWhereItsCatalogueSeatsIt) {
  objectHost.options.showAbutments = true;
  oxaImplant& implant = addImplant(ON_Xform::Identity());
  implant.setOrderCodeAbutment("ABU-1");
  // Leaning by 45 degrees towards +x, seated half a millimetre up.
  implant.setAbutmentAxisText("0 0 0 1 0 1");
  implant.setAbutmentHeightOffset(0.5);
  renderAll();
  vtkPolyData* marker = abutmentOf(implant, volume).shownAbutmentAxis();
  ASSERT_TRUE(marker);
  const Point3d base(0, 0, 0.5);
  const Vec3d along = Vec3d(1, 0, 1).normalized();
  Vec3d sum;
  for (vtkIdType i = 0; i < marker->GetNumberOfPoints(); ++i) {
    const Vec3d offset = Point3d(marker->GetPoint(i)) - base;
    const double height = dot(offset, along);
    // The marker's points lie on its two end rims alone, at 0 and 40 mm along the axis and at
    // radius 1 from it.
    EXPECT_TRUE(std::abs(height) < 1e-5 || std::abs(height - 40) < 1e-4) << height;
    EXPECT_NEAR((offset - height * along).length(), 1, 1e-5);
    sum += offset;
  }
  // The points of both rims average to the marker's middle, 20 mm along the axis. This fixes the
  // direction, which the distances alone leave open to an uneven spread of points.
  EXPECT_THAT(base + sum / static_cast<double>(marker->GetNumberOfPoints()),
              IsNear(base + 20 * along, 1e-4));
  // The parametric abutment is not drawn beside it.
  EXPECT_FALSE(abutmentOf(implant, coronal).gripPosition(oxaAbutmentWidget::Grip::Length2));

  // A text that is not two points marks no axis.
  implant.setAbutmentAxisText("0 0 0 1 0");
  renderAll();
  EXPECT_FALSE(abutmentOf(implant, volume).shownAbutmentAxis());
}

TEST_F(AbutmentWidgets, TheSafetyCylinderIsSizedByTheMouseOnlyWithTheAbutmentOfTwoSegments) {
  oxaImplant& implant = addImplant(ON_Xform::Identity());
  // Renders before asking, so that the answer reflects the abutment set just before.
  const auto safetyGrip = [&] {
    renderAll();
    return abutmentOf(implant, coronal).gripPosition(oxaAbutmentWidget::Grip::Safety);
  };
  const auto grip = safetyGrip();
  ASSERT_TRUE(grip);
  // Beside the shoulder, on the safety cylinder's wall.
  EXPECT_NEAR(std::abs(grip->x()), implant.getThickSafetyCylinder() + 2.05, 1e-9);
  EXPECT_NEAR(grip->z(), 0, 1e-9);
  implant.setOrderCodeAbutment("ABU-1");
  EXPECT_FALSE(safetyGrip());
  // With a catalogue abutment only the grip goes; the safety cylinder is still cut and drawn.
  EXPECT_TRUE(abutmentOf(implant, coronal).safetyContour());
}

}  // namespace
}  // namespace test
