/*
 * Checks the conversions between VTK poly data, the flat mesh and the archive's mesh, the search
 * for a mesh's texture, the PLY reader and the comparison of two placed meshes. Results are held
 * against something independent of the code under test, such as a computed area or volume,
 * rhino3dm for a written archive and VTK's own reader for PLY. The usual input is the sample
 * tetrahedron, given other cells where a test needs them.
 */
#include "casefile/meshes/mesh_conversions.h"

#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkPLYReader.h>
#include <vtkPLYWriter.h>
#include <vtkPointData.h>
#include <vtkTransform.h>
#include <vtkUnsignedCharArray.h>

#include <QImage>

#include "casefile/meshes/mesh_content.h"
#include "casefile/meshes/ply_mesh.h"
#include "casefile/meshes/textured_mesh.h"
#include "casefile/objects/coincidence.h"
#include "kernel/archive/mesh.h"
#include "tests/casefile/samples.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/rhino3dm.h"

namespace {

using namespace test;

TEST(MeshConversions, TheArchivesTrianglesCoverEachPolygonOnce) {
  for (int count = 3; count <= 13; ++count) {
    CFlatMesh polygon;
    std::vector<int> corners;
    // The corners lie evenly on the unit circle, counter-clockwise seen from above.
    const double angle = 2 * std::numbers::pi / count;
    for (int i = 0; i < count; ++i) {
      corners.push_back(polygon.addVertex({std::cos(i * angle), std::sin(i * angle), 0}));
    }
    polygon.addPolygon(corners);
    const auto triangles = onMeshToFlatMesh(flatMeshToOnMesh(&polygon).get());
    // A polygon of n corners splits into n - 2 triangles, so one with 13 corners gives 11.
    ASSERT_EQ(triangles->getNumberOfPolygons(), count - 2);
    double twiceTheArea = 0;
    for (int i = 0; i < count - 2; ++i) {
      const auto at = [&](int k) {
        return triangles->getVertex(triangles->getPolygonVertices(i)[k]);
      };
      // The z of the cross product is twice the signed area, so a flipped triangle would subtract
      // and an overlap or gap would change the sum. For four corners the sum is 4 * sin(90°) = 4,
      // twice the square's area of 2.
      twiceTheArea += cross(at(1) - at(0), at(2) - at(0)).z();
    }
    EXPECT_NEAR(twiceTheArea, count * std::sin(angle), 1e-5) << count;
  }
}

TEST(MeshConversions, PlaceThePolygonsAndPassOverLinesAndInfiniteCorners) {
  const auto mesh = tetrahedron(3);
  // Adds the edge from 0 to 1 as a line cell, which must not turn into a polygon of the flat mesh.
  mesh->SetLines(tetrahedron(1, {{0, 1}})->GetPolys());
  vtkNew<vtkTransform> transform;
  // vtkTransform applies the operation given last to the points first, so they are rotated and
  // then moved: point 1 goes from (3, 0, 0) to (0, 3, 0) to (10, 3, 0).
  transform->Translate(10, 0, 0);
  transform->RotateZ(90);
  const auto flat = polyDataToFlatMesh(mesh, transform);
  // The volume is 3 * 3 * 3 / 6 = 4.5, which the placing must not change.
  EXPECT_THAT(*flat, IsClosedSolidOfVolume(4.5));
  const auto back = meshToPolyData(flat.get());
  EXPECT_EQ(polygonsOf(back), kTetrahedronFaces);
  EXPECT_LT(ON_3dPoint(back->GetPoint(1)).DistanceTo({10, 3, 0}), 1e-6);

  // Point 3 is a corner of three of the four faces. They are dropped, and the face 0, 1, 2
  // remains.
  mesh->GetPoints()->SetPoint(3, 0, 0, INFINITY);
  EXPECT_EQ(polyDataToFlatMesh(mesh)->getNumberOfPolygons(), 1);
}

TEST(MeshConversions, AnExportedMeshIsOneToRhino3dm) {
  const ScratchFolder folder;
  ONX_Model model;
  model.AddLayer(u"Scan");
  // The middle cell has five corners and returns to point 1. It is left out, so a triangle and a
  // quad are the two faces that rhino3dm counts; the height of 3 shows that the quad's point 3
  // came along.
  model.AddObject(polyDataToOnMesh(tetrahedron(3, {{0, 1, 2}, {0, 1, 2, 3, 1}, {0, 1, 2, 3}})));
  ASSERT_TRUE(model.Write(folder / "scan.3dm"));
  const auto seen = readWithRhino3dm(folder / "scan.3dm")["objects"][0];
  EXPECT_EQ(seen["faceCount"], 2);
  EXPECT_EQ(seen["boundingBox"]["max"][2], 3);
}

TEST(MeshConversions, ATextureFromAnotherMachineIsFoundBesideTheModel) {
  const CapturedDiagnostics quiet;
  const ScratchFolder folder;
  QImage picture(4, 2, QImage::Format_RGB32);
  picture.fill(Qt::red);
  picture.save(qPath(folder / "gum.png"));
  auto mesh = polyDataToOnMesh(tetrahedron(1, {{0, 1, 2}, {0, 1, 2, 3}}));
  // One texture coordinate for each of the four vertices; the last one is looked up again below.
  mesh->m_T = {{0, 0}, {1, 0}, {0, 1}, {1, 0.5}};
  ONX_Model model;
  // The stored folder does not exist here. The file name has to be cut off at the backslashes,
  // also where the system separates paths with slashes, and is then looked for in the folder
  // passed to readMeshTexture.
  model.m_material_table.emplace_back().m_textures.emplace_back().m_filename =
      u"C:\\scans\\gum.png";
  // Links the object to the material just added, through which its texture is found.
  model.AddObject(std::move(mesh)).m_attributes.m_material_index = 0;

  const TexturedMesh read = readMeshTexture(model.m_object_table[0], model, qPath(folder.path()));
  EXPECT_EQ(polygonsOf(read.mesh), (Cells{{0, 1, 2}, {0, 1, 2, 3}}));
  EXPECT_EQ(read.textureCoordinates->GetComponent(3, 1), 0.5);
  EXPECT_EQ(read.texturePath, qPath(folder / "gum.png"));
  EXPECT_EQ(read.texture->GetDimensions()[0], 4);
}

TEST(PlyMesh, EqualsWhatVtkReadsInEveryEncodingAndSurvivesStoring) {
  const auto mesh = tetrahedron(1.5, {{0, 1, 2, 3}, {0, 2, 1}});
  vtkNew<vtkUnsignedCharArray> colours;
  colours->SetName("RGB");
  colours->SetNumberOfComponents(3);
  vtkNew<vtkFloatArray> texture;
  texture->SetNumberOfComponents(2);
  for (int i = 0; i < 4; ++i) {
    // The red value differs from point to point, so colours that end up at the wrong point are
    // noticed.
    colours->InsertNextTuple3(i, 100, 255);
    texture->InsertNextTuple2(0.25 * i, 1);
  }
  mesh->GetPointData()->SetScalars(colours);
  mesh->GetPointData()->SetTCoords(texture);

  const ScratchFolder folder;
  const auto path = folder / "scan.ply";
  for (const auto& [type, order] : {std::pair{VTK_ASCII, VTK_LITTLE_ENDIAN},
                                    {VTK_BINARY, VTK_LITTLE_ENDIAN},
                                    {VTK_BINARY, VTK_BIG_ENDIAN}}) {
    vtkNew<vtkPLYWriter> writer;
    writer->SetInputData(mesh);
    // The writer has to be told which array holds the colours, or it leaves them out of the file.
    writer->SetArrayName("RGB");
    writer->SetFileType(type);
    writer->SetDataByteOrder(order);
    writer->SetFileName(path.c_str());
    writer->Write();
    vtkNew<vtkPLYReader> reference;
    reference->SetFileName(path.c_str());
    reference->Update();

    vtkNew<vtkPolyData> read;
    ASSERT_TRUE(readPlyMesh(readBytes(path), read, true));
    // Reads into the same mesh as the good file did. The checks that follow show that a failed
    // read leaves the earlier content as it was.
    EXPECT_FALSE(readPlyMesh("ply, and no more", read, true));
    EXPECT_EQ(read->GetPointData()->GetNumberOfArrays(), 2);
    EXPECT_TRUE(haveSameContent(*read, *reference->GetOutput())) << type << order;
    EXPECT_TRUE(haveSameContent(*read, *meshFromBytes(meshToBytes(*read))));
  }
}

TEST(Coincidence, TellsStoredFromPlacedFromApart) {
  // The position goes into the points themselves; the object gets no transform.
  const auto sphereAt = [](float x, double radius) {
    auto object = std::make_unique<oxaPolyData>();
    const CFlatMesh mesh = sphereMesh({x, 0, 0}, radius);
    object->setPolyData(meshToPolyData(&mesh));
    return object;
  };
  const auto first = sphereAt(0, 10);
  // The first sphere is stored around 0 and placed around 4. A sphere at 0 therefore matches it as
  // stored, one at 4 matches it as placed, and a radius of 10.5 or a centre at 100 matches
  // neither.
  setObjectUserDataXform(first.get(), ON_Xform::Translation({4, 0, 0}));
  for (const auto& [x, radius, coincides, asPlaced] : {std::tuple{0, 10.0, true, false},
                                                       {4, 10.0, true, true},
                                                       {0, 10.5, false, false},
                                                       {100, 10.0, false, false}}) {
    bool placed = false;
    EXPECT_EQ(meshesCoincide(first.get(), sphereAt(x, radius).get(), placed), coincides) << x;
    EXPECT_EQ(placed, asPlaced) << x;
  }
}

}  // namespace
