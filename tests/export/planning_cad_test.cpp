/*
 * Checks how a case becomes a 3dm model: which object's placement sets the common frame, which
 * layer a mesh goes on, and when a template stops the export. The tests fill a document with named
 * meshes and their placements, build the model from it and read the object table back. Names
 * decide what a mesh is taken for, so the same small tetrahedron serves as scan, wax-up or brick.
 * The last test goes through exportPlanningCad, which adds the file on disk, and looks at what is
 * left in the folder after a failure.
 */
#include "export/cad/planning_cad.h"

#include <gmock/gmock.h>
#include <vtkPolyData.h>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "kernel/archive/mesh.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "tests/casefile/samples.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"

namespace {

using testing::HasSubstr;

constexpr double kDegree = 3.14159265358979323846 / 180;
// The placements differ so that each choice of frame puts the marker mesh at kOther somewhere
// else. Its corner (10, 0, 5) ends about 17.5 from the origin under the brick's frame, 19.5 under
// the scan's, 9.4 under the wax-up's, 14.4 under the reference's and 11.2 when the case's
// coordinates are kept.
const ON_Xform kBrick = ON_Xform::Translation({-7, 3, 2}) * ON_Xform::Rotation(-0.6, {0.2, 1, 0.4});
const ON_Xform kScan =
    ON_Xform::Translation({6, -14, -8}) * ON_Xform::Rotation(0.4, {0.3, -0.2, 1});
const ON_Xform kWaxup = ON_Xform::Translation({1, 2, 3}) * ON_Xform::Rotation(1.2, {1, 0, 0});
const ON_Xform kOther = ON_Xform::Translation({10, 0, 5}) * ON_Xform::Rotation(0.3, {0, 1, 0});
const ON_Xform kReference = ON_Xform::Translation({0, 9, 0}) * ON_Xform::Rotation(0.8, {0, 0, 1});

struct Objects {
  oxaDocument document;
  void add(const char* name, const ON_Xform& placement) {
    setObjectUserDataXform(test::addMesh(document, name, test::tetrahedron(2)), placement);
  }
};

// The record of the mesh that stood at `placement` in the case: the first whose first vertex (the
// tetrahedron's corner at its own origin) lies where `frame` takes that corner.
const ONX_Model_Object* meshPlacedAt(const ONX_Model& model, const ON_Xform& frame,
                                     const ON_Xform& placement) {
  const ON_3dPoint expected = frame * placement * ON_3dPoint();
  for (const ONX_Model_Object& record : model.m_object_table) {
    const auto* mesh = ON_Mesh::Cast(record.m_object.get());
    // The mesh's vertices are single floats, hence a tolerance and no exact match. The record
    // returned belongs to `model` and is good only while that lives.
    if (mesh && ON_3dPoint(mesh->m_V[0]).DistanceTo(expected) < 1e-4) return &record;
  }
  return nullptr;
}

// The frame of the planning's STL files beside: the jaw's own objects before the other jaw's.
TEST(PlanningCad,
     TheFrameIsTheJawsBrickElseItsScanElseTheOtherJawsElseTheWaxupsAsTheStlFilesHaveIt) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, ON_Xform>> objects;
    bool keepDicom, faltrum;
    // The expected way from the case's coordinates to the file's: the inverse of the deciding
    // object's placement, or the identity where nothing decides.
    ON_Xform frame;
  };
  // The order in which objects are listed is not the order of choice: in the second case the
  // wax-up is added before the scan, and the scan still decides.
  const Case cases[] = {
      {"a wax-up alone", {{"WaxupLJ", kWaxup}}, false, false, kWaxup.Inverse()},
      {"a scan and a wax-up",
       {{"WaxupLJ", kWaxup}, {"CommonLJ", kScan}},
       false,
       false,
       kScan.Inverse()},
      {"a brick too",
       {{"CommonLJ", kScan}, {"Lego3002LJ", kBrick}},
       false,
       false,
       kBrick.Inverse()},
      {"the other jaw's brick and scan",
       {{"CommonUJ", kScan}, {"Lego3002UJ", kBrick}},
       false,
       false,
       kBrick.Inverse()},
      {"the other jaw's brick and the jaw's scan",
       {{"CommonLJ", kScan}, {"Lego3002UJ", kBrick}},
       false,
       false,
       kScan.Inverse()},
      {"the other jaw's scan and a wax-up",
       {{"WaxupLJ", kWaxup}, {"CommonUJ", kScan}},
       false,
       false,
       kScan.Inverse()},
      {"the case's coordinates asked for",
       {{"CommonLJ", kScan}, {"Lego3002LJ", kBrick}},
       true,
       false,
       ON_Xform::Identity()},
      {"the FQ edition without its reference",
       {{"Lego3002LJ", kBrick}},
       false,
       true,
       ON_Xform::Identity()},
      // Both files lay in the case's coordinates there before they shared one rule.
      {"the FQ edition without its reference or the jaw's scan",
       {{"CommonUJ", kScan}, {"WaxupLJ", kWaxup}},
       false,
       true,
       ON_Xform::Identity()},
      {"the FQ edition with the jaw's scan but not its reference",
       {{"CommonLJ", kScan}, {"Lego3002LJ", kBrick}},
       false,
       true,
       kScan.Inverse()},
      {"the FQ edition with its reference",
       {{"Lego3002LJ", kBrick}, {"FaltrumReference", kReference}},
       false,
       true,
       kReference.Inverse()},
      {"none of them", {}, false, false, ON_Xform::Identity()},
  };
  for (const Case& frameCase : cases) {
    SCOPED_TRACE(frameCase.what);
    Objects objects;
    for (const auto& [name, placement] : frameCase.objects) objects.add(name, placement);
    // A marker whose place shows the frame. ScanLJ decides no frame itself: in the last case it
    // stands alone and the case's coordinates are kept.
    objects.add("ScanLJ", kOther);
    PlanningCadInput input;
    // Makes the LJ names the jaw's own and the UJ names the other jaw's.
    input.lowerJaw = true;
    input.keepDicomCoordinates = frameCase.keepDicom;
    input.faltrumEdition = frameCase.faltrum;
    const ONX_Model model = buildPlanningCadModel(objects.document, input);
    ASSERT_EQ(model.m_layer_table.size(), 14u);
    const ONX_Model_Object* other = meshPlacedAt(model, frameCase.frame, kOther);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->m_attributes.m_layer_index, CadLayer::Radiological);
    // A brick is the frame, not an object of the file.
    EXPECT_EQ(model.m_object_table.size(),
              frameCase.objects.size() + 1 - std::ranges::count_if(frameCase.objects, [](auto& o) {
                return std::string_view(o.first).starts_with("Lego3002");
              }));
  }
}

TEST(PlanningCad, ScansGoOnTheirLayersAndTemplatesOnlyWhenAskedFor) {
  Objects objects;
  objects.add("CommonLJ", kScan);
  objects.add("WaxupLJ", kWaxup);
  objects.add("StentLJ", kOther);
  // Neither this marker nor the empty mesh below may leave a record: the lists of layers further
  // down are exact, in number and in order.
  objects.add("ReferenceMarkerLowerJaw", kOther);
  test::addMesh(objects.document, "Empty", vtkSmartPointer<vtkPolyData>::New());
  setObjectUserDataXform(objects.document.findObjectByName("Empty"), kOther);

  for (const bool templates : {false, true}) {
    PlanningCadInput input;
    input.includeTemplates = templates;
    test::CapturedDiagnostics diagnostics;
    const ONX_Model model = buildPlanningCadModel(objects.document, input);
    std::vector<int> layers;
    for (const auto& record : model.m_object_table)
      layers.push_back(record.m_attributes.m_layer_index);
    if (templates) {
      EXPECT_THAT(layers,
                  testing::ElementsAre(CadLayer::Model, CadLayer::Waxup, CadLayer::Template));
    } else {
      EXPECT_THAT(layers, testing::ElementsAre(CadLayer::Model, CadLayer::Waxup));
    }
    // An empty mesh is left out with a message that names it, and the build goes on with the rest.
    EXPECT_THAT(diagnostics.text(), HasSubstr("could not get a mesh for polyData name'Empty'"));
  }
}

// A disc with a blade round its middle that stands 5 µm out and is 50 nm thick at its root: a
// sound solid where it lies, whose blade's sheets cross where floats are 30 nm apart. The scan's
// own coordinates put it there, 500 mm away and turned: as the template, or the reduction guide
// that is printed beside it, named for the jaw or, as a case stored earlier has it, for none.
TEST(PlanningCad, TheTemplateAndItsGuideAreSolidsInTheFilesCoordinates) {
  const CFlatMesh blade = test::revolvedMesh(
      {{0, 0}, {1, 0}, {1, 0.5}, {1.005, 0.500025}, {1, 0.50005}, {1, 1}, {0, 1}}, 96);
  CFlatMesh welded(blade);
  welded.mergeIdenticalVertices();
  // The disc is sound before the build, so a fault found afterwards comes from its way into the
  // file.
  ASSERT_TRUE(Mesh::findSolidFaults(welded).isClosedSolid());
  // The file's frame is the inverse of the scan's placement, so inverting here makes the disc,
  // placed by the identity, land with its origin at (500, -300, -400). Floats near 500 are 2^-15
  // or about 0.00003 apart, while the blade's root is only 0.00005 thick.
  const ON_Xform farScan =
      (ON_Xform::Translation({500, -300, -400}) * ON_Xform::Rotation(-61 * kDegree, {3, -1, 2}))
          .Inverse();
  for (const char* name : {"StentLJ", "RGuide", "RGuideLJ"}) {
    SCOPED_TRACE(name);
    Objects objects;
    objects.add("CommonLJ", farScan);
    setObjectUserDataXform(test::addMesh(objects.document, name, meshToPolyData(&welded)),
                           ON_Xform::Identity());
    PlanningCadInput input;
    input.includeTemplates = true;
    input.lowerJaw = true;
    const ONX_Model model = buildPlanningCadModel(objects.document, input);
    // The build reports a template's fault in the input it was given, so this is read after the
    // call.
    EXPECT_TRUE(input.templateFault.isEmpty()) << input.templateFault.toStdString();
    const ON_Mesh* written = nullptr;
    for (const ONX_Model_Object& record : model.m_object_table) {
      const auto* mesh = ON_Mesh::Cast(record.m_object.get());
      if (mesh && mesh->VertexCount() > 10) written = mesh;
    }
    ASSERT_NE(written, nullptr);
    CFlatMesh read;
    for (const ON_3fPoint& v : written->m_V) read.addVertex(Point3f(v.x, v.y, v.z));
    for (const ON_MeshFace& face : written->m_F) {
      // ON_MeshFace holds four indices and repeats the third for a triangle; added as four, it
      // would give the polygon a doubled corner.
      if (face.IsTriangle()) {
        read.addPolygon({face.vi[0], face.vi[1], face.vi[2]});
      } else {
        read.addPolygon({face.vi[0], face.vi[1], face.vi[2], face.vi[3]});
      }
    }
    read.mergeIdenticalVertices();
    const Mesh::SolidFaults faults = Mesh::findSolidFaults(read);
    EXPECT_TRUE(faults.isClosedSolid()) << faults.intersectingPairs << " crossing pairs";
  }
}

TEST(PlanningCad, AFileThatCannotBeWrittenFailsWithItsReasonAndLeavesNothing) {
  Objects objects;
  objects.add("CommonLJ", kScan);
  const test::ScratchFolder folder;
  PlanningCadInput input;
  QString error;
  // The missing parent folder is not made for the caller: the scratch folder must stay empty.
  EXPECT_FALSE(exportPlanningCad(objects.document, test::qPath(folder / "missing" / "plan.3dm"),
                                 input, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  ASSERT_TRUE(exportPlanningCad(objects.document, test::qPath(folder / "plan.3dm"), input, &error));
  ONX_Model written;
  ASSERT_TRUE(written.Read(folder / "plan.3dm"));
  EXPECT_EQ(written.m_object_table.size(), 1u);

  // A template that is no solid in the file, two balls through each other, stops the file too.
  CFlatMesh balls = test::sphereMesh({0, 0, 0}, 2);
  // The balls are of size 2 with their centres 1 apart. Appending puts the facets side by side
  // without uniting the solids, so the surfaces cross.
  balls.appendMesh(test::sphereMesh({1, 0, 0}, 2));
  setObjectUserDataXform(test::addMesh(objects.document, "StentLJ", meshToPolyData(&balls)),
                         ON_Xform::Identity());
  input.includeTemplates = true;
  input.lowerJaw = true;
  EXPECT_FALSE(
      exportPlanningCad(objects.document, test::qPath(folder / "template.3dm"), input, &error));
  EXPECT_THAT(error.toStdString(), HasSubstr("pair(s) of facets that cross each other"));
  EXPECT_FALSE(std::filesystem::exists(folder / "template.3dm"));
}

}  // namespace
