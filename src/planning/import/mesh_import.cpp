#include "planning/import/mesh_import.h"

#include <vtkAppendPolyData.h>
#include <vtkCellArray.h>
#include <vtkMath.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkQuadricDecimation.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "casefile/meshes/mesh_conversions.h"
#include "casefile/meshes/ply_mesh.h"
#include "kernel/base/log.h"
#include "kernel/mesh/files/pol_report.h"
#include "kernel/mesh/files/stl_report.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/repair/point_table.h"

namespace {

// Header lines of a PLY file up to "end_header", the line handed on while `visit` wants more.
template <class Visit>
void scanPlyHeader(const QString& path, Visit visit) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  while (!file.atEnd()) {
    QByteArray line = file.readLine();
    if (line.endsWith('\n')) line.chop(1);
    if (line.startsWith("end_header") || !visit(line)) return;
  }
}

QString imageBeside(const QString& path) {
  const QFileInfo mesh(path);
  return mesh.path() + "/" + mesh.baseName() + "_0.jpg";
}

bool endsWith(const QString& path, const char* suffix) {
  return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

vtkSmartPointer<vtkPolyData> scaled(vtkSmartPointer<vtkPolyData> mesh, double factor) {
  if (factor == 1.0) return mesh;
  auto transform = vtkSmartPointer<vtkTransform>::New();
  transform->Scale(factor, factor, factor);
  auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
  filter->SetInputData(mesh);
  filter->SetTransform(transform);
  filter->Update();
  return filter->GetOutput();
}

struct ReadFile {
  vtkSmartPointer<vtkPolyData> mesh;
  QString error;
  /// What the user should know of the file although it was read.
  QString notice = {};
};

// Welding drops a facet whose corners fall together or that repeats another; a scan may have a
// few. More than this share tells of damage.
constexpr double kNoticedWeldLoss = 0.01;

// `withDrops` off leaves out the triangles that welding dropped, for a refusal that says so.
QString stlNotice(const Mesh::StlReadReport& report, bool withDrops = true) {
  QStringList notes;
  if (report.sizeDisagrees()) {
    notes << QString(
                 "its size does not fit the %1 triangles that it announces, but %2 and %3 "
                 "bytes more: it may be damaged")
                 .arg(report.announced)
                 .arg(report.records)
                 .arg(report.tailBytes);
  }
  if (report.unended) {
    notes << QString(
        "its text ends without its closing \"endsolid\": it may have been cut short, and the "
        "end of the scan may be missing");
  }
  if (report.incomplete > 0) {
    notes << QString(
                 "%1 of its facets had fewer than three corners and were left out: it may be "
                 "damaged")
                 .arg(report.incomplete);
  }
  if (report.overfull > 0) {
    notes << QString(
                 "%1 of its facets had more than three corners, of which only the first three "
                 "were taken: it may be damaged")
                 .arg(report.overfull);
  }
  if (report.disordered > 0) {
    notes << QString(
                 "%1 of its facets hold their keywords out of order, where facets may have run "
                 "together and those between them are missing: it may be damaged")
                 .arg(report.disordered);
  }
  if (withDrops && report.dropped() > kNoticedWeldLoss * report.facets) {
    notes << QString(
                 "%1 of its %2 triangles were dropped, since welding their corners made "
                 "them collapse or repeat others")
                 .arg(report.dropped())
                 .arg(report.facets);
  }
  return notes.join("; ");
}

ReadFile readKernelMesh(const QString& path, bool pol) {
  CFlatMesh flat;
  std::string reason;
  Mesh::StlReadReport report;
  int invalidPolygons = 0;
  const std::filesystem::path file(path.toStdString());
  const bool read = pol ? Mesh::readPolCountingInvalid(flat, file, invalidPolygons, &reason)
                        : flat.readStl(file, true, &reason, &report);
  if (!read) return {nullptr, QString::fromStdString(reason)};
  const QString invalid =
      invalidPolygons > 0
          ? QString(
                "%1 of its polygons name vertices that it does not hold and were left out: it "
                "may be damaged")
                .arg(invalidPolygons)
          : QString();
  auto mesh = meshToPolyData(&flat);
  if (pol && (!mesh || mesh->GetNumberOfPolys() == 0)) {
    return {nullptr, invalid.isEmpty() ? QString("it holds no triangle") : invalid};
  }
  if (pol) return {mesh, {}, invalid};
  if (!mesh || mesh->GetNumberOfPolys() == 0) {
    if (report.facets == 0) return {nullptr, "it holds no triangle"};
    const QString collapsed =
        report.facets == 1
            ? QString("welding the corners of its one triangle left none, since they fell together")
            : QString(
                  "welding the corners of its %1 triangles left none, since the corners of "
                  "each fell together")
                  .arg(report.facets);
    const QString damage = stlNotice(report, false);
    return {nullptr,
            collapsed + ": it holds no surface" + (damage.isEmpty() ? QString() : "; " + damage)};
  }
  return {mesh, {}, stlNotice(report)};
}

// Drops the points that only the faces and corners dropped named, as an STL's welding leaves none
// of them: collapsed faces far out made a scan measure as no jaw. The points that the file holds
// beside its faces stay, and those kept keep their texture coordinates and colours. `corners` are
// the faces' corners kept, a run for each face from its `starts`, and are numbered anew.
void keepNamedPoints(vtkPolyData* mesh, const std::vector<bool>& drop,
                     std::vector<vtkIdType>& corners, const std::vector<vtkIdType>& starts) {
  vtkPoints* points = mesh->GetPoints();
  vtkCellArray* faces = mesh->GetPolys();
  std::vector<bool> named(points->GetNumberOfPoints(), false);
  for (vtkIdType face = 0; face < faces->GetNumberOfCells(); ++face) {
    vtkIdType count = 0;
    const vtkIdType* ids = nullptr;
    faces->GetCellAtId(face, count, ids);
    for (vtkIdType k = 0; k < count; ++k) named[ids[k]] = true;
  }
  std::vector<bool> used(named.size(), false);
  for (std::size_t face = 0; face < drop.size(); ++face) {
    if (drop[face]) continue;
    for (vtkIdType k = starts[face]; k < starts[face + 1]; ++k) used[corners[k]] = true;
  }
  std::vector<vtkIdType> numbers(named.size(), -1);
  vtkIdType count = 0;
  for (std::size_t k = 0; k < named.size(); ++k) {
    if (used[k] || !named[k]) numbers[k] = count++;
  }
  if (count == std::ssize(numbers)) return;
  auto kept = vtkSmartPointer<vtkPoints>::New();
  kept->SetDataType(points->GetDataType());
  kept->SetNumberOfPoints(count);
  vtkPointData* data = mesh->GetPointData();
  auto keptData = vtkSmartPointer<vtkPointData>::New();
  keptData->CopyAllocate(data, count);
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    if (numbers[k] < 0) continue;
    const auto from = static_cast<vtkIdType>(k);
    kept->SetPoint(numbers[k], points->GetPoint(from));
    keptData->CopyData(data, from, numbers[k]);
  }
  mesh->SetPoints(kept);
  data->ShallowCopy(keptData);
  for (std::size_t face = 0; face < drop.size(); ++face) {
    if (drop[face]) continue;
    for (vtkIdType k = starts[face]; k < starts[face + 1]; ++k) corners[k] = numbers[corners[k]];
  }
}

// Drops the faces that an STL's welding would drop: those whose corners fall together, and those
// that repeat an earlier face in the same orientation. Corners fall together where they lie at
// one point, whatever their numbers. A face of more than three corners loses the corners that
// repeat their neighbours and stays where three are left. The points that only what was dropped
// named go too (`keepNamedPoints`). Returns how many faces went.
vtkIdType dropCollapsedFaces(vtkPolyData* mesh) {
  vtkPoints* points = mesh->GetPoints();
  std::vector<Point3f> positions(points->GetNumberOfPoints());
  for (vtkIdType k = 0; k < points->GetNumberOfPoints(); ++k) {
    double at[3];
    points->GetPoint(k, at);
    positions[k] = Point3f(at);
  }
  // Each corner by the point it lies at.
  const std::vector<int> numbers = Mesh::numberDistinctPoints(positions).indices;
  vtkCellArray* faces = mesh->GetPolys();
  const vtkIdType faceCount = faces->GetNumberOfCells();
  // Each face's corners without those that repeat their neighbours, one run after another, and
  // its cycle of points from the least, by which repeated faces sort together.
  std::vector<vtkIdType> corners, starts{0};
  std::vector<int> cycles;
  corners.reserve(3 * faceCount);
  cycles.reserve(3 * faceCount);
  std::vector<bool> drop(faceCount, false);
  for (vtkIdType face = 0; face < faceCount; ++face) {
    vtkIdType count = 0;
    const vtkIdType* ids = nullptr;
    faces->GetCellAtId(face, count, ids);
    const auto start = static_cast<std::ptrdiff_t>(corners.size());
    for (vtkIdType k = 0; k < count; ++k) {
      if (std::ssize(corners) == start || numbers[ids[k]] != numbers[corners.back()])
        corners.push_back(ids[k]);
    }
    while (std::ssize(corners) > start + 1 && numbers[corners.back()] == numbers[corners[start]])
      corners.pop_back();
    if (std::ssize(corners) - start < 3) {
      drop[face] = true;
      corners.resize(start);
    }
    for (std::ptrdiff_t k = start; k < std::ssize(corners); ++k)
      cycles.push_back(numbers[corners[k]]);
    const auto cycle = cycles.begin() + start;
    std::rotate(cycle, std::min_element(cycle, cycles.end()), cycles.end());
    starts.push_back(std::ssize(corners));
  }
  const auto cycleOf = [&](vtkIdType face) {
    return std::span(cycles).subspan(starts[face], starts[face + 1] - starts[face]);
  };
  std::vector<vtkIdType> order;
  for (vtkIdType face = 0; face < faceCount; ++face)
    if (!drop[face]) order.push_back(face);
  std::ranges::stable_sort(order, [&](vtkIdType a, vtkIdType b) {
    return std::ranges::lexicographical_compare(cycleOf(a), cycleOf(b));
  });
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (std::ranges::equal(cycleOf(order[k]), cycleOf(order[k - 1]))) drop[order[k]] = true;
  }
  const auto dropped = static_cast<vtkIdType>(std::ranges::count(drop, true));
  // A face that lost a corner is written anew though none went.
  if (dropped == 0 && std::ssize(corners) == faces->GetNumberOfConnectivityIds()) return 0;
  keepNamedPoints(mesh, drop, corners, starts);
  auto kept = vtkSmartPointer<vtkCellArray>::New();
  for (vtkIdType face = 0; face < faceCount; ++face) {
    if (!drop[face])
      kept->InsertNextCell(starts[face + 1] - starts[face], corners.data() + starts[face]);
  }
  mesh->SetPolys(kept);
  return dropped;
}

ReadFile readPlyFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {nullptr, file.errorString()};
  const QByteArray bytes = file.readAll();
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  if (!readPlyMesh(std::string_view(bytes.constData(), bytes.size()), mesh, false))
    return {nullptr, bytes.startsWith("ply\n") || bytes.startsWith("ply\r\n")
                         ? "it is a PLY file, but its header or its data are damaged or cut short"
                         : "it is no PLY mesh"};
  const vtkIdType faces = mesh->GetNumberOfPolys();
  if (faces == 0) return {nullptr, "it holds no triangle"};
  const vtkIdType dropped = dropCollapsedFaces(mesh);
  if (dropped == faces) {
    return {nullptr, faces == 1 ? QString("the corners of its one face fall together: it holds "
                                          "no surface")
                                : QString("the corners of each of its %1 faces fall together: "
                                          "it holds no surface")
                                      .arg(faces)};
  }
  const QString notice =
      dropped > kNoticedWeldLoss * faces
          ? QString(
                "%1 of its %2 faces were dropped, since their corners fall together or they "
                "repeat others")
                .arg(dropped)
                .arg(faces)
          : QString();
  return {scaled(mesh, readPly(path)), {}, notice};
}

// The kind of mesh that a file's first bytes show, where they show one: "PLY", "OBJ" or "STL".
QString kindByContent(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = file.read(4096);
  if (head.startsWith("ply\n") || head.startsWith("ply\r\n")) return "PLY";
  constexpr qint64 kBinaryStlHeader = 84, kBinaryStlRecord = 50;
  if (head.size() >= kBinaryStlHeader) {
    const auto* count = reinterpret_cast<const uchar*>(head.constData() + 80);
    const qint64 announced = qFromLittleEndian<quint32>(count);
    if (announced > 0 && kBinaryStlHeader + announced * kBinaryStlRecord == file.size())
      return "STL";
  }
  if (head.trimmed().startsWith("solid") && head.contains("facet")) return "STL";
  // A text of vertices and faces, after any comments and names.
  for (const QByteArray& line : head.split('\n')) {
    const QByteArray word = line.trimmed().split(' ').value(0);
    if (word.isEmpty() || word == "#" || word.startsWith('#') || word == "mtllib" || word == "o" ||
        word == "g")
      continue;
    return word == "v" || word == "vn" || word == "vt" ? "OBJ" : QString();
  }
  return {};
}

// A file saved under the wrong ending reads as a damaged one: the user is told what it holds.
QString misnamed(const QString& path) {
  const QString kind = kindByContent(path);
  const QString suffix = QFileInfo(path).suffix();
  if (kind.isEmpty() || kind.compare(suffix, Qt::CaseInsensitive) == 0) return {};
  if (kind == "OBJ") {
    return QString(
               "it holds an OBJ mesh, though its name ends in .%1, and OBJ files are not read: "
               "save it as STL or PLY")
        .arg(suffix);
  }
  return QString("it holds a%1 %2 mesh, though its name ends in .%3: rename it to .%4")
      .arg(kind == "STL" ? "n" : "", kind, suffix, kind.toLower());
}

// Whether `mesh` spans no area: every face's corners lie on a line, within what the coordinates
// of its points can tell apart. A real scan has slivers at most, among faces of area.
bool spansNoArea(vtkPolyData* mesh) {
  double bounds[6];
  mesh->GetBounds(bounds);
  double magnitude = 0;
  for (const double bound : bounds) magnitude = std::max(magnitude, std::abs(bound));
  const double tolerance = 4 * std::numeric_limits<float>::epsilon() * magnitude;
  vtkPoints* points = mesh->GetPoints();
  vtkCellArray* faces = mesh->GetPolys();
  for (vtkIdType face = 0; face < faces->GetNumberOfCells(); ++face) {
    vtkIdType count = 0;
    const vtkIdType* ids = nullptr;
    faces->GetCellAtId(face, count, ids);
    double a[3], b[3], c[3], ab[3], ac[3], normal[3];
    if (count >= 3) points->GetPoint(ids[0], a);
    for (vtkIdType k = 2; k < count; ++k) {
      points->GetPoint(ids[k - 1], b);
      points->GetPoint(ids[k], c);
      const double longest = std::sqrt(
          std::max({vtkMath::Distance2BetweenPoints(a, b), vtkMath::Distance2BetweenPoints(b, c),
                    vtkMath::Distance2BetweenPoints(c, a)}));
      vtkMath::Subtract(b, a, ab);
      vtkMath::Subtract(c, a, ac);
      vtkMath::Cross(ab, ac, normal);
      // Twice the area over the longest side is the height over it.
      if (longest > 0 && vtkMath::Norm(normal) > tolerance * longest) return false;
    }
  }
  return true;
}

ReadFile readMeshFile(const QString& path) {
  ReadFile read;
  if (endsWith(path, ".stl")) {
    read = readKernelMesh(path, false);
  } else if (endsWith(path, ".pol")) {
    read = readKernelMesh(path, true);
  } else if (endsWith(path, ".ply")) {
    read = readPlyFile(path);
  } else {
    read = {nullptr, "only STL, PLY and POL files hold meshes"};
  }
  if (!read.mesh && !endsWith(path, ".pol")) {
    if (const QString other = misnamed(path); !other.isEmpty()) read.error = other;
  }
  if (read.mesh && spansNoArea(read.mesh)) {
    const vtkIdType faces = read.mesh->GetNumberOfPolys();
    const QString noun = endsWith(path, ".ply") ? "face" : "triangle";
    read = {
        nullptr,
        (faces == 1
             ? QString("the corners of its one %1 lie on one line").arg(noun)
             : QString("the corners of each of its %1 %2s lie on one line").arg(faces).arg(noun)) +
            ": it holds no surface"};
  }
  return read;
}

QString stlError(const char* text) { return QCoreApplication::translate("STL error", text); }

// A file that cannot be read, or was read but is refused, stops the whole import, merged or not:
// the message says which file and why under the words that the user knows for its kind of import.
void failFiles(MeshImport& result, const QStringList& paths, const QString& reason, bool merging,
               bool read = false) {
  QStringList names;
  for (const QString& path : paths) names << QFileInfo(path).fileName();
  const QString which = QString("%1 could not be imported: %2.").arg(names.join(", "), reason);
  const QString& path = paths.front();
  if (merging) {
    result.error = "There was a problem importing waxup data\n" + which;
    result.errorTitle = "import error";
  } else if (endsWith(path, ".stl") && !read && !QFileInfo(path).isReadable()) {
    // A file that this computer cannot read, as one on a drive that has gone.
    result.error =
        stlError("STL processing error. Please make sure that STL file is on the local drive.") +
        "\n" + which;
  } else {
    result.error = which;
  }
}

}  // namespace

QString tooFewTrianglesForJaw(vtkPolyData* mesh) {
  const vtkIdType triangles = mesh->GetNumberOfPolys();
  if (triangles >= kFewestJawTriangles) return {};
  return QString(
             "it holds only %1 %2, and a scan of teeth or gums holds thousands: it is no scan "
             "of a jaw, or it was reduced far too much")
      .arg(triangles)
      .arg(triangles == 1 ? "triangle" : "triangles");
}

QString jawSizeProblem(vtkPolyData* mesh) {
  double bounds[6];
  mesh->GetBounds(bounds);
  const double longest =
      std::max({bounds[1] - bounds[0], bounds[3] - bounds[2], bounds[5] - bounds[4]});
  if (longest >= kSmallestJaw && longest <= kLargestJaw) return {};
  return QString(
             "it measures %1 mm along its longest side, and a jaw measures %2 to %3 mm: "
             "it is in other units than millimetres, or some of its points lie far out")
      .arg(millimetresBeyond(longest, kSmallestJaw, kLargestJaw), QString::number(kSmallestJaw),
           QString::number(kLargestJaw));
}

QString millimetresBeyond(double length, double low, double high) {
  if (length < 1) return QString::number(length, 'g', 2);
  const bool below = length < low;
  if (!below && length <= high) return QString::number(length, 'f', 1);
  constexpr int kMostPlaces = 6;
  for (int places = 1; places <= kMostPlaces; ++places) {
    const QString text = QString::number(length, 'f', places);
    if (const double shown = text.toDouble(); below ? shown < low : shown > high) return text;
  }
  // Within a millionth of the limit: cut off towards the side where it lies.
  const double scale = std::pow(10.0, kMostPlaces);
  const double shown = below ? std::floor(length * scale) : std::ceil(length * scale);
  return QString::number(shown / scale, 'f', kMostPlaces);
}

double readPly(const QString& path) {
  double factor = 1.0;
  scanPlyHeader(path, [&](const QByteArray& line) {
    if (line.contains(" meter"))
      factor = 1000.0;
    else if (line.contains(" decimeter"))
      factor = 100.0;
    else if (line.contains(" centimeter"))
      factor = 10.0;
    return factor == 1.0;
  });
  return factor;
}

QString readTexturedPly(const QString& path) {
  static const QByteArray key = "comment TextureFile ";
  QString name;
  scanPlyHeader(path, [&](const QByteArray& line) {
    if (line.startsWith(key)) name = QString::fromUtf8(line.mid(key.size())).remove('\r');
    return name.isEmpty();
  });
  if (!name.isEmpty()) return name;
  const QString beside = imageBeside(path);
  return QFile(beside).open(QIODevice::ReadOnly) ? beside : QString();
}

QString resolveTexturePath(const QString& meshPath, const QString& textureName) {
  const QString name = QDir::fromNativeSeparators(textureName);
  if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(':')) return {};
  const QString cleaned = QDir::cleanPath(name);
  if (cleaned == ".." || cleaned.startsWith("../")) return {};
  const QDir folder = QFileInfo(meshPath).absoluteDir();
  const QString resolved = QDir::cleanPath(folder.absoluteFilePath(cleaned));
  // A link may still lead elsewhere: the file itself must lie below the folder.
  const QString real = QFileInfo(resolved).canonicalFilePath();
  const QString root = folder.canonicalPath() + "/";
  if (real.isEmpty() || !real.startsWith(root)) return {};
  return real;
}

vtkSmartPointer<vtkPolyData> reduceMeshToTarget(vtkSmartPointer<vtkPolyData> mesh, int target,
                                                bool* failed) {
  if (failed) *failed = false;
  if (!mesh || mesh->GetNumberOfPolys() < 3 || target < 3) return nullptr;
  const double kept = target / std::max<double>(mesh->GetNumberOfPolys(), 1.0);
  if (kept >= 1) return mesh;
  try {
    auto decimation = vtkSmartPointer<vtkQuadricDecimation>::New();
    decimation->SetInputData(mesh);
    decimation->SetTargetReduction(1 - kept);
    decimation->Update();
    vtkSmartPointer<vtkPolyData> reduced = decimation->GetOutput();
    if (!reduced || reduced->GetNumberOfPolys() == 0) {
      if (failed) *failed = true;
      return mesh;
    }
    logfile::diagnostics() << "numFinal=" << reduced->GetNumberOfPolys() << " target=" << target
                           << " red=" << kept << '\n';
    return reduced;
  } catch (const std::exception&) {
    if (failed) *failed = true;
    return mesh;
  }
}

MeshImport readMeshFiles(const QStringList& paths, int target, bool jawSized) {
  MeshImport result;
  if (paths.isEmpty()) {
    result.error = "No file was chosen.";
    return result;
  }
  const bool merging = paths.size() > 1 || std::any_of(paths.begin(), paths.end(), [](auto& path) {
                         return endsWith(path, ".pol");
                       });
  auto append = vtkSmartPointer<vtkAppendPolyData>::New();
  vtkSmartPointer<vtkPolyData> mesh;
  QStringList notices;
  for (const QString& path : paths) {
    ReadFile read = readMeshFile(path);
    if (read.mesh && jawSized) read.error = jawSizeProblem(read.mesh);
    if (!read.mesh || !read.error.isEmpty()) {
      if (!read.notice.isEmpty()) read.error += "; " + read.notice;
      failFiles(result, {path}, read.error, merging, read.mesh != nullptr);
      return result;
    }
    if (!read.notice.isEmpty())
      notices << QString("%1: %2.").arg(QFileInfo(path).fileName(), read.notice);
    mesh = read.mesh;
    append->AddInputData(read.mesh);
  }
  if (paths.size() > 1) {
    append->Update();
    mesh = append->GetOutput();
  }
  if (const QString few = jawSized ? tooFewTrianglesForJaw(mesh) : QString(); !few.isEmpty()) {
    failFiles(result, paths, few, merging, true);
    return result;
  }
  result.polygonsRead = mesh->GetNumberOfPolys();
  // A mesh within the target stays as it is, however small.
  const double kept = target / std::max<double>(result.polygonsRead, 1.0);
  if (target > 0 && kept < 1) {
    bool failed = false;
    mesh = reduceMeshToTarget(mesh, target, &failed);
    if (failed) notices << stlError("STL decimation error, will try to use all triangles");
  } else if (target > 0) {
    logfile::diagnostics() << "no reduction, red=" << kept << '\n';
  }
  if (!mesh || mesh->GetNumberOfPolys() == 0) {
    result.error = stlError("STL processing error, too many triangles?");
    result.mayLackMemory = true;
    return result;
  }
  result.mesh = mesh;
  result.notice = notices.join('\n');
  if (paths.size() == 1 && endsWith(paths.front(), ".ply")) {
    const QString texture = readTexturedPly(paths.front());
    result.texturePath = texture == imageBeside(paths.front())
                             ? texture
                             : resolveTexturePath(paths.front(), texture);
  }
  return result;
}

vtkSmartPointer<vtkPolyData> loadMeshReduced(const QString& path, int target) {
  if (path.isEmpty()) return nullptr;
  MeshImport import = readMeshFiles({path}, target);
  return import.mesh;
}
