#include "planning/startup/vendor_case_import.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "anatomy/nerves/nerve.h"
#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/dicom/dicom_dialog.h"
#include "implants/implant.h"
#include "imports/vendor/vendor_case.h"
#include "imports/vendor/wendelholm_data.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/array_attributes.h"
#include "planning/case/case_session.h"
#include "planning/implants/implant_planner.h"
#include "planning/startup/startup_import.h"
#include "planning/startup/vendor_implants.h"
#include "tests/imports/export_fixture.h"
#include "tests/planning/implant_step.h"
#include "tests/planning/viewed_document.h"
#include "widgets/arch/occlusion_spline_widget.h"

namespace {

using namespace test;

/// The vendor's export in the folder, with the DICOM series beside it, imported into a case of
/// the lower jaw.
bool importForTheLowerJaw(ViewedDocument& viewed, const ScratchFolder& folder) {
  const QString directory = QString::fromStdString(folder.path());
  const std::string series = findDicomSeries(folder / "dicom")->series.at(0).uid;
  viewed.session.setCurrentJaw(1);
  return importPrentixCase(viewed.doc,
                           {.mode = "wendelholm", .directory = directory, .seriesId = series});
}

TEST(VendorCaseImport, StartBringsTheVendorsPlanningToItsVolume) {
  ScratchFolder folder;
  phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), folder / "dicom");
  writeVendorExport(folder.path());
  ViewedDocument viewed;
  ASSERT_TRUE(importForTheLowerJaw(viewed, folder));
  oxaDocument& model = viewed.session.model();
  EXPECT_NE(model.findObjectByName("CommonLJ"), nullptr);
  EXPECT_NE(model.findObjectByName("Antagonist"), nullptr);
  EXPECT_NE(model.findObjectByName("Crown-11"), nullptr);
  EXPECT_TRUE(hasWendelholmJson(model));

  // One nerve a canal, each ending where its own canal ends (markers are stored as floats).
  const auto& canals = findWendelholmData(model)->getParsedCase()->canals();
  ASSERT_EQ(canals.size(), 2u);
  for (const auto& [side, canal] : {std::pair{1, &canals[1]}, {0, &canals[0]}}) {
    SCOPED_TRACE(side);
    const auto markers = viewed.doc.nerves().getNerve(side)->markerPositions();
    ASSERT_GE(markers.size(), 2u);
    const auto& first = canal->points.front();
    const auto& last = canal->points.back();
    EXPECT_LT(distanceBetween(markers.front(), Point3d(first.x, first.y, first.z)), 1e-5);
    EXPECT_LT(distanceBetween(markers.back(), Point3d(last.x, last.y, last.z)), 1e-5);
  }
}

// The vendor's arch reaches the arch of the case and is saved with it; the widgets' own handles
// do not take its place.
TEST(VendorCaseImport, TheVendorsArchIsTheCasesArchThroughItsSave) {
  ScratchFolder folder;
  phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), folder / "dicom");
  writeVendorExport(folder.path());
  // The panoramic surface's course, from the patient's right to the left.
  std::string surface = "<PanoramicSurfaces><PanoramicSurface><Coordinates>\n";
  for (int x = -24; x <= 24; x += 6) {
    surface += "<Coordinate><X>" + std::to_string(x) + "</X><Y>" +
               std::to_string(-28 + x * x / 24.0) + "</Y></Coordinate>\n";
  }
  surface += "</Coordinates></PanoramicSurface></PanoramicSurfaces>\n";
  const std::filesystem::path manifest = folder / "data/Export.xml";
  std::string xml = readBytes(manifest);
  xml.insert(xml.find("    </Analysis>"), surface);
  writeBytes(manifest, xml);
  ViewedDocument viewed;
  ASSERT_TRUE(importForTheLowerJaw(viewed, folder));
  oxaDocument& model = viewed.session.model();
  const auto vendors = findWendelholmData(model)->getBiteSplinePoints();
  ASSERT_EQ(vendors.size(), 3u);
  // On the arch as shown, then as saved and opened again.
  const auto later = viewed.reopen(folder / "saved");
  for (const ViewedDocument* run : {&viewed, later.get()}) {
    const oxaSplineWidgetOcclusion* spline = run->doc.anatomy().getOcclusionSplineWidget(1);
    ASSERT_NE(spline, nullptr);
    for (const auto& [name, point] : vendors) {
      SCOPED_TRACE(name);
      const auto stored =
          getCaseTriple(run->session.model(), AttributeKey(QString::fromStdString(name)));
      ASSERT_TRUE(stored);
      const Point3d handle = spline->handle(name.back() - '0');
      for (const Point3d& at : {*stored, handle}) {
        EXPECT_NEAR(at.x(), point[0], 1e-6);
        EXPECT_NEAR(at.y(), point[1], 1e-6);
      }
    }
  }
}

TEST(VendorCaseImport, AManifestThatCannotBeReadAddsNothingAndSaysWhy) {
  ScratchFolder folder;
  writeVendorExport(folder.path(), "<Length>ten</Length>");
  ViewedDocument viewed;
  const std::size_t before = viewed.session.model().m_object_table.size();
  EXPECT_FALSE(importWendelholmCase(viewed.doc, QString::fromStdString(folder.path()), 1));
  EXPECT_EQ(viewed.session.model().m_object_table.size(), before);
  EXPECT_THAT(viewed.prompts.text(), testing::HasSubstr("Length"));
}

}  // namespace

namespace {

class VendorCaseImportImplants : public ImplantStep {
 protected:
  /// The fixture's export with its implant made an article of the sample catalogue, or not.
  QString writeExport(const std::string& orderCode) {
    writeVendorExport(folder.path());
    std::string xml = readBytes(folder / "data/Export.xml");
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"Tolva4.0x10", orderCode},
                                   {"Kastrel medical", kSample}}) {
      xml.replace(xml.find(from), from.size(), to);
    }
    writeBytes(folder / "data/Export.xml", xml);
    return QString::fromStdString(folder.path());
  }

  ScratchFolder folder;
};

TEST_F(VendorCaseImportImplants, StandsAtItsToothWhereTheVendorsMeshStandsWithTheVendorsData) {
  ASSERT_TRUE(importWendelholmCase(doc, writeExport("SMP-ST-40-100"), kLowerJaw));
  oxaImplant* implant = doc.implants().findImplantByPosition(3, 6);
  ASSERT_NE(implant, nullptr) << prompts.text();
  EXPECT_EQ(implant->getOrderCode(), "SMP-ST-40-100");

  const ON_Xform truth = vendorImplantPlacement();
  const ON_Xform placed = getObjectUserDataXform(&implant->mesh);
  // The implant's origin is its platform, 1.5 mm below the vendor mesh's coronal end.
  EXPECT_LT((placed * ON_3dPoint(0, 0, 0)).DistanceTo(truth * ON_3dPoint(0, 0, -1.5)), 0.05);
  const ON_3dVector axis = placed * ON_3dVector(0, 0, 1);
  const ON_3dVector truthAxis = truth * ON_3dVector(0, 0, 1);
  EXPECT_NEAR(axis.x * truthAxis.x + axis.y * truthAxis.y + axis.z * truthAxis.z, 1, 1e-6);
  QString length;
  ASSERT_TRUE(getStringAttribute(implant, length, "Wendelholm3d_Length"));
  EXPECT_EQ(length, "10.00");
  QString apical;
  ASSERT_TRUE(getStringAttribute(implant, apical, "Wendelholm3d_ApicalDiameter"));
  EXPECT_EQ(apical, "2.00");
}

// The vendor's implant mesh is round, so the fit leaves its turn about the axis to chance; the
// arch of the panoramic points sets it.
TEST_F(VendorCaseImportImplants, TurnsAboutItsAxisSoThatItsXAxisFollowsThePanoramicArch) {
  const QString exportFolder = writeExport("SMP-ST-40-100");
  // The arch y = -15.59 - 0.04 x^2 through the implant's coronal end (10.5, -20), drawn every 2 mm.
  std::string arch =
      "<PanoramicSurfaces><PanoramicSurface><Position>0</Position><Height>20</Height>"
      "<Coordinates>";
  for (int x = -30; x <= 30; x += 2) {
    arch += "<Coordinate><X>" + std::to_string(x) + "</X><Y>" +
            std::to_string(-15.59 - 0.04 * x * x) + "</Y></Coordinate>";
  }
  arch += "</Coordinates></PanoramicSurface></PanoramicSurfaces>\n";
  std::string xml = readBytes(folder / "data/Export.xml");
  xml.insert(xml.find("      <Canals>"), arch);
  writeBytes(folder / "data/Export.xml", xml);

  ASSERT_TRUE(importWendelholmCase(doc, exportFolder, kLowerJaw));
  oxaImplant* implant = doc.implants().findImplantByPosition(3, 6);
  ASSERT_NE(implant, nullptr) << prompts.text();
  const ON_Xform placed = getObjectUserDataXform(&implant->mesh);
  // numpy: the platform (10.5, -19.7395, 1.5228) has its foot on the arch at x = 10.3723, where
  // the arch runs along (0.76956, -0.63857, 0) away from its middle; across the implant's axis
  // (0, -sin 10, cos 10) that is (0.77433762, -0.62315943, -0.10987982).
  const ON_3dVector x = placed * ON_3dVector(1, 0, 0);
  const double cosine = x.x * 0.77433762 + x.y * -0.62315943 + x.z * -0.10987982;
  EXPECT_LT(std::acos(std::min(1.0, cosine)) * 180 / std::numbers::pi, 0.1);
  const ON_3dVector axis = placed * ON_3dVector(0, 0, 1);
  const ON_3dVector truthAxis = vendorImplantPlacement() * ON_3dVector(0, 0, 1);
  EXPECT_NEAR(axis.x * truthAxis.x + axis.y * truthAxis.y + axis.z * truthAxis.z, 1, 1e-6);
}

// The start from an export imports it into a volume that is no case yet.
TEST_F(VendorCaseImportImplants, ArriveInAVolumeThatIsNoCaseYet) {
  session.setMode(kViewingMode, false, false);
  ASSERT_TRUE(importWendelholmCase(doc, writeExport("SMP-ST-40-100"), kLowerJaw));
  EXPECT_NE(doc.implants().findImplantByPosition(3, 6), nullptr) << prompts.text();
  EXPECT_EQ(session.getMode(), kViewingMode);
  EXPECT_FALSE(session.isEditable());
}

TEST_F(VendorCaseImportImplants, AnArticleThatNothingInTheCatalogueStandsForIsNamed) {
  ASSERT_TRUE(importWendelholmCase(doc, writeExport("NOT-IN-CATALOGUE"), kLowerJaw));
  EXPECT_EQ(doc.implants().findImplantByPosition(3, 6), nullptr);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("36-NOT-IN-CATALOGUE"));
}

// Planning one tooth twice is the export's fault: the first implant stays, the second is named, and
// the count is of what the case holds.
TEST_F(VendorCaseImportImplants, ASecondImplantAtATakenToothIsNamedAndNotCounted) {
  const QString exportFolder = writeExport("SMP-ST-40-100");
  std::string xml = readBytes(folder / "data/Export.xml");
  const std::size_t begin = xml.find("        <Implant>");
  const std::size_t end = xml.find("</Implant>\n") + std::string("</Implant>\n").size();
  std::string second = xml.substr(begin, end - begin);
  second.replace(second.find("SMP-ST-40-100"), 13, "SMP-ST-40-080");
  xml.insert(end, second);
  writeBytes(folder / "data/Export.xml", xml);

  QStringList problems;
  ASSERT_TRUE(readWendelholmCase(session.model(), exportFolder, problems));
  Wendelholm::oxaWendelholmData& data = *findWendelholmData(session.model());
  ASSERT_EQ(data.getParsedCase()->implants().size(), 2u);
  EXPECT_EQ(importWendelholmImplants(doc, data, problems), 1);
  ASSERT_EQ(doc.implants().getImplants().size(), 1u);
  EXPECT_EQ(doc.implants().findImplantByPosition(3, 6)->getOrderCode(), "SMP-ST-40-100");
  EXPECT_THAT(problems.join('\n').toStdString(),
              testing::HasSubstr("Implant 36-SMP-ST-40-080: tooth 36 holds an implant already"));
}

// A generic cylinder of other sizes would plan a shorter drill and hide a nerve in its path.
TEST_F(VendorCaseImportImplants, NoGenericImplantOfOtherSizesStandsInForTheVendorsOne) {
  addImplant("Generic", "Cylinder", "GEN-40-80", 4, 8);
  open();
  const QString folder = writeExport("NOT-IN-CATALOGUE");
  std::string xml = readBytes(this->folder / "data/Export.xml");
  xml.replace(xml.find("<Length>10</Length>"), 19, "<Length>16</Length>");
  writeBytes(this->folder / "data/Export.xml", xml);

  ASSERT_TRUE(importWendelholmCase(doc, folder, kLowerJaw));
  EXPECT_EQ(doc.implants().findImplantByPosition(3, 6), nullptr);
  // 16 mm less the 1.5 mm above the platform.
  EXPECT_THAT(prompts.text(), testing::HasSubstr("36-NOT-IN-CATALOGUE"));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("4.00 by 14.50 mm"));
}

}  // namespace
