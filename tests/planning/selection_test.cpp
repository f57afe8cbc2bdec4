/*
 * Drives a whole planning document with simulated mouse events, commands and direct calls, and
 * checks which object is active, what may move, what each view draws and what undo brings back.
 * The base fixture shows a phantom volume and binds short names to the document's objects,
 * selection and model; one derived fixture adds the step and option for moving the model scan, and
 * another counts render requests. Tests put small cubes into the case, usually at the phantom's
 * centre, then send input and read back placements, attributes, widgets or the undo stack. Objects
 * must have a display in the views before their boxes are asked about, so tests that fill the
 * model directly call enableAllObjects or build the widgets themselves.
 */
#include "planning/selection/selection.h"

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkTextActor.h>

#include <numbers>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "planning/account_settings.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_options.h"
#include "planning/case/object_kinds.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_objects.h"
#include "planning/objects/undo_xform.h"
#include "planning/selection/abutment_spline.h"
#include "planning/selection/undo_hide_show.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "slicing/vtk_bounds.h"
#include "tests/casefile/samples.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/event_waits.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/near.h"
#include "tests/support/render_requests.h"
#include "widgets/mouse_move_observer.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/objects/placements.h"
#include "widgets/sleeve/abutment_geometry.h"
#include "widgets/sleeve/abutment_widget.h"

namespace test {
namespace {

using enum oxaGuiCommand;

class SelectionTest : public testing::Test, public ViewedDocument {
 protected:
  SelectionTest() {
    showPhantom();
    session.setCurrentJaw(kLowerJaw);
  }

  // `half` is half an edge, so a cube of 4 spans 8 mm. The centre goes into the vertices
  // themselves and not into a placement, which is why an object added at the phantom's centre
  // still has the identity as its placement.
  static vtkSmartPointer<vtkPolyData> cubeAt(const Point3d& centre, float half) {
    const Point3f c(centre);
    const CFlatMesh mesh = boxMesh(c - Vec3f(half, half, half), c + Vec3f(half, half, half));
    return meshToPolyData(&mesh);
  }

  // Every object made here is given the green 0, 200, 0, the colour that the deletion and colour
  // tests expect undo to restore.
  oxaPolyData& add(const QString& name, const Point3d& centre, float half = 4) {
    oxaPolyData* object = objects.addPolyData(cubeAt(centre, half), name, QColor(0, 200, 0));
    EXPECT_TRUE(object);
    return *object;
  }

  /// An implant without an article: a cube of 4 mm at `at`, turned by `turn` about its centre.
  oxaImplant& addImplant(int quadrant, int position, const Point3d& at,
                         const ON_Xform& turn = ON_Xform::Identity()) {
    const auto implant = std::make_shared<oxaImplant>(quadrant, position);
    getOxaUserData(&implant->mesh);
    implant->mesh.setPolyData(cubeAt({0, 0, 0}, 2));
    // The right-hand factor acts first: the cube, built around the origin, is turned about its own
    // centre and only then carried to `at`. The other order would swing it round the origin of the
    // case.
    setObjectUserDataXform(&implant->mesh, ON_Xform::Translation(ON_3dVector(at.data())) * turn);
    model.addObject(implant);
    return *implant;
  }

  // Requires an object that already has a display with a box in this view; both lookups are
  // dereferenced at once. Call it after the object was added through CaseObjects or after
  // enableAllObjects.
  static oxaBoxWidget& boxOf(oxaPolyData& object, CTarveluneView& view) {
    return *MeshDisplay::of(&object)->widgets().findBoxWidget(view);
  }

  // Gives the translation of the placement, not where the mesh stands. For a cube from add() that
  // is (0, 0, 0) until it is moved, whatever its centre; for one from addImplant() it is the
  // cube's centre, since that mesh lies around the origin.
  static Point3d originOf(const oxaPolyData& object) {
    return placePoint(getObjectUserDataXform(&object), {});
  }

  std::array<CTarveluneView*, 4> allViews() { return {&volume, &coronal, &axial, &sagittal}; }

  void renderAll() {
    for (CTarveluneView* view : allViews()) view->renderView(true);
  }

  // These references bind to members of the ViewedDocument base, which is fully constructed before
  // the members here are initialised.
  CaseObjects& objects = doc.objects();
  Selection& selection = doc.selection();
  oxaDocument& model = session.model();
};

TEST_F(SelectionTest, AnAddedScanIsDrawnInTheThreeDViewAndCutInEverySlice) {
  oxaPolyData& scan = add("CommonLJ", kPhantomCentre);
  renderAll();
  MeshDisplay* display = MeshDisplay::of(&scan);
  ASSERT_TRUE(display);
  EXPECT_TRUE(volume.getRenderer()->HasViewProp(display->viewActor()));
  // One box for each of the four views, the 3-D view included, though the loop below asks only the
  // three slices for a contour.
  EXPECT_EQ(display->widgets().all().size(), 4u);
  for (CTarveluneView* view : std::array<CTarveluneView*, 3>{&axial, &coronal, &sagittal})
    EXPECT_TRUE(boxOf(scan, *view).hasContour()) << static_cast<int>(view->getViewType());
  EXPECT_EQ(model.getObjectColor(&scan), ON_Color(0, 200, 0));

  // Taken out of the case, it leaves every view, and its display goes with it.
  const vtkSmartPointer<vtkActor> actor = display->viewActor();
  // The smart pointer above keeps the actor alive beyond the removal, so that the renderer can
  // still be asked about it after its display is gone.
  ONX_Model_Object record;
  objects.removeObjectById(record, scan.ModelObjectId());
  EXPECT_FALSE(volume.getRenderer()->HasViewProp(actor));
}

// As after opening a case: what was read is drawn where it was placed, in its colour.
TEST_F(SelectionTest, TheSurfacesOfACaseThatWasReadAreShownWithTheirPlacementAndColour) {
  // The mesh goes into the model directly and not through addPolyData, so the display checked
  // below has to come from the setup after loading.
  oxaPolyData* scan = test::addMesh(model, "CommonLJ", cubeAt(kPhantomCentre, 4));
  scan->setColor255(10, 20, 30);
  setObjectUserDataXform(scan, ON_Xform::Translation({2, 0, 0}));
  // As its settings say of a case whose model is shown; the fixture's change of jaw hid the model.
  session.options().m_bShowCommon = true;
  ASSERT_TRUE(doc.loading().setupAfterLoad(1));
  renderAll();
  const MeshDisplay* display = MeshDisplay::of(scan);
  ASSERT_TRUE(display);
  EXPECT_TRUE(volume.getRenderer()->HasViewProp(display->viewActor()));
  // The placement is carried by the actor: the mesh keeps its centre and the shift of 2 along x is
  // added to it when drawn.
  EXPECT_NEAR(display->viewActor()->GetCenter()[0], kPhantomCentre.x() + 2, 1e-6);
  // Mesh colours count from 0 to 255 and display colours from 0 to 1, so 10 must arrive as 10 /
  // 255, about 0.039.
  EXPECT_EQ(display->color(), (MeshDisplay::Color{10 / 255.0, 20 / 255.0, 30 / 255.0}));
  EXPECT_TRUE(boxOf(*scan, axial).hasContour());

  // A user mesh whose colour has no red keeps it when it is shown again.
  oxaPolyData* pin = test::addMesh(model, "pin", cubeAt(kPhantomCentre, 1));
  setAttribute(pin, "true", "user_defined_stl");
  pin->setColor255(0, 119, 255);
  // The first call shows the new mesh and the second shows it again; a red of 0 must not be taken
  // for a colour that is missing on either pass.
  objects.enableAllObjects(true, false);
  objects.enableAllObjects(true, false);
  EXPECT_EQ(pin->color(), ON_Color(0, 119, 255));
}

TEST_F(SelectionTest, AllObjectsSwitchedOffAndOnAgainTakeTheImplantsAlongAsTheOptionSays) {
  const auto implant = std::make_shared<oxaImplant>(3, 6);
  getOxaUserData(&implant->mesh);
  implant->mesh.setPolyData(cubeAt(kPhantomCentre, 2));
  model.addObject(implant);
  // False covers three cases: the implant has no display, its display has no box in the axial
  // view, or the box is switched off. The assertion below settles that the test starts from the
  // first of them.
  const auto enabledInAxial = [&] {
    MeshDisplay* display = MeshDisplay::of(&implant->mesh);
    const oxaBoxWidget* widget = display ? display->widgets().findBoxWidget(axial) : nullptr;
    return widget && widget->GetEnabled();
  };
  // Adding an implant to the model alone builds no display, so the first enabling has to make one
  // and not merely switch it on.
  ASSERT_EQ(MeshDisplay::of(&implant->mesh), nullptr);
  session.options().m_bShowImplants = true;
  // Made where it had none.
  objects.enableAllObjects(true, false);
  EXPECT_TRUE(enabledInAxial());
  objects.enableAllObjects(false, false);
  EXPECT_FALSE(enabledInAxial());
  objects.enableAllObjects(true, false);
  EXPECT_TRUE(enabledInAxial());
  // The option is cleared while the implant is still enabled. Switching everything off and on
  // again must then respect the option and not simply restore the state from before.
  session.options().m_bShowImplants = false;
  objects.enableAllObjects(false, false);
  objects.enableAllObjects(true, false);
  EXPECT_FALSE(enabledInAxial()) << "hidden implants stay hidden";
}

TEST_F(SelectionTest, AnInsertedSurfaceReplacesAllOfItsNameAsTheActiveUserMesh) {
  for (int i = 0; i < 3; ++i) add("red.surf-1", kPhantomCentre);
  add("red.surf-2", kPhantomCentre);
  const CFlatMesh mesh = boxMesh({0, 0, 0}, {1, 1, 1});
  oxaPolyData* inserted = objects.insertSurfaceObject(&mesh, "red.surf-1");
  ASSERT_TRUE(inserted);
  // All three older surfaces must be gone, as the list may hold nothing but the new one. The name
  // has to match as a whole: red.surf-2 differs only in its last character and stays.
  EXPECT_EQ(model.findObjectsByName("red.surf-1"), std::vector{inserted});
  EXPECT_EQ(model.findObjectsByName("red.surf-2").size(), 1u);
  EXPECT_TRUE(oxaDocument::isUserDefinedStl(inserted));
  EXPECT_EQ(selection.getExplicitlyActiveObject(), inserted);
  EXPECT_EQ(objects.insertSurfaceObject(nullptr, "x"), nullptr);
}

TEST_F(SelectionTest, VolumeCompareSurfacesTakeTheNineColoursInTurn) {
  // Ten entries for nine colours: the tenth surface starts the row again, so its entry equals the
  // first, 249, 214, 22.
  const QColor expected[] = {{249, 214, 22}, {86, 142, 20},  {201, 206, 196}, {252, 181, 20},
                             {96, 175, 221}, {71, 214, 193}, {247, 127, 0},   {239, 43, 45},
                             {153, 33, 53},  {249, 214, 22}};
  for (int n = 1; n <= 10; ++n) {
    // A default QColor is invalid, which leaves the choice of colour to addPolyData; it goes by
    // the object's name.
    oxaPolyData* surface =
        objects.addPolyData(cubeAt(kPhantomCentre, 1), QString("VCSurface-%1").arg(n), QColor());
    const QColor& colour = expected[n - 1];
    EXPECT_EQ(surface->color(), ON_Color(colour.red(), colour.green(), colour.blue())) << n;
  }
  // A suffix that is not a plain number leaves the row: this surface gets a fixed blue that is
  // none of the nine colours.
  oxaPolyData* analysis = objects.addPolyData(cubeAt(kPhantomCentre, 1), "VCSurface-A1", QColor());
  EXPECT_EQ(analysis->color(), ON_Color(0, 81, 186));
}

TEST_F(SelectionTest, AnUnplacedScanIsCentredOnTheVolumeAndABrickOfTheUpperJawTurned) {
  const Point3d far(100, 100, 100);
  CaseObjects::Insertion how;
  // Without this flag the insertion is not asked to place anything; with it, an object that has no
  // placement yet is given one.
  how.placeWhenUnplaced = true;
  oxaPolyData* scan = objects.addPolyData(cubeAt(far, 3), "CommonLJ", how);
  const Box3d volumeBox = boxFromBounds(getVolumeData(model)->getImageData()->GetBounds());
  // The check follows the mesh's own centre, (100, 100, 100), through the placement. It has to
  // land on the centre of the volume's box, so the placement makes up for wherever the mesh's
  // coordinates happen to lie.
  EXPECT_THAT(placePoint(getObjectUserDataXform(scan), far), IsNear(volumeBox.centre(), 1e-9));

  session.setCurrentJaw(kUpperJaw);
  oxaPolyData* brick =
      objects.addPolyData(cubeAt(far, 3), getLegoObjectName(kUpperJaw, doc.account().edition), how);
  const ON_Xform placement = getObjectUserDataXform(brick);
  EXPECT_THAT(placePoint(placement, far), IsNear(volumeBox.centre(), 1e-9));
  // The brick is turned upside down, z onto -z, and its centre still lands on the volume's centre.
  // A turn about the origin alone would send the centre's z from 100 to -100, so the translation
  // has to be worked out together with the turn.
  EXPECT_THAT(placeDirection(placement, {0, 0, 1}), IsNear(Vec3d(0, 0, -1), 1e-12));
}

TEST_F(SelectionTest, WithoutAChoiceTheObjectActivatedLastIsActive) {
  oxaPolyData& first = add("scan", kPhantomCentre);
  oxaPolyData& second = add("user-1", kPhantomCentre);
  setAttribute(&second, "true", "user_defined_stl");
  const auto implant = std::make_shared<oxaImplant>(3, 6);
  getOxaUserData(&implant->mesh);
  model.addObject(implant);

  EXPECT_EQ(selection.getExplicitlyActiveObject(), nullptr);
  // Nothing has been chosen, so the object that became active last counts, here the implant
  // because it was added last.
  EXPECT_EQ(selection.getActiveObject(), &implant->mesh);
  first.touch();
  EXPECT_EQ(selection.getActiveObject(), &first);
  // The active implant is tracked apart from the active object: touching the scan makes the scan
  // active, yet the implant is still the active one among implants.
  EXPECT_EQ(selection.getActiveImplant(), implant.get());
  second.touch();
  EXPECT_EQ(selection.getActivePolyData(), &second);
  EXPECT_EQ(selection.getActiveObjectRole(), ObjectRole::UserMesh);

  std::vector<oxaPolyData*> changes;
  selection.onActiveObjectChanged.add([&](oxaPolyData* object) { changes.push_back(object); });
  EXPECT_TRUE(selection.activateObject(&first, false, false));
  EXPECT_EQ(selection.getActiveObject(), &first);
  // A touch only changes which object was active last. While something is explicitly chosen the
  // touch does not show, but it is remembered: once the choice is dropped, the implant becomes the
  // active object.
  implant->mesh.touch();
  EXPECT_EQ(selection.getActiveObject(), &first);
  selection.deactivate();
  EXPECT_EQ(selection.getActiveObject(), &implant->mesh);
  // Listeners hear of choices, not of touches. Dropping the choice reports null, even though
  // getActiveObject then falls back to the implant, and the touch in between reported nothing.
  EXPECT_EQ(changes, (std::vector<oxaPolyData*>{&first, nullptr}));
}

TEST_F(SelectionTest, AClickInTheThreeDViewChoosesTheNearerOfTwoObjects) {
  vtkCamera* camera = volume.getRenderer()->GetActiveCamera();
  const Point3d focus(camera->GetFocalPoint());
  // The camera's direction of projection runs from the viewer into the scene, so its negative
  // leads from the focus back to the viewer.
  const Vec3d towardsViewer = -Vec3d(camera->GetDirectionOfProjection());
  // Added in both orders, so that the order of the case decides nothing.
  for (const bool nearFirst : {true, false}) {
    // Both cubes lie on the line of sight through the focus, 20 mm before and behind it, so one
    // pixel covers both and only depth can decide between them.
    oxaPolyData& a = add("user-a", focus + 20 * (nearFirst ? towardsViewer : -towardsViewer));
    oxaPolyData& b = add("user-b", focus + 20 * (nearFirst ? -towardsViewer : towardsViewer));
    oxaPolyData& nearer = nearFirst ? a : b;
    renderAll();
    // Any earlier choice is dropped, so that what is found chosen below was chosen by the click.
    selection.deactivate();
    const QPoint at = pixelOf(volume, focus);
    mouse(volume, QEvent::MouseButtonPress, at);
    mouse(volume, QEvent::MouseButtonRelease, at);
    EXPECT_EQ(selection.getExplicitlyActiveObject(), &nearer) << nearFirst;
    ONX_Model_Object record;
    // Both cubes are taken out again; otherwise the second round would have four of them under the
    // same pixel.
    objects.removeObjectById(record, a.ModelObjectId());
    objects.removeObjectById(record, b.ModelObjectId());
  }
}

// The master stands tilted by 15 degrees about x, far off; a click on the other implant lays its
// axis along the master's and leaves its shoulder where it was.
TEST_F(SelectionTest, AClickOnAnImplantInTheParallelModeLaysItAlongTheMaster) {
  session.setMode(kEditingMode, false, false);
  const Point3d focus(volume.getRenderer()->GetActiveCamera()->GetFocalPoint());
  const auto place = [&](int position, const ON_Xform& placement) {
    const auto implant = std::make_shared<oxaImplant>(3, position);
    implant->setDiameterText("4.1");
    implant->setLengthText("13");
    // The implant's own origin is its shoulder, and the body hangs 4 mm below it. An implant
    // placed 4 mm above the focus therefore has its cube exactly at the focus, which is where the
    // test clicks.
    implant->mesh.setPolyData(cubeAt({0, 0, -4}, 2));
    model.addObject(implant);
    setObjectUserDataXform(&implant->mesh, placement);
    for (CTarveluneView* view : allViews()) {
      // The model gives an implant no display of its own, so the pipeline, a box for each view and
      // the abutment on it are built here by hand.
      oxaBoxWidget& box =
          buildPipeline(implant->mesh).widgets().addWidget(*view, selection.widgetHost());
      oxaAbutmentWidget::attach(box, *implant, selection.widgetHost());
      box.SetEnabled(1);
    }
    return implant;
  };
  constexpr double kDegree = std::numbers::pi / 180;
  // The master is tilted about its own shoulder first and then moved 40 mm along x, far enough
  // that a click at the focus cannot hit it.
  const auto master = place(6, ON_Xform::Translation({focus.x() + 40, focus.y(), focus.z()}) *
                                   ON_Xform::Rotation(15 * kDegree, {1, 0, 0}, {0, 0, 0}));
  const auto other = place(4, ON_Xform::Translation({focus.x(), focus.y(), focus.z() + 4}));
  doc.implants().parallelMode = true;
  renderAll();
  const auto click = [&](const Point3d& point) {
    const QPoint at = pixelOf(volume, point);
    mouse(volume, QEvent::MouseButtonPress, at);
    mouse(volume, QEvent::MouseButtonRelease, at);
  };
  // Without a master the first implant clicked becomes it, and the mouse is told so.
  const auto told = [&](const char* text) {
    mouse(volume, QEvent::MouseMove, pixelOf(volume, focus));
    return volume.showTooltip(4, false, text);
  };
  EXPECT_TRUE(told("Click on any implant to set as master"));
  // The hint stands along the view's lower edge, off the implants and their labels: a hint keeps
  // a marker's width clear above the place it is given, here the edge's.
  mouse(volume, QEvent::MouseMove, pixelOf(volume, focus));
  vtkTextActor* hint = nullptr;
  vtkPropCollection* props = volume.getRenderer()->GetViewProps();
  for (props->InitTraversal(); vtkProp* prop = props->GetNextProp();) {
    auto* text = vtkTextActor::SafeDownCast(prop);
    // Other props give null on the cast, and a text actor may have no input. Both are ruled out
    // before the comparison, which goes by the characters and not by the pointer.
    if (text && text->GetInput() &&
        text->GetInput() == std::string_view("Click on any implant to set as master"))
      hint = text;
  }
  ASSERT_TRUE(hint);
  // VTK display coordinates are pixels counted from the lower left corner of the window, so small
  // values mean the left and lower edges.
  const double* corner =
      hint->GetPositionCoordinate()->GetComputedDoubleDisplayValue(volume.getRenderer());
  EXPECT_LE(corner[0], 40);
  EXPECT_LE(corner[1], 20);
  // The tilted master's cube is not straight below its shoulder: 15 degrees about x take (0, 0,
  // -4) to about (0, 1.04, -3.86). The click is aimed at that point, carried along by the
  // placement.
  const ON_3dPoint masterCube = master->getPlacement() * ON_3dPoint(0, 0, -4);
  click({masterCube.x, masterCube.y, masterCube.z});
  EXPECT_EQ(doc.implants().getParallelMaster(), master.get());
  EXPECT_TRUE(told("Click on any implant to make parallel to master"));
  // The master is set by now, so the same kind of click no longer picks a master but aligns the
  // implant that it hits.
  click(focus);
  const ON_Xform placed = getObjectUserDataXform(&other->mesh);
  // A transform applied to a vector leaves out the translation, so this is the direction of the
  // implant's axis alone. The expected value is the z axis turned by 15 degrees about x, about (0,
  // -0.259, 0.966).
  const ON_3dVector axis = placed * ON_3dVector(0, 0, 1);
  EXPECT_NEAR(axis.x, 0, 1e-9);
  EXPECT_NEAR(axis.y, -std::sin(15 * kDegree), 1e-9);
  EXPECT_NEAR(axis.z, std::cos(15 * kDegree), 1e-9);
  // The turn must be about the shoulder: the implant's own origin stays 4 mm above the focus,
  // while the body below it swings.
  EXPECT_NEAR((placed * ON_3dPoint(0, 0, 0)).DistanceTo({focus.x(), focus.y(), focus.z() + 4}), 0,
              1e-9);
}

// A model scan that cannot be chosen now lets a click through to the implant behind it; in its
// own step it is chosen.
TEST_F(SelectionTest, AClickPassesThroughAScanThatCannotBeChosenToTheImplantBehind) {
  vtkCamera* camera = volume.getRenderer()->GetActiveCamera();
  const Point3d focus(camera->GetFocalPoint());
  const Vec3d towardsViewer = -Vec3d(camera->GetDirectionOfProjection());
  oxaPolyData& scan = add("CommonLJ", focus + 20 * towardsViewer);
  oxaImplant* implant = &addImplant(3, 6, focus);
  objects.enableAllObjects(true, false);
  // The same pixel is clicked in both rounds with the scan 20 mm in front of the implant. Only the
  // option and the active step differ, so they alone decide whether the scan takes the click or
  // lets it pass.
  for (const bool modelMayMove : {false, true}) {
    session.options().m_bMoveModelAllowed = modelMayMove;
    stepBar.active = modelMayMove ? PRCommon : NoGuiCommand;
    selection.deactivate();
    renderAll();
    const QPoint at = pixelOf(volume, focus);
    mouse(volume, QEvent::MouseButtonPress, at);
    mouse(volume, QEvent::MouseButtonRelease, at);
    EXPECT_EQ(selection.getExplicitlyActiveObject(), modelMayMove ? &scan : &implant->mesh);
  }
}

// The axis that implants are set parallel by: along the abutment as drawn or as its catalogue
// seats it, along an implant of one piece that is its own abutment, and none where it is not known.
TEST(ProstheticAxis, FollowsTheAbutmentAndIsNoneWhereItIsNotKnown) {
  oxaImplant implant(3, 6);
  const auto axis = [&] { return prostheticAxis(readAbutmentSizes(implant)); };
  EXPECT_TRUE(implant.isAbutmentValid());
  // A new implant, with no abutment named, counts as having a straight one along its own z axis.
  EXPECT_THAT(axis(), IsNear(Vec3d(0, 0, 1), 1e-12));
  // The angle tips the axis in the y-z plane towards -y: 15 degrees give about (0, -0.259, 0.966).
  implant.setAngleAbutment(15);
  const double tilt = 15 * std::numbers::pi / 180;
  EXPECT_THAT(axis(), IsNear(Vec3d(0, -std::sin(tilt), std::cos(tilt)), 1e-12));

  implant.setAbutment("S;ABU-1");
  implant.setOrderCodeAbutment("ABU-1");
  // For a named abutment the last three numbers of the text give the direction, here (1, 0, 1),
  // which comes back with length 1. The angle of 15 degrees set before no longer counts.
  implant.setAbutmentAxisText("0 0 0 1 0 1");
  EXPECT_TRUE(implant.isAbutmentValid());
  EXPECT_THAT(axis(), IsNear(Vec3d(1, 0, 1).normalized(), 1e-12));
  // A named abutment without its axis text is not valid; the code does not fall back on the angle
  // that is still set.
  implant.setAbutmentAxisText("");
  EXPECT_FALSE(implant.isAbutmentValid());

  // The axis text stays empty from here on, so only the maker's name decides: under the first name
  // the axis is still unknown, under the second the implant is its own abutment and its axis is
  // its z axis.
  implant.setCompany("Paris");
  EXPECT_FALSE(implant.isAbutmentValid());
  implant.setCompany("VITA");
  EXPECT_TRUE(implant.isAbutmentValid());
  EXPECT_THAT(axis(), IsNear(Vec3d(0, 0, 1), 1e-12));
}

// A scan may be moved in the step of the model scan.
class MovingTest : public SelectionTest {
 protected:
  MovingTest() {
    stepBar.active = PRCommon;
    session.options().m_bMoveModelAllowed = true;
  }

  // The press lands 4 mm along x from the phantom's centre, on the edge of a cube of the default
  // size standing there. The object passed in does not steer it, so this suits only objects of
  // that size that have not moved yet. `by` is in pixels, not millimetres.
  void dragInAxial(oxaPolyData& object, const QPoint& by) {
    renderAll();
    const QPoint from = pixelOf(axial, kPhantomCentre + Vec3d(4, 0, 0));
    drag(axial, from, from + by);
    (void)object;
  }
};

TEST_F(MovingTest, ADragInASliceIsOneUndoStepThatUndoTakesBack) {
  oxaPolyData& scan = add("CommonLJ", kPhantomCentre);
  ASSERT_TRUE(selection.activateObject(&scan, false, false));
  QUndoStack& undo = doc.workflow().getUndoStack();
  const int before = undo.count();
  dragInAxial(scan, QPoint(30, 0));
  const Point3d moved = originOf(scan);
  // The placement began as the identity, so its translation is the whole distance of the drag; a
  // squared length above 1 means more than 1 mm.
  EXPECT_GT(moved.squaredLength(), 1.0);
  // However many mouse moves the drag consists of, it has to arrive on the undo stack as a single
  // entry.
  EXPECT_EQ(undo.count(), before + 1);
  EXPECT_EQ(undo.text(undo.count() - 1), "movement.");
  EXPECT_TRUE(session.isModified());

  undo.undo();
  EXPECT_THAT(originOf(scan), IsNear(Point3d(), 1e-12));
  undo.redo();
  EXPECT_THAT(originOf(scan), IsNear(moved, 1e-12));
}

// Each rest of the mouse during a drag ends one undo step, and the release the last.
TEST_F(MovingTest, ARestInTheMiddleOfADragSplitsItIntoTwoUndoSteps) {
  oxaPolyData& scan = add("CommonLJ", kPhantomCentre);
  ASSERT_TRUE(selection.activateObject(&scan, false, false));
  renderAll();
  QUndoStack& undo = doc.workflow().getUndoStack();
  const int before = undo.count();
  const QPoint from = pixelOf(axial, kPhantomCentre + Vec3d(4, 0, 0));
  mouse(axial, QEvent::MouseButtonPress, from);
  for (int step = 1; step <= 10; ++step) mouse(axial, QEvent::MouseMove, from + QPoint(step, 0));
  // The rest ends its step once its timer fires, however late a loaded machine delivers it; later
  // rests without a move add nothing.
  test::awaitTimersDue(oxaMouseMoveObserver::kRestTime);
  // Taken after the rest, this is the placement in which the first undo step ends and the second
  // begins, so the first undo below has to return exactly here.
  const Point3d halfway = originOf(scan);
  EXPECT_EQ(undo.count(), before + 1);
  for (int step = 11; step <= 20; ++step) mouse(axial, QEvent::MouseMove, from + QPoint(step, 0));
  mouse(axial, QEvent::MouseButtonRelease, from + QPoint(20, 0));
  EXPECT_EQ(undo.count(), before + 2);
  EXPECT_GT(originOf(scan).x(), halfway.x() + 0.5);
  undo.undo();
  EXPECT_THAT(originOf(scan), IsNear(halfway, 1e-12));
  undo.undo();
  EXPECT_THAT(originOf(scan), IsNear(Point3d(), 1e-12));
}

// A partner rebuilds a move from its text; a text cut short is refused.
TEST_F(MovingTest, AMoveTravelsToAPartnerAsItsIdAndBothPlacements) {
  oxaPolyData& scan = add("CommonLJ", kPhantomCentre);
  const ON_Xform after = ON_Xform::Translation({1, 2, 3});
  // The move is only built and turned into text, not pushed on the undo stack, so the test
  // compares what it says and not what it does to the scan.
  const oxaUndoXForm move(doc, scan.ModelObjectId(), ON_Xform::Identity(), after);
  const std::string text = move.remoteText();
  const auto rebuilt = doc.workflow().actionReaders().createActionFromStream(text);
  // The cast gives null both when nothing was rebuilt and when the text was read as some other
  // kind of action, so one assertion covers both.
  auto* again = dynamic_cast<oxaUndoXForm*>(rebuilt.get());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->objectId(), scan.ModelObjectId());
  EXPECT_EQ(again->before(), ON_Xform::Identity());
  EXPECT_EQ(again->after(), after);
  // Losing the last character alone must be enough for a refusal; a reader that accepted it could
  // apply a wrong placement.
  EXPECT_EQ(doc.workflow().actionReaders().createActionFromStream(text.substr(0, text.size() - 1)),
            nullptr);
}

// The mouse belongs to a measuring line from its first click until it is placed.
TEST_F(MovingTest, NothingMovesWhileASliceViewsMeasuringLineIsBeingPlaced) {
  oxaPolyData& scan = add("CommonLJ", kPhantomCentre);
  ASSERT_TRUE(selection.activateObject(&scan, false, false));
  renderAll();
  coronal.setMeasureLineEnabled(true);
  // Away from the scan, whose contour would take the press.
  const QPoint start(30, 30);
  const auto click = [this](const QPoint& at) {
    mouse(coronal, QEvent::MouseButtonPress, at);
    mouse(coronal, QEvent::MouseButtonRelease, at);
  };
  click(start);
  ASSERT_TRUE(coronal.isWidgetActive());
  EXPECT_FALSE(selection.canMoveObject(&scan));
  // The line is being placed in the coronal view while the drag happens in the axial one, so the
  // block holds across views and not only where the line is.
  dragInAxial(scan, QPoint(30, 0));
  EXPECT_THAT(originOf(scan), IsNear(Point3d(), 1e-12));

  // The second click places the line's other end, which hands the mouse back, and the scan may
  // move again.
  click(start + QPoint(40, 0));
  EXPECT_TRUE(selection.canMoveObject(&scan));
}

// What the widget lets the user drag is what the case then takes over.
TEST_F(MovingTest, AnActiveUserMeshIsDraggedInASliceInItsStep) {
  // The fixture's constructor chose the step of the model scan; a user mesh is dragged in another
  // step, so that setting is replaced before anything is added.
  stepBar.active = PlusButton;
  oxaPolyData& pin = add("pin", kPhantomCentre);
  setAttribute(&pin, "true", "user_defined_stl");
  ASSERT_TRUE(selection.activateObject(&pin, false, false));
  const int before = doc.workflow().getUndoStack().count();
  dragInAxial(pin, QPoint(30, 0));
  EXPECT_GT(originOf(pin).squaredLength(), 1.0);
  EXPECT_EQ(doc.workflow().getUndoStack().count(), before + 1);
}

// A hover and a drag of the scan's outline cost one render for all the moves before it.
class RenderBurstsOfBoxes : public MovingTest {
 protected:
  // Begins a new count: the numbers checked after it cover only what happened since. Tests call it
  // before the event they want to measure.
  void settle() { counted.settle(); }

  /// A new implant, chosen and taken by the mouse in the axial view within its body, off the
  /// slices' lines through it; `from` is where the mouse took it.
  oxaImplant& takeImplant(int position, const Point3d& at, QPoint& from) {
    oxaImplant& implant = addImplant(3, position, at);
    objects.enableAllObjects(true, false);
    EXPECT_TRUE(selection.activateObject(&implant.mesh, false, true));
    renderAll();
    // The implant's cube reaches 2 mm from its centre, so a point 1 mm along both x and y is
    // inside the body but on neither of the slice lines through the centre.
    from = pixelOf(axial, originOf(implant.mesh) + Vec3d(1, 1, 0));
    mouse(axial, QEvent::MouseMove, from, {}, Qt::NoButton);
    mouse(axial, QEvent::MouseButtonPress, from);
    EXPECT_TRUE(boxOf(implant.mesh, axial).isDragging());
    return implant;
  }

  // Must stay declared before the two references below, which bind to its members; members are
  // initialised in the order of their declaration.
  ViewRenders counted{doc.ui(), renderWindows()};
  RenderRequests& requests = counted.requests;
  int& renders = counted.renders.count;
};

TEST_F(RenderBurstsOfBoxes, AnOutlinesHoverDragAndReleaseGoThroughTheQueue) {
  oxaPolyData& scan = add("CommonLJ", kPhantomCentre);
  ASSERT_TRUE(selection.activateObject(&scan, false, false));
  renderAll();
  // On the outline, away from the slice lines, which would take the mouse.
  const QPoint from = pixelOf(axial, kPhantomCentre + Vec3d(4, 2, 0));
  // The mouse starts 80 pixels off the outline, so that the next move is the one that enters it.
  // Whatever this first move asked for is settled and not counted.
  mouse(axial, QEvent::MouseMove, from + QPoint(0, 80), {}, Qt::NoButton);
  settle();

  mouse(axial, QEvent::MouseMove, from, {}, Qt::NoButton);
  // Nothing may be rendered during the event itself: requests wait in a queue, and delivering them
  // makes one render out of all that came in.
  EXPECT_EQ(renders, 0) << "the outline lit up";
  requests.deliver();
  EXPECT_EQ(requests.slices, 1) << "for the outline lit up";

  settle();
  mouse(axial, QEvent::MouseButtonPress, from);
  // The press and ten moves come without a delivery in between, so the eleven events have to share
  // a single request for the slices.
  for (int step = 1; step <= 10; ++step) mouse(axial, QEvent::MouseMove, from + QPoint(step, 0));
  EXPECT_EQ(renders, 0) << "while the scan was dragged";
  requests.deliver();
  EXPECT_EQ(requests.slices, 1) << "for the press and the ten moves";

  settle();
  mouse(axial, QEvent::MouseButtonRelease, from + QPoint(10, 0));
  EXPECT_EQ(renders, 0) << "at the release";
  requests.deliver();
  EXPECT_EQ(requests.slices, 1) << "after the release";
  // The release also asks for the 3-D view, as the scan has a new place there too.
  EXPECT_EQ(requests.threeD, 1) << "the scan is drawn where it went";
  EXPECT_GT(originOf(scan).x(), 0.1) << "the scan moved";
}

// An implant held in a slice is drawn where the mouse holds it in every slice view at each move;
// the 3-D view, which casts the volume, follows at the release, unless the user wants every view to
// follow the mouse.
TEST_F(RenderBurstsOfBoxes, AHeldImplantRedrawsTheSlicesAtEachMoveAndTheThreeDViewAsTheOptionSays) {
  stepBar.active = Implants;
  for (const bool everyMove : {false, true}) {
    SCOPED_TRACE(everyMove ? "the 3-D view follows every move" : "the 3-D view waits");
    session.options().m_bPerformanceMouseUpdate = everyMove;
    // The second round works 10 mm away from the first, whose implant is still in the case; the
    // cubes are only 4 mm wide, so the press cannot take the wrong one.
    const Point3d at = kPhantomCentre + Vec3d(0, everyMove ? -10 : 0, 0);
    QPoint from;
    oxaImplant& implant = takeImplant(everyMove ? 5 : 6, at, from);
    oxaBoxWidget& held = boxOf(implant.mesh, axial);
    for (int step = 1; step <= 3; ++step) {
      settle();
      mouse(axial, QEvent::MouseMove, from + QPoint(10 * step, 0));
      // Requests are delivered after each move here, so each move has to bring its own redraw
      // instead of being gathered with others.
      requests.deliver();
      EXPECT_EQ(requests.axial, 1) << "move " << step;
      EXPECT_EQ(requests.coronal, 1) << "move " << step;
      EXPECT_EQ(requests.sagittal, 1) << "move " << step;
      EXPECT_EQ(requests.threeD, everyMove ? 1 : 0) << "move " << step;
      for (CTarveluneView* view : std::initializer_list<CTarveluneView*>{&coronal, &sagittal}) {
        // A redraw alone would not be enough: the boxes in the other slices must have moved as
        // well, to within 0.01 mm of the one the mouse holds.
        EXPECT_LT((boxOf(implant.mesh, *view).getCenter() - held.getCenter()).length(), 0.01)
            << "move " << step << " in view " << int(view->getViewType());
      }
    }
    // Copied before the release, to compare the 3-D view's box with the place where the mouse last
    // held the implant.
    const Point3d heldAt = held.getCenter();
    settle();
    mouse(axial, QEvent::MouseButtonRelease, from + QPoint(30, 0));
    requests.deliver();
    // One render in both rounds: with the option off, this is the first time the 3-D view catches
    // up with the drag.
    EXPECT_EQ(requests.threeD, 1) << "the implant is drawn where it went";
    EXPECT_LT((boxOf(implant.mesh, volume).getCenter() - heldAt).length(), 0.01);
    EXPECT_GT((heldAt - at).length(), 0.5) << "the implant moved";
  }
}

// A drag whose release never reaches the view, as when the window loses the focus with the button
// held, ends there, as a release would: the implant then moves no further with the button up,
// where the slices would show it moving and the 3-D view not.
TEST_F(RenderBurstsOfBoxes, AnImplantsDragEndsWhenTheWindowLosesTheFocus) {
  stepBar.active = Implants;
  QPoint from;
  oxaImplant& implant = takeImplant(6, kPhantomCentre, from);
  mouse(axial, QEvent::MouseMove, from + QPoint(20, 0));
  // Counted while the drag is still going on, so the step that its end pushes is the one more
  // expected below.
  const int undoSteps = doc.workflow().getUndoStack().count();
  QEvent lost(QEvent::WindowDeactivate);
  // The event is sent straight to the axial view's widget and no release follows, so only the loss
  // of focus can end the drag.
  QCoreApplication::sendEvent(axial.getRenderWidget(), &lost);
  settle();
  EXPECT_FALSE(boxOf(implant.mesh, axial).isDragging());
  EXPECT_EQ(doc.workflow().getUndoStack().count(), undoSteps + 1) << "the move is one undo step";
  const Point3d left = originOf(implant.mesh);
  // A move with no button held, as after coming back to the window; a drag that had stayed open
  // would follow it.
  mouse(axial, QEvent::MouseMove, from + QPoint(40, 0), {}, Qt::NoButton);
  settle();
  EXPECT_LT((originOf(implant.mesh) - left).length(), 0.01) << "moved with the button up";
  EXPECT_GT((left - kPhantomCentre).length(), 0.5) << "the implant moved while held";
}

TEST_F(MovingTest, ALockedScanNeitherMovesNorIsDeleted) {
  oxaPolyData& scan = add("CommonLJ", kPhantomCentre);
  ASSERT_TRUE(selection.activateObject(&scan, false, false));
  EXPECT_TRUE(selection.canMoveObject(&scan));
  // The command carries no id and locks the active object, so the scan has to be activated first.
  doc.executeCommand(ObjectLock, kCommandOn);
  EXPECT_TRUE(objects.isPositionLocked(&scan));
  EXPECT_FALSE(selection.canMoveObject(&scan));

  dragInAxial(scan, QPoint(30, 0));
  EXPECT_THAT(originOf(scan), IsNear(Point3d(), 1e-12));
  doc.executeCommand(DeleteActiveObject);
  // Both ways of deleting are tried, by the active object and by id. The scan survives both, and
  // the prompts hold the message once, not twice.
  doc.runGuiCommand(DeleteObject_GUI, 0, scan.ModelObjectId());
  EXPECT_EQ(prompts.text(), "The object must be unlocked!");
  EXPECT_EQ(model.findObjectByName("CommonLJ"), &scan);

  doc.executeCommand(ObjectLock, kCommandOff);
  EXPECT_TRUE(selection.canMoveObject(&scan));
}

TEST_F(SelectionTest, ADeletionAsksAndUndoBringsTheScanBackIntoTheViewsAsActive) {
  oxaPolyData& scan = add("CommonLJ", kPhantomCentre);
  setObjectUserDataXform(&scan, ON_Xform::Translation({1, 2, 3}));
  selection.activateObject(&scan, false, false);

  // The answers are used up in order: the first deletion is refused and leaves the scan, the
  // second goes through.
  prompts.answers = {QMessageBox::No, QMessageBox::Yes};
  doc.executeCommand(DeleteActiveObject);
  EXPECT_EQ(model.findObjectByName("CommonLJ"), &scan);
  doc.executeCommand(DeleteActiveObject);
  // The question is asked both times and names the scan as the user knows it, 'Model', not by its
  // name in the case.
  EXPECT_EQ(prompts.text(),
            "Are you sure you want to delete the object 'Model'?\n"
            "Are you sure you want to delete the object 'Model'?");
  EXPECT_EQ(model.findObjectByName("CommonLJ"), nullptr);
  // The scan can still be referred to after its deletion, because it is kept for undo: the same
  // object comes back below, not a copy.
  EXPECT_EQ(MeshDisplay::of(&scan), nullptr);
  EXPECT_EQ(selection.getExplicitlyActiveObject(), nullptr);

  doc.workflow().getUndoStack().undo();
  ASSERT_EQ(model.findObjectByName("CommonLJ"), &scan);
  renderAll();
  EXPECT_TRUE(volume.getRenderer()->HasViewProp(MeshDisplay::of(&scan)->viewActor()));
  EXPECT_TRUE(boxOf(scan, axial).hasContour());
  // Undo restores more than the mesh: the scan is chosen again, as it was when it was deleted, and
  // keeps its placement and its colour.
  EXPECT_EQ(selection.getExplicitlyActiveObject(), &scan);
  EXPECT_THAT(originOf(scan), IsNear(Point3d(1, 2, 3), 1e-12));
  EXPECT_EQ(model.getObjectColor(&scan), ON_Color(0, 200, 0));
}

// The id of an implant's body deletes the implant, named by its tooth; undo brings it back into
// every view as the chosen implant.
TEST_F(SelectionTest, UndoingAnImplantsDeletionShowsItInEveryViewAsTheChosenOne) {
  oxaImplant* implant = &addImplant(3, 6, kPhantomCentre);
  objects.enableAllObjects(true, false);

  // The id given is that of the implant's body, yet the implant as a whole must leave the model.
  doc.executeCommand(eDeleteObject, kCommandOff, implant->mesh.ModelObjectId());
  EXPECT_EQ(model.findObjectByUuid(implant->ModelObjectId()), nullptr);
  QUndoStack& undo = doc.workflow().getUndoStack();
  // The name is the tooth's number, made of the quadrant and the position: 3 and 6 give 36.
  EXPECT_EQ(undo.undoText(), "the deletion of implant '36'");
  undo.undo();
  ASSERT_EQ(model.findObjectByUuid(implant->ModelObjectId()), implant);
  EXPECT_EQ(selection.getExplicitlyActiveObject(), &implant->mesh);
  for (const ViewType type :
       {ViewType::Volume, ViewType::Coronal, ViewType::Axial, ViewType::Sagittal}) {
    // Exactly one widget in each view: undo must neither leave a view out nor add a second box
    // beside an old one.
    EXPECT_EQ(selection.getObjectWidgets(type, &implant->mesh).size(), 1u);
  }
  renderAll();
  EXPECT_TRUE(boxOf(implant->mesh, axial).hasContour());
}

// What a deletion leaves in hand: the implant or pin that the step goes on with, or the help that
// tells how to bring a scan back.
TEST_F(SelectionTest, ADeletionLeavesTheNextImplantOrPinInHandOrTellsHowToImportAgain) {
  // Notes each request for help in the order it comes, so that the test can tell which of the
  // three kinds a deletion led to.
  struct : IHelpPresenter {
    void showHelpIfEnabled(oxaGuiCommand command) override { commands.push_back(command); }
    void showHelpForMode(int mode) override { modes.push_back(mode); }
    void showHelpText(const QString& text) override { texts.push_back(text); }
    std::vector<oxaGuiCommand> commands;
    std::vector<int> modes;
    QStringList texts;
  } help;
  doc.surroundings().help = &help;
  oxaImplant& first = addImplant(3, 4, kPhantomCentre - Vec3d(10, 0, 0));
  oxaImplant& second = addImplant(3, 6, kPhantomCentre + Vec3d(10, 0, 0));
  oxaPolyData& pin = add("SafetyPin-1", kPhantomCentre + Vec3d(0, 10, 0), 1);
  oxaPolyData& otherPin = add("SafetyPin-2", kPhantomCentre - Vec3d(0, 10, 0), 1);
  objects.enableAllObjects(true, false);
  // Takes any model object, so that implants, pins and scans are all deleted by the same command
  // and id.
  const auto remove = [&](const ON_Object& object) {
    doc.executeCommand(eDeleteObject, kCommandOff, object.ModelObjectId());
  };

  selection.activateImplant(&second, false, false);
  remove(second);
  // With another implant left, the choice passes to it; the same holds for the pins below. No help
  // is shown as long as there is something to go on with.
  EXPECT_EQ(selection.getExplicitlyActiveObject(), &first.mesh);
  selection.activateObject(&otherPin, false, false);
  remove(otherPin);
  EXPECT_EQ(selection.getExplicitlyActiveObject(), &pin);
  EXPECT_TRUE(help.modes.empty());

  remove(add("CommonLJ", kPhantomCentre));
  remove(add("WaxupLJ", kPhantomCentre));
  // The matcher checks the order too: 10 belongs to the model, deleted first, and 15 to the
  // wax-up.
  EXPECT_THAT(help.modes, testing::ElementsAre(10, 15));
  // The template's help names its own import, where text 10 names the model's.
  help.commands.clear();
  remove(add(getStentObjectName(session.currentJaw()), kPhantomCentre));
  // Still the same two entries: deleting the template adds no mode but asks for help by command.
  EXPECT_THAT(help.modes, testing::ElementsAre(10, 15));
  EXPECT_THAT(help.commands, testing::Contains(StentDesign));
  oxaPolyData& userMesh = add("pin", kPhantomCentre);
  setAttribute(&userMesh, "true", "user_defined_stl");
  remove(userMesh);
  ASSERT_EQ(help.texts.size(), 1);
  EXPECT_THAT(help.texts.front().toStdString(),
              testing::AllOf(testing::HasSubstr("import another one"),
                             testing::HasSubstr(":/svg/tooth-modell-symbol-whitegrey-plus")));
  // The presenter is local to this test while the document belongs to the fixture and outlives it,
  // so the pointer is taken back before the presenter goes.
  doc.surroundings().help = nullptr;
}

TEST_F(SelectionTest, AColourGivenByNameIsOneUndoStep) {
  oxaPolyData& scan = add("CommonLJ", kPhantomCentre);
  doc.executeCommand(eSetObjectColor, 0, scan.ModelObjectId(), NoGuiCommand, true, "#102030");
  // The text is hexadecimal: 10, 20 and 30 are 16, 32 and 48. The mesh and the model's record of
  // its colour have to agree.
  EXPECT_EQ(scan.color(), ON_Color(16, 32, 48));
  EXPECT_EQ(model.getObjectColor(&scan), ON_Color(16, 32, 48));
  doc.workflow().getUndoStack().undo();
  EXPECT_EQ(scan.color(), ON_Color(0, 200, 0));
}

TEST_F(SelectionTest, HidingAndOpacityAreUndoStepsThatShowAndHideTheScan) {
  oxaPolyData& scan = add("scan", kPhantomCentre);
  MeshDisplay& display = *MeshDisplay::of(&scan);
  Workflow& workflow = doc.workflow();
  // Pushing a command on the undo stack also carries it out, so the scan is hidden at once without
  // a separate call.
  workflow.pushUndoCommand(std::make_unique<oxaUndoHideShow>(doc, scan, UndoHide));
  EXPECT_FALSE(display.viewActor()->GetVisibility());
  EXPECT_FALSE(boxOf(scan, axial).GetEnabled());
  workflow.getUndoStack().undo();
  EXPECT_TRUE(display.viewActor()->GetVisibility());
  EXPECT_TRUE(boxOf(scan, axial).GetEnabled());

  // Takes a percentage from 0 to 100, as the attribute stores it; the display's property runs from
  // 0 to 1, so 40 becomes 0.4.
  const auto opacity = [&](double percent) {
    workflow.pushUndoCommand(
        std::make_unique<oxaUndoChangeOpacity>(scan.ModelObjectId(), percent, doc));
  };
  // An opacity of 0 also marks the scan as hidden, and any visible value marks it as shown again.
  // The two attributes belong together, so undo has to put both back.
  opacity(0);
  EXPECT_EQ(attributeText(&scan, "Opacity"), "0");
  EXPECT_EQ(attributeText(&scan, "is_shown"), "false");
  opacity(40);
  EXPECT_EQ(attributeText(&scan, "is_shown"), "true");
  EXPECT_DOUBLE_EQ(display.viewProperty()->GetOpacity(), 0.4);
  workflow.getUndoStack().undo();
  EXPECT_EQ(attributeText(&scan, "Opacity"), "0");
  EXPECT_EQ(attributeText(&scan, "is_shown"), "false");
}

TEST_F(SelectionTest, AShiftClickMovesTheObjectThereUnlessItIsLocked) {
  oxaPolyData& pin = add("pin", kPhantomCentre, 1);
  // The pin is turned by one radian about z beforehand, so that a move which discarded the turn
  // would show.
  const ON_Xform turned = ON_Xform::Rotation(1.0, {0, 0, 1}, {0, 0, 0});
  setObjectUserDataXform(&pin, turned);
  EXPECT_TRUE(objects.moveObjectToPickedPoint(&pin, {1, 2, 3}));
  const ON_Xform moved = getObjectUserDataXform(&pin);
  EXPECT_THAT(originOf(pin), IsNear(Point3d(1, 2, 3), 1e-12));
  // Only the translation is replaced: the origin goes to the picked point, and the x direction
  // still points where the turn had put it.
  EXPECT_THAT(placeDirection(moved, {1, 0, 0}), IsNear(placeDirection(turned, {1, 0, 0}), 1e-12));
  EXPECT_EQ(selection.getExplicitlyActiveObject(), &pin);
  doc.workflow().getUndoStack().undo();
  // Compared for exact equality: undo has to put back the earlier matrix itself, not one
  // calculated back with rounding.
  EXPECT_EQ(getObjectUserDataXform(&pin), turned);

  objects.setPositionLocked(&pin, true);
  EXPECT_FALSE(objects.moveObjectToPickedPoint(&pin, {1, 2, 3}));
  EXPECT_EQ(getObjectUserDataXform(&pin), turned);
}

TEST_F(SelectionTest, TheReferenceStepChoosesTheBrickUnlessLockedAndLeavesTheImplantActive) {
  const auto implant = std::make_shared<oxaImplant>(4, 6);
  getOxaUserData(&implant->mesh);
  implant->mesh.setPolyData(cubeAt(kPhantomCentre + Vec3d(10, 0, 0), 2));
  model.addObject(implant);
  oxaPolyData& brick = add(getLegoObjectName(kLowerJaw, doc.account().edition), kPhantomCentre);
  oxaPolyData& pin = add("SafetyPin-1", kPhantomCentre + Vec3d(0, 10, 0), 1);
  objects.enableAllObjects(true, false);

  for (const bool locked : {false, true}) {
    // The implant is activated anew in each round, since leaving the step below ends with nothing
    // chosen.
    selection.activateImplant(implant.get(), false, false);
    objects.setPositionLocked(&brick, locked);
    doc.runGuiCommand(Reference, kCommandOn);
    // A locked brick could not be dragged, so the step offers the pin instead.
    EXPECT_EQ(selection.getExplicitlyActiveObject(), locked ? &pin : &brick) << locked;

    prompts.answers = {QMessageBox::No};
    doc.runGuiCommand(Reference, kCommandOff);
    EXPECT_EQ(selection.getExplicitlyActiveObject(), nullptr) << "nothing stays chosen to drag";
    // The brick or pin was chosen after the implant, yet the implant is the active object once the
    // step is left: a choice made for the step must not displace it.
    EXPECT_EQ(selection.getActiveObject(), &implant->mesh) << locked;
  }
}

TEST_F(SelectionTest, EachKindsShowSwitchHidesAndShowsItsSurfacesInEveryView) {
  oxaPolyData& other = add("user-1", kPhantomCentre);
  setAttribute(&other, "true", "user_defined_stl");
  // This and the next check are not opposites: one asks whether any view shows the object, the
  // other whether all do. An object left in some views only would therefore fail both when hidden
  // and when shown.
  const auto shownAnywhere = [&](oxaPolyData& object) {
    bool shown = MeshDisplay::of(&object)->viewActor()->GetVisibility();
    for (CTarveluneView* view : allViews()) shown = shown || boxOf(object, *view).isShown();
    return shown;
  };
  const auto shownEverywhere = [&](oxaPolyData& object) {
    bool shown = MeshDisplay::of(&object)->viewActor()->GetVisibility();
    for (CTarveluneView* view : allViews()) shown = shown && boxOf(object, *view).isShown();
    return shown;
  };
  // The objects are alike but for their names, so the name alone decides which switch governs
  // each. The user mesh added above must stay visible through all of them.
  for (const auto& [name, command] : {std::pair("CommonLJ", ShowCommon),
                                      {"WaxupLJ", ShowWaxup},
                                      {"TemplateLJ", ShowTemplate},
                                      {"StentLJ", ShowStent},
                                      {"CheckSurface-1", ShowCheck},
                                      {"Lego3002LJ", ShowReference},
                                      {"SafetyPin-1", ShowRefMarker},
                                      {"VCSurface-1", ShowVCSurface},
                                      {"DesignVolume-1", ShowDesignedVolume}}) {
    oxaPolyData& object = add(name, kPhantomCentre);
    doc.runGuiCommand(command, kCommandOff);
    EXPECT_FALSE(shownAnywhere(object)) << name;
    EXPECT_TRUE(shownEverywhere(other)) << name;
    doc.runGuiCommand(command, kCommandOn);
    EXPECT_TRUE(shownEverywhere(object)) << name;
  }

  // In its own step the model is shown to be worked on.
  oxaPolyData& model = *session.findObjectByName("CommonLJ");
  // Being shown and being enabled are separate: the switch has made the scan visible, but its box
  // is enabled only in the model's own step.
  EXPECT_FALSE(boxOf(model, axial).GetEnabled());
  stepBar.active = PRCommon;
  doc.runGuiCommand(ShowCommon, kCommandOn);
  EXPECT_TRUE(boxOf(model, axial).GetEnabled());
}

TEST_F(SelectionTest, AnImplantIsFoundByItsBodyItsBodysIdAndItsTooth) {
  const auto implant = std::make_shared<oxaImplant>(3, 6);
  getOxaUserData(&implant->mesh);
  model.addObject(implant);
  EXPECT_EQ(objects.findModelObject(&implant->mesh), implant.get());
  oxaPolyData copy;
  copy = implant->mesh;
  // The copy is another object with another address and does not yet carry the body's id, so it
  // leads to no implant. Once it is given the id, the implant is found through that alone.
  EXPECT_EQ(objects.findModelObject(&copy), nullptr);
  copy.setUuidFromString(ON_UuidToString(implant->mesh.ModelObjectId()));
  EXPECT_EQ(objects.findImplantOfGeometry(&copy), implant.get());
  EXPECT_EQ(objects.findImplantAtToothPosition(3, 6), implant.get());
  EXPECT_EQ(objects.findImplantAtToothPosition(3, 5), nullptr);
  EXPECT_EQ(objects.getImplantList(), std::vector{implant.get()});

  // The lock goes to the active implant's body, and only while that is the active object.
  oxaPolyData& scan = add("scan", kPhantomCentre);
  selection.activateModelObject(&scan, false, false);
  // The scan is active here, so the command must leave the implant unlocked, although it is still
  // the only implant in the case.
  doc.executeCommand(ImplantLock);
  EXPECT_FALSE(objects.isObjectLocked(implant.get()));
  selection.activateModelObject(implant.get(), false, false);
  // Given without on or off, the command switches the lock over: the first call sets it and the
  // next one takes it away.
  doc.executeCommand(ImplantLock);
  EXPECT_TRUE(objects.isObjectLocked(implant.get()));
  doc.executeCommand(ImplantLock);
  EXPECT_FALSE(objects.isObjectLocked(implant.get()));
}

// The abutment's turn is read against the arch as if it ran from the patient's right (-x) to the
// left, whichever end its points start from, in either jaw: 0 where the implant's head leans along
// the arch towards the patient's left, 270 where it leans to the cheek, 90 to the tongue. On the
// half circle of radius 25 with its front at -y, the spline runs along +x at the front and along
// (1, 1) at 45 degrees behind it on the patient's left, where the cheek lies towards (1, -1).
TEST_F(SelectionTest, AnAbutmentsTurnAgainstTheArchIsTheSameFromEitherEndInEitherJaw) {
  const double h = std::sqrt(0.5);
  // For each site, the point on the arch, the arch's direction from the patient's right to left,
  // and the way outwards to the cheek. With h = 0.707 the second site is about (17.7, -17.7, 0).
  const struct {
    const char* name;
    Point3d site;
    Vec3d tangent, cheek;
  } sites[] = {{"front", {0, -25, 0}, {1, 0, 0}, {0, -1, 0}},
               {"left side", {25 * h, -25 * h, 0}, {h, h, 0}, {h, -h, 0}}};
  // Each lean is a mix of the site's two directions, and `expected` is the angle in degrees that
  // it must read as, whichever end the arch starts from.
  const struct {
    const char* name;
    double along, cheek, expected;
  } leans[] = {{"towards the patient's left", 1, 0, 0},
               {"towards the patient's right", -1, 0, 180},
               {"to the tongue", 0, -1, 90},
               {"to the cheek", 0, 1, 270}};
  const auto implant = std::make_shared<oxaImplant>(3, 1);
  implant->setDiameterText("4.1");
  implant->setLengthText("13");
  implant->mesh.setPolyData(cubeAt({0, 0, -4}, 2));
  model.addObject(implant);
  for (CTarveluneView* view : allViews()) {
    oxaBoxWidget& box =
        buildPipeline(implant->mesh).widgets().addWidget(*view, selection.widgetHost());
    oxaAbutmentWidget::attach(box, *implant, selection.widgetHost());
  }
  for (const bool fromRight : {true, false}) {
    HalfCircleArch arch(fromRight);
    views.subjects.arch = &arch;
    for (const bool lowerJaw : {true, false}) {
      // The implant's own z runs from its apex to its head: up in the lower jaw, down in the upper.
      const Vec3d head(0, 0, lowerJaw ? 1 : -1);
      // For the upper jaw the implant is turned by 180 degrees about x, which sends its z axis,
      // and so its head, straight down.
      const ON_Xform upright =
          lowerJaw ? ON_Xform::Identity() : ON_Xform::Rotation(std::numbers::pi, {1, 0, 0}, {});
      for (const auto& site : sites) {
        for (const auto& lean : leans) {
          SCOPED_TRACE(testing::Message() << (fromRight ? "from the right, " : "from the left, ")
                                          << (lowerJaw ? "lower jaw, " : "upper jaw, ") << site.name
                                          << ", " << lean.name);
          const Vec3d towards = lean.along * site.tangent + lean.cheek * site.cheek;
          // Turning about this cross product tips the head towards the wanted direction. In the
          // lower jaw at the front, with the cheek along (0, -1, 0), it is (1, 0, 0), and 45
          // degrees about it take the head from (0, 0, 1) to about (0, -0.707, 0.707).
          const Vec3d turnAxis = cross(head, towards);
          // Read from the right: the implant is set upright for its jaw, tilted about its own
          // origin, and last moved to its site on the arch. Moving it first would make the tilt
          // swing it away from the arch.
          const ON_Xform tilted =
              ON_Xform::Translation({site.site.x(), site.site.y(), site.site.z()}) *
              ON_Xform::Rotation(std::numbers::pi / 4, {turnAxis.x(), turnAxis.y(), turnAxis.z()},
                                 {}) *
              upright;
          setObjectUserDataXform(&implant->mesh, tilted);
          updateAbutmentSplineRelation(doc, implant.get());
          // The default of -1 stands for a missing attribute and equals none of the expected
          // angles, so a reading that was not stored fails too.
          EXPECT_EQ(doubleAttributeOr(implant.get(), "angleBetweenAbutmentRotAndSplineTangent", -1),
                    lean.expected);
          Vec3d tangent, side;
          ASSERT_TRUE(getSplineFrameAtImplant(doc, implant.get(), tangent, side));
          EXPECT_LT((tangent - site.tangent).length(), 5e-3) << tangent;
          // The frame's side points to the tongue, the reverse of the cheek direction, so the two
          // must cancel out to nearly zero.
          EXPECT_LT((side + site.cheek).length(), 5e-3) << side;
        }
      }
    }
    // A move, and its undo, read the turn again. In front, a turn about x leans the head along -y.
    const ON_Xform front = ON_Xform::Translation({0, -25, 0});
    // Both placements stand at the front of the arch and tilt by 45 degrees: about x the head
    // leans to -y, the cheek, for 270, and about y it leans to +x, the patient's left, for 0.
    const ON_Xform toCheek = front * ON_Xform::Rotation(std::numbers::pi / 4, {1, 0, 0}, {});
    const ON_Xform toLeft = front * ON_Xform::Rotation(std::numbers::pi / 4, {0, 1, 0}, {});
    setObjectUserDataXform(&implant->mesh, toCheek);
    doc.workflow().pushUndoCommand(
        std::make_unique<oxaUndoXForm>(doc, implant->mesh.ModelObjectId(), toCheek, toLeft));
    EXPECT_EQ(doubleAttributeOr(implant.get(), "angleBetweenAbutmentRotAndSplineTangent", -1), 0);
    doc.workflow().getUndoStack().undo();
    EXPECT_EQ(doubleAttributeOr(implant.get(), "angleBetweenAbutmentRotAndSplineTangent", -1), 270);
    // The parameter is the spline's own, where the implant's head meets it.
    setObjectUserDataXform(&implant->mesh, front);
    updateAbutmentSplineRelation(doc, implant.get());
    // The front is the middle of the half circle, so the parameter is 0.5 from whichever end the
    // spline starts.
    EXPECT_NEAR(doubleAttributeOr(implant.get(), "nearestPointExtendedSplineParam", -1), 0.5, 0.02);
    // The arch lives only for this round of the loop, so the pointer to it is cleared before it is
    // destroyed.
    views.subjects.arch = nullptr;
  }
}

TEST_F(SelectionTest, MovePermissionsFollowTheKindTheStepAndTheSwitches) {
  CaseOptions& options = session.options();
  // Activates the object before asking, so each answer is about the object that is active at that
  // moment.
  const auto movable = [&](oxaPolyData& object) {
    selection.activateModelObject(&object, false, false);
    return selection.canMoveObject(&object);
  };
  oxaPolyData& first = add("VCSurface-1", kPhantomCentre);
  oxaPolyData& second = add("VCSurface-2", kPhantomCentre);
  EXPECT_FALSE(movable(second));
  options.m_bMoveVCSurfaceAllowed = true;
  // The option frees the second surface but not the first, which stays fixed even when moves of
  // this kind are allowed.
  EXPECT_FALSE(movable(first));
  EXPECT_TRUE(movable(second));

  oxaPolyData& check = add("CheckSurface-1", kPhantomCentre);
  EXPECT_FALSE(movable(check));
  stepBar.active = Check;
  EXPECT_TRUE(movable(check));
  stepBar.active = NoGuiCommand;

  oxaPolyData& abutment = add("Abutment", kPhantomCentre);
  oxaPolyData& longer = add("Abutment-2", kPhantomCentre);
  // The name decides as a whole: the object called just Abutment is fixed, the one with a suffix
  // may move until it is locked.
  EXPECT_FALSE(movable(abutment));
  EXPECT_TRUE(movable(longer));
  objects.setPositionLocked(&longer, true);
  EXPECT_FALSE(movable(longer));

  // By their box widgets: an implant outside any step, or in its step; a model only in its own.
  const auto implant = std::make_shared<oxaImplant>(3, 6);
  getOxaUserData(&implant->mesh);
  model.addObject(implant);
  oxaPolyData& scan = add("CommonLJ", kPhantomCentre);
  EXPECT_TRUE(selection.canMoveWidgetObject(&implant->mesh, nullptr));
  stepBar.active = Implants;
  EXPECT_TRUE(selection.canMoveWidgetObject(&implant->mesh, nullptr));
  EXPECT_FALSE(selection.canMoveWidgetObject(&scan, nullptr));
  stepBar.active = PRCommon;
  EXPECT_FALSE(selection.canMoveWidgetObject(&implant->mesh, nullptr));
  EXPECT_TRUE(selection.canMoveWidgetObject(&scan, nullptr));

  // A user's mesh answers to its widget in its own step, and then only in the 3-D view; in a
  // partner's case, which has no such step, at any time.
  oxaPolyData& mesh = add("user-1", kPhantomCentre);
  setAttribute(&mesh, "true", "user_defined_stl");
  stepBar.active = NoGuiCommand;
  EXPECT_FALSE(selection.canMoveWidgetObject(&mesh, nullptr));
  stepBar.active = PlusButton;
  EXPECT_TRUE(selection.canMoveWidgetObject(&mesh, nullptr));
  // The same mesh in the same step is refused once a slice view is named, where a null view was
  // accepted.
  EXPECT_FALSE(selection.canMoveWidgetObject(&mesh, views.getAxialView()));
  stepBar.active = NoGuiCommand;
  ASSERT_TRUE(model.setCaseAttribute("{}", AttributeKey("Prentix")));
  EXPECT_TRUE(selection.canMoveWidgetObject(&mesh, nullptr));
}

TEST_F(SelectionTest, RemovingTheChosenUserMeshChoosesTheUserMeshActiveThen) {
  // User meshes are removed in their own step.
  stepBar.active = PlusButton;
  oxaPolyData& older = add("user-1", kPhantomCentre);
  oxaPolyData& chosen = add("user-2", kPhantomCentre);
  for (oxaPolyData* mesh : {&older, &chosen}) setAttribute(mesh, "true", "user_defined_stl");
  selection.activateModelObject(&chosen, false, false);
  // The touch does not replace the explicit choice, but it makes this mesh the one active last,
  // and so the one to take over when the chosen mesh is removed.
  older.touch();
  ONX_Model_Object record;
  objects.removeObjectById(record, chosen.ModelObjectId());
  EXPECT_EQ(selection.getExplicitlyActiveObject(), &older);

  // An id that nothing has removes nothing and keeps the choice.
  objects.removeObjectById(record, ON_CreateUuid());
  EXPECT_EQ(selection.getExplicitlyActiveObject(), &older);
}

TEST_F(SelectionTest, AnObjectShownWithoutOpacityBecomesFourFifthsOpaque) {
  oxaPolyData& scan = add("scan", kPhantomCentre);
  oxaPolyData& plain = add("plain", kPhantomCentre);
  setAttribute(&scan, "0", "Opacity");
  selection.setObjectActiveState(&scan, true, false, true);
  selection.setObjectActiveState(&plain, true, false, true);
  EXPECT_EQ(attributeText(&scan, "Opacity"), "80");
  // The attribute holds 80 percent and the display 0.8. The mesh that had no opacity attribute is
  // left without one, so only an explicit 0 is raised.
  EXPECT_DOUBLE_EQ(MeshDisplay::of(&scan)->viewProperty()->GetOpacity(), 0.8);
  EXPECT_EQ(attributeText(&plain, "Opacity"), "");
  EXPECT_EQ(attributeText(&scan, "is_active"), "true");
}

TEST_F(SelectionTest, ARunawayPlacementIsSetBackWhenTheCaseIsMeasured) {
  oxaPolyData& far = add("far", kPhantomCentre, 1);
  oxaPolyData& edge = add("edge", kPhantomCentre, 1);
  setObjectUserDataXform(&far, ON_Xform::Translation({2e10, 0, 0}));
  setObjectUserDataXform(&edge, ON_Xform::Translation({1e10, 0, 0}));
  // Called for its side effect, as the box itself is not used: measuring the case also sets back
  // placements that are too far out. A shift of 2e10 is cleared to 0 while one of exactly 1e10 is
  // kept, so the limit itself still counts as valid.
  objects.getCaseBoundingBox(false);
  EXPECT_EQ(getObjectUserDataXform(&far)[0][3], 0);
  EXPECT_EQ(getObjectUserDataXform(&edge)[0][3], 1e10);
}

TEST_F(SelectionTest, ImplantsFollowEachOtherByToothRoundTheRow) {
  const auto implant = [&](int quadrant, int position) {
    const auto made = std::make_shared<oxaImplant>(quadrant, position);
    getOxaUserData(&made->mesh);
    model.addObject(made);
    return made.get();
  };
  oxaImplant* fortyFive = implant(4, 5);
  oxaImplant* thirtySix = implant(3, 6);
  oxaImplant* thirtyFour = implant(3, 4);
  // By Universal numbers teeth 36, 34 and 45 are 19, 21 and 29. After 34 comes 45, and after 45,
  // the last, the row begins again with 36; going backwards wraps in the same way. A null implant
  // has no neighbour.
  EXPECT_EQ(selection.getNextImplant(thirtyFour), fortyFive);
  EXPECT_EQ(selection.getNextImplant(fortyFive), thirtySix);
  EXPECT_EQ(selection.getPreviousImplant(thirtySix), fortyFive);
  EXPECT_EQ(selection.getPreviousImplant(fortyFive), thirtyFour);
  EXPECT_EQ(selection.getNextImplant(nullptr), nullptr);
}

TEST_F(SelectionTest, AtTheStartTheFirstImplantByToothIsActiveAndTheSlicesRunAlongItsAxis) {
  const auto implant = [&](int quadrant, int position, const ON_Xform& placement) {
    const auto made = std::make_shared<oxaImplant>(quadrant, position);
    getOxaUserData(&made->mesh);
    made->mesh.setPolyData(cubeAt({0, 0, 0}, 2));
    setObjectUserDataXform(&made->mesh, placement);
    model.addObject(made);
    return made.get();
  };
  // Universal tooth 29 before 19: the order of the model is not the order of the teeth.
  implant(4, 5, ON_Xform::Translation({10, 5, -4}));
  const double tilt = std::numbers::pi / 6;
  oxaImplant* nineteen = implant(
      3, 6, ON_Xform::Translation({-10, 5, -4}) * ON_Xform::Rotation(tilt, {1, 0, 0}, {0, 0, 0}));
  objects.enableAllObjects(true, false);
  // Makes sure that the mode checked after the start was set by the start and not already there.
  ASSERT_NE(session.options().m_nSliceViewMode, kAlongObject);

  doc.loading().onStarted();
  EXPECT_EQ(selection.getActiveImplant(), nineteen);
  EXPECT_EQ(session.options().m_nSliceViewMode, kAlongObject);
  const SliceCrossing slices = crossing();
  EXPECT_THAT(slices.point, IsNear({-10, 5, -4}, 1e-6));
  // A plane's normal may point either way, so the sign is dropped. The expected axis is z turned
  // by 30 degrees about x, about (0, -0.5, 0.866).
  EXPECT_NEAR(std::abs(dot(slices.axialNormal, Vec3d(0, -std::sin(tilt), std::cos(tilt)))), 1,
              1e-9);
}

// The slices that ran along a scan or an implant stayed tilted along it once it was deleted, with
// nothing left to run along.
TEST_F(SelectionTest, SlicesAlongADeletedObjectStandUprightAgainWhereTheyCrossed) {
  const ON_Xform tilted = ON_Xform::Translation({-10, 5, -4}) *
                          ON_Xform::Rotation(std::numbers::pi / 6, {1, 0, 0}, {0, 0, 0});
  const auto scan = [&] {
    oxaPolyData& made = add("CommonLJ", {0, 0, 0});
    setObjectUserDataXform(&made, tilted);
    return &made;
  };
  const auto implant = [&] { return &addImplant(3, 6, {}, tilted).mesh; };
  // The two lambdas have different types, so both are wrapped in std::function to stand in one
  // list.
  for (const auto& [kind, make] : {std::pair{"scan", std::function<oxaPolyData*()>(scan)},
                                   std::pair{"implant", std::function<oxaPolyData*()>(implant)}}) {
    SCOPED_TRACE(kind);
    oxaPolyData* object = make();
    objects.enableAllObjects(true, false);
    selection.activateObject(object, false, false);
    views.setSliceViewMode(kAlongObject, true);
    // An upright axial slice would give 1 here; along the object it is the cosine of 30 degrees,
    // about 0.87. This proves the slices were tilted before the deletion has to straighten them.
    ASSERT_LT(std::abs(crossing().axialNormal.z()), 0.99) << "the slices run along it";
    // Kept from before the deletion, because the slices must straighten about this point and not
    // jump elsewhere.
    const Point3d crossed = crossing().point;

    doc.executeCommand(eDeleteObject, kCommandOff, object->ModelObjectId());
    const SliceCrossing slices = crossing();
    EXPECT_NEAR(std::abs(slices.axialNormal.z()), 1, 1e-9);
    EXPECT_NEAR(std::abs(slices.coronalNormal.y()), 1, 1e-9);
    EXPECT_NEAR(std::abs(slices.sagittalNormal.x()), 1, 1e-9);
    EXPECT_THAT(slices.point, IsNear(crossed, 1e-6));
  }
}

TEST_F(SelectionTest, LocksByKindSwitchBothWaysAndCountChanges) {
  oxaPolyData& tooth = add("DigitalWaxup-36", kPhantomCentre);
  oxaPolyData& user = add("user-1", kPhantomCentre);
  setAttribute(&user, "true", "user_defined_stl");

  // Without the wax-up object itself, only its teeth are locked.
  EXPECT_FALSE(objects.setDigitalWaxupLocked(true));
  EXPECT_TRUE(objects.isPositionLocked(&tooth));
  EXPECT_FALSE(objects.setDigitalWaxupLocked(false));
  EXPECT_FALSE(objects.isPositionLocked(&tooth));

  // The result counts the meshes whose lock changed: one the first time, none when it is already
  // set. The wax-up tooth is no user mesh and is not counted.
  EXPECT_EQ(objects.lockAllUserMeshes(true), 1);
  EXPECT_EQ(objects.lockAllUserMeshes(true), 0);
  EXPECT_TRUE(objects.isPositionLocked(&user));
  doc.executeCommand(UserdefinedSTLlockAll, kCommandOff);
  EXPECT_FALSE(objects.isPositionLocked(&user));
}

}  // namespace
}  // namespace test
