/*
 * Writes the text header of a MetaImage file and parses such a file in memory, reusing the buffer
 * it was loaded into as the scalars of the image. Parsing splits the header into fields, checks
 * grid, value type and data location, inflates compressed voxels and demands the exact byte count.
 * Every null return comes before the first change to the buffer.
 */
#include "volume/meta_image.h"

#include <vtkPointData.h>
#include <vtkShortArray.h>

#include <QLocale>
#include <QMap>
#include <QStringList>
#include <QtEndian>
#include <cmath>
#include <cstring>

#include "volume/inflate.h"

namespace {

using Fields = QMap<QString, QString>;

template <class Number>
QString joined(const std::array<Number, 3>& numbers) {
  QStringList texts;
  for (const double number : numbers) {
    texts << QString::number(number, 'f', QLocale::FloatingPointShortest);
  }
  return texts.join(' ');
}

/// Leaves in `file` what follows the header's last line.
Fields takeHeader(std::string_view& file) {
  // The limits bound the search in data that is no MetaImage. The loop must stop right after
  // ElementDataFile, because the voxels begin behind that line's newline.
  constexpr std::size_t kLongestLine = 1 << 16;
  constexpr int kMostLines = 1000;
  Fields fields;
  for (int count = 0; count < kMostLines && !fields.contains("ElementDataFile"); ++count) {
    const std::size_t end = file.substr(0, kLongestLine).find('\n');
    if (end == file.npos) break;
    const QString line = QString::fromLatin1(file.data(), static_cast<int>(end));
    // Simplifying leaves single blanks between words and drops a carriage return, which the split
    // in readTriple relies on. A repeated key keeps its last value.
    fields[line.section('=', 0, 0).trimmed()] = line.section('=', 1).simplified();
    file.remove_prefix(end + 1);
  }
  return fields;
}

/// An absent field leaves the numbers as they are.
bool readTriple(const QString& text, std::array<double, 3>& numbers) {
  if (text.isEmpty()) return true;
  const QStringList words = text.split(' ');
  bool sound = words.size() == 3;
  for (int axis = 0; sound && axis < 3; ++axis) {
    numbers[axis] = words[axis].toDouble(&sound);
    sound = sound && std::isfinite(numbers[axis]);
  }
  return sound;
}

std::optional<VoxelGrid> gridIn(const Fields& fields) {
  VoxelGrid grid;
  std::array<double, 3> size{};
  const QString origin = fields.value("Offset", fields.value("Position", fields["Origin"]));
  // A missing DimSize leaves zeros, which the lower bound refuses. At most 2^20 voxels along an
  // axis keeps the whole at 2^60 voxels, or 2^61 bytes, within 64 bits.
  if (!readTriple(fields["DimSize"], size) || !readTriple(fields["ElementSpacing"], grid.spacing) ||
      !readTriple(origin, grid.origin) || std::ranges::min(grid.spacing) <= 0 ||
      std::ranges::min(size) < 1 || std::ranges::max(size) > 1 << 20) {
    return std::nullopt;
  }
  for (int axis = 0; axis < 3; ++axis) grid.size[axis] = static_cast<int>(size[axis]);
  return grid;
}

bool isTrue(const QString& value) { return value.startsWith('t', Qt::CaseInsensitive); }

}  // namespace

// ElementDataFile has to stay the last line, since readers take what follows it for voxels.
std::string metaImageHeader(const VoxelGrid& grid) {
  return QString(
             "ObjectType = Image\nNDims = 3\nBinaryData = True\nBinaryDataByteOrderMSB = False\n"
             "CompressedData = False\nTransformMatrix = 1 0 0 0 1 0 0 0 1\nOffset = %1\n"
             "CenterOfRotation = 0 0 0\nAnatomicalOrientation = RAI\nElementSpacing = %2\n"
             "DimSize = %3\nElementType = MET_SHORT\nElementDataFile = LOCAL\n")
      .arg(joined(grid.origin), joined(grid.spacing), joined(grid.size))
      .toStdString();
}

ImagePointer parseMetaImage(vtkShortArray& file, std::size_t size) {
  std::string_view data(reinterpret_cast<const char*>(file.GetPointer(0)), size);
  const Fields fields = takeHeader(data);
  const auto grid = gridIn(fields);
  if (!grid || fields["ElementType"] != "MET_SHORT" ||
      fields["ElementDataFile"].toUpper() != "LOCAL") {
    return nullptr;
  }

  const std::size_t bytes = grid->voxels() * sizeof(std::int16_t);
  std::string inflated;
  if (isTrue(fields["CompressedData"])) {
    // A failed inflation gives an empty string, which the size check then refuses, as a valid grid
    // needs at least two bytes.
    inflated = inflateBytes(data, DeflateFraming::ZlibOrGzip, bytes).value_or("");
    data = inflated;
  }
  if (data.size() != bytes) return nullptr;

  // Resizing may move the array, so plain voxels go to its start before.
  if (inflated.empty()) std::memmove(file.GetPointer(0), data.data(), bytes);
  // Inflated voxels can need more room than the file took, plain ones less. The pointer into the
  // array must be fetched again afterwards.
  if (!file.SetNumberOfValues(static_cast<vtkIdType>(grid->voxels()))) throw std::bad_alloc();
  // Copies nothing for plain voxels, which are in place already.
  inflated.copy(reinterpret_cast<char*>(file.GetPointer(0)), bytes);
  if (isTrue(fields.value("BinaryDataByteOrderMSB", fields["ElementByteOrderMSB"]))) {
    qbswap<2>(file.GetPointer(0), file.GetNumberOfValues(), file.GetPointer(0));
  }

  auto image = ImagePointer::New();
  setGrid(*image, *grid);
  image->GetPointData()->SetScalars(&file);
  return image;
}
