#include <gmock/gmock.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

#include "casefile/meshes/mesh_conversions.h"
#include "export/stl/component_stl.h"
#include "export/stl/printer_export.h"
#include "export/stl/template_files.h"
#include "export/stl/transformed_stl.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "support/files/files.h"
#include "tests/support/fine_facet_shapes.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"
#include "tests/support/thread_starts.h"

namespace {

TEST(StlFileNames, NamesFromTheCaseCannotLeadThePathElsewhere) {
  const std::pair<QString, QString> cases[] = {
      {"4711", "4711"},      {"../../etc/x", ".._.._etc_x"},
      {"..", "_"},           {"C:\\temp", "C__temp"},
      {"a\nb", "a_b"},       {"", "_"},
      {"Form 3+", "Form 3+"}};
  for (const auto& [given, safe] : cases)
    EXPECT_EQ(fileNamePart(given), safe) << given.toStdString();
}

TEST(StlFileNames, ThePrinterAndTheGuideNameTheirFiles) {
  EXPECT_EQ(printerStentPath("/cases/A17", "Form3", 2), "/cases/A17/A17Form32-Stent.stl");
  EXPECT_EQ(printerStentPath("/cases/A17", "", 2), "/cases/A17/A17-Stent.stl");
  EXPECT_EQ(printerStentPath("/cases/A17", "../up", 0), "/cases/A17/A17.._up0-Stent.stl");
  EXPECT_EQ(radiologicalGuidePath("/out/case.stl.stl"), "/out/case-rguide.stl-rguide.stl");
  // Without ".stl" the guide would have taken the template's own file.
  EXPECT_EQ(radiologicalGuidePath("/out/CASE.STL"), "/out/CASE.STL-rguide.stl");
  EXPECT_EQ(radiologicalGuidePath("/out/case"), "/out/case-rguide.stl");
  // The guide lies beside the template, whatever the folders are called.
  EXPECT_EQ(radiologicalGuidePath("/out/prints.stl/case.stl"), "/out/prints.stl/case-rguide.stl");
  EXPECT_EQ(radiologicalGuidePath("C:\\prints.stl\\case"), "C:\\prints.stl\\case-rguide.stl");
}

TEST(StlFileNames, NothingIsWrittenWithoutANameOrTriangles) {
  QString error;
  EXPECT_FALSE(writeTransformedStl(vtkSmartPointer<vtkPolyData>::New(), "", nullptr, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(writeTransformedStl(nullptr, "/tmp/none.stl", nullptr, &error));
}

}  // namespace

namespace {

using test::boxMesh;

// A binary STL holds an 80-byte header, a count and 50 bytes a triangle.
qint64 stlSizeOf(int triangles) { return 84 + 50 * qint64(triangles); }

std::unique_ptr<CFlatMesh> box(float size) {
  return std::make_unique<CFlatMesh>(boxMesh({0, 0, 0}, {size, size, size}));
}

TEST(StlComponents, EachPartGoesBesideTheWholeUnderASafeName) {
  const test::ScratchFolder folder;
  const QString path = QString::fromStdString((folder / "K7/K7-abutments.stl").string());
  const CFlatMesh merged = boxMesh({0, 0, 0}, {1, 1, 1});
  std::vector<StlComponent> parts;
  parts.push_back({box(1), "I16"});
  parts.push_back({box(2), "../S16"});
  parts.push_back({box(3), ""});
  parts.push_back({nullptr, "gone"});

  QString error;
  ASSERT_TRUE(writeStlWithComponents(path, "A", &merged, &parts, &error)) << error.toStdString();
  const QString components = componentFolder(path);
  EXPECT_TRUE(components.endsWith("/K7/Components of K7-abutments.stl"));
  EXPECT_EQ(QFileInfo(path).size(), stlSizeOf(12));
  EXPECT_EQ(QFileInfo(components + "/I16-A.stl").size(), stlSizeOf(12));
  EXPECT_EQ(QFileInfo(components + "/.._S16-A.stl").size(), stlSizeOf(12));
  EXPECT_EQ(QDir(components).entryList(QDir::Files | QDir::Hidden).size(), 2);

  ASSERT_TRUE(writeStlWithComponents(path, "", &merged, &parts));
  EXPECT_TRUE(QFileInfo::exists(components + "/I16.stl"));
}

TEST(StlComponents, AFailedPartIsReportedAndDoesNotStopTheOthers) {
  const test::ScratchFolder folder;
  const QString path = QString::fromStdString((folder / "all.stl").string());
  QDir().mkpath(componentFolder(path) + "/I16-A.stl");  // a folder where the file should go
  const CFlatMesh merged = boxMesh({0, 0, 0}, {1, 1, 1});
  std::vector<StlComponent> parts;
  parts.push_back({box(1), "I16"});
  parts.push_back({box(1), "S16"});
  QString error;
  EXPECT_FALSE(writeStlWithComponents(path, "A", &merged, &parts, &error));
  EXPECT_TRUE(error.contains("I16-A.stl")) << error.toStdString();
  EXPECT_TRUE(QFileInfo::exists(componentFolder(path) + "/S16-A.stl"));
  EXPECT_FALSE(writeStlWithComponents("/proc/all.stl", "A", &merged, nullptr));
}

// Parts written beside a whole that could not be would pass for the parts of the file there.
TEST(StlComponents, AWholeThatIsNotWrittenTakesNoPartsBeside) {
  const test::ScratchFolder folder;
  const QString path = QString::fromStdString((folder / "all.stl").string());
  ASSERT_TRUE(QDir().mkpath(path));  // a folder where the whole should go
  const CFlatMesh merged = boxMesh({0, 0, 0}, {1, 1, 1});
  std::vector<StlComponent> parts;
  parts.push_back({box(1), "I16"});
  QString error;
  EXPECT_FALSE(writeStlWithComponents(path, "A", &merged, &parts, &error));
  EXPECT_THAT(error.toStdString(), testing::HasSubstr("all.stl cannot be replaced: "));
  EXPECT_FALSE(QFileInfo::exists(componentFolder(path)));
}

// A part of an earlier export that this one no longer has, an implant since removed, would pass
// for one of this planning's; what is no part of an export stays.
TEST(StlComponents, AnEarlierExportsPartThatIsNotWrittenAgainGoes) {
  const test::ScratchFolder folder;
  const QString path = QString::fromStdString((folder / "all.stl").string());
  const CFlatMesh merged = boxMesh({0, 0, 0}, {1, 1, 1});
  std::vector<StlComponent> parts;
  parts.push_back({box(1), "I16"});
  parts.push_back({box(2), "S16"});
  ASSERT_TRUE(writeStlWithComponents(path, "A", &merged, &parts));
  const QString components = componentFolder(path);
  for (const char* own : {"/notes.txt", "/I16-B.stl"}) {
    QFile file(components + own);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("own") == 3);
  }
  parts.pop_back();
  ASSERT_TRUE(writeStlWithComponents(path, "A", &merged, &parts));
  EXPECT_THAT(QDir(components).entryList(QDir::Files, QDir::Name),
              testing::ElementsAre("I16-A.stl", "I16-B.stl", "notes.txt"));
}

// A folder that takes no file, or that cannot be made, is named with the system's reason: the
// user was told only that the file could not be written.
TEST(StlComponents, AFolderThatTakesNoFileIsNamedWithTheSystemsReason) {
  const CFlatMesh merged = boxMesh({0, 0, 0}, {1, 1, 1});
  std::vector<StlComponent> parts;
  parts.push_back({box(1), "I16"});
  for (const auto& [path, told] :
       {std::pair{"/sys/all.stl", "^/sys/all.stl cannot be written. [A-Z][a-z]+ [a-z]+"},
        {"/sys/Export-1/all.stl",
         "^The folder /sys/Export-1 cannot be made: [A-Z][a-z]+ [a-z]+"}}) {
    QString error;
    EXPECT_FALSE(writeStlWithComponents(path, "A", &merged, &parts, &error));
    EXPECT_THAT(error.toStdString(), testing::ContainsRegex(told));
  }
}

// A temporary file whose name the folder refuses opens without a name and without a reason: the
// user read "cannot be written." and nothing after it. A name that the folder takes is written
// whole, however near it comes to the longest that the folder takes.
TEST(StlComponents, ANameTooLongForTheFolderSaysSoAndOneThatFitsIsWritten) {
  const test::ScratchFolder folder;
  const CFlatMesh merged = boxMesh({0, 0, 0}, {1, 1, 1});
  const auto mesh = meshToPolyData(box(1).get());
  for (const int length : {300, 250}) {
    SCOPED_TRACE(length);
    const QString path = QString::fromStdString((folder / std::string(length, 'a')).string()) +
                         QStringLiteral(".stl");
    QString whole, moved;
    const bool wholeWritten = writeStlWithComponents(path, "A", &merged, nullptr, &whole);
    const bool movedWritten = writeTransformedStl(mesh, path, nullptr, &moved);
    if (length > 255) {
      EXPECT_FALSE(wholeWritten);
      EXPECT_FALSE(movedWritten);
      EXPECT_THAT(whole.toStdString(), testing::EndsWith("cannot be written. File name too long"));
      EXPECT_THAT(moved.toStdString(), testing::EndsWith("cannot be written: File name too long."));
    } else {
      EXPECT_TRUE(wholeWritten) << whole.toStdString();
      EXPECT_TRUE(movedWritten) << moved.toStdString();
      EXPECT_TRUE(QFileInfo(path).size() > 0);
    }
  }
  EXPECT_EQ(QDir(QString::fromStdString(folder.path().string()))
                .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
                .size(),
            1);
}

// Files written together take their names all at once: one that cannot be put in place leaves the
// names before it as they were, an earlier file of the user's with its bytes and a new name with
// no file, and nothing is left aside.
TEST(StlFilesTogether, OneThatCannotBePutInPlaceLeavesEveryNameAsItWas) {
  const test::ScratchFolder folder;
  const auto at = [&](const char* name) {
    return QString::fromStdString((folder / name).string());
  };
  const QByteArray earlier = "the user's file of an earlier export";
  {
    QFile file(at("a.stl"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
  }
  ASSERT_TRUE(QDir().mkpath(at("c.stl")));  // a folder where the last file should go
  const auto mesh = meshToPolyData(box(1).get());
  const TransformedStl files[] = {{mesh, at("a.stl")}, {mesh, at("b.stl")}, {mesh, at("c.stl")}};
  QString error;
  EXPECT_FALSE(writeTransformedStls(files, &error));
  EXPECT_THAT(error.toStdString(),
              testing::HasSubstr(at("c.stl").toStdString() + " cannot be replaced: "));
  QFile kept(at("a.stl"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), earlier);
  EXPECT_FALSE(QFileInfo::exists(at("b.stl")));
  const auto names = [&] {
    return QDir(at("")).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  };
  EXPECT_EQ(names(), QStringList{"a.stl"});

  ASSERT_TRUE(QDir(at("c.stl")).removeRecursively());
  ASSERT_TRUE(writeTransformedStls(files, &error)) << error.toStdString();
  for (const char* name : {"a.stl", "b.stl", "c.stl"})
    EXPECT_EQ(QFileInfo(at(name)).size(), stlSizeOf(12)) << name;
  EXPECT_EQ(names(), QStringList({"a.stl", "b.stl", "c.stl"}));
}

// A template file that would keep fine facets that no sound change takes out in its coordinates is
// not written, as the computation refuses such a template: the user is told where they are in the
// file and what change gives other facets there, since calculating again gives the same file.
TEST(StlTemplateFile, FineFacetsKeptInTheFileAreRefusedWithTheirPlaces) {
  const test::ScratchFolder folder;
  const QString path = QString::fromStdString((folder / "template.stl").string());
  TemplateFiles files;
  files.stent.mesh = meshToPolyData(box(10).get());
  files.stentSource = TemplateSource::Computed;
  WrittenFiles written = writeTemplateFiles(files, path);
  ASSERT_TRUE(written.ok()) << written.error.toStdString();
  std::filesystem::remove(path.toStdString());

  CFlatMesh fine = boxMesh({0, 0, 0}, {10, 10, 10});
  test::splitSide(fine, 0, 3e-4);
  files.stent.mesh = meshToPolyData(&fine);
  for (const bool withGuide : {false, true}) {
    SCOPED_TRACE(withGuide);
    if (withGuide) {
      // The guide's own fine facets refuse both files, as the guide's.
      files.stent.mesh = meshToPolyData(box(10).get());
      files.radiologicalGuide = PlacedSurface{meshToPolyData(&fine)};
    }
    written = writeTemplateFiles(files, path);
    EXPECT_FALSE(written.ok());
    EXPECT_TRUE(written.refused);
    EXPECT_TRUE(written.paths.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(radiologicalGuidePath(path)));
    const std::string said = written.error.toStdString();
    EXPECT_THAT(said, testing::StartsWith(withGuide ? "The reduction guide's file would keep 2 "
                                                    : "The template file would keep 2 "));
    EXPECT_THAT(said,
                testing::HasSubstr("facet(s) finer than 1 µm or 0.1° in its coordinates, at ("));
    EXPECT_THAT(said, testing::HasSubstr("Nothing was written. The fault is the program's"));
    // Two places are named, so the change is asked for near both.
    EXPECT_THAT(said, testing::HasSubstr("moving an element near those places by 0.1 mm"));
    EXPECT_THAT(said, testing::Not(testing::HasSubstr("again")));
    EXPECT_EQ(templateFileFault(files), written.error);
  }
}

// The place that a refusal names follows the fault that lies there, not the last one listed; a
// template read from a file is refused for its mesh, not as the program's fault.
TEST(StlTemplateFile, TheRefusalNamesThePlaceWithItsFaultAndBlamesWhoMadeIt) {
  // Two cubes meeting in one corner at (10, 10, 10), and two cubes through each other far off.
  CFlatMesh pinched = boxMesh({0, 0, 0}, {10, 10, 10});
  pinched.appendMesh(boxMesh({10, 10, 10}, {20, 20, 20}));
  CFlatMesh crossing = boxMesh({40, 0, 0}, {42, 2, 2});
  crossing.appendMesh(boxMesh({41, 1, 1}, {43, 3, 3}));
  CFlatMesh both = pinched;
  both.appendMesh(crossing);
  struct Case {
    const char* name;
    const CFlatMesh& mesh;
    TemplateSource source;
    const char* faultsAndPlace;
    const char* advice;
    /// Where the place belongs to another fault, it is not put after the last one.
    bool placeAfterTheLast;
  };
  const Case cases[] = {
      {"pinch and crossings", both, TemplateSource::Computed,
       "where the surface touches itself at (10.00, 10.00, 10.00) mm in its file, ",
       "The fault is the program's, not the design's", false},
      {"crossings alone", crossing, TemplateSource::Computed,
       "pair(s) of facets that cross each other at (", "The fault is the program's", true},
      {"read from a file", both, TemplateSource::File,
       "where the surface touches itself at (10.00, 10.00, 10.00) mm in its file, ",
       "The template was read from a file, not computed here: the fault is in the mesh of that "
       "file, which must be mended near that place",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFlatMesh mesh = c.mesh;
    mesh.mergeIdenticalVertices();
    const std::string said = makeTemplateSolidForFile(mesh, nullptr, c.source).toStdString();
    EXPECT_THAT(said, testing::HasSubstr(c.faultsAndPlace));
    EXPECT_EQ(said.find(" mm in its file. Nothing was written.") != std::string::npos,
              c.placeAfterTheLast);
    EXPECT_THAT(said, testing::HasSubstr(c.advice));
    if (c.source == TemplateSource::File) {
      EXPECT_THAT(said, testing::Not(testing::HasSubstr("program's")));
      EXPECT_THAT(said, testing::Not(testing::HasSubstr("design")));
    }
  }
}

// Where the template folds in its file's coordinates, as rounding into them may fold its finest
// facets, settling it there closes patches anew: a drum's top 75 µm under a flat scan folded at the
// rim of its fitting side, and at the rim of its bottom 3 mm from the scan, is parted where it lies
// and written as one closed solid. One that no patch keeps to is refused with its place
// (`RefillsOnTheSurface`).
TEST(StlTemplateFile, AFoldPartedWhereItLiesInTheFileIsWrittenSolid) {
  const test::ScratchFolder folder;
  const QString path = QString::fromStdString((folder / "template.stl").string());
  CFlatMesh scan = boxMesh({-8, -8, 3.075f}, {8, 8, 4});
  for (const test::DrumFold& c : test::kDrumFolds) {
    SCOPED_TRACE(c.name);
    CFlatMesh drum = test::foldedDrum(c.fold);
    ASSERT_GT(Mesh::findSolidFaults(drum).intersectingPairs, 0);
    TemplateFiles files;
    files.stent.mesh = meshToPolyData(&drum);
    files.modelScan = PlacedSurface{meshToPolyData(&scan)};
    const WrittenFiles written = writeTemplateFiles(files, path);
    ASSERT_TRUE(written.ok()) << written.error.toStdString();
    CFlatMesh file;
    ASSERT_TRUE(file.readStl(path.toStdString()));
    EXPECT_TRUE(Mesh::findSolidFaults(file).isClosedSolid());
  }
}

// Where the system can start no thread, the export settles the template on the thread it runs on
// and writes the same file, rather than ending the program with the failed start.
TEST(StlTemplateFile, ATemplateIsWrittenTheSameWhereNoThreadCanStart) {
  const test::ScratchFolder folder;
  const QString path = QString::fromStdString((folder / "template.stl").string());
  const CFlatMesh scan = boxMesh({-8, -8, 3.075f}, {8, 8, 4});
  CFlatMesh drum = test::foldedDrum(test::kDrumFolds[0].fold);
  TemplateFiles files;
  files.stent.mesh = meshToPolyData(&drum);
  files.modelScan = PlacedSurface{meshToPolyData(&scan)};
  const auto bytes = [&] {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  ASSERT_TRUE(writeTemplateFiles(files, path).ok());
  const std::string beside = bytes();
  std::filesystem::remove(path.toStdString());
  const test::NoThreadStarts none;
  WrittenFiles written;
  ASSERT_NO_THROW(written = writeTemplateFiles(files, path));
  EXPECT_GT(none.refused(), 0);
  ASSERT_TRUE(written.ok()) << written.error.toStdString();
  EXPECT_EQ(bytes(), beside);
}

// The guide beside the template is printed too: a disc with a blade round its middle that stands
// 5 µm out and is 50 nm thick at its root, sound where it lies, whose blade's sheets would cross
// where the scan's own coordinates put it, 500 mm away and turned, with floats 30 nm apart.
TEST(StlTemplateFile, TheGuideBesideTheTemplateIsOneSolidInTheFile) {
  const test::ScratchFolder folder;
  const QString path = QString::fromStdString((folder / "template.stl").string());
  CFlatMesh blade = test::revolvedMesh(
      {{0, 0}, {1, 0}, {1, 0.5}, {1.005, 0.500025}, {1, 0.50005}, {1, 1}, {0, 1}}, 96);
  blade.mergeIdenticalVertices();
  ASSERT_TRUE(Mesh::findSolidFaults(blade).isClosedSolid());
  const ON_Xform far = ON_Xform::Translation({500, -300, -400}) *
                       ON_Xform::Rotation(-61 * std::numbers::pi / 180, {3, -1, 2}, {0, 0, 0});
  // The scan in the file's coordinates, 2 mm under the guide.
  CFlatMesh scan = boxMesh({-3, -3, -4}, {3, 3, -2});
  for (int vertex = 0; vertex < scan.getNumberOfVertices(); ++vertex) {
    const Point3f corner = scan.getVertex(vertex);
    const ON_3dPoint placed = far * ON_3dPoint(corner[0], corner[1], corner[2]);
    scan.setVertex(vertex, Point3f(placed.x, placed.y, placed.z));
  }
  TemplateFiles files;
  files.stent.mesh = meshToPolyData(box(10).get());
  files.radiologicalGuide = PlacedSurface{meshToPolyData(&blade)};
  files.modelPlacement = far.Inverse();
  files.modelScan = PlacedSurface{meshToPolyData(&scan), *files.modelPlacement};
  EXPECT_EQ(templateFileFault(files), "");
  const WrittenFiles written = writeTemplateFiles(files, path);
  ASSERT_TRUE(written.ok()) << written.error.toStdString();
  ASSERT_EQ(written.paths.size(), 2);
  CFlatMesh read;
  ASSERT_TRUE(read.readStl(written.paths[1].toStdString()));
  const Mesh::SolidFaults faults = Mesh::findSolidFaults(read);
  EXPECT_TRUE(faults.isClosedSolid()) << faults.intersectingPairs << " crossing pairs";

  // Two balls through each other are no guide to print, and the template is printed only with its
  // guide: neither file is written.
  CFlatMesh balls = test::sphereMesh({0, 0, 0}, 1);
  balls.appendMesh(test::sphereMesh({0.5f, 0, 0}, 1));
  files.radiologicalGuide = PlacedSurface{meshToPolyData(&balls)};
  for (const QString& file : written.paths) std::filesystem::remove(file.toStdString());
  const WrittenFiles refused = writeTemplateFiles(files, path);
  EXPECT_THAT(refused.error.toStdString(),
              testing::StartsWith("The reduction guide is no closed solid in the coordinates of "
                                  "its file: "));
  // Named where the file holds a pinch of the balls, after that fault, with the change that may
  // help there.
  EXPECT_THAT(refused.error.toStdString(),
              testing::HasSubstr("where the surface touches itself at ("));
  EXPECT_THAT(refused.error.toStdString(),
              testing::HasSubstr("cross each other. Nothing was written. The fault is the "
                                 "program's"));
  EXPECT_THAT(refused.error.toStdString(),
              testing::HasSubstr("moving an element near that place by 0.1 mm"));
  const QStringList xyz = refused.error.section(" at (", 1)
                              .section(") mm in its file", 0, 0)
                              .split(QStringLiteral(", "));
  ASSERT_EQ(xyz.size(), 3) << refused.error.toStdString();
  const ON_3dPoint middle = far * ON_3dPoint(0.25, 0, 0);
  EXPECT_LT((Point3d(xyz[0].toDouble(), xyz[1].toDouble(), xyz[2].toDouble()) -
             Point3d(middle.x, middle.y, middle.z))
                .length(),
            1.5)
      << refused.error.toStdString();
  EXPECT_TRUE(refused.paths.isEmpty());
  for (const QString& file : written.paths) EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_EQ(templateFileFault(files), refused.error);

  // A guide's file that cannot be written leaves the template's name without a file.
  files.radiologicalGuide = PlacedSurface{meshToPolyData(&blade)};
  std::filesystem::create_directory(radiologicalGuidePath(path).toStdString());
  const WrittenFiles blocked = writeTemplateFiles(files, path);
  EXPECT_THAT(blocked.error.toStdString(), testing::HasSubstr("Neither file was saved"));
  EXPECT_TRUE(blocked.paths.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
