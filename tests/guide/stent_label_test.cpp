/*
 * Checks how a stent keeps its label in its XML design document and how it takes a reduction
 * surface from its host. The scripted host hands out named meshes and records the prompts shown,
 * so a test fills it before it calls applyReductionSurface. The outcome is then read from the
 * stent's surface, offset and holder answer, and from the recorded prompts.
 */
#include <tinyxml2.h>

#include "guide/stent.h"
#include "kernel/mesh/flat_mesh.h"
#include "tests/guide/stand_in_host.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/scripted_prompts.h"

namespace {

class ReductionHost final : public test::StandInHost {
 public:
  std::vector<NamedMesh> findReductionSurfaces() const override { return surfaces; }
  UserPrompts* prompts() const override { return &scripted; }

  std::vector<NamedMesh> surfaces;
  // Mutable because prompts() is const yet hands out a pointer through which the prompts change.
  mutable ScriptedPrompts scripted;
};

IStentHost::NamedMesh surfaceNamed(const char* name) {
  return {name, std::make_shared<CFlatMesh>(test::gridMesh(2))};
}

TEST(StentLabel, LivesInTheLabelsNodeWhichItMakesWhenMissing) {
  oxaStent stent;
  // Without a document there is nowhere to put a label, so it is refused; getDesignDocument below
  // makes one that has a default label.
  EXPECT_FALSE(stent.setLabel("Dr. Zoë"));
  EXPECT_EQ(stent.getLabel(), "");
  tinyxml2::XMLDocument& document = stent.getDesignDocument();
  EXPECT_EQ(stent.getLabel(), "Unknown Surgeon");
  document.RootElement()->DeleteChild(document.RootElement()->FirstChildElement("Labels"));
  EXPECT_EQ(stent.getLabel(), "");
  ASSERT_TRUE(stent.setLabel("Dr. Zoë 王"));
  EXPECT_EQ(stent.getLabel(), "Dr. Zoë 王");
  EXPECT_STREQ(document.RootElement()->LastChildElement()->Name(), "Labels");
  EXPECT_EQ(stent.getLabelDepth(), 0.4);
}

TEST(StentReductionSurface, TakesTheOffsetFromTheNameAndAsksAboutTheHolder) {
  // The number after the dash is read as millimetres and kept as whole micrometres: 1.5 gives
  // 1500, 0.0015 is 1.5 µm and gives 1, and a name without a number falls back to 1000.
  for (const auto& [name, offset] :
       {std::pair{"red.surf-1.5", 1500}, {"red.surf-0.0015", 1}, {"red.surf-x", 1000}}) {
    // A new host and stent for each name, since a stent that was asked once would not ask again.
    ReductionHost host;
    host.surfaces = {surfaceNamed(name)};
    host.scripted.answers = {QMessageBox::Yes};
    oxaStent stent;
    stent.setHost(&host);
    stent.applyReductionSurface(false);
    EXPECT_EQ(stent.reductionOffset, offset) << name;
    EXPECT_TRUE(stent.provisionalHolder);
    ASSERT_TRUE(stent.getReductionSurface());
    // Refined three times: each triangle into four.
    EXPECT_EQ(stent.getReductionSurface()->getNumberOfPolygons(), 8 * 64);
    EXPECT_THAT(host.scripted.text(), testing::HasSubstr("System will compute a split template"));
  }
}

// The step opens again after each refusal, and takes the surface again: the question is the
// design's, asked once, and its answer stays.
TEST(StentReductionSurface, AsksAboutTheHolderOncePerDesign) {
  ReductionHost host;
  host.surfaces = {surfaceNamed("red.surf-1")};
  host.scripted.answers = {QMessageBox::No};
  oxaStent stent;
  stent.setHost(&host);
  stent.applyReductionSurface(false);
  EXPECT_FALSE(stent.provisionalHolder);
  ASSERT_EQ(host.scripted.shown.size(), 2u);
  host.scripted.shown.clear();
  // The opposite answer lies ready, so a second question would show as a changed holder.
  host.scripted.answers = {QMessageBox::Yes};
  stent.applyReductionSurface(false);
  EXPECT_TRUE(host.scripted.shown.empty());
  EXPECT_FALSE(stent.provisionalHolder);
  EXPECT_TRUE(stent.getReductionSurface());
  // A copy of the design, as the undo keeps one, was asked too.
  oxaStent copy(stent);
  copy.applyReductionSurface(false);
  EXPECT_TRUE(host.scripted.shown.empty());
}

TEST(StentReductionSurface, TwoSurfacesOrNoneLeaveTheGuideWithout) {
  ReductionHost host;
  host.surfaces = {surfaceNamed("red.surf-1"), surfaceNamed("red.surf-2")};
  oxaStent stent;
  stent.setHost(&host);
  // A surface set beforehand shows that the refusal takes it away and does not merely add none.
  stent.setReductionSurface(std::make_unique<CFlatMesh>(test::gridMesh(1)));
  stent.applyReductionSurface(false);
  EXPECT_FALSE(stent.getReductionSurface());
  EXPECT_EQ(host.scripted.text(), "More than one reduction surface found. Can not continue");

  // Quiet: nothing is asked, and the holder keeps its answer.
  host.surfaces = {surfaceNamed("red.surf-2")};
  stent.provisionalHolder = true;
  host.scripted.shown.clear();
  stent.applyReductionSurface(true);
  EXPECT_TRUE(stent.getReductionSurface());
  EXPECT_TRUE(stent.provisionalHolder);
  // The quiet call still reads the offset from the name, 2 mm here.
  EXPECT_EQ(stent.reductionOffset, 2000);
  EXPECT_TRUE(host.scripted.shown.empty());
  host.surfaces.clear();
  stent.applyReductionSurface(true);
  EXPECT_FALSE(stent.getReductionSurface());
}

}  // namespace
