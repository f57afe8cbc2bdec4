/*
 * Compares meshes and turns them into bytes and back in VTK's legacy binary format. A checksum
 * over the points finds candidates quickly, and a full comparison of points, cells and attributes
 * decides. Bytes to be read are first walked by a checker that keeps count of points, cells and
 * tuples; only if it reaches the end without objection does VTK's reader see them. Writer and
 * checker belong together: whatever the writer is changed to put out, the checker must know as
 * well.
 */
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
#include <map>
#include <optional>
#include <utility>

#include "kernel/archive/binary_archive.h"

namespace {

// Values go in as doubles, so a float array and a double array of the same numbers give the same
// checksum. 2500 tuples are taken as blocks of 1024, 1024 and 452. The array must have at least
// `components` components.
std::uint32_t continueCrc(std::uint32_t crc, vtkDataArray& array, int components) {
  std::vector<double> block;
  const vtkIdType count = array.GetNumberOfTuples();
  for (vtkIdType first = 0; first < count; first += 1024) {
    block.clear();
    for (vtkIdType i = first; i < std::min(count, first + 1024); ++i) {
      const double* tuple = array.GetTuple(i);
      // GetTuple may reuse its buffer on the next call, so the values are copied at once.
      block.insert(block.end(), tuple, tuple + components);
    }
    crc = ON_CRC32(crc, block.size() * sizeof(double), block.data());
  }
  return crc;
}

// The fixed order lets two meshes be compared kind by kind. For a kind that a mesh lacks, VTK
// hands out an empty array, not null.
std::array<vtkCellArray*, 4> cellsOf(vtkPolyData& mesh) {
  return {mesh.GetVerts(), mesh.GetLines(), mesh.GetPolys(), mesh.GetStrips()};
}

// Compares exactly, without a tolerance and without regard to the value type. A missing array
// equals nothing, not even another missing one, and a NaN makes two arrays differ.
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
    // An array with a role, such as the normals, is matched by that role, and any other by its
    // name.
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
      // With too many cells this wraps round to a huge number, so the test for zero at the end
      // still fails.
      --cellCount;
    } else if (value < pointCount) {
      --cornersLeft;
    } else {
      return false;
    }
  }
  return cornersLeft == 0 && cellCount == 0;
}

// VTK's reader believes every count and type that it meets, takes a keyword by its first letters,
// and crashes where any of them is wrong. So the layout is walked first, and only what the writer
// below makes is let through: whole keywords, known types, blocks of values within the bytes, cells
// on points that are there, and attributes of as many tuples as their points or cells.
class LegacyLayout {
 public:
  // Keeps a view only, so the bytes must outlive the object. The walk uses the view up, so
  // `isSound` gives its answer once.
  explicit LegacyLayout(std::string_view bytes) : m_rest(bytes) {}

  bool isSound() {
    const auto version = line();
    // The second line is a title of any text; it only has to be there and pass the limits of
    // `line`.
    if (!version || !version->join(' ').toUpper().startsWith("# VTK DATAFILE") || !line()) {
      return false;
    }
    for (const char* expected : {"BINARY", "DATASET POLYDATA"}) {
      const auto words = line();
      if (!words || words->join(' ').toUpper() != expected) return false;
    }
    while (!m_rest.empty()) {
      const auto words = line();
      // Empty lines are passed over, since a line break follows each block of values.
      if (!words || !(words->isEmpty() || section(*words))) return false;
    }
    return true;
  }

 private:
  /// The words of the next line; nothing at the end, for a line longer than VTK's, and for one with
  /// a zero byte, at which VTK's words end and ours would not.
  std::optional<QByteArrayList> line() {
    constexpr std::size_t kLongestLine = 255;
    if (m_rest.empty()) return std::nullopt;
    const std::size_t end = std::min(m_rest.find('\n'), m_rest.size());
    if (end > kLongestLine || m_rest.substr(0, end).find('\0') != std::string_view::npos) {
      return std::nullopt;
    }
    const QByteArray text = QByteArray(m_rest.data(), static_cast<int>(end)).simplified();
    m_rest.remove_prefix(std::min(end + 1, m_rest.size()));
    // An empty list means a blank line, which differs from no line at all: `metadata` ends at the
    // one and fails at the other.
    return text.isEmpty() ? QByteArrayList() : text.split(' ');
  }

  static std::optional<std::uint64_t> count(const QByteArrayList& words, int index) {
    bool read = false;
    // A missing word reads as empty and so gives nothing. The limit of 32 bits keeps the later
    // products far within 64 bits.
    const std::uint64_t value = words.value(index).toUInt(&read);
    return read ? std::optional(value) : std::nullopt;
  }

  // Zero stands for an unknown type, which `values` refuses.
  static std::uint64_t sizeOf(const QByteArray& type) {
    static const std::map<QByteArray, std::uint64_t> kSizes{
        {"unsigned_char", 1},  {"char", 1},         {"signed_char", 1},   {"short", 2},
        {"unsigned_short", 2}, {"int", 4},          {"unsigned_int", 4},  {"long", 8},
        {"unsigned_long", 8},  {"vtktypeint64", 8}, {"vtktypeuint64", 8}, {"vtkidtype", 8},
        {"float", 4},          {"double", 8}};
    const auto found = kSizes.find(type.toLower());
    return found == kSizes.end() ? 0 : found->second;
  }

  // Empty both for no bytes and for too few, so the caller has to compare the size with what it
  // asked for.
  std::string_view block(std::uint64_t bytes) {
    if (bytes > m_rest.size()) return {};
    const std::string_view taken = m_rest.substr(0, bytes);
    m_rest.remove_prefix(bytes);
    return taken;
  }

  // Steps over a block of values: 4 tuples of 3 floats take 4 * 3 * 4 = 48 bytes. A count that
  // could not be read arrives as nothing and is refused here, so callers pass it on unchecked.
  bool values(std::optional<std::uint64_t> tuples, std::optional<std::uint64_t> components,
              const QByteArray& type) {
    const std::uint64_t size = sizeOf(type);
    if (!tuples || !components || *components < 1 || *components > 9 || size == 0) return false;
    const std::uint64_t bytes = *tuples * *components * size;
    return bytes <= m_rest.size() && (block(bytes), true);
  }

  std::optional<QByteArrayList> nonEmptyLine() {
    auto words = line();
    while (words && words->isEmpty()) words = line();
    return words;
  }

  // Among the points' or the cells' attributes, each array has as many tuples as they, and any
  // array may be followed by its metadata.
  bool fieldArrays(std::optional<std::uint64_t> arrays) {
    for (std::uint64_t i = 0; arrays && i < *arrays; ++i) {
      const auto words = nonEmptyLine();
      if (!words) return false;
      // Such an entry has no values behind it.
      if (words->front() == "NULL_ARRAY") continue;
      const auto tuples = count(*words, 2);
      // The words are name, components, tuples and type. Before any point or cell data has begun,
      // `m_tuples` is empty and a field may have any length.
      if (words->size() != 4 || (m_tuples && tuples != m_tuples) ||
          !values(tuples, count(*words, 1), words->value(3))) {
        return false;
      }
      // Looking for metadata uses up a line that may belong to the next array or section, so the
      // place is kept to go back to.
      const std::string_view afterValues = m_rest;
      const auto next = nonEmptyLine();
      if (!next || next->size() != 1 || next->front().toUpper() != "METADATA") {
        m_rest = afterValues;
      } else if (!metadata()) {
        return false;
      }
    }
    return arrays.has_value();
  }

  // Lines of keys and their values, which end with an empty one.
  bool metadata() {
    static const QByteArrayList kLines{"INFORMATION", "NAME", "DATA"};
    for (auto words = line(); words; words = line()) {
      if (words->isEmpty()) return true;
      if (!kLines.contains(words->front().toUpper())) return false;
    }
    return false;
  }

  bool section(const QByteArrayList& words) {
    const QByteArray keyword = words.front().toUpper();
    static const QByteArrayList kCellKinds{"VERTICES", "LINES", "POLYGONS", "TRIANGLE_STRIPS"};
    // A second POINTS is refused, because cells already checked against the first count might not
    // fit the new one.
    if (keyword == "POINTS" && words.size() == 3 && !m_points) {
      m_points = count(words, 1);
      return values(m_points, 3, words[2]);
    }
    // Cells need the number of points for their ids, and must come before the attributes, since
    // CELL_DATA is compared with the sum of all cells so far.
    if (kCellKinds.contains(keyword) && words.size() == 3 && m_points && !m_tuples) {
      const auto cells = count(words, 1), size = count(words, 2);
      if (!cells || !size) return false;
      // The size counts numbers of four bytes: two triangles have size 8 and take 32 bytes.
      const std::string_view cellBlock = block(4 * *size);
      m_cells += *cells;
      return cellBlock.size() == 4 * *size && areSoundCells(cellBlock, *cells, *m_points);
    }
    if (keyword == "POINT_DATA" || keyword == "CELL_DATA") {
      // From here on arrays are measured against this count. With 2 polygons and 1 line, CELL_DATA
      // must say 3.
      m_tuples = count(words, 1);
      return words.size() == 2 &&
             m_tuples == (keyword == "POINT_DATA" ? m_points.value_or(0) : m_cells);
    }
    // Comes before the test of `m_tuples`, as a field may also belong to the mesh as a whole.
    if (keyword == "FIELD") return words.size() == 3 && fieldArrays(count(words, 2));
    if (keyword == "METADATA") return words.size() == 1 && metadata();
    if (!m_tuples) return false;
    if (keyword == "SCALARS" && (words.size() == 3 || words.size() == 4)) {
      const auto table = line();
      // The number of components may be left out and is then 1. The line that names the lookup
      // table stands between the head and the values.
      return table && table->size() == 2 && table->front().toUpper() == "LOOKUP_TABLE" &&
             values(m_tuples, words.size() == 4 ? count(words, 3) : std::optional<std::uint64_t>(1),
                    words[2]);
    }
    if (keyword == "COLOR_SCALARS" && words.size() == 3) {
      return values(m_tuples, count(words, 2), "unsigned_char");
    }
    if ((keyword == "NORMALS" || keyword == "VECTORS") && words.size() == 3) {
      return values(m_tuples, 3, words[2]);
    }
    if (keyword == "TENSORS" && words.size() == 3) return values(m_tuples, 9, words[2]);
    if ((keyword == "GLOBAL_IDS" || keyword == "PEDIGREE_IDS") && words.size() == 3) {
      return values(m_tuples, 1, words[2]);
    }
    if (keyword == "TEXTURE_COORDINATES" && words.size() == 4) {
      const auto dimension = count(words, 2);
      // A dimension of 0 is refused by `values`.
      return dimension && *dimension <= 3 && values(m_tuples, dimension, words[3]);
    }
    // An unknown keyword ends the walk: the length of what follows it is not known, so the next
    // section could not be found.
    return false;
  }

  // What has not been walked yet.
  std::string_view m_rest;
  // Empty until POINTS has been read.
  std::optional<std::uint64_t> m_points;
  // The sum over vertices, lines, polygons and strips.
  std::uint64_t m_cells = 0;
  /// Of the attributes that follow, once their points' or cells' block has begun.
  std::optional<std::uint64_t> m_tuples;
};

}  // namespace

// Covers the points and the first two texture coordinates, but no cells. Entries keep the checksum
// they were stored with, so a change to what goes in here would stop new meshes from matching
// them.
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
  // Two different objects without points do not count as equal. Attributes are compared too, so
  // meshes that differ only in their colours stay apart.
  return a.GetPoints() && b.GetPoints() &&
         sameValues(a.GetPoints()->GetData(), b.GetPoints()->GetData()) &&
         std::ranges::equal(cellsOf(a), cellsOf(b), sameCells) &&
         sameData(a.GetPointData(), b.GetPointData()) && sameData(a.GetCellData(), b.GetCellData());
}

// An empty string means failure, and `oxaDataLibObject::Write` relies on that.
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
  // The reader takes the length as an int, so longer bytes are refused before the cast below.
  if (!bytes.starts_with("# vtk DataFile") || !std::in_range<int>(bytes.size()) ||
      !LegacyLayout(bytes).isSound()) {
    return nullptr;
  }

  // The reader tells of an error only by an event, and hands out what it had by then.
  bool failed = false;
  vtkNew<vtkCallbackCommand> onError;
  onError->SetClientData(&failed);
  onError->SetCallback(
      [](vtkObject*, unsigned long, void* flag, void*) { *static_cast<bool*>(flag) = true; });

  vtkNew<vtkPolyDataReader> reader;
  // The observer has to be in place before Update, or an error would go unnoticed.
  reader->AddObserver(vtkCommand::ErrorEvent, onError);
  reader->ReadFromInputStringOn();
  reader->SetBinaryInputString(bytes.data(), static_cast<int>(bytes.size()));
  // Without these switches the reader leaves out further scalars and fields, and a mesh read back
  // would no longer equal its original.
  reader->ReadAllScalarsOn();
  reader->ReadAllColorScalarsOn();
  reader->ReadAllFieldsOn();
  reader->Update();
  if (failed) return nullptr;

  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  // Shares the data but not the pipeline, so the reader can go.
  mesh->ShallowCopy(reader->GetOutput());
  return mesh;
}
