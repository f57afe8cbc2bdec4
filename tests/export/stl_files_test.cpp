#include <gtest/gtest.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <QDir>
#include <QFileInfo>

#include "casefile/meshes/mesh_conversions.h"
#include "export/stl/component_stl.h"
#include "export/stl/printer_export.h"
#include "export/stl/template_files.h"
#include "export/stl/transformed_stl.h"
#include "kernel/mesh/flat_mesh.h"
#include "support/files/files.h"
#include "tests/support/fine_facet_shapes.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"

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

// A template file is written with the fine facets that no sound change takes out in its
// coordinates, and the user is told so by their places in the file; a clean one with no word.
TEST(StlTemplateFile, FineFacetsKeptInTheFileAreNamed) {
  const test::ScratchFolder folder;
  const QString path = QString::fromStdString((folder / "template.stl").string());
  TemplateFiles files;
  files.stent.mesh = meshToPolyData(box(10).get());
  WrittenFiles written = writeTemplateFiles(files, path);
  ASSERT_TRUE(written.ok()) << written.error.toStdString();
  EXPECT_TRUE(written.warning.isEmpty()) << written.warning.toStdString();

  CFlatMesh fine = boxMesh({0, 0, 0}, {10, 10, 10});
  test::splitSide(fine, 0, 3e-4);
  files.stent.mesh = meshToPolyData(&fine);
  written = writeTemplateFiles(files, path);
  ASSERT_TRUE(written.ok()) << written.error.toStdString();
  EXPECT_EQ(written.paths, QStringList{path});
  EXPECT_TRUE(written.warning.startsWith("The template file keeps 2 facet(s) finer than 1 µm"))
      << written.warning.toStdString();
  EXPECT_TRUE(written.warning.contains(" mm, which no change could take out"))
      << written.warning.toStdString();
}

}  // namespace
