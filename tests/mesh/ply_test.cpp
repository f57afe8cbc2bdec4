/*
 * Checks parsePly on the bytes of PLY files. PlyEncodings writes a coloured surface with VTK in
 * three encodings, compares the parse with VTK's own reader, then cuts and damages the same bytes.
 * The other tests edit one small text file, kTextured, for what the VTK file does not hold:
 * texture seams, unknown properties and contradictory counts or indices.
 */
#include <vtkCellArray.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPLYReader.h>
#include <vtkPLYWriter.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkUnsignedCharArray.h>

#include <random>

#include "kernel/mesh/files/ply_reader.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"

namespace {

using testing::ElementsAre;

// A coloured sphere with one quad, as VTK writes it.
void writeWithVtk(const std::filesystem::path& file, int type, int byteOrder) {
  CFlatMesh mesh = test::sphereMesh({-3, 0.1, 7}, 2.5, 3);
  // The quad makes one face longer than a triangle, so that offsets counted in threes would not
  // do.
  mesh.addPolygon({0, 1, 2, 3});
  vtkNew<vtkPoints> points;
  vtkNew<vtkUnsignedCharArray> colours;
  colours->SetName("RGB");
  colours->SetNumberOfComponents(3);
  for (const Point3f& point : mesh.vertices()) {
    // Red is the point's own id, so a colour given to the wrong vertex shows.
    colours->InsertNextTuple3(points->InsertNextPoint(point.data()), 10, 255);
  }
  vtkNew<vtkCellArray> cells;
  for (const int polygon : mesh.allPolygons()) {
    cells->InsertNextCell(mesh.getPolygonSize(polygon));
    for (const int vertex : mesh.getPolygonVertices(polygon)) cells->InsertCellPoint(vertex);
  }
  vtkNew<vtkPolyData> surface;
  surface->SetPoints(points);
  surface->SetPolys(cells);
  surface->GetPointData()->SetScalars(colours);
  vtkNew<vtkPLYWriter> writer;
  writer->SetInputData(surface);
  writer->SetArrayName("RGB");
  writer->SetFileType(type);
  writer->SetDataByteOrder(byteOrder);
  writer->SetFileName(file.c_str());
  writer->Write();
}

class PlyEncodings : public testing::TestWithParam<std::pair<int, int>> {
 protected:
  // The members are initialised before this body runs, and folder before file, whose path is built
  // from it.
  PlyEncodings() { writeWithVtk(file, GetParam().first, GetParam().second); }

  test::ScratchFolder folder;
  std::filesystem::path file = folder / "sphere.ply";
};

// Byte order has no meaning in text, hence one ASCII case and two binary ones.
INSTANTIATE_TEST_SUITE_P(All, PlyEncodings,
                         testing::Values(std::pair(VTK_ASCII, VTK_LITTLE_ENDIAN),
                                         std::pair(VTK_BINARY, VTK_LITTLE_ENDIAN),
                                         std::pair(VTK_BINARY, VTK_BIG_ENDIAN)));

TEST_P(PlyEncodings, AreReadAsVtkReadsThem) {
  vtkNew<vtkPLYReader> reader;
  reader->SetFileName(file.c_str());
  reader->Update();
  vtkPolyData* expected = reader->GetOutput();
  const auto mesh = parsePly(test::readBytes(file), true);
  ASSERT_TRUE(mesh);
  ASSERT_EQ(std::ssize(mesh->points), expected->GetNumberOfPoints());
  // faceOffsets holds one entry more than there are faces: face i owns the corners from
  // faceOffsets[i] up to faceOffsets[i + 1].
  ASSERT_EQ(std::ssize(mesh->faceOffsets) - 1, expected->GetNumberOfPolys());
  for (vtkIdType i = 0; i < expected->GetNumberOfPoints(); ++i) {
    EXPECT_THAT(mesh->points[i], testing::ElementsAreArray(expected->GetPoint(i), 3));
    // The number of colours is not asserted beforehand; at() throws if there are fewer than
    // points.
    EXPECT_THAT(mesh->colours.at(i),
                testing::ElementsAreArray(expected->GetPointData()->GetScalars()->GetTuple(i), 3));
  }
  vtkNew<vtkIdList> corners;
  for (vtkIdType i = 0; i < expected->GetNumberOfPolys(); ++i) {
    expected->GetCellPoints(i, corners);
    // With both ends given, std::equal also compares lengths, so a face with a corner too few or
    // too many fails.
    EXPECT_TRUE(std::equal(corners->begin(), corners->end(),
                           mesh->corners.begin() + mesh->faceOffsets[i],
                           mesh->corners.begin() + mesh->faceOffsets[i + 1]));
  }
}

TEST_P(PlyEncodings, FailWhenCutAndStaySoundWhenDamaged) {
  const std::string intact = test::readBytes(file);
  // Text may end in a blank and a line end, which it can do without.
  for (std::size_t size = 0; size + 2 < intact.size(); ++size) {
    EXPECT_FALSE(parsePly(intact.substr(0, size), true)) << size;
  }
  // The fixed seed damages the same bytes in each run. A changed byte may still leave a readable
  // file, so success is allowed here.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes = intact;
    bytes[random() % bytes.size()] = static_cast<char>(random());
    if (const auto mesh = parsePly(bytes, true)) {
      EXPECT_LT(std::ranges::max(mesh->corners), std::ssize(mesh->points));
    }
  }
}

// Four vertices share one line and one coordinate has a decimal comma.
const std::string kTextured = R"(ply
format ascii 1.0
comment unit mm
element vertex 4
property float x
property float y
property float z
element face 2
property uchar flags
property list uchar int vertex_indices
property list uchar float texcoord
property list uchar short neighbours
end_header
0 0 0  1,5 0 0  0 1 0  1 1 .5
7 3 0 1 2 6 0 0 1 0 0 1 2 -1 1
7 3 2 1 3 6 0 1 0.5 0.5 1 1 1 0
)";

TEST(Ply, SkipsUnknownPropertiesAndSplitsAtTextureSeams) {
  const auto mesh = parsePly(kTextured, true);
  ASSERT_TRUE(mesh);
  // Vertex 1 has the texture coordinates (1, 0) in the first face and (0.5, 0.5) in the second, so
  // the second face gets a copy of it, point 4. Vertex 2 has (0, 1) in both and stays shared.
  EXPECT_THAT(mesh->corners, ElementsAre(0, 1, 2, 2, 4, 3));
  EXPECT_THAT(mesh->points[4], ElementsAre(1.5, 0, 0));
  EXPECT_THAT(mesh->texCoords[4], ElementsAre(0.5, 0.5));
  EXPECT_THAT(mesh->comments, ElementsAre("unit mm"));
  // Without texture coordinates there is no seam and no copy.
  EXPECT_EQ(parsePly(kTextured, false)->points.size(), 4u);
}

TEST(Ply, RefusesWhatItCannotTrust) {
  for (const auto& [sound, hostile] :
       {std::pair<std::string, std::string>("vertex 4", "vertex 2000000000"),
        {"face 2", "face -1"},
        {"3 2 1 3", "3 2 1 4"},
        {"3 2 1 3", "3 2 -1 3"},
        {"3 0 1 2 6", "2 0 1 6"},
        {"1,5", "nan"},
        {"uchar flags", "int16 flags"}}) {
    // Only the first occurrence is replaced. If an edit of kTextured removes one of these texts,
    // find gives npos and replace throws.
    const auto bytes = std::string(kTextured).replace(kTextured.find(sound), sound.size(), hostile);
    EXPECT_FALSE(parsePly(bytes, true)) << hostile;
  }
}

}  // namespace
