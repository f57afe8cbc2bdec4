/*
 * Tests the import of a partner's order folder, both into an open document and as the start of a
 * new case. OrderFolder writes the XML files and box meshes, ImportedOrder reads them with
 * importPrentixOrder, and StartedFromOrder goes through importPrentixCase with a window in place.
 * Placements are checked against a separate calculation in Python or against jawTransform, so a
 * mesh keeps its file's coordinates and its object's transform does the moving. Further tests
 * cover refused input, the flip button, the new case's form, and saving and reopening.
 */
#include "planning/import/partner_order_import.h"

#include <gmock/gmock.h>
#include <vtkCleanPolyData.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkPolyDataConnectivityFilter.h>

#include <sstream>

#include <vtkImageData.h>
#include <nlohmann/json.hpp>
#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "controls/flip_button.h"
#include "imports/partner/partner_case.h"
#include "imports/partner/prentix_data.h"
#include "planning/application_services.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/import/imported_case_form.h"
#include "planning/import/partner_jaw.h"
#include "planning/selection/selection.h"
#include "planning/startup/startup_import.h"
#include "planning/storage/case_storage.h"
#include "planning/views/slice_views.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/window_interfaces.h"
#include "storage/new_case.h"
#include "support/texts/text_cipher.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/placed_stl.h"
#include "tests/support/python.h"
#include "tests/support/test_files.h"
#include "volume/volume_data.h"
#include "widgets/objects/box_widget.h"

namespace {

using namespace test;

// The crown ties the parts of the order together: its uNN 30 finds the Site of that number, and
// its file name finds the Blank, although one path has backslashes and the other slashes. The
// lower preparation has neither a Site nor a Blank. The blank's matrix leaves out entries such as
// m22, which count as those of the identity.
constexpr char kOrderFile[] = R"(<?xml version="1.0" encoding="utf-8"?>
<ThreeShapeOrder>
  <ModelElements>
    <ModelElement displayName="Crown 30">
      <ModelFileName>C:\orders\7\Model_Upper.stl</ModelFileName>
      <TypeIDs uNN="30"><TypeID abutmentKitID="97108_A"/><TypeID abutmentKitID="B"/></TypeIDs>
      <Material displayName="Glass ceramic">e.max Press</Material>
      <Color>A2</Color>
    </ModelElement>
    <ModelElement displayName="Lower preparation">
      <ModelFileName>Lower_Preparation.STL</ModelFileName>
      <TypeIDs uNN="19"/>
    </ModelElement>
  </ModelElements>
  <Sites>
    <Site unn="30">
      <Kit><System value="Vortal"/><Name value="Vortal 5.0 RP"/></Kit>
      <TransformMatrix m00="1" m01="0" m02="0" m03="2" m10="0" m11="1" m12="0" m13="-3"
                       m20="0" m21="0" m22="1" m23="4"/>
    </Site>
  </Sites>
  <Blanks><Blank><CADFileName>D:/cad/Model_Upper.stl</CADFileName>
    <BlankTransformMatrix m00="0" m01="-1" m10="1" m11="0" m23="0.5"/></Blank></Blanks>
  <Implants>
    <ToothIndex><Position x="1" y="2" z="3"/><Direction x="0" y="0" z="-1"/>
      <Kit><ID value="1"/><Name value="Vortal 5.0 RP"/><System value="Vortal"/></Kit></ToothIndex>
    <ToothIndex><Position x="-10" y="2" z="3"/><Direction x="0.6" y="0" z="-0.8"/>
      <Kit><ID value="2"/><Name value="Bruntex 3.8"/><System value="Bruntex"/></Kit></ToothIndex>
  </Implants>
</ThreeShapeOrder>
)";

// The order number holds an underscore, a slash and a blank, so the form test can tell where it is
// passed on whole and where it is shortened.
constexpr char kInfoFile[] = R"(<Info><OrderInfo><ThreeShapeOrderNo>01000_12/5 x</ThreeShapeOrderNo>
<Patient_LastName>Doe</Patient_LastName></OrderInfo></Info>)";

struct OrderFolder {
  ScratchFolder folder;
  OrderFolder() {
    writeBytes(folder / "order.3ox", kOrderFile);
    writeBytes(folder / "info.xml", kInfoFile);
    boxMesh({0, 0, 0}, {10, 8, 6}).writeBinaryStl(folder / "Model_Upper.stl");
    // Named like the end of the e.max element's file, but not that file.
    boxMesh({0, 0, 0}, {4, 4, 4}).writeBinaryStl(folder / "Upper.stl");
    // This box lies around the x and y origin and below z = 0, unlike the others. The jaw's turn
    // sends (x, y, z) to (x, -z, y), so its y range becomes 0 to 5 and its z range -5 to 5.
    boxMesh({-5, -5, -5}, {5, 5, 0}).writeBinaryStl(folder / "Lower_Preparation.STL");
  }
  QString path() const { return QString::fromStdString(folder.path()); }
};

/// The fixture's order read into a case on the screen.
struct ImportedOrder {
  OrderFolder order;
  ViewedDocument viewed;
  QStringList problems;
  // The import runs as this member is initialised, so order, viewed and problems must stay
  // declared above it.
  bool imported = importPrentixOrder(viewed.doc, order.path(), problems);
};

/// Whether the placement turns as the jaw's transform does.
void expectTurnOf(const ON_Xform& placement, const ON_Xform& jaw) {
  // Just the 3x3 part is compared, since the translation depends on the point turned about; tests
  // that care for it follow a point instead. This suits objects whose placement is the jaw's turn
  // alone, not the crown, which has turns of its own.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(placement[r][c], jaw[r][c], 1e-12) << r << c;
  }
}

// Bounds of the object as placed, in the order min x, max x, min y, max y, min z, max z. Each mesh
// point goes through the transform in the user data first. A mesh without points would return the
// inverted start values.
std::array<double, 6> bounds(oxaPolyData& object) {
  vtkPolyData* mesh = object.getMesh();
  const ON_Xform placement = getObjectUserDataXform(&object);
  std::array<double, 6> box{1e9, -1e9, 1e9, -1e9, 1e9, -1e9};
  for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
    double p[3];
    mesh->GetPoint(i, p);
    const ON_3dPoint q = placement * ON_3dPoint(p[0], p[1], p[2]);
    for (int k = 0; k < 3; ++k) {
      box[2 * k] = std::min(box[2 * k], q[k]);
      box[2 * k + 1] = std::max(box[2 * k + 1], q[k]);
    }
  }
  return box;
}

// J·N applied to the file's corners; the lower jaw turns by +90 degrees about x.
constexpr char kWorldBounds[] = R"(
import itertools, numpy as np
def rot(axis, deg):
    c, s = np.cos(np.radians(deg)), np.sin(np.radians(deg))
    m = np.eye(4)
    i, j = [(1, 2), (2, 0), (0, 1)][axis]
    m[i, i], m[i, j], m[j, i], m[j, j] = c, -s, s, c
    return m
def shift(x, y, z):
    m = np.eye(4); m[:3, 3] = (x, y, z); return m
J = rot(0, 90)
site = shift(2, -3, 4)
blank = np.eye(4); blank[0, :2] = (0, -1); blank[1, :2] = (1, 0); blank[2, 3] = 0.5
N = site @ blank @ shift(1, 5, 0) @ rot(2, 90) @ rot(1, 90)
for name, low, high, m in [('emax', (0, 0, 0), (10, 8, 6), J @ N), ('upper', (0, 0, 0), (4, 4, 4), J),
                           ('lower', (-5, -5, -5), (5, 5, 0), J)]:
    corners = np.array([[*c, 1] for c in itertools.product(*zip(low, high))]).T
    w = (m @ corners)[:3]
    print(' '.join(f'{w[k].min():.9f} {w[k].max():.9f}' for k in range(3)))
)";

TEST(PartnerOrderImport, PlacesNamesAndColoursEachModelByItsOwnElement) {
  ImportedOrder read;
  ViewedDocument& viewed = read.viewed;
  const QStringList& problems = read.problems;
  ASSERT_TRUE(read.imported) << problems.join("\n").toStdString();
  oxaDocument& model = viewed.session.model();

  oxaPolyData* emax = model.findObjectByName("Crown 30");
  // No element names this file, so the object is called after the file, without its extension.
  oxaPolyData* upper = model.findObjectByName("Upper");
  oxaPolyData* lower = model.findObjectByName("Lower preparation");
  ASSERT_TRUE(emax && upper && lower);
  std::istringstream all(runPython(read.order.folder.path(), kWorldBounds));
  // The order of this list must match the order of the script's lines, because the numbers are
  // read from one stream.
  for (oxaPolyData* object : {emax, upper, lower}) {
    std::array<double, 6> expected{};
    for (double& value : expected) all >> value;
    const auto found = bounds(*object);
    // Binary STL holds single-precision numbers, so the tolerance is wider than for the
    // transforms.
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(found[k], expected[k], 1e-4) << k;
  }
  EXPECT_EQ(model.getObjectColor(lower)->Red(), 0x7B);
  EXPECT_EQ(getPrentixObjectType(lower), 1);
  EXPECT_TRUE(oxaDocument::isPrentixObject(upper));
  QString info;
  ASSERT_TRUE(getStringAttribute(emax, info, "Prentix_object_info"));
  // The kit IDs 97108_A and B give "A, B": the part up to the underscore goes, and the rest is
  // joined with a comma.
  EXPECT_THAT(info.toStdString(), testing::HasSubstr("\"A, B\""));
  // Upper.stl is also the tail of the crown's Model_Upper.stl, and a match on the tail would give
  // it the crown's data. The text may still be the one read for the crown, so it counts only if
  // this read succeeds.
  EXPECT_FALSE(getStringAttribute(upper, info, "Prentix_object_info") && info.contains("Crown"));
  EXPECT_FALSE(model.caseAttributeText(kPrentixRecordName).isEmpty());

  // A case that keeps the order only as the version's copy gets its object back when it is read.
  const std::string text = findPrentixData(model)->toText();
  ASSERT_TRUE(model.removeObject(findPrentixData(model)));
  // With the object gone, the copy in the case's attributes is enough to count as having the
  // order.
  EXPECT_TRUE(hasPrentixData(model));
  viewed.doc.loading().setupAfterLoad(2);
  ASSERT_NE(findPrentixData(model), nullptr);
  EXPECT_EQ(findPrentixData(model)->toText(), text);
}

TEST(PartnerOrderImport, ScrewAxesHaveTheKitsRadiusAndFifteenTimesTheDirection) {
  ImportedOrder read;
  ViewedDocument& viewed = read.viewed;
  ASSERT_TRUE(read.imported);
  oxaPolyData* axes = viewed.session.model().findObjectByName("Screw-Axis");
  ASSERT_NE(axes, nullptr);
  vtkPolyData* mesh = axes->getMesh();
  // Each vertex lies on one of the two capped tubes: r from its axis segment, 15|D| long.
  const struct {
    // Start and direction repeat the order's two ToothIndex entries, and the radius goes with the
    // kit's name: 1.325 for Vortal 5.0 RP, 1.2 for Bruntex 3.8. Both directions have length 1, so
    // each axis is 15 long; the first runs from (1, 2, 3) to (1, 2, -12).
    ON_3dPoint start;
    ON_3dVector direction;
    double radius;
  } tubes[] = {{{1, 2, 3}, {0, 0, -1}, 1.325}, {{-10, 2, 3}, {0.6, 0, -0.8}, 1.2}};
  std::array<double, 2> longest{};
  for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
    double p[3];
    mesh->GetPoint(i, p);
    const ON_3dPoint q(p[0], p[1], p[2]);
    // Both tubes are in one mesh, so a vertex is credited to the tube whose surface it is nearest
    // to.
    double best = 1e9;
    int which = 0;
    for (int t = 0; t < 2; ++t) {
      const ON_3dVector unit = tubes[t].direction * (1 / tubes[t].direction.Length());
      // Clamping to the segment measures a vertex on a cap from the segment's end. The caps are
      // round, so that distance is the radius as well.
      const double along = std::clamp(ON_DotProduct(q - tubes[t].start, unit), 0.0,
                                      15 * tubes[t].direction.Length());
      const double off = std::abs(q.DistanceTo(tubes[t].start + along * unit) - tubes[t].radius);
      if (off < best) best = off, which = t;
    }
    EXPECT_LT(best, 0.01);
    const ON_3dVector unit = tubes[which].direction * (1 / tubes[which].direction.Length());
    // Not clamped here, so the reach includes the far cap.
    longest[which] = std::max(longest[which], ON_DotProduct(q - tubes[which].start, unit));
  }
  for (int t = 0; t < 2; ++t) {
    // For the first tube this is 15 + 1.325 = 16.325, for the second 15 + 1.2 = 16.2.
    EXPECT_NEAR(longest[t], 15 * tubes[t].direction.Length() + tubes[t].radius, 0.01);
  }

  // For outside checks: the first implant's tube where the views show it, beside what the order
  // says of it.
  const ON_Xform placement = getObjectUserDataXform(axes);
  const ON_3dPoint start = placement * tubes[0].start;
  // A vector takes the turn but not the shift, whereas the start above is a point and takes both.
  const ON_3dVector direction = placement * tubes[0].direction;
  const auto moved = test::placed(mesh, placement);
  vtkNew<vtkPolyDataConnectivityFilter> first;
  first->SetInputConnection(moved->GetOutputPort());
  // Keeps the connected piece nearest to the first implant's start, which drops the second tube,
  // 11 mm away in x.
  first->SetExtractionModeToClosestPointRegion();
  first->SetClosestPoint(start.x, start.y, start.z);
  // The connectivity filter passes on the points of dropped pieces too; cleaning removes those
  // that no cell uses.
  vtkNew<vtkCleanPolyData> kept;
  kept->SetInputConnection(first->GetOutputPort());
  const test::ScratchFolder files;
  const auto stl = files / "order-screw-axis.stl";
  ASSERT_TRUE(test::writeStl(kept->GetOutputPort(), stl));
  const nlohmann::json values = {{"radius", tubes[0].radius},
                                 {"length", 15 * tubes[0].direction.Length()},
                                 {"start", {start.x, start.y, start.z}},
                                 {"direction", {direction.x, direction.y, direction.z}}};
  test::writeBytes(files / "order-screw-axis.json", values.dump(2) + "\n");
  test::keepOutput(stl, "order-screw-axis.stl");
  test::keepOutput(files / "order-screw-axis.json", "order-screw-axis.json");
}

TEST(PartnerOrderImport, BrokenOrMissingOrderFilesLeaveTheCaseAsItWas) {
  const struct {
    const char* name;
    const char* file;
    // Null means that the file is removed instead of written.
    const char* bytes;
    const char* reason;
  } cases[] = {{"broken XML", "order.3ox", "<ThreeShapeOrder><a></ThreeShapeOrder>", "XML"},
               {"no order file", "order.3ox", nullptr, ".3ox"},
               {"a second order file", "second.3ox", "<a/>", ".3ox"}};
  // Each case changes one thing in a complete folder: the order file is overwritten with
  // mismatched tags, is taken away, or gets a second one beside it.
  for (const auto& [name, file, bytes, reason] : cases) {
    SCOPED_TRACE(name);
    OrderFolder order;
    if (bytes) {
      writeBytes(order.folder / file, bytes);
    } else {
      std::filesystem::remove(order.folder / file);
    }
    ViewedDocument viewed;
    // Compared with the count before the import, not with zero, so it does not matter what a new
    // document already holds.
    const std::size_t before = viewed.session.model().m_object_table.size();
    QStringList problems;
    EXPECT_FALSE(importPrentixOrder(viewed.doc, order.path(), problems));
    EXPECT_THAT(problems.join(" ").toStdString(), testing::HasSubstr(reason));
    EXPECT_EQ(viewed.session.model().m_object_table.size(), before);
    EXPECT_TRUE(viewed.session.model().caseAttributeText(kPrentixRecordName).isEmpty());
  }
}

/// A case started from an order of one model for the lower jaw, in a window.
struct StartedFromOrder {
  struct Window : IWindowShell {
    QWidget* widget() const override { return shown; }
    QWidget* shown = nullptr;
  };

  // The window shell goes into the surroundings before the import starts, so the import finds a
  // window to put its controls in. The result is kept in started, because a constructor cannot
  // stop a test; each test asserts it first.
  StartedFromOrder() {
    writeBytes(folder / "order.3ox",
               "<O><OrderInfo><Patient_LastName>Doe</Patient_LastName></OrderInfo></O>");
    // The lower jaw's turn stands the file's y up: 9 mm high.
    boxMesh({0, 0, 0}, {20, 9, 12}).writeBinaryStl(folder / "Model.stl");
    window.shown = &viewed.window;
    viewed.doc.surroundings().window = &window;
    started = importPrentixCase(
        viewed.doc, {.mode = "Prentix", .directory = QString::fromStdString(folder.path())});
  }

  ScratchFolder folder;
  // Declared before viewed, so it is destroyed after the document that holds its address. That
  // address also means that this struct must not be copied or moved.
  Window window;
  ViewedDocument viewed;
  bool started = false;
};

// An order brings no CT: the case gets a placeholder around its models, 2 mm a voxel.
TEST(PartnerOrderImport, StartFromAnOrderMakesAPlaceholderVolumeAroundItsModels) {
  StartedFromOrder start;
  ViewedDocument& viewed = start.viewed;
  ASSERT_TRUE(start.started) << viewed.prompts.text();
  oxaDocument& model = viewed.session.model();
  const auto volumes = model.objectsOf<oxaVolumeData>(Scope::AllVersions);
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes[0]->getName(), kPlaceholderVolumeName);
  vtkImageData* image = volumes[0]->getImageData();
  int dims[3];
  image->GetDimensions(dims);
  // The model stands 9 mm high, and five layers of 2 mm cover it with 10 mm.
  ASSERT_EQ(dims[2], 5);
  // The values climb by 256 a layer from -128: layer k holds -128 + 256k, up to 896 for k = 4.
  const double expected[] = {-128, 128, 384, 640, 896};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(image->GetScalarComponentAsDouble(0, 0, k, 0), expected[k]);
  EXPECT_TRUE(viewed.session.getFilePath().endsWith("-prentix-vol.oxa"));
  EXPECT_EQ(viewed.session.currentJaw(), 1);
  // The start must not have put any message before the user.
  EXPECT_EQ(viewed.prompts.text(), "");

  // Rendered as a volume, with the bite laid over the models, and no slices along the arch.
  EXPECT_EQ(viewed.doc.volumeRendering().getViewState(), BoneView::Volume);
  EXPECT_NE(viewed.doc.anatomy().getOcclusionSplineWidget(1), nullptr);
  EXPECT_FALSE(viewed.session.options().m_bShowDentalSpline);
  EXPECT_EQ(viewed.session.options().m_nSliceViewMode, kAlongObject);
}

// A start from an order reads and builds while only its splash screen shows.
TEST(PartnerOrderImport, AStartFromAnOrderTellsTheSplashScreenWhatItDoes) {
  // Records each splash text in turn; the rest of the interface keeps its defaults.
  struct Splash : IApplicationServices {
    void showSplashMessage(const QString& text) override { messages << text; }
    QStringList messages;
  } splash;
  OrderFolder order;
  ViewedDocument viewed;
  viewed.doc.surroundings().application = &splash;
  ASSERT_TRUE(importPrentixCase(viewed.doc, {.mode = "Prentix", .directory = order.path()}))
      << viewed.prompts.text();
  // The whole list is compared, so both wording and order count: the XML files come first, then
  // the meshes, each group by name. Upper.stl is read as well, although no element names it.
  EXPECT_EQ(splash.messages,
            QStringList({"read Prentix data 'info.xml'", "read Prentix data 'order.3ox'",
                         "read Prentix stl data 'Lower_Preparation.STL'",
                         "read Prentix stl data 'Model_Upper.stl'",
                         "read Prentix stl data 'Upper.stl'", "prepare Prentix data",
                         "add Prentix data", "Init views", "Import Prentix done"}));
}

// A model in micrometres would make the placeholder a volume of thousands of voxels a side.
TEST(PartnerOrderImport, AStartFromAnOrderInOtherUnitsThanMillimetresIsRefusedWithItsSize) {
  ScratchFolder folder;
  writeBytes(folder / "order.3ox",
             "<O><OrderInfo><Patient_LastName>Doe</Patient_LastName></OrderInfo></O>");
  // Read as millimetres, 60000 along x would take 30000 voxels of 2 mm. The message names this
  // longest side.
  boxMesh({0, 0, 0}, {60000, 9000, 12000}).writeBinaryStl(folder / "Model.stl");
  ViewedDocument viewed;
  EXPECT_FALSE(importPrentixCase(
      viewed.doc, {.mode = "Prentix", .directory = QString::fromStdString(folder.path())}));
  // The refusal comes before a placeholder volume has been added.
  EXPECT_TRUE(viewed.session.model().objectsOf<oxaVolumeData>(Scope::AllVersions).empty());
  EXPECT_THAT(viewed.prompts.text(), testing::HasSubstr("60000.0 mm"));
}

// The other jaw's turn about the placeholder's centre, which stays put; a second click undoes it.
TEST(PartnerOrderImport, TheFlipButtonTurnsTheModelsUpsideDownAndBack) {
  StartedFromOrder start;
  ViewedDocument& viewed = start.viewed;
  ASSERT_TRUE(start.started) << viewed.prompts.text();
  auto* flip = viewed.window.findChild<CFlipButton*>();
  ASSERT_NE(flip, nullptr);
  EXPECT_TRUE(flip->isVisible());
  oxaPolyData* object = viewed.session.model().findObjectByName("Model");
  ASSERT_NE(object, nullptr);
  const ON_Xform lower = getObjectUserDataXform(object);
  const ON_3dPoint centre = partnerTurnCentre(viewed.session.model());
  // The turn centre in the model's own coordinates. If the flip keeps the centre in place, each
  // later placement must send this point back to it.
  const ON_3dPoint own = lower.Inverse() * centre;

  // The case starts with the lower jaw, 1, so the first click gives jaw 0 and the second returns
  // to 1.
  for (const int jaw : {0, 1}) {
    SCOPED_TRACE(jaw);
    flip->click();
    const ON_Xform turned = getObjectUserDataXform(object);
    EXPECT_LT((turned * own).DistanceTo(centre), 1e-9);
    expectTurnOf(turned, jawTransform(jaw));
  }
  // The flip leaves the turned model as the active object.
  EXPECT_EQ(viewed.doc.selection().getExplicitlyActiveObject(), object);
}

// The order's jaw, codes and approval go into the new case's form; the service was not asked,
// having no address here.
TEST(PartnerOrderImport, PresetsTheNewCasesFormFromTheOrder) {
  ImportedOrder read;
  ViewedDocument& viewed = read.viewed;
  ASSERT_TRUE(read.imported);
  NewCaseForm form;
  presetFormFromImports(viewed.doc, form);
  EXPECT_EQ(form.caseType, "Vortal/Prentix");
  EXPECT_EQ(form.jaw, 1);
  EXPECT_TRUE(form.jawIsFixed);
  // The order has no construction, so a fixed text takes the place of its ID, followed by a comma
  // and the order number.
  EXPECT_EQ(form.woxCode, "conID-not-found,01000_12/5 x");
  // Without an approved construction, the order's number alone is the case's System ID.
  EXPECT_EQ(form.caseIdOverride, "01000_12/5 x");
  EXPECT_EQ(form.patientName, "Doe");
  // The text is deciphered in place, so it needs a string of its own that can be changed.
  std::string info =
      viewed.session.model().caseAttributeText("Prentix_caseInfo_crypt").toStdString();
  ASSERT_TRUE(TextScrambler::decipherInPlace(info));
  // In the case info the number loses its part up to the underscore: 01000_12/5 x becomes 12/5 x.
  // The form above keeps it whole.
  EXPECT_EQ(nlohmann::json::parse(info)["ThreeShapeOrderNo"]["Value"], "12/5 x");
  EXPECT_EQ(viewed.prompts.text(), "");
}

// A switch of the jaw turns the partner's objects to the other jaw about a point that stays put.
TEST(PartnerOrderImport, SwitchingTheJawTurnsTheObjectsAboutAFixedPoint) {
  ImportedOrder read;
  ViewedDocument& viewed = read.viewed;
  ASSERT_TRUE(read.imported);
  oxaPolyData* upper = viewed.session.model().findObjectByName("Upper");
  ASSERT_NE(upper, nullptr);
  const ON_3dPoint fixed(3, -7, 11);
  const ON_Xform before = getObjectUserDataXform(upper);
  // The fixed point as seen from the model; after the switch the new placement must bring it back
  // to the same spot.
  const ON_3dPoint own = before.Inverse() * fixed;

  applyPartnerJaw(viewed.doc, 0, fixed);
  const ON_Xform after = getObjectUserDataXform(upper);
  EXPECT_LT((after * own).DistanceTo(fixed), 1e-9);
  expectTurnOf(after, jawTransform(0));
  applyPartnerJaw(viewed.doc, 0, {50, 50, 50});
  EXPECT_EQ(getObjectUserDataXform(upper)[0][3], after[0][3]);
}

// The bar belongs to a case of an order, not to the start from one: a reopened case has it too,
// unturned, and a case of no order hides it.
TEST(PartnerOrderImport, AReopenedCaseOfAnOrderHasTheFlipBar) {
  StartedFromOrder start;
  ASSERT_TRUE(start.started) << start.viewed.prompts.text();
  const ScratchFolder store;
  ASSERT_TRUE(start.viewed.saveThroughShell(store.path()));

  ViewedDocument later;
  StartedFromOrder::Window window;
  window.shown = &later.window;
  // The second document gets its own window, and the flip button is looked for among that window's
  // children.
  later.doc.surroundings().window = &window;
  ASSERT_TRUE(later.doc.storage().openCase(start.viewed.session.getFilePath()));
  auto* flip = later.window.findChild<CFlipButton*>();
  ASSERT_NE(flip, nullptr);
  EXPECT_TRUE(flip->isVisible());
  oxaPolyData* object = later.session.model().findObjectByName("Model");
  ASSERT_NE(object, nullptr);
  // The placement as read from the file is the reference for the second click, so the test needs
  // no assumption about the jaw that was stored.
  const ON_Xform stored = getObjectUserDataXform(object);
  flip->click();
  expectTurnOf(getObjectUserDataXform(object), jawTransform(0));
  flip->click();
  expectTurnOf(getObjectUserDataXform(object), stored);
}

// A case of an order, saved and opened again: its models and the placeholder around them stand
// where they stood, in the case and in the 3-D view.
TEST(PartnerOrderImport, AReopenedCaseOfAnOrderShowsItsModelsWhereTheyWere) {
  StartedFromOrder start;
  ASSERT_TRUE(start.started) << start.viewed.prompts.text();
  // Gathers what must survive the reopening: the model's transform, the centre of its widget in
  // the 3-D view, and the origin of the placeholder's image. One lambda serves both documents, so
  // they are measured alike.
  const auto shown = [](ViewedDocument& viewed) {
    oxaPolyData* object = viewed.session.model().findObjectByName("Model");
    const auto widgets = viewed.doc.selection().getObjectWidgets(ViewType::Volume, object);
    // A failed EXPECT does not end the lambda, so the return below tests for an empty list before
    // it takes the first widget.
    EXPECT_EQ(widgets.size(), 1u);
    double origin[3];
    const auto volumes = viewed.session.model().objectsOf<oxaVolumeData>(Scope::AllVersions);
    volumes.at(0)->getImageData()->GetOrigin(origin);
    return std::tuple{getObjectUserDataXform(object),
                      widgets.empty() ? Point3d() : widgets[0]->getCenter(),
                      Point3d(origin[0], origin[1], origin[2])};
  };
  const auto [placed, centre, origin] = shown(start.viewed);
  const ScratchFolder store;
  const auto later = start.viewed.reopen(store.path());
  const auto [placedAgain, centreAgain, originAgain] = shown(*later);
  for (int r = 0; r < 4; ++r) {
    // All sixteen entries count here, the translation included, unlike in expectTurnOf.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(placedAgain[r][c], placed[r][c], 1e-9) << r << c;
  }
  EXPECT_LT(distanceBetween(centreAgain, centre), 1e-6);
  EXPECT_LT(distanceBetween(originAgain, origin), 1e-6);
}

// An order written in Latin-1 says so in its declaration, as XML has it.
TEST(PartnerOrderImport, ReadsAnOrderInTheEncodingItsDeclarationNames) {
  ScratchFolder folder;
  // In Latin-1 the byte FC alone is the letter ü, which UTF-8 writes as C3 BC, the form expected
  // below. The escape ends at FC because the l after it is no hex digit.
  writeBytes(folder / "order.3ox",
             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<O><OrderInfo><Patient_LastName>"
             "M\xFCller</Patient_LastName></OrderInfo></O>");
  boxMesh({0, 0, 0}, {10, 8, 6}).writeBinaryStl(folder / "Model.stl");
  ViewedDocument viewed;
  QStringList problems;
  ASSERT_TRUE(importPrentixOrder(viewed.doc, QString::fromStdString(folder.path()), problems))
      << problems.join('\n').toStdString();
  NewCaseForm form;
  presetFormFromImports(viewed.doc, form);
  EXPECT_EQ(form.patientName, QString::fromUtf8("M\xC3\xBCller"));

  // An encoding that this system does not know is named, and the case stays as it was.
  writeBytes(folder / "order.3ox",
             "<?xml version=\"1.0\" encoding=\"x-unheard-of\"?>\n<O><OrderInfo/></O>");
  // A new document, so that nothing from the successful import above can hide what the refused one
  // leaves behind.
  ViewedDocument other;
  // Emptied so that the encoding's name can come only from the second import.
  problems.clear();
  EXPECT_FALSE(importPrentixOrder(other.doc, QString::fromStdString(folder.path()), problems));
  EXPECT_THAT(problems.join(' ').toStdString(), testing::HasSubstr("x-unheard-of"));
  EXPECT_TRUE(other.session.model().caseAttributeText(kPrentixRecordName).isEmpty());
}

}  // namespace
