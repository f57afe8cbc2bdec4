#include <gmock/gmock.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkSTLReader.h>
#include <QRegularExpression>

#include <tuple>

#include "guide/compute/element_geometry.h"
#include "guide/compute/guide_computation.h"
#include "guide/mucosa/mucosa_support.h"
#include "kernel/mesh/flat_mesh.h"
#include "tests/guide/phantom_design.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_files.h"
#include "tests/support/vtk_verdict.h"

namespace {

using namespace test;

/// Picked on the cheek's side of the front teeth and their gums, round the buccal wire.
GuideElementSnapshot mucosaUnderTheWire(const CFlatMesh& scan) {
  GuideElementSnapshot plate = element(MucosaSupport, "MucosaSupport-1", {1, 0, 1, 2.2});
  const double along = 0.5 * (alongOf(31) + alongOf(32));
  for (int k = 0; k < 16; ++k) {
    const double around = 2 * std::numbers::pi * k / 16;
    addPick(scan, plate, along + 4 * std::cos(around), 1, -6.5 + 2 * std::sin(around));
  }
  return plate;
}

vtkSmartPointer<vtkPolyData> throughStl(const CFlatMesh& mesh) {
  const ScratchFolder folder;
  EXPECT_TRUE(mesh.writeBinaryStl(folder / "mesh.stl"));
  vtkNew<vtkSTLReader> reader;
  reader->SetFileName((folder / "mesh.stl").c_str());
  reader->Update();
  return reader->GetOutput();
}

/// By VTK's signed distance to the scan, over the vertices within 3 mm of it.
double nearestToTheScan(const CFlatMesh& mesh, const CFlatMesh& scan) {
  vtkNew<vtkImplicitPolyDataDistance> distance;
  distance->SetInput(throughStl(scan));
  vtkSmartPointer<vtkPolyData> read = throughStl(mesh);
  double nearest = 1e9;
  for (vtkIdType i = 0; i < read->GetNumberOfPoints(); ++i) {
    const double d = distance->EvaluateFunction(read->GetPoint(i));
    if (std::abs(d) < 3) nearest = std::min(nearest, d);
  }
  return nearest;
}

/// The warnings of a design without implants beside the one that its template has no bore, which
/// these tests' designs leave out on purpose.
std::vector<QString> besideTheMissingBore(const GuideResult& result) {
  std::vector<QString> rest = result.warnings;
  std::erase_if(rest, [](const QString& w) { return w.startsWith("The template has no bore:"); });
  return rest;
}

void expectNoWarnings(const GuideResult& result) {
  for (const QString& warning : besideTheMissingBore(result))
    ADD_FAILURE() << warning.toStdString();
}

TEST(GuideParts, AMucosalPlateJoinsTheTemplateAndKeepsClearOfTheJaw) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  GuideSnapshot design = phantomDesign(scan);
  GuideObserver observer;
  const GuideResult without = computeGuideMesh(design, observer);
  ASSERT_TRUE(without.ok()) << without.message.toStdString();

  design.elements.push_back(mucosaUnderTheWire(*scan));
  ASSERT_EQ(design.elements.back().points.size(), 16u);
  const GuideResult with = computeGuideMesh(design, observer);
  ASSERT_TRUE(with.ok()) << with.message.toStdString();
  expectNoWarnings(with);
  const Verdict plain = judgeWithVtk(*without.templateMesh),
                plated = judgeWithVtk(*with.templateMesh);
  EXPECT_TRUE(plated.isSolid()) << plated;
  EXPECT_EQ(plated.parts, 1);
  EXPECT_GT(plated.volume, plain.volume + 40);
  // Also in the fold of the scan's facets where the gum meets the front teeth.
  EXPECT_GT(nearestToTheScan(*with.templateMesh, *scan), 0.95 * kMucosaClearance);
}

TEST(GuideParts, ASupportWithoutABoundaryIsNamedAndLeftOut) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  GuideSnapshot design = phantomDesign(scan);
  GuideElementSnapshot single = mucosaUnderTheWire(*scan);
  single.points.resize(1);
  design.elements.push_back(single);
  GuideObserver observer;
  const GuideResult result = computeGuideMesh(design, observer);
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_THAT(result.warnings[0].toStdString(), testing::HasSubstr("MucosaSupport-1"));
}

TEST(GuideParts, APlateThatCannotBeMadeIsNamedWithTheReason) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  GuideSnapshot design = phantomDesign(scan);
  GuideElementSnapshot away = mucosaUnderTheWire(*scan);
  for (GuidePoint& point : away.points) point.position += Vec3d(0, -60, 0);
  design.elements.push_back(away);
  GuideObserver observer;
  const GuideResult result = computeGuideMesh(design, observer);
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_THAT(result.warnings[0].toStdString(),
              testing::StartsWith("MucosaSupport-1: The mucosal support could not be calculated."));
  EXPECT_THAT(result.warnings[0].toStdString(),
              testing::HasSubstr("(the curve cannot be cut out of the scan"));
}

// A thin plate on the gum below the molars joins nothing, and with the scan's fine facets cut out
// it has more polygons than a template of one wire: the template still stays, and the plate is
// named as left out.
TEST(GuideParts, ALoosePlateOfManyPolygonsDoesNotReplaceTheTemplate) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  GuideSnapshot design = phantomDesign(scan, {.clamp = false, .arch = false, .implants = false});
  std::erase_if(design.elements, [](const auto& e) { return e.kind == LingualWire; });
  GuideObserver observer;
  const GuideResult wire = computeGuideMesh(design, observer);
  ASSERT_TRUE(wire.ok()) << wire.message.toStdString();
  expectNoWarnings(wire);

  GuideElementSnapshot plate = element(MucosaSupport, "MucosaSupport-1", {1, 0, 1, 0.8});
  for (int k = 0; k < 16; ++k) {
    const double around = 2 * std::numbers::pi * k / 16;
    addPick(*scan, plate, alongOf(36) + 9 * std::cos(around), 1, -12.5 + 3 * std::sin(around));
  }
  design.elements.push_back(plate);
  const GuideResult result = computeGuideMesh(design, observer);
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  const std::vector<QString> warnings = besideTheMissingBore(result);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].toStdString(),
            "MucosaSupport-1 is not joined to the template and was left out.");
  const CFlatMesh loose =
      *computeMucosaSupport(*scan, *buildMucosaBoundaryCurve(plate), 0.8, design.workingDirection)
           .solid;
  EXPECT_GT(loose.getNumberOfPolygons(), wire.templateMesh->getNumberOfPolygons());
  const Verdict kept = judgeWithVtk(*result.templateMesh);
  EXPECT_EQ(kept.parts, 1);
  EXPECT_NEAR(kept.volume, judgeWithVtk(*wire.templateMesh).volume, 1e-6 * kept.volume);
}

// Without the arch, the clamp and the sleeve supports nothing joins the two wires.
TEST(GuideParts, AWireThatJoinsNothingIsNamedAsLeftOut) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  const GuideSnapshot design =
      phantomDesign(scan, {.clamp = false, .arch = false, .implants = false});
  GuideObserver observer;
  const GuideResult result = computeGuideMesh(design, observer);
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  EXPECT_THAT(besideTheMissingBore(result),
              testing::ElementsAre(QString("The oral wire is not joined to the template and was "
                                           "left out.")));
  EXPECT_EQ(judgeWithVtk(*result.templateMesh).parts, 1);
}

// An oral wire whose last point is picked on the cheek's side of 45 runs through the tooth, and
// the scan cuts its end off: the warning names the wire's end and what to change, where it was
// one of many loose parts.
TEST(TemplateAdvice, AWireEndThatTheScanCutsOffIsNamedWithWhatToChange) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  GuideSnapshot design = phantomDesign(scan, {.clamp = false, .arch = false});
  std::erase_if(design.elements, [](const auto& e) { return e.kind == BuccalWire; });
  // From 44 to 37 on the tongue's side, then on 45's cheek side.
  GuideElementSnapshot& oral = design.elements.front();
  oral.points.erase(oral.points.begin(), oral.points.begin() + 3);
  std::ranges::reverse(oral.points);
  addPick(*scan, oral, alongOf(45), 1, -3.5);
  GuideObserver observer;
  const GuideResult result = computeGuideMesh(design, observer);
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  const auto end = std::ranges::find_if(
      result.warnings, [](const QString& warning) { return warning.startsWith("The end of"); });
  ASSERT_NE(end, result.warnings.end()) << testing::PrintToString(result.warnings);
  EXPECT_THAT(end->toStdString(),
              testing::MatchesRegex("The end of the oral wire, [0-9.]+ mm below the tips of the "
                                    "teeth, is cut off from the template where the wire runs "
                                    "through the model scan, and was left out \\([0-9.]+ mm³\\): "
                                    "move the wire's last points .*"));
  // What else went loose are the cut's slivers.
  for (const QString& warning : result.warnings) {
    if (warning.contains("loose part")) {
      EXPECT_THAT(warning.toStdString(), testing::HasSubstr("of 0.0"));
    }
  }
  EXPECT_EQ(judgeWithVtk(*result.templateMesh).parts, 1);
}

/// A sheet across the whole jaw at the height z, facing up.
std::shared_ptr<CFlatMesh> sheetAt(float z) {
  auto sheet = std::make_shared<CFlatMesh>(gridMesh(60));
  for (int vertex = 0; vertex < sheet->getNumberOfVertices(); ++vertex)
    sheet->setVertex(vertex, 2.5f * sheet->getVertex(vertex) + Point3f(-75, -70, z));
  return sheet;
}

/// What the wires of the design gain in volume when they are widened along a reduction surface,
/// each built alone and measured by VTK.
double wideningOfTheWires(const GuideSnapshot& design) {
  double gained = 0;
  for (const GuideElementSnapshot& wire : design.elements) {
    if (wire.kind != BuccalWire && wire.kind != LingualWire) continue;
    const ElementBuild plain = buildElementGeometry(wire, {.final = true});
    const ElementBuild wide = buildElementGeometry(wire, {.final = true, .reductionSurface = true});
    EXPECT_TRUE(plain.mesh && wide.mesh) << wire.name;
    if (plain.mesh && wide.mesh)
      gained += judgeWithVtk(*wide.mesh).volume - judgeWithVtk(*plain.mesh).volume;
  }
  return gained;
}

/// The design split at the height z, with a pin at each of the phantom's implants.
GuideSnapshot splitAt(GuideSnapshot design, float z) {
  design.reductionSurface = sheetAt(z);
  const phantom::ImplantSite& site = phantom::truth().implantSites.front();
  design.reductionOffset = int(1000 * (z - site.crest[2]) / site.axis[2]);
  for (const phantom::ImplantSite& each : phantom::truth().implantSites) {
    const double along = phantom::toArch(each.crest[0], each.crest[1]).along;
    design.connectorImplants.push_back(
        {{each.crest[0], each.crest[1], each.crest[2]},
         Vec3d(each.axis[0], each.axis[1], each.axis[2]).normalized(),
         toVec3d(phantom::archFrame(along).outward)});
  }
  return design;
}

// A surface that passes the template by, far below or far above it, says on which side and how
// far to move it; inserted anew with the elevation that it names, it splits the template.
TEST(TemplateAdvice, ASurfaceThatPassesTheTemplateByNamesTheElevationThatCutsIt) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  const GuideSnapshot design = phantomDesign(scan);
  const phantom::ImplantSite& site = phantom::truth().implantSites.front();
  GuideObserver observer;
  const QRegularExpression advised(
      QStringLiteral("an elevation about ([0-9.]+)(?: to ([0-9.]+))? mm (larger|smaller)"));
  for (const auto& [height, side, sense] :
       {std::tuple{-30.0f, "It passes below the template", "larger"},
        {30.0f, "It passes above the template", "smaller"}}) {
    SCOPED_TRACE(height);
    const GuideResult passing = computeGuideMesh(splitAt(design, height), observer);
    ASSERT_FALSE(passing.ok());
    EXPECT_THAT(passing.message.toStdString(),
                testing::AllOf(testing::HasSubstr("does not cut across the template"),
                               testing::HasSubstr(side)));
    const QRegularExpressionMatch told = advised.match(passing.message);
    ASSERT_TRUE(told.hasMatch()) << passing.message.toStdString();
    EXPECT_EQ(told.captured(3), sense);
    const double least = told.captured(1).toDouble();
    const double most = told.captured(2).isEmpty() ? least : told.captured(2).toDouble();
    const double shift = (told.captured(3) == "larger" ? 1 : -1) * (least + most) / 2;
    // The sheet is level: an elevation larger by s along the implant's unit axis raises it by s
    // times the axis' rise.
    const float z = height + float(shift * site.axis[2]);
    const GuideResult split = computeGuideMesh(splitAt(design, z), observer);
    EXPECT_TRUE(split.ok()) << "at z = " << z << ": " << split.message.toStdString();
  }
}

// Along a reduction surface the wires are widened, so the template that is split is larger than
// the one built without it. Split at two heights it is the same template, so its two parts add up
// to the same volume, which holds a part that is lost or counted twice at either height; and they
// add up to more than the template without the surface by no more than the wires gained.
TEST(GuideParts, ASplitTemplateIsTwoClosedPartsThatAddUpWithTheirConnectors) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  const GuideSnapshot design = phantomDesign(scan);
  GuideObserver observer;
  const GuideResult whole = computeGuideMesh(design, observer);
  ASSERT_TRUE(whole.ok()) << whole.message.toStdString();

  std::vector<double> sums;
  for (const float height : {-1.0f, -2.0f}) {
    SCOPED_TRACE("split at " + std::to_string(height));
    const GuideResult split = computeGuideMesh(splitAt(design, height), observer);
    ASSERT_TRUE(split.ok()) << split.message.toStdString();
    expectNoWarnings(split);
    ASSERT_TRUE(split.reductionGuide);
    const Verdict upper = judgeWithVtk(*split.templateMesh),
                  lower = judgeWithVtk(*split.reductionGuide);
    EXPECT_TRUE(upper.isSolid()) << upper;
    EXPECT_TRUE(lower.isSolid()) << lower;
    EXPECT_GT(upper.volume, 0);
    EXPECT_GT(lower.volume, 0);
    EXPECT_GT(split.templateMesh->getBoundingBox().min.z(), height - 2.5);
    EXPECT_LT(split.reductionGuide->getBoundingBox().max.z(), height + 2.5);
    sums.push_back(upper.volume + lower.volume);
  }
  ASSERT_EQ(sums.size(), 2u);
  EXPECT_NEAR(sums[0], sums[1], 0.02 * sums[0]);
  const double volume = judgeWithVtk(*whole.templateMesh).volume;
  const double gained = wideningOfTheWires(design);
  EXPECT_GT(sums[0], volume + 0.5 * gained);
  EXPECT_LT(sums[0], volume + gained + 0.02 * volume);

  // Parts that no pin joins are told of.
  GuideSnapshot unpinnedDesign = splitAt(design, -1);
  unpinnedDesign.connectorImplants.clear();
  const GuideResult unpinned = computeGuideMesh(unpinnedDesign, observer);
  ASSERT_TRUE(unpinned.ok()) << unpinned.message.toStdString();
  ASSERT_EQ(unpinned.warnings.size(), 1u);
  EXPECT_THAT(unpinned.warnings.front().toStdString(),
              testing::StartsWith("No pin joins the template and the reduction guide: none of the "
                                  "implants takes one"));
  // Cut high on the sleeve supports with no pin, the template is pieces that nothing holds on the
  // reduction guide, of which the warning of no pin said nothing; it says what to change.
  unpinnedDesign = splitAt(design, 1);
  unpinnedDesign.connectorImplants.clear();
  const GuideResult inPieces = computeGuideMesh(unpinnedDesign, observer);
  ASSERT_TRUE(inPieces.ok()) << inPieces.message.toStdString();
  const int pieces = judgeWithVtk(*inPieces.templateMesh).parts;
  EXPECT_GT(pieces, 1);
  EXPECT_THAT(inPieces.warnings,
              testing::Contains(QString("The reduction surface cuts the template into %1 pieces "
                                        "that no pin holds on the reduction guide: each would come "
                                        "loose from it. Insert the reduction surface anew "
                                        "with another elevation, which moves the cut and the "
                                        "pins, or delete it to compute the template without a "
                                        "reduction guide.")
                                    .arg(pieces)));
}

/// How near the template comes to the axis of the implant site, the axis taken as a line.
double nearestToTheAxis(const CFlatMesh& mesh, const phantom::ImplantSite& site) {
  const Vec3d crest(site.crest[0], site.crest[1], site.crest[2]);
  const Vec3d axis = Vec3d(site.axis[0], site.axis[1], site.axis[2]).normalized();
  double nearest = 1e9;
  for (const Point3f& vertex : mesh.vertices()) {
    const Vec3d from = Vec3d(Point3d(vertex)) - crest;
    nearest = std::min(nearest, (from - dot(from, axis) * axis).length());
  }
  return nearest;
}

// Split high on the sleeve supports, the template falls apart into the tops of the supports and
// the wires' pieces between them. With a pin at 46 alone, as where the other implants are minis,
// which get none, the pieces that no pin holds go, and the top of the support of 36 with them: its
// sleeve is then held by the reduction guide alone, and the template was calculated without a
// word of it. The support of 35 lies below the surface, in the reduction guide, and loses nothing.
TEST(TemplateAdvice, ASleeveSupportOnAPieceThatNoPinHoldsIsNamed) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  GuideSnapshot design = splitAt(phantomDesign(scan), 1);
  ASSERT_EQ(design.connectorImplants.size(), 3u);
  design.connectorImplants.resize(1);
  GuideObserver observer;
  const GuideResult result = computeGuideMesh(design, observer);
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  ASSERT_TRUE(result.reductionGuide);
  for (const phantom::ImplantSite& site : phantom::truth().implantSites) {
    SCOPED_TRACE(site.fdi);
    EXPECT_EQ(nearestToTheAxis(*result.templateMesh, site) < 5, site.fdi == 46);
    EXPECT_LT(nearestToTheAxis(*result.reductionGuide, site), 5);
  }
  EXPECT_THAT(result.sleevesLeftOut, testing::IsEmpty());
  const std::string told =
      "The sleeve support of tooth 36 lost what stood above the reduction "
      "surface with them: only the reduction guide holds its sleeve.";
  EXPECT_EQ(std::ranges::count_if(result.warnings,
                                  [&](const QString& warning) {
                                    return warning.startsWith(QString::fromStdString(told));
                                  }),
            1)
      << testing::PrintToString(result.warnings);
}

// A reduction surface above the template but at the wire of 44, where the one pin goes, and sunk
// deep under each sleeve support: it leaves every support whole on a piece of its own that no pin
// holds, and none of it in the reduction guide. Without a sleeve the template guides no drill, so
// it is refused with what to change.
TEST(TemplateAdvice, ASurfaceThatCutsEverySupportOffThePinsIsRefused) {
  const CapturedDiagnostics quiet;
  constexpr float kAtThePin = -3.5f;
  GuideSnapshot design = splitAt(phantomDesign(phantomScan()), kAtThePin);
  const phantom::ArchFrame at44 = phantom::archFrame(alongOf(44));
  auto sheet = std::make_shared<CFlatMesh>(*design.reductionSurface);
  for (int vertex = 0; vertex < sheet->getNumberOfVertices(); ++vertex) {
    const Point3f at = sheet->getVertex(vertex);
    const auto near = [&](double x, double y, double radius) {
      return std::hypot(at[0] - x, at[1] - y) < radius;
    };
    float z = near(at44.point.x(), at44.point.y(), 5) ? kAtThePin : 5;
    for (const phantom::ImplantSite& site : phantom::truth().implantSites) {
      if (near(site.crest[0], site.crest[1], 7)) z = -30;
    }
    sheet->setVertex(vertex, {at[0], at[1], z});
  }
  design.reductionSurface = sheet;
  // Its frame where the implants' are, with their axis: the elevation takes it to the surface.
  const phantom::ImplantSite& site = phantom::truth().implantSites.front();
  design.connectorImplants = {{{at44.point.x(), at44.point.y(), site.crest[2]},
                               Vec3d(site.axis[0], site.axis[1], site.axis[2]).normalized(),
                               toVec3d(at44.outward)}};
  GuideObserver observer;
  const GuideResult result = computeGuideMesh(design, observer);
  ASSERT_FALSE(result.ok()) << testing::PrintToString(result.warnings);
  EXPECT_THAT(result.message.toStdString(),
              testing::StartsWith("The template could not be split: the reduction surface cuts "
                                  "every sleeve support off what the pins hold, and without a "
                                  "sleeve the template guides no drill. Insert the reduction "
                                  "surface anew with a smaller elevation"));
  EXPECT_FALSE(result.templateMesh);
}

}  // namespace

namespace {

TEST(GuideParts, TheLabelIsEngravedAndLeavesTheTemplateClosed) {
  const CapturedDiagnostics diagnostics;
  const auto scan = phantomScan();
  GuideSnapshot design = phantomDesign(scan);
  design.label = "Dr. Zoë";
  // A bar from one side of the jaw to the other, long enough for the label.
  GuideElementSnapshot bar = element(Bridge, "Bridge-2", {2.0, 0, 2.0, 1});
  addPick(*scan, bar, alongOf(44), -1, -3.5);
  addPick(*scan, bar, alongOf(34), -1, -3.5);
  ASSERT_EQ(bar.points.size(), 2u);
  design.elements.push_back(bar);
  GuideObserver observer;
  const GuideResult labelled = computeGuideMesh(design, observer);
  ASSERT_TRUE(labelled.ok()) << labelled.message.toStdString();
  expectNoWarnings(labelled);
  // The engraving's subtraction reports its time.
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("nurbslib boolean"));
  const Verdict after = judgeWithVtk(*labelled.templateMesh);
  EXPECT_TRUE(after.isSolid()) << after;
  EXPECT_EQ(after.parts, 1);
}

// The label carries the case's id: a template without it, or with the label cut short, says so.
TEST(GuideParts, ALabelThatIsNotEngravedOrIsCutShortIsNamed) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  GuideSnapshot design = phantomDesign(scan);
  design.caseId = "T-1";
  GuideObserver observer;
  const GuideResult unlabelled = computeGuideMesh(design, observer);
  ASSERT_TRUE(unlabelled.ok()) << unlabelled.message.toStdString();
  EXPECT_THAT(unlabelled.warnings,
              testing::Contains(QString("The label is not engraved: the design has no arch of 8 "
                                        "mm or more to carry it.")));

  GuideElementSnapshot bar = element(Bridge, "Bridge-2", {2.0, 0, 2.0, 1});
  addPick(*scan, bar, alongOf(44), -1, -3.5);
  addPick(*scan, bar, alongOf(34), -1, -3.5);
  design.elements.push_back(bar);
  design.label = QString(80, 'W');
  const GuideResult cut = computeGuideMesh(design, observer);
  ASSERT_TRUE(cut.ok()) << cut.message.toStdString();
  ASSERT_EQ(cut.warnings.size(), 1u);
  EXPECT_TRUE(cut.warnings[0].startsWith("The label is cut to \"WWW"))
      << cut.warnings[0].toStdString();
  // At 0.8 mm a character and eight for the id, 80 of them need 70.4 mm.
  EXPECT_TRUE(
      cut.warnings[0].endsWith("whole, give the design an arch of 71 mm or more, or a "
                               "shorter label."))
      << cut.warnings[0].toStdString();
}

}  // namespace
