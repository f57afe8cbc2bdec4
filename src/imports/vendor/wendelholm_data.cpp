/*
 * Keeps a parsed manifest as an object of the case file and derives canal points, bite spline
 * points and meshes from it on demand. The getters reach the manifest through getParsedCase; mesh
 * loaders ask it for a path in the export folder and pass that to loadModelFile, which returns
 * either a mesh or the reason for none. Write stores only the scrambled JSON text, and Read
 * unscrambles it and parses the records again. The folder is not stored, so an object that was
 * read back finds no mesh files.
 */
#include "imports/vendor/wendelholm_data.h"

#include <vtkPLYReader.h>
#include <vtkPolyData.h>
#include <vtkSTLReader.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <sstream>

#include "casefile/texts/scrambler.h"
#include "kernel/archive/binary_archive.h"

namespace Wendelholm {

ON_OBJECT_IMPLEMENT(oxaWendelholmData, ON_Object, "B3CC2D24-7405-46CC-BE97-B01FDB06CD08");

namespace {

QString tr(const char* text) { return QCoreApplication::translate("Import", text); }

// Written by Write and the highest version that Read accepts, so raising it also widens what Read
// lets in.
constexpr std::int32_t kRecordVersion = 1;

// 50 points are taken in steps of 2, which gives 25 and the last one; 51 are taken in steps of 5,
// which gives 11.
std::size_t thinningStep(std::size_t count) { return count <= 50 ? 2 : 5; }

}  // namespace

// Never returns null. The const methods cannot create the manifest and test m_parsedCase
// themselves.
std::shared_ptr<oxaWendelholmDataParsing> oxaWendelholmData::getParsedCase() {
  if (!m_parsedCase) m_parsedCase = std::make_shared<oxaWendelholmDataParsing>();
  return m_parsedCase;
}

std::vector<std::vector<std::array<double, 3>>> oxaWendelholmData::getCanalPoints() {
  std::vector<std::vector<std::array<double, 3>>> result;
  // The returned pointer is a temporary, but m_parsedCase holds the same manifest, so the list
  // stays alive through the loop.
  for (const ManifestCanal& canal : getParsedCase()->canals()) {
    const auto& points = canal.points;
    std::vector<std::array<double, 3>> thinned;
    const std::size_t step = thinningStep(points.size());
    for (std::size_t i = 0; i < points.size(); i += step) {
      thinned.push_back({points[i].x, points[i].y, points[i].z});
    }
    // Adds the last point when the steps missed it: of 6 points the loop takes 0, 2 and 4, and 5
    // is added; of 7 it ends on 6, and a second copy would double the end.
    if (!points.empty() && (points.size() - 1) % step != 0) {
      thinned.push_back({points.back().x, points.back().y, points.back().z});
    }
    // A canal without points still adds an empty list, so that a result's index is its canal's
    // index.
    result.push_back(std::move(thinned));
  }
  return result;
}

std::map<std::string, std::array<double, 2>> oxaWendelholmData::getBiteSplinePoints() {
  const auto& points = getParsedCase()->panoramicSurface().points;
  if (points.empty()) return {};
  ManifestPoint2 low = points.front();
  for (const auto& point : points) {
    // The strict comparison keeps the first of equally low points: y values 5, 2, 2, 6 choose the
    // second point. A single point serves as all three.
    if (point.y < low.y) low = point;
  }
  return {{"BiteSplineP0", {points.front().x, points.front().y}},
          {"BiteSplineP1", {low.x, low.y}},
          {"BiteSplineP2", {points.back().x, points.back().y}}};
}

ModelFile oxaWendelholmData::loadExportFile(const std::string& name) {
  const QString path = getParsedCase()->findExportFile(name);
  if (path.isEmpty()) {
    return {nullptr,
            tr("The file \"%1\" was not found in the export.").arg(QString::fromStdString(name))};
  }
  return loadModelFile(path);
}

ModelFile oxaWendelholmData::loadCrownModel(const ManifestCrown& crown) {
  return loadExportFile(crown.file);
}

ModelFile oxaWendelholmData::loadImplantModel(const ManifestImplant& implant) {
  return loadExportFile(implant.file);
}

std::map<std::string, vtkSmartPointer<vtkPolyData>> oxaWendelholmData::getCrowns(
    QStringList& problems) {
  std::map<std::string, vtkSmartPointer<vtkPolyData>> result;
  for (const ManifestCrown& crown : getParsedCase()->crowns()) {
    ModelFile model = loadCrownModel(crown);
    if (!model.loaded()) {
      // Both texts go in with one arg call, so a percent sign and digit inside the first are not
      // taken for a placeholder.
      problems << tr("Crown %1: %2").arg(QString::fromStdString(crown.toothNumber), model.problem);
      continue;
    }
    result["Crown-" + crown.toothNumber] = model.mesh;
  }
  return result;
}

std::map<std::string, vtkSmartPointer<vtkPolyData>> oxaWendelholmData::getImplantModels(
    QStringList& problems) {
  std::map<std::string, vtkSmartPointer<vtkPolyData>> result;
  for (const ManifestImplant& implant : getParsedCase()->implants()) {
    ModelFile model = loadImplantModel(implant);
    // The tooth number is the record's present one, so a number filled in after the parse shows in
    // the key: tooth 36 with model "X" gives "36-X". Of implants with equal keys the last that
    // loads stays.
    const std::string key = std::to_string(implant.toothNumber) + "-" + implant.modelName;
    if (!model.loaded()) {
      problems << tr("Implant %1: %2").arg(QString::fromStdString(key), model.problem);
      continue;
    }
    result[key] = model.mesh;
  }
  return result;
}

std::map<std::string, vtkSmartPointer<vtkPolyData>> oxaWendelholmData::getModels(
    QStringList& problems) {
  std::map<std::string, vtkSmartPointer<vtkPolyData>> result;
  for (const ManifestModel& entry : getParsedCase()->models()) {
    // The two jaws are passed over here; loadJawModel reads them.
    if (entry.type == "Maxilla" || entry.type == "Mandible") continue;
    ModelFile model = loadExportFile(entry.file);
    if (!model.loaded()) {
      problems << tr("Model %1: %2").arg(QString::fromStdString(entry.type), model.problem);
      continue;
    }
    result[entry.type] = model.mesh;
  }
  return result;
}

// Empty also when the chosen file is not below the export folder, so loadJawModel gives the same
// message for that as for a jaw the manifest does not list.
QString oxaWendelholmData::jawModelFile(int jaw) {
  const char* type = jaw == 0 ? "Maxilla" : jaw == 1 ? "Mandible" : nullptr;
  if (!type) return {};
  std::string chosen;
  for (const ManifestModel& model : getParsedCase()->models()) {
    if (model.type == type) chosen = model.file;
  }
  return chosen.empty() ? QString() : getParsedCase()->findExportFile(chosen);
}

ModelFile oxaWendelholmData::loadJawModel(int jaw) {
  const QString path = jawModelFile(jaw);
  if (path.isEmpty()) return {nullptr, tr("The export holds no model of this jaw.")};
  return loadModelFile(path);
}

ModelFile oxaWendelholmData::loadModelFile(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  vtkSmartPointer<vtkPolyDataAlgorithm> reader;
  if (suffix == "stl") {
    auto stl = vtkSmartPointer<vtkSTLReader>::New();
    stl->SetFileName(path.toUtf8().constData());
    reader = stl;
  } else if (suffix == "ply") {
    auto ply = vtkSmartPointer<vtkPLYReader>::New();
    ply->SetFileName(path.toUtf8().constData());
    reader = ply;
  } else {
    return {nullptr, tr("%1 is neither an STL nor a PLY file.").arg(path)};
  }
  reader->Update();
  // The deep copy gives the mesh its own data, independent of the reader, which ends with this
  // call.
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  mesh->DeepCopy(reader->GetOutput());
  // A reader can fail and still leave an output, so both its error code and the polygon count are
  // tested. A file with points but no polygons counts as unreadable.
  if (reader->GetErrorCode() != 0 || mesh->GetNumberOfPolys() == 0) {
    return {nullptr, tr("%1 could not be read as a mesh.").arg(path)};
  }
  return {mesh, {}};
}

void oxaWendelholmData::serialize(std::string& text) const {
  std::ostringstream out;
  writeToStream(out);
  text = out.str();
}

bool oxaWendelholmData::writeToStream(std::ostream& out) const {
  if (m_parsedCase) out << m_parsedCase->jsonText();
  return !out.fail();
}

// The records are appended to the manifest held, so the object should hold none before. The text
// is set first and survives the parse, which works on a copy of the whole manifest.
bool oxaWendelholmData::readFromStream(std::istream& in) {
  // The braces matter: with parentheses this line would declare a function.
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto parsed = getParsedCase();
  parsed->setJsonText(text);
  return parsed->parseManifestJson(text);
}

// Scrambles a local copy; the text in memory stays plain. Read must take the version and the text
// in this same order.
bool oxaWendelholmData::Write(ON_BinaryArchive& archive) const {
  std::string text;
  serialize(text);
  scrambleBuffer(text);
  return archive.WriteInt(kRecordVersion) && archive.WriteString(text);
}

bool oxaWendelholmData::Read(ON_BinaryArchive& archive) {
  std::int32_t version = 0;
  // Versions 0 and 1 are read alike, as a version and one string.
  if (!archive.ReadInt(version) || version < 0 || version > kRecordVersion) return false;
  std::string text;
  if (!archive.ReadString(text)) return false;
  // An object stored without a manifest has no data.
  if (text.size() <= 1) return true;
  // The same call as in Write, so scrambleBuffer has to be its own inverse for stored cases to be
  // readable.
  scrambleBuffer(text);
  std::istringstream in(text);
  return readFromStream(in);
}

}  // namespace Wendelholm
