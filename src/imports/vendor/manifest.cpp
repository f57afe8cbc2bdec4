/*
 * Turns a vendor's Export.xml into plain records and finds the files that those records name.
 * Control runs from readManifestFile, which locates the manifest, brings its bytes to UTF-8 and
 * its XML to JSON, to parseManifestJson, which walks the JSON through small readers that take an
 * absent branch as empty. Number errors gather in one list behind NumberReader. The records are
 * filled in a copy of the object, which replaces the object only when that list stays empty. The
 * export folder set by readManifestFile is what findExportFile searches later.
 */
#include "imports/vendor/manifest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "imports/json_search.h"
#include "imports/xml_to_json.h"

namespace Wendelholm {

using Json = nlohmann::ordered_json;

// Blanks inside the text stay: " A B " trimmed of " " gives "A B". Text made up of nothing but
// `characters` gives an empty string.
std::string trimString(const std::string& text, std::string_view characters) {
  const auto first = text.find_first_not_of(characters);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(characters);
  return text.substr(first, last - first + 1);
}

void ManifestImplant::setModelName(const std::string& name) { modelName = trimString(name, " \t"); }

// Tooth 36 gives quadrant 3 and tooth 6; tooth 0 gives 0 and 0, as there is no second digit; -5
// gives -1 and 5. Digits after the second are ignored.
void ManifestImplant::setQuadrantFromToothNumber() {
  const std::string digits = std::to_string(toothNumber);
  const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : -1; };
  quadrant = digit(digits[0]);
  toothInQuadrant = digits.size() > 1 ? digit(digits[1]) : 0;
}

// Reads the quadrant, so setQuadrantFromToothNumber has to run first. Tooth 36 gives quadrant 3
// and jaw 1; tooth 0 leaves a new record at jaw 2.
void ManifestImplant::applyJawRule() {
  if (quadrant == 1 || quadrant == 2) jaw = 0;
  if (quadrant == 3 || quadrant == 4) jaw = 1;
}

namespace {

QString tr(const char* text) { return QCoreApplication::translate("Import", text); }

// One static object, because child and entries hand out references and pointers to it that must
// outlive the call; a local one would dangle.
const Json& emptyObject() {
  static const Json empty = Json::object();
  return empty;
}

/// A missing member, or one of another kind, reads as an empty object.
const Json& child(const Json& value, const char* key) {
  if (!value.is_object()) return emptyObject();
  const auto found = value.find(key);
  return found != value.end() && found->is_object() ? *found : emptyObject();
}

// A missing member and one that is no text both read as empty, and neither is reported as a
// problem.
std::string textOf(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

/// An element given once is an object, one given several times an array of them.
std::vector<const Json*> entries(const Json& value) {
  // The pointers lead into `value`, so the parsed document must outlive them. An array element
  // that is no object keeps its place as an empty one, so that its required numbers are reported
  // as missing.
  std::vector<const Json*> result;
  if (value.is_array()) {
    for (const auto& element : value)
      result.push_back(element.is_object() ? &element : &emptyObject());
  } else if (value.is_object() && !value.empty()) {
    result.push_back(&value);
  }
  return result;
}

/// Reads numbers and keeps a line for each that is present but no number, or required but absent.
class NumberReader {
 public:
  // Holds the caller's list by reference; the list must outlive the reader.
  explicit NumberReader(QStringList& problems) : m_problems(problems) {}

  // Returns 0 for whatever it cannot read, so a caller learns of a failure from the problem list
  // and not from the result. An optional value that is absent or null gives 0 without a line.
  double number(const Json& object, const char* key, const QString& where, bool required) {
    const auto found = object.is_object() ? object.find(key) : object.end();
    if (found == object.end() || found->is_null()) {
      if (required) m_problems << tr("%1: \"%2\" is missing.").arg(where, key);
      return 0;
    }
    // Only a text member is converted; one of any other kind leaves `value` empty and is reported
    // as no number.
    const std::string value =
        found->is_string() ? trimString(found->get<std::string>(), " \t\r\n") : std::string();
    double result = 0;
    const auto end = value.data() + value.size();
    const auto [ptr, error] = std::from_chars(value.data(), end, result);
    // from_chars stops at the first character that does not fit, so "4.5 mm" parses as 4.5 with
    // `ptr` short of the end and is refused. It also accepts "inf" and "nan", which the finiteness
    // test turns away.
    if (value.empty() || error != std::errc() || ptr != end || !std::isfinite(result)) {
      m_problems << tr("%1: \"%2\" is no number.").arg(where, key);
      return 0;
    }
    return result;
  }

  ManifestPoint3 point3(const Json& object, const QString& where, bool required) {
    return {number(object, "X", where, required), number(object, "Y", where, required),
            number(object, "Z", where, required)};
  }

  /// Millimetres as whole micrometres, rounded: 2.002 mm is 2002 µm.
  int micrometres(const Json& object, const char* key, const QString& where, bool required) {
    return static_cast<int>(std::lround(number(object, key, where, required) * 1000));
  }

 private:
  QStringList& m_problems;
};

// A list that is absent gives no points and no problem line; only the members of a point that is
// present are checked.
std::vector<const Json*> coordinates(const Json& owner) {
  const Json& list = child(owner, "Coordinates");
  const auto found = list.find("Coordinate");
  return found == list.end() ? std::vector<const Json*>() : entries(*found);
}

}  // namespace

bool oxaWendelholmDataParsing::readManifestFile(const QString& folder) {
  m_exportFolder = folder;
  const QString path = findManifest(folder);
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    m_problems = QStringList{tr("No \"Export.xml\" was found in %1.").arg(folder)};
    return false;
  }
  // readAll reports no error of its own, so a file that opens but yields nothing when read ends
  // here too.
  const QByteArray read = file.readAll();
  if (read.isEmpty()) {
    m_problems = QStringList{tr("The file %1 is empty.").arg(path)};
    return false;
  }
  QString encoding;
  const std::optional<QByteArray> bytes = xmlAsUtf8(read, encoding);
  if (!bytes) {
    m_problems =
        QStringList{tr("The file %1 is written in the unknown encoding %2.").arg(path, encoding)};
    return false;
  }
  std::string json;
  try {
    // The view points into `bytes`, which stays alive past the conversion. Malformed XML arrives
    // as an exception and becomes a problem line, so that the caller sees one way of failing.
    json = convertXmlToJson(std::string_view(bytes->constData(), bytes->size()));
  } catch (const std::exception& error) {
    m_problems = QStringList{tr("The file %1 is no valid XML: %2").arg(path, error.what())};
    return false;
  }
  // The text is stored only after the parse succeeded, so a failure leaves the old text beside the
  // old records.
  if (!parseManifestJson(json)) return false;
  m_jsonText = std::move(json);
  return true;
}

namespace {

// The two arrays run in parallel: the key at an index fills the field at the same index, so a
// change to one needs the same change in the other. Without a frame in the export all twelve
// values are 0, which is not the identity matrix.
ManifestCoordinateSystem readCoordinateSystem(const Json& frame, NumberReader& reader) {
  ManifestCoordinateSystem cs;
  double* fields[] = {&cs.m11, &cs.m12, &cs.m13, &cs.m21, &cs.m22, &cs.m23,
                      &cs.m31, &cs.m32, &cs.m33, &cs.dx,  &cs.dy,  &cs.dz};
  const char* keys[] = {"M11", "M12", "M13", "M21", "M22", "M23",
                        "M31", "M32", "M33", "DX",  "DY",  "DZ"};
  for (std::size_t i = 0; i < std::size(keys); ++i)
    *fields[i] = reader.number(frame, keys[i], "CoordinateSystem", false);
  return cs;
}

std::vector<ManifestModel> readModels(const std::vector<const Json*>& list) {
  std::vector<ManifestModel> models;
  for (const Json* model : list) models.push_back({textOf(*model, "Type"), textOf(*model, "File")});
  return models;
}

std::vector<ManifestCrown> readCrowns(const std::vector<const Json*>& list) {
  std::vector<ManifestCrown> crowns;
  for (const Json* crown : list)
    crowns.push_back({textOf(*crown, "ToothNumber"), textOf(*crown, "File")});
  return crowns;
}

/// Numbered from `first` on, as the messages name them.
std::vector<ManifestImplant> readImplants(const std::vector<const Json*>& list, std::size_t first,
                                          NumberReader& reader) {
  std::vector<ManifestImplant> implants;
  for (const Json* entry : list) {
    ManifestImplant implant;
    implant.manufacturerName = textOf(*entry, "ManufacturerName");
    implant.brandName = textOf(*entry, "BrandName");
    implant.setModelName(textOf(*entry, "ModelName"));
    const std::string tooth = trimString(textOf(*entry, "ToothNumber"), " \t\r\n");
    // Text that does not start with a number, or is empty, leaves the tooth number at 0 without a
    // problem line; the quadrant is then 0 and the jaw stays 2.
    std::from_chars(tooth.data(), tooth.data() + tooth.size(), implant.toothNumber);
    implant.setQuadrantFromToothNumber();
    implant.applyJawRule();
    // With two implants held from before, `first` is 2 and the first new one is called "Implant
    // 3".
    const QString where = tr("Implant %1 (%2)")
                              .arg(first + implants.size() + 1)
                              .arg(QString::fromStdString(implant.modelName));
    implant.position = reader.point3(child(*entry, "Position"), where + " Position", true);
    // An absent orientation reads as 0, 0, 0 below, so this flag is what tells it from one given
    // as zeros.
    implant.hasOrientation = !child(*entry, "Orientation").empty();
    implant.orientation =
        reader.point3(child(*entry, "Orientation"), where + " Orientation", false);
    implant.length = reader.micrometres(*entry, "Length", where, true);
    implant.coronalDiameter = reader.micrometres(*entry, "CoronalDiameter", where, true);
    implant.apicalDiameter = reader.micrometres(*entry, "ApicalDiameter", where, false);
    implant.file = textOf(*entry, "File");
    implants.push_back(std::move(implant));
  }
  return implants;
}

/// Overwrites what `target` held but its points, to which it appends.
void readPanoramicSurface(const Json& surface, ManifestPanoramicSurface& target,
                          NumberReader& reader) {
  const QString where = "PanoramicSurface";
  target.position = reader.number(surface, "Position", where, false);
  target.height = reader.number(surface, "Height", where, false);
  target.file = textOf(surface, "File");
  for (const Json* point : coordinates(surface)) {
    target.points.push_back(
        {reader.number(*point, "X", where, true), reader.number(*point, "Y", where, true)});
  }
}

// All points of a canal report under the same name, `where`. A canal without a diameter keeps 0.
ManifestCanal readCanal(const Json& entry, const QString& where, NumberReader& reader) {
  ManifestCanal canal;
  canal.diameter = reader.number(entry, "Diameter", where, false);
  for (const Json* point : coordinates(entry))
    canal.points.push_back(reader.point3(*point, where, true));
  return canal;
}

template <class T>
void append(std::vector<T>& to, std::vector<T> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

// Works on a copy, so that a problem found late, in the last canal for instance, leaves the
// records held before untouched. Reading goes on after a problem, so the caller gets the whole
// list at once.
bool oxaWendelholmDataParsing::parseManifestJson(const std::string& text) {
  if (text.empty()) {
    m_problems = QStringList{tr("The manifest is empty.")};
    return false;
  }
  // The last argument turns exceptions off: malformed text gives a discarded value, which the next
  // test catches.
  const Json document = Json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object() || document.empty()) {
    m_problems = QStringList{tr("The manifest holds no data.")};
    return false;
  }
  QStringList problems;
  NumberReader reader(problems);
  oxaWendelholmDataParsing parsed = *this;

  // The root element is taken by position, whatever its name; the test for an empty document above
  // guarantees that there is one.
  const Json& volume = child(document.begin().value(), "Volume");
  const Json& analyses = child(volume, "Analyses");
  // Every planned part lies in the analysis: of several, none would be read and nothing said.
  if (const auto several = analyses.find("Analysis");
      several != analyses.end() && several->is_array()) {
    problems << tr("The manifest holds %1 analyses; it must hold one.").arg(several->size());
  }
  const Json& analysis = child(analyses, "Analysis");
  parsed.m_coordinateSystem = readCoordinateSystem(child(volume, "CoordinateSystem"), reader);
  // Gathers the elements of one kind: list("Crowns", "Crown") gives the Crown entries in the
  // analysis's Crowns, and none when either level is absent.
  const auto list = [&](const char* plural, const char* singular) {
    const Json& container = child(analysis, plural);
    const auto found = container.find(singular);
    return found == container.end() ? std::vector<const Json*>() : entries(*found);
  };
  append(parsed.m_models, readModels(list("Models", "Model")));
  append(parsed.m_implants,
         readImplants(list("Implants", "Implant"), parsed.m_implants.size(), reader));
  append(parsed.m_crowns, readCrowns(list("Crowns", "Crown")));
  const Json& surfaces = child(analysis, "PanoramicSurfaces");
  const auto surface = surfaces.find("PanoramicSurface");
  // Read only when a surface is present; otherwise the reader would overwrite the held position,
  // height and file with zeros and empty text.
  if (surface != surfaces.end() && surface->is_object()) {
    readPanoramicSurface(*surface, parsed.m_panoramicSurface, reader);
  }
  for (const Json* entry : list("Canals", "Canal")) {
    const QString where = tr("Canal %1").arg(parsed.m_canals.size() + 1);
    parsed.m_canals.push_back(readCanal(*entry, where, reader));
  }

  if (!problems.isEmpty()) {
    m_problems = problems;
    return false;
  }
  parsed.m_problems.clear();
  *this = std::move(parsed);
  return true;
}

QString oxaWendelholmDataParsing::findFile(const QString& folder, const QString& name) {
  if (folder.isEmpty() || name.isEmpty()) return {};
  QString wanted = QDir::fromNativeSeparators(name);
  // The leading separator makes the match start at a whole path part: "/Export.xml" does not match
  // "OldExport.xml". Letter case counts.
  if (!wanted.startsWith('/')) wanted.prepend('/');
  const QDir dir(folder);
  // Sorting by name makes the choice among several matches repeatable. Leaving out symbolic links
  // also keeps the recursion from running in a circle.
  const auto entries = dir.entryInfoList(
      QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden,
      QDir::Name);
  for (const QFileInfo& entry : entries) {
    if (entry.isDir()) {
      // The compared path includes `folder` itself, so in "/x/case" the name "case/a.stl" finds
      // "/x/case/a.stl".
      if (QString found = findFile(entry.filePath(), name); !found.isEmpty()) return found;
    } else if (entry.filePath().endsWith(wanted)) {
      return entry.filePath();
    }
  }
  return {};
}

// Walks the folder tree anew on each call; nothing is remembered between calls.
QString oxaWendelholmDataParsing::findExportFile(const std::string& name) const {
  return findFile(m_exportFolder, QString::fromStdString(name));
}

}  // namespace Wendelholm
