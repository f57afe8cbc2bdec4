#include <gmock/gmock.h>
#include <vtkClipClosedSurface.h>
#include <vtkContourTriangulator.h>
#include <vtkCutter.h>
#include <vtkMassProperties.h>
#include <vtkPlane.h>
#include <vtkPlaneCollection.h>
#include <vtkPolyData.h>
#include <vtkSTLWriter.h>
#include <vtkStripper.h>
#include <vtkTriangleFilter.h>

#include <QRegularExpression>

#include "analysis/tissue_volumes.h"
#include "casefile/meshes/mesh_conversions.h"
#include "implants/implant.h"
#include "kernel/base/box.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/tools/box_mesh.h"
#include "planning/analysis/studies.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/object_kinds.h"
#include "planning/implants/implant_planner.h"
#include "planning/import/importers.h"
#include "planning/objects/case_objects.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/workflow/workflow.h"
#include "tests/analysis/study_case.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/event_waits.h"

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

// A case of the phantom built as a user builds one: its CT, its scan, the arch on its teeth, an
// implant at 36, the bone surface of the CT, that surface brought in again as the earlier bone,
// and a second scan, raised by 0.5 mm, as the scan two months on.
class SoftTissueStudyOnPhantom : public testing::Test, public test::ViewedDocument {
 protected:
  static constexpr double kRaise = 0.5;

  SoftTissueStudyOnPhantom() {
    EXPECT_TRUE(QFile::copy(sampleCataloguePath(), qPath(folder / "catalogue.db")));
    catalogue = buildRepositories({}, prompts, qPath(folder / "catalogue.db"));
    environment.catalogue = &catalogue;
    environment.prompts = &prompts;
    session.setCurrentJaw(kLowerJaw);
    showPhantom();
    session.setMode(kEditingMode, false, false);
    layArchOnTeeth();
  }

  static QString qPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
  }

  void layArchOnTeeth() {
    const auto at = [](const phantom::Point& p) { return Point3d(p[0], p[1], p[2]); };
    const auto& teeth = phantom::truth().teeth;
    const auto crown = [&](const phantom::Tooth& tooth) {
      return 0.5 * (at(tooth.cusp) + at(tooth.neck));
    };
    const auto& arch = phantom::truth().arch;
    const Point3d front = at(arch[arch.size() / 2]);
    const Point3d right = front + 1.15 * (crown(teeth.front()) - front);
    const Point3d left = front + 1.15 * (crown(teeth.back()) - front);
    const double z = 0.5 * (right.z() + left.z());
    std::ostringstream text;
    text << "LowerJaw 1 ";
    for (const Point3d& p :
         {right.x() < left.x() ? right : left, front, right.x() < left.x() ? left : right})
      text << p.x() << ' ' << p.y() << ' ' << z << ' ';
    text << "-1 ";
    doc.anatomy().applyRemoteBiteSpline(text.str());
  }

  // Through the file chooser, as the user brings a scan in.
  bool importAs(const QString& name, const CFlatMesh& mesh) {
    const std::filesystem::path file = folder / (name.toStdString() + ".stl");
    EXPECT_TRUE(mesh.writeBinaryStl(file));
    prompts.files.push_back({qPath(file)});
    return doc.importers().importMeshFile(name, 0);
  }

  static CFlatMesh phantomScan(double raise) {
    phantom::Scan scan = phantom::makeScan({.scanToVolume = phantom::Pose{}});
    for (auto& vertex : scan.vertices) vertex[2] += static_cast<float>(raise);
    return test::meshOf(scan);
  }

  struct Plane {
    Point3d origin;
    Vec3d inward;
  };

  // The six faces of a box object, each with its normal into the box.
  static std::vector<Plane> facesOf(const oxaPolyData& box) {
    vtkPolyData* corners = box.getMesh();
    Point3d centre;
    for (vtkIdType i = 0; i < corners->GetNumberOfPoints(); ++i)
      centre += Point3d(corners->GetPoint(i));
    centre /= static_cast<double>(corners->GetNumberOfPoints());
    std::vector<Plane> faces;
    for (vtkIdType cell = 0; cell < corners->GetNumberOfCells(); ++cell) {
      vtkIdType count = 0;
      const vtkIdType* ids = nullptr;
      corners->GetCellPoints(cell, count, ids);
      const Point3d a(corners->GetPoint(ids[0])), b(corners->GetPoint(ids[1])),
          c(corners->GetPoint(ids[2]));
      Vec3d inward = cross(b - a, c - a).normalized();
      if (dot(inward, centre - a) < 0) inward = -inward;
      if (std::ranges::none_of(faces,
                               [&](const Plane& f) { return dot(f.inward, inward) > 0.999; }))
        faces.push_back({a, inward});
    }
    EXPECT_EQ(faces.size(), 6u);
    return faces;
  }

  // The volume of what of the closed surface lies inside the box, by VTK.
  static double volumeInsideByVtk(vtkPolyData* surface, const oxaPolyData& box) {
    vtkNew<vtkPlaneCollection> planes;
    for (const Plane& face : facesOf(box)) {
      vtkNew<vtkPlane> plane;
      plane->SetOrigin(face.origin.data());
      plane->SetNormal(face.inward.data());
      planes->AddItem(plane);
    }
    vtkNew<vtkTriangleFilter> triangles;
    triangles->SetInputData(surface);
    vtkNew<vtkClipClosedSurface> clip;
    clip->SetInputConnection(triangles->GetOutputPort());
    clip->SetClippingPlanes(planes);
    vtkNew<vtkMassProperties> mass;
    mass->SetInputConnection(clip->GetOutputPort());
    mass->Update();
    return mass->GetVolume();
  }

  // The area of the closed surface's section by the plane, by VTK.
  static double sectionAreaByVtk(vtkPolyData* surface, const Plane& at) {
    vtkNew<vtkPlane> plane;
    plane->SetOrigin(at.origin.data());
    plane->SetNormal(at.inward.data());
    vtkNew<vtkCutter> cutter;
    cutter->SetInputData(surface);
    cutter->SetCutFunction(plane);
    vtkNew<vtkStripper> loops;
    loops->SetInputConnection(cutter->GetOutputPort());
    vtkNew<vtkContourTriangulator> filled;
    filled->SetInputConnection(loops->GetOutputPort());
    vtkNew<vtkMassProperties> mass;
    mass->SetInputConnection(filled->GetOutputPort());
    mass->Update();
    return mass->GetSurfaceArea();
  }

  const oxaPolyData* named(const char* name) const {
    for (const oxaPolyData* object : session.model().getPolyDataList(Scope::CurrentVersion))
      if (getObjectUserDataNameW(object) == name) return object;
    return nullptr;
  }

  test::ScratchFolder folder;
  Catalogue catalogue;
  ScopedImplantEnvironment environment;
  VolumeRendering& rendering = doc.volumeRendering();
};

TEST_F(SoftTissueStudyOnPhantom, MeasuresTheBoneInItsBoxAndTheRaisedTissueOverIt) {
  ASSERT_TRUE(importAs(getModelObjectName(kLowerJaw), phantomScan(0)));
  doc.workflow().setGuiCommand(oxaGuiCommand::Implants);
  const phantom::ImplantSite& site =
      *std::ranges::find(phantom::truth().implantSites, 36, &phantom::ImplantSite::fdi);
  ASSERT_TRUE(insertSampleImplant(doc, 3, 6, test::implantPlacementAt(36)));

  // The bone as the 3-D view extracts it, and the same surface as the earlier one.
  doc.executeCommand(oxaGuiCommand::VRBoneLevel, 250);
  rendering.showSurface();
  ASSERT_TRUE(test::waitUntil([&] { return !rendering.surface().isCalculating(); }));
  vtkPolyData* bone = rendering.surface().getSurfacePolyData();
  ASSERT_TRUE(bone);
  {
    vtkNew<vtkSTLWriter> writer;
    writer->SetInputData(bone);
    writer->SetFileName((folder / "bone.stl").c_str());
    writer->SetFileTypeToBinary();
    ASSERT_TRUE(writer->Write());
    prompts.files.push_back({qPath(folder / "bone.stl")});
    ASSERT_TRUE(doc.importers().importMeshFile(getWaxupObjectName(kLowerJaw), 0));
  }
  {
    const CFlatMesh later = phantomScan(kRaise);
    const std::filesystem::path file = folder / "later.stl";
    ASSERT_TRUE(later.writeBinaryStl(file));
    prompts.files.push_back({qPath(file)});
    // It was taken on the model's frame.
    prompts.answers.push_back(QMessageBox::Yes);
    doc.executeCommand(oxaGuiCommand::ImportMesh, kCommandOn, {}, oxaGuiCommand::NoGuiCommand,
                       false, "2 month scan");
    ASSERT_TRUE(named("2 month scan")) << prompts.text();
  }

  prompts.texts = {"4"};
  doc.studies().softTissue.analyzeSoftTissueExtension();
  ASSERT_FALSE(prompts.shown.empty());
  ASSERT_EQ(prompts.shown.back().title, "Hard/Soft changes") << prompts.text();
  const QRegularExpression numbers(
      "Pre-Op bone ([-0-9.e+]+), Post Op bone ([-0-9.e+]+), model ([-0-9.e+]+), 2mths model "
      "([-0-9.e+]+)");
  const auto match = numbers.match(prompts.shown.back().text);
  ASSERT_TRUE(match.hasMatch()) << prompts.shown.back().text.toStdString();
  const double pre = match.captured(1).toDouble(), post = match.captured(2).toDouble(),
               soft = match.captured(3).toDouble(), later = match.captured(4).toDouble();

  // The bone: VTK's clip of the same surface by the same box.
  const oxaPolyData* hardBox = named("Hard-Tissue-Study ROI");
  ASSERT_TRUE(hardBox);
  const double byVtk = volumeInsideByVtk(bone, *hardBox);
  EXPECT_GT(byVtk, 200);
  EXPECT_NEAR(post, byVtk, 0.01 * byVtk);
  EXPECT_NEAR(pre, byVtk, 0.01 * byVtk);
  for (const char* name :
       {"Hard-Study Yellow volume", "Hard-Study Blue volume", "Soft-Study green volume",
        "Soft-Study Red volume", "Soft-Tissue-Study ROI"})
    EXPECT_TRUE(named(name)) << name;

  // Raised by 0.5 mm, the tissue in the box grows by a layer of that height over its section by
  // the box's floor, which the curtain from the scan's rim towards the bone closes; nothing of it
  // reaches the box's top.
  const oxaPolyData* softBox = named("Soft-Tissue-Study ROI");
  const oxaPolyData* softPart = named("Soft-Study green volume");
  ASSERT_TRUE(softBox && softPart);
  const Vec3d axis(site.axis[0], site.axis[1], site.axis[2]);
  const auto faces = facesOf(*softBox);
  Plane floor = *std::ranges::max_element(
      faces, {}, [&](const Plane& face) { return dot(face.inward, axis); });
  floor.origin += 0.05 * floor.inward;
  const double section = sectionAreaByVtk(softPart->getMesh(), floor);
  EXPECT_GT(section, 20);
  EXPECT_GT(soft, 100);
  EXPECT_NEAR(later - soft, kRaise * section * dot(floor.inward, Vec3d(0, 0, 1)),
              0.1 * kRaise * section);

  // Again with another extension: the objects are replaced, not added.
  prompts.texts = {"3"};
  doc.studies().softTissue.analyzeSoftTissueExtension();
  int boxes = 0;
  for (const oxaPolyData* object : session.model().getPolyDataList(Scope::CurrentVersion))
    boxes += getObjectUserDataNameW(object) == "Hard-Tissue-Study ROI";
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(prompts.textRequests.back().proposal, "4.0");
}

}  // namespace
