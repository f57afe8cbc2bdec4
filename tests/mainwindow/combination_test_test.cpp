/*
 * Runs the window's menuSlot7 on small JSON files and checks what it adds to the case: where
 * implants stand, which abutments and scan bodies they carry, what is shown and what is reported.
 * The fixture puts the sample catalogue behind both the document and the implant environment, and
 * runWith hands over the file, runs the slot and settles, so results can be read straight after
 * it. Implants are found by quadrant and position: those of the implant list under 20, counted
 * from 0, and those that carry scan bodies under 10, counted from 1. Runs within one test build on
 * the same case.
 */
#include "mainwindow/combination_test.h"

#include <QFile>
#include <algorithm>
#include <functional>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "catalogue/catalogue.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/scanbodies/scan_body.h"
#include "implants/scanbodies/scan_body_registry.h"
#include "planning/display/display_state.h"
#include "planning/implants/catalogue_abutments.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/placed_stl.h"
#include "tests/support/test_files.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/objects/widget_set.h"

namespace {

/// Where TL_KEEP_OUTPUTS asks for it, the object's surface where the views show it, as STL.
void keepInWorld(const oxaPolyData& object, const test::ScratchFolder& folder,
                 const std::string& name) {
  // The mesh is moved by the object's own transform before it is written. A failed assertion
  // leaves only this helper, and the calling test goes on.
  const auto moved = test::placed(object.getMesh(), getObjectUserDataXform(&object));
  ASSERT_TRUE(test::writeStl(moved->GetOutputPort(), folder / name)) << name;
  test::keepOutput(folder / name, name);
}

/// The window with the sample catalogue and a case whose box spans -5 to 5 in each direction.
class ScanAbutmentTest : public WindowTest {
 protected:
  // Hands out a pointer to its own member, so it has to outlive whatever asks it for the
  // catalogue.
  struct CatalogueApplication : Application {
    const Catalogue* catalogue() const override { return &open; }
    Catalogue open;
  };

  ScanAbutmentTest() {
    // The catalogue is filled first, because the registry below is built from its implants and
    // scan bodies.
    withCatalogue.open = buildRepositories({}, prompts, sampleCataloguePath());
    doc.surroundings().application = &withCatalogue;
    environment.catalogue = &withCatalogue.open;
    environment.prompts = &prompts;
    registry = std::make_unique<oxaScanBodyRegistry>(withCatalogue.open.implants,
                                                     withCatalogue.open.scanbodies);
    environment.scanBodies = registry.get();
    const CFlatMesh cube = test::boxMesh({-5, -5, -5}, {5, 5, 5});
    doc.objects().addPolyData(meshToPolyData(&cube), "Box");
    settle();
  }
  // The document belongs to the base class and outlives this class's members, so it is given back
  // the base's application before withCatalogue goes.
  ~ScanAbutmentTest() override { doc.surroundings().application = &application; }

  /// Runs the menu's entry on a file of that text.
  void runWith(const std::string& json) {
    test::writeBytes(folder / "test.json", json);
    // The file prompt's next answer, one choice holding one path, has to be ready before the slot
    // asks.
    prompts.files = {{QString::fromStdString((folder / "test.json").string())}};
    window->menuSlot7();
    settle();
  }

  // The implant's origin in the case, which is its placement applied to the zero point. A missing
  // implant fails the test but yields a default point, so the remaining checks still run.
  ON_3dPoint placeOf(int quadrant, int position) {
    const oxaImplant* implant = doc.implants().findImplantByPosition(quadrant, position);
    EXPECT_NE(implant, nullptr) << quadrant << " " << position;
    return implant ? implant->getPlacement() * ON_3dPoint(0, 0, 0) : ON_3dPoint();
  }

  // Members are destroyed in reverse order, so the catalogue declared here outlasts the
  // environment and the registry that refer to it.
  CatalogueApplication withCatalogue;
  ScopedImplantEnvironment environment;
  std::unique_ptr<oxaScanBodyRegistry> registry;
  test::ScratchFolder folder;
};

TEST_F(ScanAbutmentTest, ImplantsStandInTheGridsCellsAboveTheCase) {
  runWith(R"({"implant_list": ["SMP-ST-40-100", "", "SMP-TP-40-100", "SMP-ST-45-100",
                               "SMP-TP-45-100"],
              "scanbody_implant_abutment": [
                {"Abutment": "SMP-AB-STRAIGHT", "Scanbody": "SMP-SB-ABUTMENT",
                 "ListOfImplants": "SMP-ST-40-100,SMP-ST-45-100"},
                {"Abutment": "SMP-AB-STRAIGHT", "Scanbody": "SMP-SB-IMPLANT",
                 "ListOfImplants": ""}]})");
  // Four implants in two columns from the box's corner, 50 mm above its middle, each in the cell
  // before its number: the first one step left of the second.
  const ON_3dPoint cells[] = {{-15, -5, 50}, {-5, -5, 50}, {5, -5, 50}, {-5, 5, 50}};
  // The cell's number is k - 1, with x = -5 + 10 * ((k - 1) % 2) and y = -5 + 10 * ((k - 1) / 2)
  // in integer arithmetic. For k = 0 the remainder is -1 and the quotient 0, which gives (-15,
  // -5); for k = 3 they are 0 and 1, which gives (-5, 5).
  for (int k = 0; k < 4; ++k) EXPECT_LT((placeOf(20, k) - cells[k]).Length(), 1e-9) << k;
  // The list has five entries, but the empty one takes neither a position nor a cell, so the last
  // implant is number 3.
  EXPECT_EQ(doc.implants().findImplantByPosition(20, 4), nullptr);

  // The scan-body entry 20 mm above, its body on its abutment; the entry without implants is
  // named and left out.
  EXPECT_LT((placeOf(10, 1) - ON_3dPoint(-5, -5, 20)).Length(), 1e-9);
  const oxaImplant* carrier = doc.implants().findImplantByPosition(10, 1);
  ASSERT_TRUE(carrier && carrier->getScanBody());
  EXPECT_EQ(carrier->getScanBody()->getName(), "SMP-SB-ABUTMENT");
  EXPECT_EQ(carrier->getOrderCodeAbutment(), "SMP-AB-STRAIGHT");
  // The first entry lists two implants yet gets one carrier, and the entry with an empty list gets
  // none; either going wrong would fill this position.
  EXPECT_EQ(doc.implants().findImplantByPosition(10, 2), nullptr);
  // The body on its abutment, both as the views show them.
  oxaImplant* seated = doc.implants().findImplantByPosition(10, 1);
  CatalogueAbutments& shown = doc.implants().catalogueAbutments();
  // The scan body's object is built here before it is looked up.
  shown.buildScanBody(*seated);
  const oxaPolyData* body = shown.findScanBodyObject(*seated);
  const oxaPolyData* abutment = shown.findAnchorPolyDataOf(*seated);
  ASSERT_NE(body, nullptr);
  ASSERT_NE(abutment, nullptr);
  keepInWorld(*body, folder, "scanbody-seated.stl");
  keepInWorld(*abutment, folder, "scanbody-abutment.stl");
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_THAT(prompts.shown[0].text.toStdString(), testing::HasSubstr("SMP-SB-IMPLANT"));
  EXPECT_TRUE(window->isVisible());
}

// A single column: the first implant stands a row below the second.
TEST_F(ScanAbutmentTest, TwoImplantsStandInOneColumn) {
  runWith(R"({"implant_list": ["SMP-ST-40-100", "", "SMP-TP-40-100"]})");
  // With one column the remainder is 0 and the row is k - 1 itself, so k = 0 gives y = -5 - 10 =
  // -15 and k = 1 gives -5.
  EXPECT_LT((placeOf(20, 0) - ON_3dPoint(-5, -15, 50)).Length(), 1e-9);
  EXPECT_LT((placeOf(20, 1) - ON_3dPoint(-5, -5, 50)).Length(), 1e-9);
}

// The window is away while the scan bodies are placed, after the implants, also when there are
// none; each implant of the first stage shows its abutment even while implants are hidden.
TEST_F(ScanAbutmentTest, TheWindowHidesForTheScanBodiesAndTheImplantsShowTheirAbutments) {
  struct Watch : QObject {
    std::function<void(QEvent::Type)> seen;
    // Returning false lets each event go on to the window, which is only watched.
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Hide || event->type() == QEvent::Show) seen(event->type());
      return false;
    }
  } watch;
  std::vector<std::pair<QEvent::Type, int>> events;
  watch.seen = [&](QEvent::Type type) {
    // The count is taken at the moment of the event, so each pair tells what had been placed
    // before the window went or came back.
    events.emplace_back(type, static_cast<int>(doc.implants().getImplants().size()));
  };
  window->installEventFilter(&watch);
  doc.display().setShowImplants(false);

  runWith(R"({"implant_list": ["SMP-ST-40-100", "SMP-TP-40-100"],
              "scanbody_implant_abutment": [
                {"Abutment": "SMP-AB-STRAIGHT", "Scanbody": "SMP-SB-ABUTMENT",
                 "ListOfImplants": "SMP-ST-40-100"}]})");
  // Both listed implants stand before the window hides, and the carrier of the scan body, the
  // third, is added while it is away.
  const std::vector<std::pair<QEvent::Type, int>> hiddenThenShown{{QEvent::Hide, 2},
                                                                  {QEvent::Show, 3}};
  EXPECT_EQ(events, hiddenThenShown);
  for (int k = 0; k < 2; ++k) {
    const oxaImplant* implant = doc.implants().findImplantByPosition(20, k);
    ASSERT_NE(implant, nullptr);
    // With implants hidden, exactly one widget may be left enabled, the abutment's; two would mean
    // that the implant shows as well.
    const int enabled = static_cast<int>(std::ranges::count_if(
        MeshDisplay::of(&implant->mesh)->widgets().all(), &oxaBoxWidget::GetEnabled));
    EXPECT_EQ(enabled, 1) << k;
  }
  const oxaImplant* carrier = doc.implants().findImplantByPosition(10, 1);
  ASSERT_NE(carrier, nullptr);
  // The carrier gets no such exception: hiding the implants leaves nothing of it enabled.
  EXPECT_FALSE(std::ranges::any_of(MeshDisplay::of(&carrier->mesh)->widgets().all(),
                                   &oxaBoxWidget::GetEnabled));

  events.clear();
  runWith(R"({"implant_list": ["SMP-ST-40-100"]})");
  // The case still holds the three implants of the first run. The count is 3 and not 4 already at
  // the hiding, so the listed implant has not been added on top of them.
  const std::vector<std::pair<QEvent::Type, int>> again{{QEvent::Hide, 3}, {QEvent::Show, 3}};
  EXPECT_EQ(events, again);
  // Taken off while events still exists, since the watcher's callback writes to it by reference.
  window->removeEventFilter(&watch);
}

TEST_F(ScanAbutmentTest, AllAbutmentsAddAnImplantForEachAndBadInputIsReported) {
  runWith(R"({"implant_list": ["SMP-ST-40-100"], "show_all_abutments": 0.5})");
  // Position 0 is the listed implant, so position 1 is the one added for the abutment.
  const oxaImplant* withAbutment = doc.implants().findImplantByPosition(20, 1);
  ASSERT_NE(withAbutment, nullptr);
  EXPECT_EQ(withAbutment->getOrderCodeAbutment(), "SMP-AB-STRAIGHT");

  // Four ways to be wrong: text that is not JSON, a number in place of an implant's code, a list
  // at the top level and a number in place of an abutment's code.
  for (const char* bad : {"{not json", R"({"implant_list": [1]})", R"(["SMP-ST-40-100"])",
                          R"({"scanbody_implant_abutment": [{"Abutment": 3}]})"}) {
    // Emptied for each input, so that the single message expected below belongs to this run.
    prompts.shown.clear();
    runWith(bad);
    ASSERT_EQ(prompts.shown.size(), 1u) << bad;
    EXPECT_THAT(prompts.shown[0].text.toStdString(), testing::HasSubstr("cannot be laid out"));
  }
  // The good run filled positions 0 and 1, and none of the bad ones may have added a third.
  EXPECT_EQ(doc.implants().findImplantByPosition(20, 2), nullptr);
  // No file is chosen this time. The slot only has to return, as nothing is checked after it.
  prompts.files = {{}};
  window->menuSlot7();
}

}  // namespace
