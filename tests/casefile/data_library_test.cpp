#include <itkImage.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkSTLReader.h>
#include <vtkSphereSource.h>
#include <vtkUnsignedCharArray.h>

#include <QDir>
#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "casefile/images/image_entry.h"
#include "casefile/library/library_entry.h"
#include "casefile/meshes/mesh_content.h"
#include "casefile/texts/scrambler.h"
#include "kernel/archive/archive_storage.h"
#include "kernel/base/log.h"
#include "tests/casefile/samples.h"
#include "tests/support/python.h"

namespace {

using namespace test;

TEST(DataLibrary, KeepsEqualMeshesOnceAndFlippedOrTrimmedOnesApart) {
  oxaDataLib library;
  const oxaReference first = library.addPolyData(tetrahedron());
  EXPECT_EQ(library.addPolyData(tetrahedron()), first);
  // Python's zlib.crc32 of the twelve doubles, started from 0xF3F77D13, and then of the first two
  // texture coordinates of each point.
  EXPECT_EQ(library.findEntry(first)->crc, 0x588F3767u);
  const auto textured = tetrahedron();
  vtkNew<vtkDoubleArray> coordinates;
  coordinates->SetName("TCoords");
  coordinates->SetNumberOfComponents(3);
  for (int i = 0; i < 4; ++i) coordinates->InsertNextTuple3(i * 0.5, i * 0.25, 7);
  textured->GetPointData()->AddArray(coordinates);
  EXPECT_EQ(polyDataCrc(textured), 0x7E49EA79u);

  for (const Cells& faces : {Cells{{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {0, 2, 3}}, Cells{{0, 2, 1}}}) {
    EXPECT_EQ(polygonsOf(library.getPolyData(library.addPolyData(tetrahedron(1, faces)))), faces);
  }
  EXPECT_EQ(library.removeUnusedEntries({first.uuid}), 2);
}

TEST(DataLibrary, BuildsACatalogueMeshOnceAndNeverSwapsAnotherForIt) {
  oxaDataLib library;
  int builds = 0;
  library.readCatalogueMesh = [&](const CatalogueMeshKey& key) {
    ++builds;
    return tetrahedron(key.length.toDouble());
  };
  const QString key = "Maker;Series;4.1;10;";
  EXPECT_EQ(library.getPolyData({.key = key})->GetBounds()[1], 10);
  EXPECT_EQ(library.getPolyData(library.addPolyData(tetrahedron(8), key))->GetBounds()[1], 8);
  EXPECT_EQ(library.getPolyData({.key = key})->GetBounds()[1], 10);
  EXPECT_EQ(library.getPolyData({.key = "Maker;Series;4.1;10"}), nullptr);
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(library.getSideFileNames().isEmpty());
}

TEST(DataLibrary, DecodesPicturesAndKeepsOtherFilesAsTheyAre) {
  const CapturedDiagnostics quiet;
  const ScratchFolder folder;
  QImage picture(3, 2, QImage::Format_Grayscale8);
  picture.fill(200);
  ASSERT_TRUE(picture.save(qPath(folder / "x-ray.PNG"), "PNG"));
  ASSERT_TRUE(picture.save(qPath(folder / "photo.jpeg")));
  writeBytes(folder / "letter.xlsx", "text");
  writeBytes(folder / "broken.png", "text");
  writeBytes(folder / "empty.png", "");

  oxaDataLib library;
  for (const char* name : {"x-ray.PNG", "photo.jpeg"}) {
    const oxaReference reference = library.addImageFile(qPath(folder / name));
    EXPECT_EQ(reference.key, name);
    EXPECT_NEAR(library.getItkImage(reference)->GetPixel({2, 1}), 200, 1);
    EXPECT_EQ(library.getImageData(reference)->GetDimensions()[0], 3);
  }
  // pydicom's slice, with the grey value 10 x + 100 y + 1000 z at the patient's (x, y, z).
  runPython(folder.path(), "from dicom_series import write_series\nwrite_series('.', [0])\n");
  const QStringList slices = QDir(qPath(folder.path())).entryList({"*.dcm"});
  ASSERT_EQ(slices.size(), 1);
  const oxaReference slice = library.addImageFile(qPath(folder / slices[0].toStdString()));
  EXPECT_EQ(library.getEntryType(slice), EntryType::Dicom);
  EXPECT_EQ(library.getItkImage(slice)->GetPixel({2, 1}), -2766);

  for (const auto& [name, type] : {std::pair{"letter.xlsx", EntryType::OfficeDocument},
                                   {"broken.png", EntryType::Png},
                                   {"empty.png", EntryType::None}}) {
    const oxaReference reference = library.addImageFile(qPath(folder / name));
    EXPECT_EQ(library.getEntryType(reference), type);
    EXPECT_TRUE(library.getItkImage(reference).IsNull());
    EXPECT_EQ(library.getImageData(reference), nullptr);
  }
}

TEST(SideFiles, AreWrittenOnceAndListedWithTheDigestOfMd5sum) {
  const ScratchFolder folder;
  const QString geometry = qPath(folder / "case-geo.oxa");
  oxaDataLib library;
  const std::string id = ON_UuidToString(library.addPolyData(tetrahedron()).uuid);
  const auto file = folder / (id + "-sgeo.oxa");
  EXPECT_THAT(library.writeManifest(geometry).toStdString(),
              testing::HasSubstr("MD5=\"\" FileSize=\"0\""));

  ASSERT_TRUE(library.writeSideFiles(geometry));
  const auto written = std::filesystem::last_write_time(file) - std::chrono::hours(1);
  std::filesystem::last_write_time(file, written);
  ASSERT_TRUE(library.writeSideFiles(geometry));
  EXPECT_EQ(std::filesystem::last_write_time(file), written);

  const std::string md5 = runCommand("md5sum " + file.string()).output.substr(0, 32);
  EXPECT_EQ(library.writeManifest(geometry).toStdString(),
            "<Manifest>\n    <" + id + " NumPoly=\"4\" NumVertices=\"4\" FileName=\"" + id +
                "-sgeo.oxa\" MD5=\"" + md5 + "\" FileSize=\"" +
                std::to_string(readBytes(file).size()) + "\"/>\n</Manifest>\n");

  QString error;
  EXPECT_FALSE(library.writeSideFiles(qPath(folder / "gone/case-geo.oxa"), &error));
  EXPECT_TRUE(error.contains(id.c_str()));
}

// Sets an environment variable for as long as it lives.
class Environment {
 public:
  explicit Environment(const char* name) : m_name(name) { qputenv(name, "1"); }
  ~Environment() { qunsetenv(m_name); }

 private:
  const char* m_name;
};

TEST(SideFiles, TheEnvironmentForcesTheOlderLayout) {
  const ScratchFolder folder;
  const QString geometry = qPath(folder / "case-geo.oxa");
  const CapturedDiagnostics diagnostics;
  oxaDataLib library;
  oxaPolyData object;
  object.setPolyData(tetrahedron());
  object.linkToLibrary(library);
  {
    const Environment older("TARVELUNE_VERSION24");
    ASSERT_TRUE(library.writeSideFiles(geometry));
    EXPECT_TRUE(library.getSideFileNames().isEmpty());
    ON_BinaryBuffer record;
    record.SetContext<oxaDataLib>(&library);
    ASSERT_TRUE(object.Write(record));
    EXPECT_EQ(record.Bytes().substr(0, 4), std::string("\4\0\0\0", 4));
    EXPECT_THAT(diagnostics.text(),
                testing::HasSubstr("oxaPolyData::Env-forced rite using Version 24"));
  }
  EXPECT_EQ(library.getSideFileNames().size(), 1);
}

// The copy of a side file as STL is a debug file: none while logging is off, even where the
// environment asks for one, and none beside the case.
bool sideFilesAreCopiedToTheDebugFolderOnlyWhileLogging() {
  const ScratchFolder folder;
  logfile::setDebugFolder(folder / "debug");
  const QString geometry = qPath(folder / "case-geo.oxa");
  oxaDataLib library;
  const std::string id = ON_UuidToString(library.addPolyData(tetrahedron()).uuid);
  const std::string copy = id + "-sgeo.oxa.stl";
  if (!library.writeSideFiles(geometry)) return false;
  const Environment asked("TARVELUNE_LOG_STL");
  if (!oxaDataLib().readSideFiles(geometry) || std::filesystem::exists(folder / copy) ||
      std::filesystem::exists(folder / "debug" / copy)) {
    return false;
  }
  qputenv("ITORV_LOGGING", "1");
  logfile::open("", "");
  if (!logfile::isLogging() || !oxaDataLib().readSideFiles(geometry)) return false;
  vtkNew<vtkSTLReader> stl;
  stl->SetFileName((folder / "debug" / copy).c_str());
  stl->Update();
  return stl->GetOutput()->GetNumberOfPolys() == 4 && !std::filesystem::exists(folder / copy);
}

// In a process of its own, because logging cannot be switched off again.
TEST(SideFilesDeathTest, AreCopiedAsStlToTheDebugFolderOnlyWhileLogging) {
  EXPECT_EXIT(std::exit(sideFilesAreCopiedToTheDebugFolderOnlyWhileLogging() ? 0 : 1),
              testing::ExitedWithCode(0), "");
}

// An entry of a mesh as the first release stored it: without its storage and the reserved fields.
class FirstEntry : public ON_Geometry {
  ON_OBJECT_DECLARE(FirstEntry);

  bool Write(ON_BinaryArchive& archive) const override {
    std::string bytes = meshToBytes(*tetrahedron(2));
    scrambleBuffer(bytes);
    return archive.WriteFields(1, ON_nil_uuid, 1, 0) &&
           archive.WriteCompressedBuffer(bytes.data(), bytes.size());
  }
};
ON_OBJECT_IMPLEMENT(FirstEntry, ON_Geometry, "5d0a3c1b-7f0e-4b1e-9c6d-2a8e4f1b3c57");

std::string storedClass(const ON_UUID& uuid) {
  ON_BinaryBuffer archive;
  archive.WriteFields(uuid, ON_CRC32(0, sizeof uuid, &uuid));
  return archive.Bytes();
}

TEST(SideFiles, AnOlderEntryIsReadAndWrittenAgainInTheCurrentForm) {
  const ScratchFolder folder;
  ONX_Model model;
  model.AddObject(std::make_shared<FirstEntry>());
  ON_BinaryBuffer out;
  ASSERT_TRUE(model.Write(out));
  std::string bytes = out.Bytes();
  const std::string ours = storedClass(FirstEntry::classId.Uuid());
  bytes.replace(bytes.find(ours), ours.size(), storedClass(oxaDataLibObject::classId.Uuid()));
  const ON_UUID id = ON_CreateUuid();
  const auto file = folder / (ON_UuidToString(id) + "-sgeo.oxa");
  writeBytes(file, bytes);

  oxaDataLib library;
  ASSERT_TRUE(library.readSideFiles(qPath(folder.path())));
  const oxaDataLibObject& entry = *library.entries().at(0);
  EXPECT_EQ(entry.recordVersion, 1);
  EXPECT_EQ(entry.storage, EntryStorage::SideFile);
  EXPECT_EQ(entry.id, id);
  EXPECT_EQ(entry.crc, polyDataCrc(tetrahedron(2)));
  EXPECT_EQ(polygonsOf(library.getPolyData({id})), kTetrahedronFaces);

  ASSERT_TRUE(library.writeSideFiles(qPath(folder / "case-geo.oxa")));
  EXPECT_NE(readBytes(file), bytes);
  oxaDataLib again;
  ASSERT_TRUE(again.readSideFiles(qPath(folder.path())));
  EXPECT_EQ(again.entries().at(0)->recordVersion, 2);
  EXPECT_EQ(polygonsOf(again.getPolyData({id})), kTetrahedronFaces);
}

TEST(SideFiles, ADamagedOneIsReportedAndTheOthersAreRead) {
  const ScratchFolder folder;
  oxaDataLib saved;
  const oxaReference sound = saved.addPolyData(tetrahedron());
  ASSERT_TRUE(saved.writeSideFiles(qPath(folder / "case-geo.oxa")));
  writeBytes(folder / "0-sgeo.oxa", "rubbish");

  oxaDataLib library;
  QString error;
  EXPECT_FALSE(library.readSideFiles(qPath(folder.path()), &error));
  EXPECT_TRUE(error.contains("0-sgeo.oxa"));
  EXPECT_EQ(polygonsOf(library.getPolyData(sound)), kTetrahedronFaces);
}

TEST(MeshBytes, KeepColoursNormalsAndLinesAndAreRefusedWhenWrong) {
  vtkNew<vtkSphereSource> sphere;
  sphere->SetOutputPointsPrecision(vtkAlgorithm::DOUBLE_PRECISION);
  sphere->Update();
  vtkPolyData* mesh = sphere->GetOutput();
  vtkNew<vtkUnsignedCharArray> colours;
  colours->SetName("RGB");
  colours->SetNumberOfComponents(3);
  for (int i = 0; i < mesh->GetNumberOfPoints(); ++i) colours->InsertNextTuple3(i, 10, 255);
  mesh->GetPointData()->SetScalars(colours);
  mesh->SetLines(tetrahedron(1, {{0, 1}})->GetPolys());
  mesh->GetPoints()->GetData()->GetRange(-1);  // makes VTK write a block of metadata
  const auto read = meshFromBytes(meshToBytes(*mesh));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetPointData()->GetScalars()->GetComponent(7, 0), 7);
  EXPECT_NE(read->GetPointData()->GetNormals(), nullptr);
  EXPECT_TRUE(haveSameContent(*read, *mesh));

  const std::string bytes = meshToBytes(*tetrahedron());
  EXPECT_EQ(meshFromBytes(bytes.substr(0, bytes.size() - 9)), nullptr);
  EXPECT_EQ(meshFromBytes(meshToBytes(*tetrahedron(1, {{0, 1, 4}}))), nullptr);
}

// VTK's reader crashed on each: a field without its count, a keyword that a zero byte ends, points
// of no type before cells, and a field whose count a zero byte ends.
TEST(MeshBytes, ALayoutThatVtkCrashesOnIsRefused) {
  const std::string head = "# vtk DataFile Version 4.2\nvtk output\nBINARY\nDATASET POLYDATA\n";
  using namespace std::string_literals;
  for (const std::string& body :
       {"FIELD"s, "POLYGONS\0 2 8"s, "POINTS 4 \0\nPOLYGONS 2 8\n\0\0\0\3\0\0\0\1\0\0\0\2\0\0\0\3"s,
        "FIELD i 1\0\n1 1 4 float\n\0\xff\xff\xff\xff\xff\xff\xff\0\0\0@@\0\0\n"s}) {
    EXPECT_EQ(meshFromBytes(head + body), nullptr) << testing::PrintToString(body);
  }
}

// The arrays of the points that are none of their attributes are written as a field among them,
// each with its metadata: they are read whole, and one with fewer tuples than the points would be
// read past its end.
TEST(MeshBytes, PointArraysAreReadWholeAndOneShorterThanThePointsIsRefused) {
  const auto mesh = tetrahedron();
  vtkNew<vtkFloatArray> shift;
  shift->SetName("Shift");
  for (int i = 0; i < mesh->GetNumberOfPoints(); ++i) shift->InsertNextValue(float(i));
  mesh->GetPointData()->AddArray(shift);
  vtkNew<vtkFloatArray> probe;
  probe->SetName("Probe");
  for (int i = 0; i < mesh->GetNumberOfPoints(); ++i) probe->InsertNextValue(float(i));
  mesh->GetPointData()->AddArray(probe);
  shift->GetRange(0);  // makes VTK write a block of metadata after each
  probe->GetRange(0);
  std::string bytes = meshToBytes(*mesh);
  const auto read = meshFromBytes(bytes);
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->GetPointData()->GetArray("Shift"), nullptr);
  EXPECT_TRUE(haveSameContent(*read, *mesh));

  const std::string line = "Shift 1 4 float\n";
  const std::size_t at = bytes.find(line);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, line.size(), "Shift 1 1 float\n");
  bytes.erase(at + line.size(), 12);
  EXPECT_EQ(meshFromBytes(bytes), nullptr);
}

TEST(Scrambler, CyclesThroughTheKeyAndTellsOfZeroBytes) {
  std::string text = "abcde";
  EXPECT_TRUE(scrambleTextWithKey(text, " \x01"));
  EXPECT_EQ(text, "AcCeE");
  EXPECT_FALSE(scrambleTextWithKey(text, "A"));
}

}  // namespace
