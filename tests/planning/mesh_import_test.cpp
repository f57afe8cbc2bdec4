#include "planning/import/mesh_import.h"

#include <gmock/gmock.h>
#include <vtkCellArray.h>
#include <vtkDataArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/case/case_session.h"
#include "planning/import/importers.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "planning/workflow/workflow.h"
#include "tests/planning/planning_fixture.h"
#include "tests/support/phantom_data.h"
#include "tests/support/test_files.h"
#include "tests/support/thread_starts.h"

namespace {

using testing::HasSubstr;

QString qpath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A flat grid of n by n squares, two triangles each, as a binary STL file.
void writeGridStl(const std::filesystem::path& path, int n) {
  std::ofstream out(path, std::ios::binary);
  const std::string header(80, ' ');
  out.write(header.data(), 80);
  const std::uint32_t count = 2u * n * n;
  out.write(reinterpret_cast<const char*>(&count), 4);
  auto facet = [&](float ax, float ay, float bx, float by, float cx, float cy) {
    const float values[12] = {0, 0, 1, ax, ay, 0, bx, by, 0, cx, cy, 0};
    out.write(reinterpret_cast<const char*>(values), sizeof values);
    const std::uint16_t attribute = 0;
    out.write(reinterpret_cast<const char*>(&attribute), 2);
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const float x = i * 0.1f, y = j * 0.1f, d = 0.1f;
      facet(x, y, x + d, y, x + d, y + d);
      facet(x, y, x + d, y + d, x, y + d);
    }
}

// One triangle with its corners 1 apart, in the unit that the header names.
std::string plyTriangle(const std::string& headerComments) {
  return "ply\nformat ascii 1.0\n" + headerComments +
         "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
         "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
}

// A unit square cut into n by n squares of two triangles each, enough for a jaw's scan.
std::string plyGrid(const std::string& headerComments, int n = 16) {
  std::string vertices, faces;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j)
      vertices += std::to_string(double(i) / n) + " " + std::to_string(double(j) / n) + " 0\n";
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const int a = i * (n + 1) + j, b = a + n + 1;
      faces += "3 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(b + 1) +
               "\n3 " + std::to_string(a) + " " + std::to_string(b + 1) + " " +
               std::to_string(a + 1) + "\n";
    }
  return "ply\nformat ascii 1.0\n" + headerComments + "element vertex " +
         std::to_string((n + 1) * (n + 1)) +
         "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
         std::to_string(2 * n * n) + "\nproperty list uchar int vertex_indices\nend_header\n" +
         vertices + faces;
}

double widthX(vtkPolyData* mesh) {
  double bounds[6];
  mesh->GetBounds(bounds);
  return bounds[1] - bounds[0];
}

TEST(PlyHeader, TheFirstUnitOfTheHeaderScalesToMillimetres) {
  test::ScratchFolder folder;
  const struct {
    const char* comments;
    double factor;
  } cases[] = {
      {"comment units meter\n", 1000.0},
      {"comment units decimeter\n", 100.0},
      {"comment units centimeter\n", 10.0},
      {"comment units mm\n", 1.0},
      {"comment units centimeter\ncomment units meter\n", 10.0},
      {"", 1.0},
  };
  for (const auto& [comments, factor] : cases) {
    SCOPED_TRACE(comments);
    writeText(folder / "scan.ply", plyTriangle(comments));
    EXPECT_EQ(readPly(qpath(folder / "scan.ply")), factor);
  }
  // A unit word in the body, past the header, is never taken for one.
  writeText(folder / "body.ply", plyTriangle("") + "comment units meter\n");
  EXPECT_EQ(readPly(qpath(folder / "body.ply")), 1.0);
  EXPECT_EQ(readPly(qpath(folder / "missing.ply")), 1.0);
}

TEST(PlyHeader, TextureIsTheCommentsNameOrTheImageBesideTheFile) {
  test::ScratchFolder folder;
  writeText(folder / "a.ply", plyTriangle("comment TextureFile scan.png\n"));
  EXPECT_EQ(readTexturedPly(qpath(folder / "a.ply")), "scan.png");
  writeText(folder / "b.ply", plyTriangle("comment TextureFile\n"));
  EXPECT_EQ(readTexturedPly(qpath(folder / "b.ply")), "");
  writeText(folder / "b_0.jpg", "jpeg");
  EXPECT_EQ(readTexturedPly(qpath(folder / "b.ply")), qpath(folder / "b_0.jpg"));
  EXPECT_EQ(readTexturedPly(qpath(folder / "missing.ply")), "");
}

// The texture is copied into the case, so a name from the file must not reach other files.
TEST(PlyHeader, TextureNamesStayInsideTheMeshFolder) {
  test::ScratchFolder folder;
  std::filesystem::create_directories(folder / "scan/tex");
  writeText(folder / "scan/mesh.ply", plyTriangle(""));
  writeText(folder / "scan/photo.png", "png");
  writeText(folder / "scan/tex/photo.png", "png");
  writeText(folder / "secret.png", "private");
  std::filesystem::create_symlink(folder / "secret.png", folder / "scan/link.png");
  const QString mesh = qpath(folder / "scan/mesh.ply");
  EXPECT_EQ(resolveTexturePath(mesh, "photo.png"), qpath(folder / "scan/photo.png"));
  EXPECT_EQ(resolveTexturePath(mesh, "tex/photo.png"), qpath(folder / "scan/tex/photo.png"));
  EXPECT_EQ(resolveTexturePath(mesh, "tex/../photo.png"), qpath(folder / "scan/photo.png"));
  for (const char* name : {"../secret.png", "tex/../../secret.png", "..\\secret.png", "/etc/passwd",
                           "link.png", "absent.png", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(resolveTexturePath(mesh, name), "");
  }
  writeText(folder / "scan/evil.ply", plyTriangle("comment TextureFile ../secret.png\n"));
  const MeshImport import = readMeshFiles({qpath(folder / "scan/evil.ply")}, -1);
  ASSERT_TRUE(import.mesh);
  EXPECT_EQ(import.texturePath, "");
}

TEST(MeshFiles, ALargeScanIsReducedToTheTarget) {
  test::ScratchFolder folder;
  writeGridStl(folder / "scan.stl", 388);  // 301,088 triangles
  const MeshImport import = readMeshFiles({qpath(folder / "scan.stl")}, 250000);
  ASSERT_TRUE(import.mesh) << import.error.toStdString();
  EXPECT_EQ(import.polygonsRead, 301088);
  RecordProperty("trianglesKept", static_cast<int>(import.mesh->GetNumberOfPolys()));
  EXPECT_LE(import.mesh->GetNumberOfPolys(), 250000);
  EXPECT_GT(import.mesh->GetNumberOfPolys(), 200000);
  // Without a target, and under it, every triangle stays.
  EXPECT_EQ(readMeshFiles({qpath(folder / "scan.stl")}, -1).mesh->GetNumberOfPolys(), 301088);
  EXPECT_EQ(readMeshFiles({qpath(folder / "scan.stl")}, 400000).mesh->GetNumberOfPolys(), 301088);
}

TEST(MeshFiles, ReduceMeshToTargetRefusesTooSmallTargetsAndMeshes) {
  test::ScratchFolder folder;
  writeGridStl(folder / "grid.stl", 10);
  const auto mesh = readMeshFiles({qpath(folder / "grid.stl")}, -1).mesh;
  EXPECT_EQ(reduceMeshToTarget(mesh, 2), nullptr);
  EXPECT_EQ(reduceMeshToTarget(nullptr, 100), nullptr);
  EXPECT_EQ(reduceMeshToTarget(mesh, 1000), mesh);
  EXPECT_LE(reduceMeshToTarget(mesh, 50)->GetNumberOfPolys(), 50);
}

TEST(MeshFiles, ACentimetrePlyIsScaledAndDecimatedLikeAnStl) {
  test::ScratchFolder folder;
  writeText(folder / "cm.ply", plyTriangle("comment units centimeter\n"));
  // A mesh within the target is kept however small, with a target or without one.
  for (const int target : {-1, 250000}) {
    const MeshImport import = readMeshFiles({qpath(folder / "cm.ply")}, target);
    ASSERT_TRUE(import.mesh) << import.error.toStdString();
    EXPECT_DOUBLE_EQ(widthX(import.mesh), 10.0);
  }

  // A PLY scan is bounded by the target too.
  std::string grid =
      "ply\nformat ascii 1.0\nelement vertex 441\nproperty float x\n"
      "property float y\nproperty float z\nelement face 800\n"
      "property list uchar int vertex_indices\nend_header\n";
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) grid += std::to_string(i) + " " + std::to_string(j) + " 0\n";
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      const int a = i * 21 + j, b = a + 21;
      grid += "3 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(b + 1) +
              "\n3 " + std::to_string(a) + " " + std::to_string(b + 1) + " " +
              std::to_string(a + 1) + "\n";
    }
  writeText(folder / "grid.ply", grid);
  const MeshImport reduced = readMeshFiles({qpath(folder / "grid.ply")}, 400);
  ASSERT_TRUE(reduced.mesh) << reduced.error.toStdString();
  EXPECT_EQ(reduced.polygonsRead, 800);
  EXPECT_LE(reduced.mesh->GetNumberOfPolys(), 400);
}

// Each chosen file is in the result, or the import fails naming the one that could not be read.
TEST(MeshFiles, SeveralFilesMergeAndNoneIsDroppedSilently) {
  test::ScratchFolder folder;
  writeGridStl(folder / "a.stl", 2);
  writeText(folder / "b.ply", plyTriangle("comment units centimeter\n"));
  writeText(folder / "garbage.stl", "this is not a mesh at all, only words");
  writeText(folder / "garbage.ply", "ply\nformat ascii 1.0\nelement vertex 9\nend_header\n1 2\n");
  const MeshImport merged = readMeshFiles({qpath(folder / "a.stl"), qpath(folder / "b.ply")}, -1);
  ASSERT_TRUE(merged.mesh) << merged.error.toStdString();
  EXPECT_EQ(merged.mesh->GetNumberOfPolys(), 8 + 1);
  EXPECT_DOUBLE_EQ(widthX(merged.mesh), 10.0);

  // The message starts with the words the user knows for the kind of import, then names the file.
  // Only a file that cannot be read at all may lie on a drive that has gone.
  writeText(folder / "garbage.pol", "no polygons here");
  constexpr const char* kLocalDrive =
      "STL processing error. Please make sure that STL file is on the local drive.\n";
  constexpr const char* kMerge = "There was a problem importing waxup data\n";
  const struct {
    QStringList files;
    const char* named;
    const char* opening;
    const char* title;
  } failing[] = {
      {{qpath(folder / "garbage.stl")}, "garbage.stl", "garbage.stl", ""},
      {{qpath(folder / "missing.stl")}, "missing.stl", kLocalDrive, ""},
      {{qpath(folder / "garbage.ply")}, "garbage.ply", "garbage.ply", ""},
      {{qpath(folder / "a.stl"), qpath(folder / "garbage.ply")},
       "garbage.ply",
       kMerge,
       "import error"},
      {{qpath(folder / "garbage.pol")}, "garbage.pol", kMerge, "import error"},
      {{qpath(folder / "a.txt")}, "a.txt", "a.txt", ""},
  };
  for (const auto& [files, named, opening, title] : failing) {
    SCOPED_TRACE(named);
    const MeshImport import = readMeshFiles(files, 250000);
    EXPECT_EQ(import.mesh, nullptr);
    EXPECT_THAT(import.error.toStdString(), testing::StartsWith(opening));
    EXPECT_THAT(import.error.toStdString(),
                HasSubstr(std::string(named) + " could not be imported"));
    EXPECT_EQ(import.errorTitle, title);
  }
}

// A file saved under another ending than its content reads as a damaged one of that ending; the
// message names what it holds instead. A damaged file of its own kind is called damaged.
TEST(MeshFiles, AFileUnderAnotherEndingIsNamedForWhatItHolds) {
  test::ScratchFolder folder;
  const std::string asciiStl =
      "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
      "endloop\nendfacet\nendsolid t\n";
  writeText(folder / "ply.stl", plyTriangle(""));
  writeText(folder / "obj.stl", "# crown\nmtllib crown.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  writeText(folder / "ascii.ply", asciiStl);
  writeGridStl(folder / "binary.obj", 2);
  writeText(folder / "damaged.stl", "solid nothing\nendsolid\n");
  writeText(folder / "damaged.ply", "ply\nformat ascii 1.0\nelement vertex 9\nend_header\n1 2\n");
  writeText(folder / "words.ply", "A scan of the upper jaw.\n");
  for (const auto& [name, reason] :
       {std::pair{"ply.stl",
                  "it holds a PLY mesh, though its name ends in .stl: rename it to .ply"},
        {"obj.stl",
         "it holds an OBJ mesh, though its name ends in .stl, and OBJ files are not read"},
        {"ascii.ply", "it holds an STL mesh, though its name ends in .ply: rename it to .stl"},
        {"binary.obj", "it holds an STL mesh, though its name ends in .obj: rename it to .stl"},
        {"damaged.stl", "it holds no triangle"},
        {"damaged.ply", "it is a PLY file, but its header or its data are damaged or cut short"},
        {"words.ply", "it is no PLY mesh"}}) {
    const MeshImport import = readMeshFiles({qpath(folder / name)}, 0, false);
    EXPECT_EQ(import.mesh, nullptr) << name;
    EXPECT_THAT(import.error.toStdString(),
                HasSubstr(std::string(name) + " could not be imported: " + reason));
  }
}

// A file whose triangles all collapse holds no surface, however few points they share, and is
// refused as one that holds no triangle is, at any size, in words that fit one triangle or many
// and with what else is wrong with it; a single sound triangle is taken.
TEST(MeshFiles, AFileWhoseTrianglesAllCollapseIsRefused) {
  test::ScratchFolder folder;
  const auto facet = [](const char* a, const char* b, const char* c) {
    return std::string("facet normal 0 0 1\nouter loop\nvertex ") + a + "\nvertex " + b +
           "\nvertex " + c + "\nendloop\nendfacet\n";
  };
  const std::string point = facet("1 1 1", "1 1 1", "1 1 1");
  const std::string edge = facet("0 0 0", "0 0 0", "1 0 0");
  const auto textStl = [](const std::string& facets) {
    return "solid t\n" + facets + "endsolid t\n";
  };
  writeText(folder / "point.stl", textStl(point));
  writeText(folder / "edge.stl", textStl(edge));
  writeText(folder / "three.stl", textStl(point + edge + point));
  writeText(folder / "unended.stl", "solid t\n" + edge + point);
  writeText(folder / "triangle.stl", textStl(facet("0 0 0", "1 0 0", "0 1 0")));
  const char* one =
      "welding the corners of its one triangle left none, since they fell together: it holds no "
      "surface.";
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"point.stl", one},
      {"edge.stl", one},
      {"three.stl",
       "welding the corners of its 3 triangles left none, since the corners of each fell "
       "together: it holds no surface."},
      {"unended.stl",
       "welding the corners of its 2 triangles left none, since the corners of each fell "
       "together: it holds no surface; its text ends without its closing \"endsolid\": it may "
       "have been cut short, and the end of the scan may be missing."},
  };
  for (const auto& [name, reason] : cases) {
    const MeshImport import = readMeshFiles({qpath(folder / name)}, 0, false);
    EXPECT_EQ(import.mesh, nullptr) << name;
    EXPECT_EQ(import.error.toStdString(), std::string(name) + " could not be imported: " + reason);
  }
  const MeshImport sound = readMeshFiles({qpath(folder / "triangle.stl")}, 0, false);
  ASSERT_TRUE(sound.mesh) << sound.error.toStdString();
  EXPECT_EQ(sound.mesh->GetNumberOfPolys(), 1);
  EXPECT_EQ(sound.notice, "");
}

// A PLY of `points` (three coordinates each) and `faces` (the corners' numbers), in ASCII.
std::string plyOf(const std::vector<std::array<double, 3>>& points,
                  const std::vector<std::vector<int>>& faces) {
  std::string text = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(points.size()) +
                     "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                     std::to_string(faces.size()) +
                     "\nproperty list uchar int vertex_indices\nend_header\n";
  for (const auto& [x, y, z] : points)
    text += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
  for (const std::vector<int>& face : faces) {
    text += std::to_string(face.size());
    for (const int corner : face) text += " " + std::to_string(corner);
    text += "\n";
  }
  return text;
}

// A grid of n by n squares of two triangles each, 1 mm apart, as `plyOf` takes it.
void gridOf(int n, std::vector<std::array<double, 3>>& points,
            std::vector<std::vector<int>>& faces) {
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) points.push_back({double(i), double(j), 0});
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const int a = i * (n + 1) + j, b = a + n + 1;
      faces.push_back({a, b, b + 1});
      faces.push_back({a, b + 1, a + 1});
    }
}

// A PLY's faces that collapse, by a corner named twice or by two corners at one point, or that
// repeat an earlier face in its orientation, are dropped as welding drops an STL's: with a notice
// where they are more than a few, and a file of nothing else holds no surface. A face of four
// corners that names one twice is the triangle that is left; a face turned over is no repeat.
TEST(MeshFiles, APlysCollapsedAndRepeatedFacesAreDroppedAsAnStlsAre) {
  test::ScratchFolder folder;
  std::vector<std::array<double, 3>> points;
  std::vector<std::vector<int>> faces;
  gridOf(16, points, faces);
  const std::size_t sound = faces.size();  // 512
  writeText(folder / "sound.ply", plyOf(points, faces));
  // A point on the grid's first corner under another number.
  points.push_back(points[0]);
  const int twin = static_cast<int>(points.size()) - 1;
  const std::vector<std::vector<int>> collapsing = {{0, 0, 1}, {5, 6, 6}, {twin, 0, 1}};
  std::vector<std::vector<int>> bad = collapsing;
  bad.push_back({faces[3][1], faces[3][2], faces[3][0]});
  std::vector<std::vector<int>> few = faces;
  few.insert(few.end(), bad.begin(), bad.end());
  few.push_back({0, 17, 17, 1});  // a triangle with a corner named twice
  few.push_back({0, 18, 17});     // the grid's first face turned over
  writeText(folder / "few.ply", plyOf(points, few));
  std::vector<std::vector<int>> many = few;
  for (int k = 0; k < 4; ++k) many.insert(many.end(), bad.begin(), bad.end());
  writeText(folder / "many.ply", plyOf(points, many));
  writeText(folder / "collapsed.ply", plyOf(points, collapsing));
  // A face that names a corner twice where no face goes.
  std::vector<std::vector<int>> named = faces;
  named.push_back({0, 17, 17, 1});
  writeText(folder / "named.ply", plyOf(points, named));
  const struct {
    const char* name;
    std::size_t kept;
    std::string notice;
  } cases[] = {
      {"sound.ply", sound, ""},
      {"few.ply", sound + 2, ""},
      {"named.ply", sound + 1, ""},
      {"many.ply", sound + 2,
       "many.ply: 20 of its 534 faces were dropped, since their corners fall together or they "
       "repeat others."},
  };
  for (const auto& [name, kept, notice] : cases) {
    const MeshImport import = readMeshFiles({qpath(folder / name)}, 0, false);
    ASSERT_TRUE(import.mesh) << name << ": " << import.error.toStdString();
    EXPECT_EQ(import.mesh->GetNumberOfPolys(), static_cast<vtkIdType>(kept)) << name;
    EXPECT_EQ(import.notice.toStdString(), notice) << name;
    // No face that is kept names a corner next to itself.
    vtkCellArray* keptFaces = import.mesh->GetPolys();
    for (vtkIdType face = 0; face < keptFaces->GetNumberOfCells(); ++face) {
      vtkIdType count = 0;
      const vtkIdType* ids = nullptr;
      keptFaces->GetCellAtId(face, count, ids);
      for (vtkIdType k = 0; k < count; ++k)
        EXPECT_NE(ids[k], ids[(k + 1) % count]) << name << " face " << face;
    }
  }
  const MeshImport collapsed = readMeshFiles({qpath(folder / "collapsed.ply")}, 0, false);
  EXPECT_EQ(collapsed.mesh, nullptr);
  EXPECT_EQ(collapsed.error.toStdString(),
            "collapsed.ply could not be imported: the corners of each of its 3 faces fall "
            "together: it holds no surface.");
}

// The points that only a PLY's dropped faces use go with them, as welding leaves an STL's: a scan's
// faces that collapse far out made it measure as no jaw, and it was refused. The points kept keep
// their texture coordinates and colours.
TEST(MeshFiles, ThePointsOfAPlysDroppedFacesGoWithThem) {
  test::ScratchFolder folder;
  std::vector<std::array<double, 3>> points;
  std::vector<std::vector<int>> faces;
  gridOf(16, points, faces);
  const auto grid = static_cast<vtkIdType>(points.size());
  // Three points 400 mm out, at one place, and a face of them.
  const int far = static_cast<int>(points.size());
  for (int k = 0; k < 3; ++k) points.push_back({400, 0, 0});
  faces.insert(faces.begin() + 7, {far, far + 1, far + 2});
  // Each point's texture coordinates and colour tell where it lies.
  std::string text = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(points.size()) +
                     "\nproperty float x\nproperty float y\nproperty float z\nproperty float u\n"
                     "property float v\nproperty uchar red\nproperty uchar green\nproperty uchar "
                     "blue\nelement face " +
                     std::to_string(faces.size()) +
                     "\nproperty list uchar int vertex_indices\nend_header\n";
  for (const auto& [x, y, z] : points) {
    text += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " " +
            std::to_string(x / 400) + " " + std::to_string(y / 16) + " " +
            std::to_string(static_cast<int>(x) % 256) + " " + std::to_string(static_cast<int>(y)) +
            " 7\n";
  }
  for (const std::vector<int>& face : faces) {
    text += std::to_string(face.size());
    for (const int corner : face) text += " " + std::to_string(corner);
    text += "\n";
  }
  writeText(folder / "scan.ply", text);
  const MeshImport import = readMeshFiles({qpath(folder / "scan.ply")}, 0, true);
  ASSERT_TRUE(import.mesh) << import.error.toStdString();
  vtkPolyData* mesh = import.mesh;
  EXPECT_EQ(mesh->GetNumberOfPolys(), static_cast<vtkIdType>(faces.size()) - 1);
  ASSERT_EQ(mesh->GetNumberOfPoints(), grid);
  double bounds[6];
  mesh->GetBounds(bounds);
  EXPECT_THAT(bounds, testing::ElementsAre(0, 16, 0, 16, 0, 0));
  vtkDataArray* tcoords = mesh->GetPointData()->GetTCoords();
  vtkDataArray* colours = mesh->GetPointData()->GetScalars();
  ASSERT_TRUE(tcoords && colours);
  for (vtkIdType k = 0; k < grid; ++k) {
    double at[3];
    mesh->GetPoint(k, at);
    EXPECT_NEAR(tcoords->GetComponent(k, 0), at[0] / 400, 1e-6) << k;
    EXPECT_NEAR(tcoords->GetComponent(k, 1), at[1] / 16, 1e-6) << k;
    EXPECT_EQ(colours->GetComponent(k, 0), at[0]) << k;
    EXPECT_EQ(colours->GetComponent(k, 1), at[1]) << k;
    EXPECT_EQ(colours->GetComponent(k, 2), 7) << k;
  }
  // The faces keep their corners' places.
  vtkCellArray* kept = mesh->GetPolys();
  for (vtkIdType face = 0; face < kept->GetNumberOfCells(); ++face) {
    vtkIdType count = 0;
    const vtkIdType* ids = nullptr;
    kept->GetCellAtId(face, count, ids);
    const std::vector<int>& read = faces[face < 7 ? face : face + 1];
    ASSERT_EQ(count, 3);
    for (int k = 0; k < 3; ++k) {
      double at[3];
      mesh->GetPoint(ids[k], at);
      EXPECT_EQ(at[0], points[read[k]][0]) << face;
      EXPECT_EQ(at[1], points[read[k]][1]) << face;
    }
  }
}

// A file whose faces all have their corners on a line spans no area and holds no surface, whatever
// kind it is; a sliver of no area among faces of area is taken as the scan has it.
TEST(MeshFiles, AFileOfNoAreaIsRefused) {
  test::ScratchFolder folder;
  const auto textStl = [](const std::vector<const char*>& corners) {
    std::string text = "solid t\n";
    for (std::size_t k = 0; k < corners.size(); ++k) {
      if (k % 3 == 0) text += "facet normal 0 0 1\nouter loop\n";
      text += std::string("vertex ") + corners[k] + "\n";
      if (k % 3 == 2) text += "endloop\nendfacet\n";
    }
    return text + "endsolid t\n";
  };
  writeText(folder / "line.stl", textStl({"0 0 0", "1 0 0", "2 0 0"}));
  writeText(folder / "slivers.stl",
            textStl({"10 20 30", "11 22 33", "13 26 39", "13 26 39", "10 20 30", "17.5 35 52.5"}));
  writeText(folder / "line.ply",
            plyOf({{0, 0, 0}, {0, 1, 1}, {0, 3, 3}, {0, 4, 4}}, {{0, 1, 2, 3}, {3, 2, 0}}));
  writeText(folder / "sliver.stl", textStl({"0 0 0", "1 0 0", "0 1 0", "0 0 0", "1 0 0", "2 0 0"}));
  const std::pair<const char*, const char*> refused[] = {{"line.stl", "its one triangle"},
                                                         {"slivers.stl", "each of its 2 triangles"},
                                                         {"line.ply", "each of its 2 faces"}};
  for (const auto& [name, which] : refused) {
    const MeshImport import = readMeshFiles({qpath(folder / name)}, 0, false);
    EXPECT_EQ(import.mesh, nullptr) << name;
    EXPECT_EQ(import.error.toStdString(), std::string(name) +
                                              " could not be imported: the corners of " + which +
                                              " lie on one line: it holds no surface.");
  }
  const MeshImport sliver = readMeshFiles({qpath(folder / "sliver.stl")}, 0, false);
  ASSERT_TRUE(sliver.mesh) << sliver.error.toStdString();
  EXPECT_EQ(sliver.mesh->GetNumberOfPolys(), 2);
  EXPECT_EQ(sliver.notice, "");
}

// A sound PLY, binary or in ASCII, with texture coordinates and colours, comes in as it was
// written: every point with its own, and every face, those turned over against their neighbours
// too; dropping a collapsed face leaves the points and their data as they were.
TEST(MeshFiles, ASoundPlyComesInWithItsPointsTextureAndColoursAsWritten) {
  test::ScratchFolder folder;
  std::vector<std::array<double, 3>> points;
  std::vector<std::vector<int>> faces;
  gridOf(8, points, faces);
  for (std::size_t k = 0; k < faces.size(); k += 5) std::swap(faces[k][1], faces[k][2]);
  const auto tcoord = [](std::size_t k) { return std::array<float, 2>{k / 81.0f, 1 - k / 81.0f}; };
  const auto colour = [](std::size_t k) {
    return std::array<std::uint8_t, 3>{std::uint8_t(k), std::uint8_t(3 * k), std::uint8_t(255 - k)};
  };
  const auto write = [&](const std::string& name, bool binary,
                         const std::vector<std::vector<int>>& written) {
    std::string text = std::string("ply\nformat ") + (binary ? "binary_little_endian" : "ascii") +
                       " 1.0\nelement vertex " + std::to_string(points.size()) +
                       "\nproperty float x\nproperty float y\nproperty float z\nproperty float "
                       "u\nproperty float v\nproperty uchar red\nproperty uchar green\nproperty "
                       "uchar blue\nelement face " +
                       std::to_string(written.size()) +
                       "\nproperty list uchar int vertex_indices\nend_header\n";
    const auto put = [&](const auto& value) {
      text.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    for (std::size_t k = 0; k < points.size(); ++k) {
      const auto [u, v] = tcoord(k);
      const auto [r, g, b] = colour(k);
      if (binary) {
        for (const double c : points[k]) put(static_cast<float>(c));
        put(u), put(v), put(r), put(g), put(b);
      } else {
        text += std::to_string(points[k][0]) + " " + std::to_string(points[k][1]) + " " +
                std::to_string(points[k][2]) + " " + std::to_string(u) + " " + std::to_string(v) +
                " " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + "\n";
      }
    }
    for (const std::vector<int>& face : written) {
      if (binary) {
        put(static_cast<std::uint8_t>(face.size()));
        for (const int corner : face) put(corner);
      } else {
        text += std::to_string(face.size());
        for (const int corner : face) text += " " + std::to_string(corner);
        text += "\n";
      }
    }
    writeText(folder / name, text);
  };
  std::vector<std::vector<int>> collapsing = faces;
  collapsing.push_back({4, 4, 5});
  write("binary.ply", true, faces);
  write("ascii.ply", false, faces);
  write("collapsing.ply", true, collapsing);
  for (const char* name : {"binary.ply", "ascii.ply", "collapsing.ply"}) {
    const MeshImport import = readMeshFiles({qpath(folder / name)}, 0, false);
    ASSERT_TRUE(import.mesh) << name << ": " << import.error.toStdString();
    vtkPolyData* mesh = import.mesh;
    ASSERT_EQ(mesh->GetNumberOfPoints(), static_cast<vtkIdType>(points.size())) << name;
    ASSERT_EQ(mesh->GetNumberOfPolys(), static_cast<vtkIdType>(faces.size())) << name;
    vtkDataArray* tcoords = mesh->GetPointData()->GetTCoords();
    vtkDataArray* colours = mesh->GetPointData()->GetScalars();
    ASSERT_TRUE(tcoords && colours) << name;
    ASSERT_EQ(tcoords->GetNumberOfTuples(), mesh->GetNumberOfPoints()) << name;
    ASSERT_EQ(colours->GetNumberOfTuples(), mesh->GetNumberOfPoints()) << name;
    for (vtkIdType k = 0; k < mesh->GetNumberOfPoints(); ++k) {
      double at[3];
      mesh->GetPoint(k, at);
      EXPECT_EQ((std::array<double, 3>{at[0], at[1], at[2]}), points[k]) << name << " " << k;
      EXPECT_NEAR(tcoords->GetComponent(k, 0), tcoord(k)[0], 1e-6) << name << " " << k;
      EXPECT_NEAR(tcoords->GetComponent(k, 1), tcoord(k)[1], 1e-6) << name << " " << k;
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(colours->GetComponent(k, c), colour(k)[c]) << name << " " << k;
    }
    vtkCellArray* kept = mesh->GetPolys();
    for (vtkIdType face = 0; face < kept->GetNumberOfCells(); ++face) {
      vtkIdType count = 0;
      const vtkIdType* ids = nullptr;
      kept->GetCellAtId(face, count, ids);
      EXPECT_EQ(std::vector<vtkIdType>(ids, ids + count),
                std::vector<vtkIdType>(faces[face].begin(), faces[face].end()))
          << name << " face " << face;
    }
  }
}

using Importing = PlanningTest;

TEST_F(Importing, GarbageAddsNothingAndSaysWhy) {
  test::ScratchFolder folder;
  writeText(folder / "garbage.stl", "solid nothing\nendsolid\n");
  prompts.files.push_back({qpath(folder / "garbage.stl")});
  const auto objectsBefore = session.model().m_object_table.size();
  EXPECT_FALSE(doc.importers().importMeshFile("UpperJawModel", 250000));
  EXPECT_EQ(session.model().m_object_table.size(), objectsBefore);
  EXPECT_THAT(prompts.text(), testing::StartsWith("garbage.stl could not be imported: "));
  // Memory is not what failed it.
  EXPECT_THAT(prompts.text(), testing::Not(HasSubstr("MB")));

  // Cancelling the chooser shows nothing.
  prompts.shown.clear();
  prompts.files.push_back({});
  EXPECT_FALSE(doc.importers().importMeshFile("UpperJawModel", 250000));
  EXPECT_TRUE(prompts.shown.empty());
}

// The GUI thread keeps handling its events while a large scan is read and reduced.
TEST_F(Importing, ReadingAndDecimationRunOffTheGuiThread) {
  test::ScratchFolder folder;
  writeGridStl(folder / "scan.stl", 388);
  prompts.files.push_back({qpath(folder / "scan.stl")});
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(1);
  const auto mesh = doc.importers().importMeshDialog({}, 250000);
  ASSERT_TRUE(mesh);
  EXPECT_LE(mesh->GetNumberOfPolys(), 250000);
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(prompts.fileRequests.at(0).title, "import files");
  EXPECT_EQ(prompts.fileRequests.at(0).kind, FileRequest::OpenFile);
}

}  // namespace

namespace {

TEST_F(Importing, AFurtherMeshIsNamedByTheUserAndAnExistingNameDeletesInstead) {
  test::ScratchFolder folder;
  writeGridStl(folder / "pin.stl", 3);
  prompts.files.push_back({qpath(folder / "pin.stl")});
  using enum oxaGuiCommand;
  doc.executeCommand(ImportMesh, kCommandOn, {}, NoGuiCommand, true, "pin");
  oxaPolyData* pin = session.findObjectByName("pin");
  ASSERT_TRUE(pin);
  EXPECT_TRUE(oxaDocument::isUserDefinedStl(pin));
  EXPECT_EQ(doc.selection().getExplicitlyActiveObject(), pin);
  EXPECT_EQ(doc.workflow().getUndoStack().count(), 1);

  // The name is taken: the user is asked whether that object goes, and nothing is read.
  prompts.answers = {QMessageBox::No, QMessageBox::Yes};
  doc.executeCommand(ImportMesh, kCommandOn, {}, NoGuiCommand, true, "pin");
  EXPECT_EQ(session.findObjectByName("pin"), pin);
  doc.executeCommand(ImportMesh, kCommandOn, {}, NoGuiCommand, true, "pin");
  EXPECT_EQ(session.findObjectByName("pin"), nullptr);
  EXPECT_EQ(prompts.fileRequests.size(), 1u);
  doc.workflow().getUndoStack().undo();
  EXPECT_EQ(session.findObjectByName("pin"), pin);
}

}  // namespace

namespace {

// The phantom's scan, each coordinate multiplied by `factor`, and the longest side of its box.
double writeScaledScan(const std::filesystem::path& path, float factor) {
  phantom::Scan scan = phantom::makeScan();
  std::array<float, 3> low{}, high{};
  low.fill(std::numeric_limits<float>::max());
  high.fill(std::numeric_limits<float>::lowest());
  for (auto& vertex : scan.vertices) {
    for (int k = 0; k < 3; ++k) {
      vertex[k] *= factor;
      low[k] = std::min(low[k], vertex[k]);
      high[k] = std::max(high[k], vertex[k]);
    }
  }
  phantom::writeStl(scan, path);
  double longest = 0;
  for (int k = 0; k < 3; ++k) longest = std::max(longest, double(high[k]) - double(low[k]));
  return longest;
}

class ScanUnits : public PlanningTest {
 protected:
  ScanUnits() { session.setCurrentJaw(kLowerJaw); }

  bool importModel(const std::filesystem::path& path) {
    prompts.files.push_back({qpath(path)});
    doc.alignment().runModelStep();
    return doc.objects().getModel() != nullptr;
  }
};

TEST_F(ScanUnits, AScanInMetresOrInchesIsRefusedWithItsSize) {
  test::ScratchFolder folder;
  const auto objects = session.model().m_object_table.size();
  for (const float factor : {0.001f, 25.4f}) {
    SCOPED_TRACE(factor);
    prompts.shown.clear();
    const double longest = writeScaledScan(folder / "scan.stl", factor);
    EXPECT_FALSE(importModel(folder / "scan.stl"));
    EXPECT_EQ(session.model().m_object_table.size(), objects);
    EXPECT_EQ(doc.workflow().getUndoStack().count(), 0);
    const QString size =
        longest >= 1 ? QString::number(longest, 'f', 1) : QString::number(longest, 'g', 2);
    // It was read: no word of a reader's trouble.
    EXPECT_THAT(
        prompts.text(),
        testing::StartsWith("scan.stl could not be imported: it measures " + size.toStdString() +
                            " mm along its longest side, and a jaw measures 5 to 250 mm"));
  }
  // In millimetres it is taken.
  EXPECT_LT(writeScaledScan(folder / "scan.stl", 1), 250);
  EXPECT_TRUE(importModel(folder / "scan.stl"));
}

// A scan just short of the least a jaw measures was told as "5.0 mm ..., and a jaw measures 5 to
// 250 mm": its size, rounded onto the limit, contradicted its refusal. The figure lies outside
// the limit as written, to as many places as that takes; within them, none is told.
TEST(JawSize, ARefusalsFigureLiesBeyondItsLimit) {
  const struct {
    double longest;
    const char* told;
  } cases[] = {{4.99, "4.99"},
               {4.96, "4.96"},
               {4.9999999, "4.999999"},
               {250.04, "250.04"},
               {250.0000001, "250.000001"},
               {3, "3.0"},
               {300, "300.0"},
               {0.254, "0.25"},
               {5, nullptr},
               {250, nullptr},
               {120, nullptr}};
  for (const auto& [longest, told] : cases) {
    SCOPED_TRACE(longest);
    // A triangle in double coordinates, longest along x.
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetDataTypeToDouble();
    points->InsertNextPoint(0, 0, 0);
    points->InsertNextPoint(longest, 0, 0);
    points->InsertNextPoint(0, std::min(longest, 1.0) / 2, 0);
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->Allocate();
    const vtkIdType corners[] = {0, 1, 2};
    mesh->InsertNextCell(VTK_TRIANGLE, 3, corners);
    const QString problem = jawSizeProblem(mesh);
    if (!told) {
      EXPECT_EQ(problem.toStdString(), "");
      continue;
    }
    EXPECT_THAT(problem.toStdString(),
                testing::StartsWith("it measures " + std::string(told) +
                                    " mm along its longest side, and a jaw measures 5 to 250 mm"));
  }
  // An order's models, which are held to the largest only.
  EXPECT_EQ(millimetresBeyond(250.04, 0, kLargestJaw).toStdString(), "250.04");
}

// A scan of a jaw shows teeth and gums in thousands of triangles. A file of a jaw's size that holds
// a handful is refused with their count; where no jaw is asked for, as for a scan body's mesh, it
// is taken.
TEST_F(ScanUnits, AJawsScanOfTooFewTrianglesIsRefusedWithTheirCount) {
  test::ScratchFolder folder;
  const phantom::Scan whole = phantom::makeScan({.triangles = 2000});
  ASSERT_GE(whole.triangles.size(), 4 * kFewestJawTriangles);
  // Spread over the whole jaw: its box stays a jaw's.
  const auto everyFourth = [&](std::size_t count) {
    phantom::Scan few{whole.vertices, {}};
    for (std::size_t i = 0; i < count; ++i) few.triangles.push_back(whole.triangles[4 * i]);
    return few;
  };
  const auto corner = [&](auto better) {
    return static_cast<int>(std::ranges::max_element(whole.vertices, better) -
                            whole.vertices.begin());
  };
  const phantom::Scan one{whole.vertices,
                          {{corner([](auto& a, auto& b) { return a[0] < b[0]; }),
                            corner([](auto& a, auto& b) { return a[0] > b[0]; }),
                            corner([](auto& a, auto& b) { return a[1] < b[1]; })}}};
  const struct {
    const char* name;
    phantom::Scan scan;
    const char* told;
  } cases[] = {
      {"one.stl", one,
       "one.stl could not be imported: it holds only 1 triangle, and a scan of teeth"},
      {"few.stl", everyFourth(kFewestJawTriangles - 1),
       "few.stl could not be imported: it holds only 499 triangles"},
      {"enough.stl", everyFourth(kFewestJawTriangles), nullptr},
  };
  for (const auto& [name, scan, told] : cases) {
    SCOPED_TRACE(name);
    prompts.shown.clear();
    phantom::writeStl(scan, folder / name);
    EXPECT_TRUE(readMeshFiles({qpath(folder / name)}, -1).mesh);
    EXPECT_EQ(importModel(folder / name), told == nullptr);
    EXPECT_THAT(prompts.text(), testing::StartsWith(told ? told : ""));
    if (oxaPolyData* model = doc.objects().getModel())
      doc.executeCommand(oxaGuiCommand::eDeleteObject, kCommandToggle, model->ModelObjectId());
  }
}

// The unit that a PLY header names is applied first.
TEST_F(ScanUnits, APlyIsJudgedInTheUnitOfItsHeader) {
  test::ScratchFolder folder;
  const struct {
    const char* comments;
    bool taken;
  } cases[] = {{"comment units centimeter\n", true},
               {"comment units meter\n", false},
               {"comment units mm\n", false}};
  for (const auto& [comments, taken] : cases) {
    SCOPED_TRACE(comments);
    writeText(folder / "scan.ply", plyGrid(comments));
    const MeshImport import = readMeshFiles({qpath(folder / "scan.ply")}, -1, true);
    EXPECT_EQ(import.mesh != nullptr, taken) << import.error.toStdString();
    // A mesh of no jaw, such as a further object, is taken at any size.
    EXPECT_TRUE(readMeshFiles({qpath(folder / "scan.ply")}, -1).mesh);
  }
}

// Welding drops a facet whose second and third corners are one point.
void collapseFacet(std::string& bytes, int facet) {
  bytes.replace(84 + 50 * facet + 24, 12, bytes.substr(84 + 50 * facet + 12, 12));
}

// The flat grid of 20,000 facets, with the first `repeated` of them once more and the first
// `collapsed` of those added collapsed.
std::string gridWithDroppedFacets(const std::filesystem::path& path, int repeated, int collapsed) {
  writeGridStl(path, 100);
  const std::string grid = test::readBytes(path);
  std::string bytes = grid + grid.substr(84, 50 * repeated) + grid.substr(84, 50 * collapsed);
  for (int i = 0; i < collapsed; ++i) collapseFacet(bytes, 20000 + repeated + i);
  const std::uint32_t count = (bytes.size() - 84) / 50;
  bytes.replace(80, 4, reinterpret_cast<const char*>(&count), 4);
  return bytes;
}

using WeldTolerance = PlanningTest;

TEST_F(WeldTolerance, AnImportNamesTheTrianglesItDroppedAndWhy) {
  test::ScratchFolder folder;
  const auto path = folder / "scan.stl";
  // A few are no news; more than one in a hundred are.
  test::writeBytes(path, gridWithDroppedFacets(path, 50, 50));
  MeshImport import = readMeshFiles({qpath(path)}, -1);
  ASSERT_TRUE(import.mesh) << import.error.toStdString();
  EXPECT_EQ(import.mesh->GetNumberOfPolys(), 20000);
  EXPECT_EQ(import.notice, "");
  test::writeBytes(path, gridWithDroppedFacets(path, 200, 200));
  import = readMeshFiles({qpath(path)}, -1);
  ASSERT_TRUE(import.mesh) << import.error.toStdString();
  EXPECT_EQ(import.notice,
            "scan.stl: 400 of its 20400 triangles were dropped, since welding their corners made "
            "them collapse or repeat others.");

  // Where none is left the import says how many there were, not that there were none.
  std::string collapsed = gridWithDroppedFacets(path, 0, 0);
  for (int i = 0; i < 20000; ++i) collapseFacet(collapsed, i);
  test::writeBytes(path, collapsed);
  import = readMeshFiles({qpath(path)}, -1);
  EXPECT_FALSE(import.mesh);
  EXPECT_THAT(import.error.toStdString(),
              HasSubstr("scan.stl could not be imported: welding the corners of its 20000 "
                        "triangles left none"));
}

TEST_F(WeldTolerance, AScanWhoseSizeDisagreesWithItsCountIsTakenWithANotice) {
  test::ScratchFolder folder;
  writeGridStl(folder / "scan.stl", 100);
  test::writeBytes(folder / "scan.stl", test::readBytes(folder / "scan.stl") + "\r\n");
  prompts.files.push_back({qpath(folder / "scan.stl")});
  EXPECT_TRUE(doc.importers().importMeshFile("UpperJawModel", 250000));
  EXPECT_THAT(prompts.text(),
              HasSubstr("scan.stl: its size does not fit the 20000 triangles that it announces, "
                        "but 20000 and 2 bytes more: it may be damaged."));
}

// Where the system can start no thread, a scan is read and reduced on the window's thread, which
// stands still meanwhile, and comes out as beside it, or, where a library it calls cannot do
// without threads of its own, the user hears why; a file that cannot be read is still told of.
TEST_F(Importing, AScanIsReadWhereNoThreadCanStart) {
  test::ScratchFolder folder;
  writeGridStl(folder / "scan.stl", 388);
  writeText(folder / "garbage.stl", "solid nothing\nendsolid\n");
  prompts.files.push_back({qpath(folder / "scan.stl")});
  const auto beside = doc.importers().importMeshDialog({}, 250000);
  ASSERT_TRUE(beside);
  for (const auto& [name, polygons] : {std::pair{"scan.stl", beside->GetNumberOfPolys()},
                                       std::pair{"garbage.stl", vtkIdType{0}}}) {
    SCOPED_TRACE(name);
    prompts.shown.clear();
    prompts.files.push_back({qpath(folder / name)});
    const test::NoThreadStarts none;
    vtkSmartPointer<vtkPolyData> here;
    ASSERT_NO_THROW(here = doc.importers().importMeshDialog({}, 250000));
    EXPECT_GT(none.refused(), 0);
    if (here) {
      EXPECT_EQ(here->GetNumberOfPolys(), polygons);
      EXPECT_TRUE(prompts.shown.empty()) << prompts.text();
    } else {
      EXPECT_THAT(prompts.text(), HasSubstr(std::string(name) + " could not be imported: "));
    }
  }
}

}  // namespace
