#include <gmock/gmock.h>
#include <vtkPolyData.h>

#include "analysis/tissue_volumes.h"
#include "casefile/meshes/mesh_conversions.h"
#include "implants/implant.h"
#include "kernel/base/box.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/tools/box_mesh.h"
#include "planning/analysis/studies.h"
#include "planning/case/case_objects.h"
#include "planning/case/object_kinds.h"
#include "planning/implants/implant_planner.h"
#include "tests/analysis/study_case.h"

namespace {

using testing::HasSubstr;

Box3d boxOf(const CFlatMesh& mesh) {
  Box3d box;
  for (const Point3f& vertex : mesh.vertices()) box.include(Point3d(vertex));
  return box;
}

TEST(SoftTissueStudy, RegionsLieAlongTheImplantAndAcrossTheArch) {
  // An upright implant of 10 mm with the arch's side along -y there: the boxes' first edges run
  // along y, their second along x.
  const auto regions = makeTissueStudyRegions({5, 6, 7}, {0, 0, 1}, {0, -1, 0}, 10, 4);
  ASSERT_TRUE(regions);
  const Box3d hard = boxOf(regions->hardTissueBox), soft = boxOf(regions->softTissueBox);
  EXPECT_NEAR(hard.min[0], 1, 1e-5);
  EXPECT_NEAR(hard.max[0], 9, 1e-5);
  EXPECT_NEAR(hard.min[1], -5, 1e-5);
  EXPECT_NEAR(hard.max[1], 17, 1e-5);
  EXPECT_NEAR(hard.min[2], -3, 1e-5);  // the apex
  EXPECT_NEAR(hard.max[2], 7, 1e-5);   // the shoulder
  EXPECT_NEAR(soft.max[1] - soft.min[1], 30, 1e-5);
  EXPECT_NEAR(soft.min[2], 4, 1e-5);
  EXPECT_NEAR(soft.max[2], 24, 1e-5);
  EXPECT_NEAR(meshVolume(regions->hardTissueBox), 22 * 8 * 10, 1e-3);
  // A side along the axis gives no regions.
  EXPECT_FALSE(makeTissueStudyRegions({0, 0, 0}, {0, 0, 1}, {0, 0, 2}, 10, 4));
}

TEST(SoftTissueStudy, HardBoxInsideAClosedBoneSlabMeasuresItsOwnVolume) {
  // A tilted implant in a slab of bone much larger than the box: all of the box is bone.
  const Vec3d axis = Vec3d(0.1, -0.2, 1).normalized();
  const auto regions = makeTissueStudyRegions({0, 0, 0}, axis, {1, 0, 0}, 11, 3.5);
  ASSERT_TRUE(regions);
  const auto slab = makeBoxMeshFromBounds(-40, 40, -40, 40, -30, 3);
  std::string failure;
  const auto cut = cutWithRegion(*slab, regions->hardTissueBox, &failure);
  ASSERT_TRUE(cut) << failure;
  EXPECT_NEAR(cut->volume, 22 * 2 * 3.5 * 11, 0.01 * 22 * 2 * 3.5 * 11);
  // Nothing of a slab far below the soft-tissue box lies inside it.
  const auto low = makeBoxMeshFromBounds(-40, 40, -40, 40, -60, -45);
  EXPECT_FALSE(cutWithRegion(*low, regions->softTissueBox, &failure));
}

class SoftTissueStudyCommands : public StudyCase {
 protected:
  SoftTissueStudy& study = doc.studies().softTissue;
};

TEST_F(SoftTissueStudyCommands, EachMissingPieceIsNamedAndNothingIsAsked) {
  study.analyzeSoftTissueExtension();
  EXPECT_THAT(prompts.text(), HasSubstr("you have 0 implants now"));
  ASSERT_TRUE(insertSample(3, 6));
  ASSERT_TRUE(insertSample(3, 5));
  study.analyzeSoftTissueExtension();
  EXPECT_THAT(prompts.text(), HasSubstr("you have 2 implants now"));
  doc.implants().deleteImplantAtPosition(3, 5);
  study.analyzeSoftTissueExtension();
  EXPECT_THAT(prompts.text(), HasSubstr("please have the first iso-surface imported"));
  const auto box = makeBoxMesh({10, 10, 10});
  doc.objects().addPolyData(meshToPolyData(box.get()), getWaxupObjectName(session.currentJaw()));
  study.analyzeSoftTissueExtension();
  EXPECT_THAT(prompts.text(), HasSubstr("no model data present"));
  doc.objects().addPolyData(meshToPolyData(box.get()), getModelObjectName(session.currentJaw()));
  study.analyzeSoftTissueExtension();
  EXPECT_THAT(prompts.text(), HasSubstr("with name containing 'month scan' visible"));
  EXPECT_TRUE(prompts.textRequests.empty());
}

}  // namespace
