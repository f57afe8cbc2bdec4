#include <gmock/gmock.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "implants/scanbodies/scan_body.h"
#include "implants/scanbodies/scan_body_registry.h"
#include "planning/application_services.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_loading.h"
#include "planning/display/display_state.h"
#include "planning/export/exports.h"
#include "planning/implants/catalogue_abutments.h"
#include "planning/implants/implant_planner.h"
#include "planning/selection/selection.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/storage/storage_dialogs.h"
#include "planning/views/slice_views.h"
#include "planning/workflow/workflow.h"
#include "tests/catalogue/scratch_catalogue.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/vtk_verdict.h"
#include "widgets/objects/box_widget.h"

namespace {

using enum oxaGuiCommand;

struct WithImplants final : IApplicationServices {
  ImplantEnvironment* implantEnvironment() override { return environment; }
  ImplantEnvironment* environment = nullptr;
};

/// The sample implants planned into the phantom's gap, with the catalogue's scan bodies.
class ScanBodiesOnThePhantom : public ScratchCatalogue {
 protected:
  ScanBodiesOnThePhantom() {
    open();
    environment.catalogue = &catalogue;
    environment.prompts = &viewed.prompts;
    registry = std::make_unique<oxaScanBodyRegistry>(catalogue.implants, catalogue.scanbodies);
    environment.scanBodies = registry.get();
    connect(viewed);
    viewed.session.setMode(kEditingMode, false, false);
    viewed.session.setCurrentJaw(kLowerJaw);
    viewed.doc.workflow().setGuiCommand(Implants);
    viewed.doc.anatomy().showJawWidgets(kLowerJaw, false);
    // The phantom's arch through three of its points.
    const auto& arch = phantom::truth().arch;
    std::ostringstream spline;
    spline << "LowerJaw 1";
    for (const auto& point : {arch.front(), arch[arch.size() / 2], arch.back()})
      spline << ' ' << point[0] << ' ' << point[1] << ' ' << point[2];
    viewed.doc.anatomy().applyRemoteBiteSpline(spline.str() + " 0 0 -1 ");
  }
  ~ScanBodiesOnThePhantom() override { environment.observer = nullptr; }

  /// A surface on an implant, built while the panorama is up, shows there only on request and in
  /// the coronal view once the panorama closes.
  void expectToFollowThePanoramasSwitchAndComeBack(oxaPolyData& surface) {
    CTarveluneDoc& doc = viewed.doc;
    const auto shownIn = [&](ViewType type) {
      const auto widgets = doc.selection().getObjectWidgets(type, &surface);
      return widgets.size() == 1 && widgets.front()->isShown();
    };
    EXPECT_FALSE(shownIn(ViewType::Panorama));
    doc.runGuiCommand(ShowSTLInPanoramaView, kCommandOn);
    EXPECT_TRUE(shownIn(ViewType::Panorama));
    doc.runGuiCommand(ShowSTLInPanoramaView, kCommandOff);
    EXPECT_FALSE(shownIn(ViewType::Panorama));

    doc.runGuiCommand(SetOPGView, kCommandOff);
    ASSERT_FALSE(doc.sliceViews().getPanoramaView());
    EXPECT_TRUE(shownIn(ViewType::Coronal));
  }

  /// The sample's straight implant at 35, whose scan body's file the catalogue holds as
  /// `polfile`, an SQL expression that may use the file stored.
  oxaImplant* implantWithBodyFile(const std::string& polfile) {
    sql("UPDATE scanbody_model SET polfile = " + polfile +
        " WHERE scanbody_id = (SELECT id FROM scanbody WHERE order_code = 'SMP-SB-IMPLANT')");
    open();
    registry = std::make_unique<oxaScanBodyRegistry>(catalogue.implants, catalogue.scanbodies);
    environment.scanBodies = registry.get();
    oxaImplant* implant = viewed.doc.implants().insertImplantFromDescription(3, 5, kSampleImplant);
    return implant;
  }

  void connect(test::ViewedDocument& document) {
    application.environment = &environment;
    document.doc.surroundings().application = &application;
    document.doc.loading().onServicesReady();
    environment.archDirectionsAt = [&document](const ON_3dPoint& point) {
      return document.doc.anatomy().archDirectionsAt(point);
    };
  }

  /// Coaxial, on the top, the flat (+x) within half a step of the hex of the cheek.
  void expectSeated(CTarveluneDoc& doc, const oxaImplant& implant) {
    SCOPED_TRACE(implant.getFdiNumber());
    oxaPolyData* shown = doc.implants().catalogueAbutments().findScanBodyObject(implant);
    ASSERT_NE(shown, nullptr);
    const ON_Xform body = getObjectUserDataXform(shown);
    const ON_Xform own = implant.getPlacement();
    const ON_3dVector axis = own * ON_3dVector(0, 0, 1);
    EXPECT_NEAR(ON_DotProduct(body * ON_3dVector(0, 0, 1), axis), 1, 1e-9);
    const double top = implant.mesh.getMesh()->GetBounds()[5];
    EXPECT_LT((body * ON_3dPoint(0, 0, 0) - own * ON_3dPoint(0, 0, top)).Length(), 1e-6);
    const auto arch = doc.anatomy().archDirectionsAt(own * ON_3dPoint(0, 0, 0));
    ASSERT_TRUE(arch);
    ON_3dVector buccal = arch->buccal - ON_DotProduct(arch->buccal, axis) * axis;
    buccal.Unitize();
    EXPECT_GT(ON_DotProduct(body * ON_3dVector(1, 0, 0), buccal), std::cos(std::numbers::pi / 6));
  }

  int scanBodyObjects(CTarveluneDoc& doc) {
    return static_cast<int>(doc.session().model().findObjectsByName("ScanBody").size());
  }

  ScopedImplantEnvironment environment;
  std::unique_ptr<oxaScanBodyRegistry> registry;
  WithImplants application;
  test::ViewedDocument viewed;
};

TEST_F(ScanBodiesOnThePhantom,
       EachImplantShowsItsBodyWhereTheRealOneSitsThroughChangesAndReopening) {
  ImplantPlanner& planner = viewed.doc.implants();
  // The default of the Straight series, and the Tapered one's own.
  oxaImplant* straight = planner.insertImplantFromDescription(3, 5, kSampleImplant);
  oxaImplant* tapered = planner.insertImplantFromDescription(3, 6,
                                                             {.company = kSample,
                                                              .series = "Tapered",
                                                              .diameter = "4.5",
                                                              .length = "10.0",
                                                              .orderCode = "SMP-TP-45-100"});
  ASSERT_TRUE(straight && tapered);
  for (const oxaImplant* implant : {straight, tapered}) {
    ASSERT_TRUE(implant->getScanBody());
    EXPECT_EQ(implant->getScanBody()->getName(), "SMP-SB-IMPLANT");
    expectSeated(viewed.doc, *implant);
  }
  EXPECT_EQ(scanBodyObjects(viewed.doc), 2);

  // Two changes of body leave one surface an implant, none left behind.
  ASSERT_TRUE(registry->setImplantScanBodyID(*straight, "No Scanbody"));
  EXPECT_EQ(scanBodyObjects(viewed.doc), 1);
  ASSERT_TRUE(straight->setScanBodyByName("SMP-SB-IMPLANT"));
  EXPECT_EQ(scanBodyObjects(viewed.doc), 2);
  expectSeated(viewed.doc, *straight);

  // The planning's scan posts hold each body where it is shown, closed.
  const test::ScratchFolder files;
  const QString path = QString::fromStdString((files / "plan-scanposts.stl").string());
  ASSERT_TRUE(viewed.doc.exports().exportScanPostsStl(path, "plan", nullptr));
  const std::string component =
      (files / "Components of plan-scanposts.stl" / "ScanBody 35-plan.stl").string();
  ASSERT_TRUE(QFile::exists(QString::fromStdString(component)));
  CFlatMesh exported;
  ASSERT_TRUE(exported.readStl(component));
  EXPECT_TRUE(test::judgeWithVtk(exported).isSolid()) << test::judgeWithVtk(exported);
  const ON_Xform shownAt =
      getObjectUserDataXform(planner.catalogueAbutments().findScanBodyObject(*straight));
  const CFlatMesh* own = straight->getScanBody()->getMesh();
  const Box3f& box = exported.getBoundingBox();
  double lowest = 1e9, farthest = -1e9;
  for (const Point3f& v : own->vertices()) {
    const ON_3dPoint placed = shownAt * ON_3dPoint(v.x(), v.y(), v.z());
    lowest = std::min(lowest, placed.z);
    farthest = std::max(farthest, placed.x);
  }
  EXPECT_NEAR(box.min.z(), lowest, 1e-3);
  EXPECT_NEAR(box.max.x(), farthest, 1e-3);

  // Saved and opened again: the same bodies on the same places, and no second surface.
  environment.observer = nullptr;
  const test::ScratchFolder store;
  const auto later = viewed.reopen(store.path());
  connect(*later);
  EXPECT_EQ(scanBodyObjects(later->doc), 2);
  for (oxaImplant* implant : later->doc.implants().getImplants()) {
    implant->updateScanBody(true);
    ASSERT_TRUE(implant->getScanBody());
    EXPECT_EQ(implant->getScanBody()->getName(), "SMP-SB-IMPLANT");
    expectSeated(later->doc, *implant);
  }
  EXPECT_EQ(scanBodyObjects(later->doc), 2);
}

// A catalogue body whose mesh does not read stays the implant's choice, by name, but is neither
// shown nor written for the lab: no body stands where it would not sit. The export says that the
// file lacks it, where the lab would take the implant for one planned without a body.
TEST_F(ScanBodiesOnThePhantom, ABodyWhoseMeshDoesNotReadIsNeitherShownNorExported) {
  oxaImplant* implant = implantWithBodyFile("X'00112233445566778899'");
  ASSERT_TRUE(implant && implant->getScanBody());
  EXPECT_EQ(implant->getScanBody()->getName(), "SMP-SB-IMPLANT");
  EXPECT_FALSE(implant->getScanBody()->hasModel());
  viewed.doc.display().setShowScanBody(true);
  EXPECT_EQ(scanBodyObjects(viewed.doc), 0);

  const test::ScratchFolder files;
  const QString path = QString::fromStdString((files / "plan-scanposts.stl").string());
  viewed.prompts.shown.clear();
  EXPECT_TRUE(viewed.doc.exports().exportScanPostsStl(path, "plan", nullptr));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(
      (files / "Components of plan-scanposts.stl" / "ScanBody 35-plan.stl").string())));
  ASSERT_EQ(viewed.prompts.shown.size(), 1u) << viewed.prompts.text();
  EXPECT_EQ(viewed.prompts.shown[0].icon, QMessageBox::Warning);
  EXPECT_EQ(viewed.prompts.text(), "The scan body of implant 35 (SMP-SB-IMPLANT) is not in " +
                                       QDir::toNativeSeparators(path).toStdString() +
                                       ": its mesh could not be read.");
}

// A catalogue body whose file names a vertex that it lacks reads with a polygon left out: the
// scan posts file holds the body with its hole, and the export says so, where the lab would take
// it for a whole one.
TEST_F(ScanBodiesOnThePhantom, ABodyThatLostPolygonsOnReadingIsExportedAsHoled) {
  // The last index of the last polygon, beyond every vertex.
  oxaImplant* implant =
      implantWithBodyFile("CAST(substr(polfile, 1, length(polfile) - 4) || X'FFFFFF7F' AS BLOB)");
  ASSERT_TRUE(implant && implant->getScanBody());
  ASSERT_TRUE(implant->getScanBody()->hasModel());
  EXPECT_EQ(implant->getScanBody()->leftOutPolygons(), 1);

  const test::ScratchFolder files;
  const QString path = QString::fromStdString((files / "plan-scanposts.stl").string());
  viewed.prompts.shown.clear();
  EXPECT_TRUE(viewed.doc.exports().exportScanPostsStl(path, "plan", nullptr));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(
      (files / "Components of plan-scanposts.stl" / "ScanBody 35-plan.stl").string())));
  ASSERT_EQ(viewed.prompts.shown.size(), 1u) << viewed.prompts.text();
  EXPECT_EQ(viewed.prompts.shown[0].icon, QMessageBox::Warning);
  EXPECT_EQ(viewed.prompts.text(),
            "The scan body of implant 35 (SMP-SB-IMPLANT, 1 polygon(s) left out) has holes in " +
                QDir::toNativeSeparators(path).toStdString() +
                ": part of its mesh could not be read.");
}

// The coronal view and the panorama share the bodies' box widgets: a body shown while the panorama
// is up shows there only on request, and in the coronal view once the panorama closes.
TEST_F(ScanBodiesOnThePhantom, ABodyFollowsThePanoramasSwitchAndComesBackInTheCoronalView) {
  CTarveluneDoc& doc = viewed.doc;
  doc.workflow().setStepState(Occlusion, kStepApproved);
  doc.runGuiCommand(SetOPGView, kCommandOn);
  ASSERT_TRUE(doc.sliceViews().getPanoramaView());
  const oxaImplant* implant = doc.implants().insertImplantFromDescription(3, 5, kSampleImplant);
  ASSERT_TRUE(implant);
  doc.display().setShowScanBody(true);
  oxaPolyData* body = doc.implants().catalogueAbutments().findScanBodyObject(*implant);
  ASSERT_TRUE(body);
  expectToFollowThePanoramasSwitchAndComeBack(*body);
}

// A catalogue abutment is a surface on the implant as its scan body is, and shares their road.
TEST_F(ScanBodiesOnThePhantom, ACatalogueAbutmentFollowsThePanoramasSwitchAndComesBack) {
  sql(R"(INSERT INTO abutment (id, company_id, series, order_code, axis, color) VALUES
           (901, 1, 'S', 'ABU-PAN', '0 0 0 0 0 1', '10,20,30');
         INSERT INTO abutment_model SELECT 901, polfile FROM sleeve_model LIMIT 1)");
  CTarveluneDoc& doc = viewed.doc;
  doc.workflow().setStepState(Occlusion, kStepApproved);
  doc.runGuiCommand(SetOPGView, kCommandOn);
  ASSERT_TRUE(doc.sliceViews().getPanoramaView());
  oxaImplant* implant = doc.implants().insertImplantFromDescription(3, 5, kSampleImplant);
  ASSERT_TRUE(implant);
  implant->setOrderCodeAbutment("ABU-PAN");
  ASSERT_TRUE(doc.implants().catalogueAbutments().buildAbutment(implant));
  oxaPolyData* abutment = doc.implants().catalogueAbutments().findAnchorPolyDataOf(*implant);
  ASSERT_TRUE(abutment);
  expectToFollowThePanoramasSwitchAndComeBack(*abutment);
}

// A new version takes the objects along, and the version left gets copies with new ids: its scan
// bodies named the implants that had moved on, and entering it again built a second body on each
// of its own implants, which a save then wrote into it.
TEST_F(ScanBodiesOnThePhantom, AVersionLeftKeepsOneBodyOnEachOfItsImplants) {
  oxaDocument& model = viewed.session.model();
  model.addVersionLayer(0, "Version 1", "me");
  ASSERT_TRUE(viewed.doc.implants().insertImplantFromDescription(3, 5, kSampleImplant));
  viewed.doc.storage().dialogs().askVersionComment = [](const QString&) { return "moved"; };
  viewed.prompts.answers.push_back(QMessageBox::No);
  viewed.doc.storage().versions().saveAsNewVersion();
  ASSERT_EQ(model.versionCount(), 3);
  for (const int version : {1, 2, 1}) {
    SCOPED_TRACE(version);
    ASSERT_TRUE(viewed.doc.storage().versions().switchToVersion(version));
    const std::vector<oxaImplant*> implants = viewed.doc.implants().getImplants();
    ASSERT_EQ(implants.size(), 1u);
    const auto current = model.getPolyDataList(Scope::CurrentVersion);
    EXPECT_EQ(std::ranges::count_if(current,
                                    [](const oxaPolyData* surface) {
                                      return getObjectUserDataName(surface).starts_with("ScanBody");
                                    }),
              1);
    // The body that the implant finds is the one of its own version.
    oxaPolyData* body =
        viewed.doc.implants().catalogueAbutments().findScanBodyObject(*implants.front());
    EXPECT_TRUE(std::ranges::find(current, body) != current.end());
  }
}

}  // namespace
