#include "casefile/meshes/mesh_content.h"

#include <vtkCallbackCommand.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>
#include <vtkPolyDataWriter.h>

#include <QByteArrayList>
#include <QtEndian>
#include <array>
#include <utility>

#include "kernel/archive/binary_archive.h"

namespace {

std::uint32_t continueCrc(std::uint32_t crc, vtkDataArray& array, int components) {
  std::vector<double> block;
  const vtkIdType count = array.GetNumberOfTuples();
  for (vtkIdType first = 0; first < count; first += 1024) {
    block.clear();
    for (vtkIdType i = first; i < std::min(count, first + 1024); ++i) {
      const double* tuple = array.GetTuple(i);
      block.insert(block.end(), tuple, tuple + components);
    }
    crc = ON_CRC32(crc, block.size() * sizeof(double), block.data());
  }
  return crc;
}

std::array<vtkCellArray*, 4> cellsOf(vtkPolyData& mesh) {
  return {mesh.GetVerts(), mesh.GetLines(), mesh.GetPolys(), mesh.GetStrips()};
}

bool sameValues(vtkDataArray* a, vtkDataArray* b) {
  if (!a || !b) return false;
  const int components = a->GetNumberOfComponents();
  const vtkIdType count = a->GetNumberOfValues();
  if (components != b->GetNumberOfComponents() || count != b->GetNumberOfValues()) return false;
  for (vtkIdType i = 0; i < a->GetNumberOfTuples(); ++i) {
    for (int c = 0; c < components; ++c) {
      if (a->GetComponent(i, c) != b->GetComponent(i, c)) return false;
    }
  }
  return true;
}

bool sameCells(vtkCellArray* a, vtkCellArray* b) {
  return sameValues(a->GetOffsetsArray(), b->GetOffsetsArray()) &&
         sameValues(a->GetConnectivityArray(), b->GetConnectivityArray());
}

bool sameData(vtkDataSetAttributes* a, vtkDataSetAttributes* b) {
  if (a->GetNumberOfArrays() != b->GetNumberOfArrays()) return false;
  for (int i = 0; i < a->GetNumberOfArrays(); ++i) {
    // Storing changes the order of the arrays.
    const int role = a->IsArrayAnAttribute(i);
    vtkDataArray* other = role >= 0 ? b->GetAttribute(role) : b->GetArray(a->GetArrayName(i));
    if (!sameValues(a->GetArray(i), other)) return false;
  }
  return true;
}

// Each cell is its number of corners and then their ids, all big-endian.
bool areSoundCells(std::string_view block, std::uint64_t cellCount, std::uint64_t pointCount) {
  std::uint64_t cornersLeft = 0;
  for (std::size_t at = 0; at < block.size(); at += 4) {
    const auto value = qFromBigEndian<quint32>(block.data() + at);
    if (cornersLeft == 0) {
      cornersLeft = value;
      --cellCount;
    } else if (value < pointCount) {
      --cornersLeft;
    } else {
      return false;
    }
  }
  return cornersLeft == 0 && cellCount == 0;
}

// VTK's reader believes the counts of points and cells, and crashes where they are wrong.
bool hasSoundGeometry(std::string_view rest) {
  const QByteArrayList cellKinds{"VERTICES", "LINES", "POLYGONS", "TRIANGLE_STRIPS"};
  std::uint64_t pointCount = 0;
  while (!rest.empty()) {
    const std::size_t length = std::min(rest.find('\n'), rest.size() - 1) + 1;
    const auto words = QByteArray(rest.data(), length).simplified().toUpper().split(' ');
    rest.remove_prefix(length);
    if (words[0] == "POINT_DATA" || words[0] == "CELL_DATA") break;
    const bool isPoints = words[0] == "POINTS";
    if (!isPoints && !cellKinds.contains(words[0])) continue;

    bool counted = false;
    const std::uint64_t count = words.value(1).toUInt(&counted);
    const std::uint64_t size = isPoints ? count * (words.value(2) == "DOUBLE" ? 24 : 12)
                                        : std::uint64_t{4} * words.value(2).toUInt();
    if (!counted || size > rest.size()) return false;
    if (isPoints) {
      pointCount = count;
    } else if (!areSoundCells(rest.substr(0, size), count, pointCount)) {
      return false;
    }
    rest.remove_prefix(size);
  }
  return true;
}

}  // namespace

std::uint32_t polyDataCrc(vtkPolyData* mesh) {
  if (!mesh) return 0;
  std::uint32_t crc = kEmptyMeshCrc;
  if (mesh->GetPoints()) crc = continueCrc(crc, *mesh->GetPoints()->GetData(), 3);
  if (vtkDataArray* texture = mesh->GetPointData()->GetArray("TCoords")) {
    crc = continueCrc(crc, *texture, std::min(2, texture->GetNumberOfComponents()));
  }
  return crc;
}

bool haveSameContent(vtkPolyData& a, vtkPolyData& b) {
  if (&a == &b) return true;
  return a.GetPoints() && b.GetPoints() &&
         sameValues(a.GetPoints()->GetData(), b.GetPoints()->GetData()) &&
         std::ranges::equal(cellsOf(a), cellsOf(b), sameCells) &&
         sameData(a.GetPointData(), b.GetPointData()) && sameData(a.GetCellData(), b.GetCellData());
}

std::string meshToBytes(vtkPolyData& mesh) {
  vtkNew<vtkPolyDataWriter> writer;
  writer->SetInputData(&mesh);
  // Its cells take half the room of the later layout's.
  writer->SetFileVersion(vtkDataWriter::VTK_LEGACY_READER_VERSION_4_2);
  writer->SetFileTypeToBinary();
  writer->WriteToOutputStringOn();
  return writer->Write() ? writer->GetOutputStdString() : std::string();
}

vtkSmartPointer<vtkPolyData> meshFromBytes(const std::string& bytes) {
  if (!bytes.starts_with("# vtk DataFile") || !std::in_range<int>(bytes.size()) ||
      !hasSoundGeometry(bytes)) {
    return nullptr;
  }

  // The reader tells of an error only by an event, and hands out what it had by then.
  bool failed = false;
  vtkNew<vtkCallbackCommand> onError;
  onError->SetClientData(&failed);
  onError->SetCallback(
      [](vtkObject*, unsigned long, void* flag, void*) { *static_cast<bool*>(flag) = true; });

  vtkNew<vtkPolyDataReader> reader;
  reader->AddObserver(vtkCommand::ErrorEvent, onError);
  reader->ReadFromInputStringOn();
  reader->SetBinaryInputString(bytes.data(), static_cast<int>(bytes.size()));
  reader->ReadAllScalarsOn();
  reader->ReadAllColorScalarsOn();
  reader->ReadAllFieldsOn();
  reader->Update();
  if (failed) return nullptr;

  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  mesh->ShallowCopy(reader->GetOutput());
  return mesh;
}
