#include "export/cad/planning_cad.h"

#include <gmock/gmock.h>
#include <vtkPolyData.h>

#include "casefile/document/document.h"
#include "kernel/archive/mesh.h"
#include "tests/casefile/samples.h"
#include "tests/support/captured_diagnostics.h"

namespace {

using testing::HasSubstr;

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
    if (mesh && ON_3dPoint(mesh->m_V[0]).DistanceTo(expected) < 1e-4) return &record;
  }
  return nullptr;
}

TEST(PlanningCad, TheFrameIsTheBricksElseTheScansElseTheWaxupsUnlessTheCasesIsAskedFor) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, ON_Xform>> objects;
    bool keepDicom, faltrum;
    std::optional<ON_Xform> reference;
    ON_Xform frame;
  };
  const Case cases[] = {
      {"a wax-up alone", {{"WaxupLJ", kWaxup}}, false, false, {}, kWaxup.Inverse()},
      {"a scan and a wax-up",
       {{"WaxupLJ", kWaxup}, {"CommonLJ", kScan}},
       false,
       false,
       {},
       kScan.Inverse()},
      {"a brick too",
       {{"CommonLJ", kScan}, {"Lego3002LJ", kBrick}},
       false,
       false,
       {},
       kBrick.Inverse()},
      {"the case's coordinates asked for",
       {{"CommonLJ", kScan}, {"Lego3002LJ", kBrick}},
       true,
       false,
       {},
       ON_Xform::Identity()},
      {"the FQ edition without its reference",
       {{"Lego3002LJ", kBrick}},
       false,
       true,
       {},
       ON_Xform::Identity()},
      {"the FQ edition with its reference",
       {{"Lego3002LJ", kBrick}},
       false,
       true,
       kReference,
       kReference.Inverse()},
      {"none of them", {}, false, false, {}, ON_Xform::Identity()},
  };
  for (const Case& frameCase : cases) {
    SCOPED_TRACE(frameCase.what);
    Objects objects;
    for (const auto& [name, placement] : frameCase.objects) objects.add(name, placement);
    objects.add("ScanLJ", kOther);
    PlanningCadInput input;
    input.keepDicomCoordinates = frameCase.keepDicom;
    input.faltrumEdition = frameCase.faltrum;
    input.editionReference = frameCase.reference;
    const ONX_Model model = buildPlanningCadModel(objects.document, input);
    ASSERT_EQ(model.m_layer_table.size(), 14u);
    const ONX_Model_Object* other = meshPlacedAt(model, frameCase.frame, kOther);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->m_attributes.m_layer_index, CadLayer::Radiological);
    // The brick is the frame, not an object of the file.
    EXPECT_EQ(model.m_object_table.size(),
              frameCase.objects.size() + 1 - std::ranges::count_if(frameCase.objects, [](auto& o) {
                return std::string_view(o.first) == "Lego3002LJ";
              }));
  }
}

TEST(PlanningCad, ScansGoOnTheirLayersAndTemplatesOnlyWhenAskedFor) {
  Objects objects;
  objects.add("CommonLJ", kScan);
  objects.add("WaxupLJ", kWaxup);
  objects.add("StentLJ", kOther);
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
                  testing::ElementsAre(CadLayer::Model, CadLayer::Waxup, CadLayer::Radiological));
    } else {
      EXPECT_THAT(layers, testing::ElementsAre(CadLayer::Model, CadLayer::Waxup));
    }
    EXPECT_THAT(diagnostics.text(), HasSubstr("could not get a mesh for polyData name'Empty'"));
  }
}

TEST(PlanningCad, AFileThatCannotBeWrittenFailsWithItsReasonAndLeavesNothing) {
  Objects objects;
  objects.add("CommonLJ", kScan);
  const test::ScratchFolder folder;
  PlanningCadInput input;
  QString error;
  EXPECT_FALSE(exportPlanningCad(objects.document, test::qPath(folder / "missing" / "plan.3dm"),
                                 input, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  ASSERT_TRUE(exportPlanningCad(objects.document, test::qPath(folder / "plan.3dm"), input, &error));
  ONX_Model written;
  ASSERT_TRUE(written.Read(folder / "plan.3dm"));
  EXPECT_EQ(written.m_object_table.size(), 1u);
}

}  // namespace
