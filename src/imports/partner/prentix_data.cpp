/*
 * Keeps an order as one JSON tree and answers questions about it by searching that tree. The
 * searches are chained: a model file leads to its elements, an element to its tooth number, and
 * that to the implant site with its kit and matrices. The pointers and references handed out lead
 * into the tree and hold only until readJson or Read replaces it. The jaw comes from a stored user
 * string or else from the tooth numbers, and decides how objects are turned.
 */
#include "imports/partner/prentix_data.h"

#include <vtkPolyData.h>

#include <QCoreApplication>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>

#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/scrambler.h"
#include "casefile/texts/user_strings.h"
#include "kernel/archive/binary_archive.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/shapes/tube.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/nurbs/tessellation/tessellation.h"

ON_OBJECT_IMPLEMENT(oxaPrentixData, ON_Object, "F35B0464-3BA9-4582-9EAE-1128F70F769C");

namespace {

// Written before the text and compared in Read, which refuses a higher number: a layout that this
// reader could not follow needs a higher value here.
constexpr std::int32_t kRecordVersion = 1;

const OrderedJson& emptyObject() {
  static const OrderedJson empty = OrderedJson::object();
  return empty;
}

const OrderedJson& nullValue() {
  static const OrderedJson null;
  return null;
}

// Gives null for a missing key and for a holder that is no object, so calls can be nested, as for
// a kit's "System" and its "@value", without a check at each level.
const OrderedJson& member(const OrderedJson& object, std::string_view key) {
  if (!object.is_object()) return nullValue();
  const auto found = object.find(key);
  return found == object.end() ? nullValue() : *found;
}

std::string str(const OrderedJson& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

struct Found {
  const OrderedJson* holder;
  const OrderedJson* value;
};

using MemberTest = std::function<bool(const std::string&, const OrderedJson&)>;

// Depth first: each member before what its value holds, arrays element by element.
std::optional<Found> findInTree(const OrderedJson& object, const MemberTest& test) {
  if (!object.is_object()) return std::nullopt;
  for (const auto& [key, value] : object.items()) {
    if (test(key, value)) return Found{&object, &value};
    if (value.is_object()) {
      if (auto found = findInTree(value, test)) return found;
    } else if (value.is_array()) {
      for (const auto& element : value) {
        if (auto found = findInTree(element, test)) return found;
      }
    }
  }
  return std::nullopt;
}

// Takes a single object as a list of one, so that callers loop alike over one child element and
// over an array of several. Other values, null included, give an empty list.
std::vector<const OrderedJson*> elementObjects(const OrderedJson& value) {
  std::vector<const OrderedJson*> result;
  if (value.is_array()) {
    for (const auto& element : value) {
      if (element.is_object()) result.push_back(&element);
    }
  } else if (value.is_object()) {
    result.push_back(&value);
  }
  return result;
}

std::string elementText(const OrderedJson& value) {
  if (value.is_string()) return value.get<std::string>();
  return str(member(value, "#text"));
}

std::string attributeText(const OrderedJson& value, std::string_view name) {
  std::vector<const OrderedJson*> found;
  collectJsonValues(value, name, found);
  return found.empty() ? std::string() : str(*found.front());
}

/// The leading number of a text, as the C library reads it; with `whole`, only a text that holds
/// nothing but the number.
std::optional<double> toNumber(const OrderedJson& value, bool whole = false) {
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return std::nullopt;
  const std::string text = value.get<std::string>();
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (begin < end && isSpace(*begin)) ++begin;
  double result = 0;
  // std::from_chars ignores the locale, so a point is the decimal sign everywhere, but it skips no
  // blanks, hence the loop before. " 12.5mm" gives 12.5, or nothing with `whole`; " 12.5 " passes
  // both ways.
  const auto [ptr, error] = std::from_chars(begin, end, result);
  if (error != std::errc() || ptr == begin) return std::nullopt;
  if (whole && !std::all_of(ptr, end, isSpace)) return std::nullopt;
  return result;
}

double valueToDouble(const OrderedJson& value) { return toNumber(value).value_or(0); }

/// The first member of `name` below `object` as an object with "@x", "@y" and "@z" numbers.
std::optional<ON_3dVector> readCoordinates(const OrderedJson& object, std::string_view name) {
  std::vector<const OrderedJson*> found;
  collectJsonValues(object, name, found);
  if (found.empty() || !found.front()->is_object()) return std::nullopt;
  // A coordinate with more than its number was damaged: what it would be is not known.
  const auto x = toNumber(member(*found.front(), "@x"), true);
  const auto y = toNumber(member(*found.front(), "@y"), true);
  const auto z = toNumber(member(*found.front(), "@z"), true);
  if (!x || !y || !z) return std::nullopt;
  return ON_3dVector(*x, *y, *z);
}

ON_Xform readMatrix(const OrderedJson& object, std::string_view name) {
  ON_Xform matrix = ON_Xform::Identity();
  const auto found =
      findInTree(object, [&](const std::string& key, const OrderedJson&) { return key == name; });
  if (!found) return matrix;
  // The entries lie in an object under the name or, when the name's own value is no object, beside
  // it in the holder.
  const OrderedJson& entries = found->value->is_object() ? *found->value : *found->holder;
  const auto digit = [](char c) { return std::min(c - '0', 3); };
  for (const auto& [key, value] : entries.items()) {
    const std::size_t n = key.size();
    // A key counts by its last three characters, 'm', row and column, whatever precedes them:
    // "@m03" sets row 0, column 3. Entries that are not given keep the identity's value.
    if (!value.is_string() || n < 3 || key[n - 3] != 'm' || !std::isdigit(key[n - 2]) ||
        !std::isdigit(key[n - 1])) {
      continue;
    }
    matrix[digit(key[n - 2])][digit(key[n - 1])] = valueToDouble(value);
  }
  return matrix;
}

/// Whether `path` names the file `fileName`: it is the name, or ends with it after a separator.
bool namesFile(const std::string& path, const std::string& fileName) {
  // Any text ends with the empty one, so an empty name is refused first. For "a.stl",
  // "scans/a.stl" fits and "scans/ba.stl" does not, since 'b' is no separator.
  if (fileName.empty() || !path.ends_with(fileName)) return false;
  if (path.size() == fileName.size()) return true;
  const char before = path[path.size() - fileName.size() - 1];
  return before == '/' || before == '\\';
}

// Compares whole texts, so "7" does not find "07". The key is "@unn" here, while the model
// elements spell it "@uNN"; the search regards case, so the two cannot be exchanged.
const OrderedJson* objectWithUnn(const OrderedJson& order, const std::string& tooth) {
  const auto found = findInTree(order, [&](const std::string& key, const OrderedJson& value) {
    return key == "@unn" && value.is_string() && value.get<std::string>() == tooth;
  });
  return found ? found->holder : nullptr;
}

int leadingInteger(const std::string& text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

bool oxaPrentixData::readJson(std::istream& in) {
  // With exceptions off, the parser returns a discarded value for bad text, so m_order is replaced
  // only once the whole text has been parsed.
  OrderedJson parsed = OrderedJson::parse(in, nullptr, false);
  if (parsed.is_discarded()) return false;
  m_order = std::move(parsed);
  return true;
}

const OrderedJson& oxaPrentixData::getSection(std::string_view name, bool matchSuffix,
                                              bool withinOrderFile, bool returnContainer) const {
  if (!m_order.is_object()) return emptyObject();
  const OrderedJson* scope = &m_order;
  if (withinOrderFile) {
    const auto file = findInTree(
        m_order, [](const std::string& key, const OrderedJson&) { return key.ends_with(".3ox"); });
    if (!file) return emptyObject();
    scope = file->value->is_object() ? file->value : file->holder;
  }
  const auto found = findInTree(*scope, [&](const std::string& key, const OrderedJson&) {
    return matchSuffix ? key.ends_with(name) : key == name;
  });
  if (!found) return emptyObject();
  // In {"A": {"B": 1}}, asking for "A" gives {"B": 1}, or the outer object with `returnContainer`;
  // asking for "B" gives {"B": 1} both ways, since 1 is no object.
  return found->value->is_object() && !returnContainer ? *found->value : *found->holder;
}

std::string oxaPrentixData::toText() const { return m_order.dump(2); }

std::string oxaPrentixData::sectionToText(std::string_view name) const {
  const OrderedJson& section = getSection(name, false, false, true);
  return section.empty() ? std::string() : member(section, name).dump(2);
}

std::string oxaPrentixData::orderFileToText() const {
  const OrderedJson& file = getOrderFileSection();
  return file.empty() ? std::string() : file.begin().value().dump(2);
}

// Adds to what the arguments hold, so a caller starts them at 0. The whole order is searched for
// "ModelElements", not just the order file as in elementsOfFile. "16" counts as upper, "17" as
// lower, "0" or a text without a number as neither.
void oxaPrentixData::countUnn(int& upper, int& lower) const {
  std::vector<const OrderedJson*> found;
  collectJsonValues(member(getSection("ModelElements", false, false, false), "ModelElement"),
                    "@uNN", found);
  for (const OrderedJson* value : found) {
    if (!value->is_string()) continue;
    const int tooth = leadingInteger(value->get<std::string>());
    if (tooth >= 1 && tooth <= 16) ++upper;
    if (tooth > 16) ++lower;
  }
}

bool oxaPrentixData::hasUnn() const {
  int upper = 0, lower = 0;
  countUnn(upper, lower);
  return upper + lower > 0;
}

bool oxaPrentixData::hasMixedUnn() const {
  int upper = 0, lower = 0;
  countUnn(upper, lower);
  return upper > 0 && lower > 0;
}

std::vector<const OrderedJson*> oxaPrentixData::elementsOfFile(const std::string& fileName) const {
  std::vector<const OrderedJson*> result;
  const OrderedJson& elements = getSection("ModelElements", false, true, false);
  for (const OrderedJson* element : elementObjects(member(elements, "ModelElement"))) {
    if (namesFile(str(member(*element, "ModelFileName")), fileName)) result.push_back(element);
  }
  return result;
}

std::string oxaPrentixData::getElementDisplayName(const std::string& fileName) const {
  const auto elements = elementsOfFile(fileName);
  return elements.empty() ? std::string() : str(member(*elements.front(), "@displayName"));
}

// Goes from the element's first "@uNN" to the object of the order with the same "@unn" and reads
// the kit there. An element with a gap on this way is passed over. The outputs are written only
// when both values are texts, so a false result leaves them as they were.
bool oxaPrentixData::getKitInfo(const std::string& fileName, std::string& systemValue,
                                std::string& nameValue) const {
  for (const OrderedJson* element : elementsOfFile(fileName)) {
    const std::string tooth = attributeText(member(*element, "TypeIDs"), "@uNN");
    const OrderedJson* site = objectWithUnn(m_order, tooth);
    if (!site) continue;
    const OrderedJson& kit = member(*site, "Kit");
    const OrderedJson& system = member(member(kit, "System"), "@value");
    const OrderedJson& name = member(member(kit, "Name"), "@value");
    if (!system.is_string() || !name.is_string()) continue;
    systemValue = system.get<std::string>();
    nameValue = name.get<std::string>();
    return true;
  }
  return false;
}

std::string oxaPrentixData::getElementInfo(const std::string& fileName) const {
  OrderedJson info = OrderedJson::object();
  const auto entry = [](const char* label, const std::string& value) {
    return OrderedJson{{"Name", prentixTr(label)}, {"Value", removeAll(value, "97108_")}};
  };
  const auto textOf = [](const OrderedJson& value) {
    return value.is_string() ? value.get<std::string>() : str(member(value, "@displayName"));
  };
  for (const OrderedJson* element : elementsOfFile(fileName)) {
    OrderedJson construction = entry("construction", str(member(*element, "@displayName")));
    std::string system, name;
    if (getKitInfo(fileName, system, name)) {
      construction["abutmentName"] = prentixTr("AbutmentInfo");
      construction["abutmentValue"] = removeAll(system, "97108_");
      construction["systemName"] = prentixTr("System");
      construction["systemValue"] = removeAll(name, "97108_");
    }
    info["construction"] = construction;
    std::string ids;
    const auto types = elementObjects(member(member(*element, "TypeIDs"), "TypeID"));
    for (std::size_t i = 0; i < types.size(); ++i) {
      if (!types[i]->contains("@abutmentKitID")) continue;
      ids += str(member(*types[i], "@abutmentKitID"));
      if (i + 1 < types.size()) ids += ", ";
    }
    info["iplType"] = entry("iplType", ids);
    info["surfaceType"] = entry("surfaceType", textOf(member(*element, "Color")));
    info["constructiontype"] = entry("constructiontype", textOf(member(*element, "Material")));
  }
  return info.dump(2);
}

ON_Xform oxaPrentixData::getElementTransform(const std::string& fileName) const {
  ON_Xform transform = ON_Xform::Identity();
  for (const OrderedJson* element : elementsOfFile(fileName)) {
    if (elementText(member(*element, "Material")).find("e.max") == std::string::npos) continue;
    const std::string tooth = attributeText(member(*element, "TypeIDs"), "@uNN");
    if (const OrderedJson* site = objectWithUnn(m_order, tooth)) {
      transform = readMatrix(*site, "TransformMatrix");
    }
    const auto blank = findInTree(m_order, [&](const std::string& key, const OrderedJson& value) {
      return key == "CADFileName" && namesFile(str(value), fileName);
    });
    if (blank) transform = transform * readMatrix(*blank->holder, "BlankTransformMatrix");
    // The rightmost factor acts first: a point turns about y, then about z, moves by (1, 5, 0),
    // and only then goes through the blank's and the site's matrices. Here (0, 0, 1) becomes (1,
    // 0, 0), then (0, 1, 0) and at last (1, 6, 0). Another order of the factors would turn the
    // offset as well.
    transform = transform * ON_Xform::Translation({1, 5, 0}) *
                ON_Xform::Rotation(std::numbers::pi / 2, {0, 0, 1}) *
                ON_Xform::Rotation(std::numbers::pi / 2, {0, 1, 0});
  }
  return transform;
}

int oxaPrentixData::getJawType() const {
  ON_wString stored;
  GetUserString(u"jawType", stored);
  // A stored "undefined", like a missing text, falls through to the tooth numbers. Without those
  // both counts are 0 and the answer is 1.
  if (stored == u"UpperJaw") return 0;
  if (stored == u"LowerJaw") return 1;
  int upper = 0, lower = 0;
  countUnn(upper, lower);
  return lower >= upper ? 1 : 0;
}

bool oxaPrentixData::setJawTypeUserString(int jawType) {
  const std::u16string text = jawType == 0   ? u"UpperJaw"
                              : jawType == 1 ? u"LowerJaw"
                                             : u"undefined";
  // Taken before the text is stored, because the stored text decides what getJawType answers. With
  // only lower teeth and nothing stored, storing "LowerJaw" goes from 1 to 1 and returns false
  // although the text was written.
  const int before = getJawType();
  ON_wString stored;
  GetUserString(u"jawType", stored);
  if (stored == text) return false;
  SetUserString(u"jawType", text);
  return getJawType() != before;
}

ON_Xform oxaPrentixData::getJawTransform() const { return jawTransform(getJawType()); }

bool oxaPrentixData::applyJawOrientation(ON_Object* object, ON_3dPoint& point,
                                         bool otherJaw) const {
  if (!object) return false;
  const ON_Xform placement = getObjectUserDataXform(object);
  // With the old placement P, the given point p becomes q, the inverse of P applied to p. The new
  // placement turns by R and shifts by Pq - Rq, so it takes q to Rq + Pq - Rq = Pq = p. P's own
  // turn is replaced, not added to, so repeating the call for the same place and jaw leaves the
  // placement as it is.
  point = placement.Inverse() * point;
  const int jaw = getJawType();
  const ON_Xform turn = jawTransform(otherJaw ? (jaw == 1 ? 0 : 1) : jaw);
  return setObjectUserDataXform(object,
                                ON_Xform::Translation(placement * point - turn * point) * turn);
}

std::unique_ptr<iTorv::NurbsSurf> screwAxisTube(const OrderedJson& implant) {
  const auto position = readCoordinates(implant, "Position");
  const auto direction = readCoordinates(implant, "Direction");
  const OrderedJson& kit = member(implant, "Kit");
  // Takes the first member of the part whatever its key. "ID" and "System" are asked for only to
  // see that the kit is complete; the name gives the radius.
  const auto firstString = [&](const char* key) {
    const OrderedJson& part = member(kit, key);
    return part.is_object() && !part.empty() && part.begin()->is_string()
               ? std::optional(part.begin()->get<std::string>())
               : std::nullopt;
  };
  const auto name = firstString("Name");
  // The length is tested before the division below, where 0 would give an end point that is no
  // number.
  if (!position || !direction || direction->Length() == 0 || !firstString("ID") || !name ||
      !firstString("System")) {
    return nullptr;
  }
  // Dividing by the length makes the axis 15 long whatever the direction's own length: from (1, 2,
  // 3) along (0, 0, 2) it ends at (1, 2, 18).
  const ON_3dVector end = *position + 15 * (*direction / direction->Length());
  const auto axis =
      makeNurbsLine(Vector(position->x, position->y, position->z), Vector(end.x, end.y, end.z));
  return tubeSurface(axis.get(), screwAxisRadius(*name), true, false);
}

namespace {

/// An order measures in millimetres about the jaw: a position a metre off comes from damage, and
/// would take the precision of every other axis in the mesh with it.
constexpr double kFarthestPosition = 1000;

bool liesFarOut(const OrderedJson& implant) {
  const auto position = readCoordinates(implant, "Position");
  const auto direction = readCoordinates(implant, "Direction");
  const auto isFar = [](const ON_3dVector& v) {
    // Stated as "not within" so that NaN counts as far: std::from_chars reads "nan" as a number,
    // and a comparison with NaN is false.
    return !(std::abs(v.x) <= kFarthestPosition && std::abs(v.y) <= kFarthestPosition &&
             std::abs(v.z) <= kFarthestPosition);
  };
  return (position && isFar(*position)) ||
         (direction && !(direction->Length() < std::numeric_limits<double>::max()));
}

/// An order writes a unit direction to a few digits; one longer or shorter by more than this was
/// damaged, and its axis would run that many times 15 mm.
constexpr double kUnitTolerance = 0.01;

bool hasNoUnitDirection(const OrderedJson& implant) {
  const auto direction = readCoordinates(implant, "Direction");
  // Lengths from about 0.99 to 1.01 pass. A zero direction does not, so it is reported by its
  // length; a missing one passes here and is left to screwAxisTube.
  return direction && !(std::abs(direction->Length() - 1) <= kUnitTolerance);
}

/// The objects outside every "ToothIndex" member that hold two of an implant's "Position",
/// "Direction" and "Kit": where damage took the key that lists them, they would go without axes
/// and without a word.
int unlistedImplants(const OrderedJson& value) {
  int count = 0;
  if (value.is_object()) {
    const int parts = static_cast<int>(value.contains("Position")) + value.contains("Direction") +
                      value.contains("Kit");
    // Two of the three suffice, so the loss of one key does not hide an implant, while a lone
    // "Position" elsewhere is not counted. The search ends at a counted object, which therefore
    // counts once.
    if (parts >= 2) return 1;
    for (const auto& [key, child] : value.items()) {
      // Implants listed under this key are handled one by one in buildScrewAxisMesh and would
      // otherwise be reported here as well.
      if (key != "ToothIndex") count += unlistedImplants(child);
    }
  } else if (value.is_array()) {
    for (const OrderedJson& child : value) count += unlistedImplants(child);
  }
  return count;
}

}  // namespace

vtkSmartPointer<vtkPolyData> oxaPrentixData::buildScrewAxisMesh(QStringList& problems) const {
  std::vector<const OrderedJson*> indices;
  collectJsonValues(m_order, "ToothIndex", indices);
  CFlatMesh mesh;
  int number = 0;
  for (const OrderedJson* value : indices) {
    for (const OrderedJson* implant : elementObjects(*value)) {
      // Counts on over all the lists and before any check, so the number in a message is the
      // implant's place in the order, whether or not those before it got an axis. An implant gets
      // one message at most, since a failed check goes straight to the next implant.
      ++number;
      if (liesFarOut(*implant)) {
        problems << QCoreApplication::translate(
                        "Import",
                        "Implant position %1 of the order lies more than %2 mm from its origin, "
                        "far beyond any jaw: the order may be damaged. It has no screw axis.")
                        .arg(number)
                        .arg(kFarthestPosition);
        continue;
      }
      if (hasNoUnitDirection(*implant)) {
        problems << QCoreApplication::translate(
                        "Import",
                        "Implant position %1 of the order has a direction %2 long where it "
                        "must be 1: the order may be damaged. It has no screw axis.")
                        .arg(number)
                        .arg(readCoordinates(*implant, "Direction")->Length(), 0, 'g', 4);
        continue;
      }
      if (const auto tube = screwAxisTube(*implant)) {
        meshFromNurbsSurf(tube.get(), mesh, 15, 7);
        continue;
      }
      problems << QCoreApplication::translate(
                      "Import",
                      "Implant position %1 of the order lacks its position, direction or kit; it "
                      "has no screw axis.")
                      .arg(number);
    }
  }
  if (const int unlisted = unlistedImplants(m_order); unlisted > 0) {
    problems << (unlisted == 1
                     ? QCoreApplication::translate(
                           "Import",
                           "1 implant of the order stands outside its list of implants "
                           "(\"ToothIndex\"): the order may be damaged. It has no screw axis.")
                     : QCoreApplication::translate(
                           "Import",
                           "%1 implants of the order stand outside its list of implants "
                           "(\"ToothIndex\"): the order may be damaged. They have no screw axis.")
                           .arg(unlisted));
  }
  // Without any tube the mesh is empty and the result null, while `problems` may still have been
  // filled.
  if (mesh.getNumberOfVertices() < 4) return nullptr;
  mesh.mergeDuplicateVertices(1e-8);
  return meshToPolyData(&mesh);
}

bool oxaPrentixData::Write(ON_BinaryArchive& archive) const {
  std::string text = toText();
  scrambleBuffer(text);
  return archive.WriteInt(kRecordVersion) && archive.WriteString(text);
}

bool oxaPrentixData::Read(ON_BinaryArchive& archive) {
  std::int32_t version = 0;
  if (!archive.ReadInt(version) || version > kRecordVersion) return false;
  std::string text;
  if (!archive.ReadString(text)) return false;
  // The call that scrambles in Write unscrambles here, so scrambleBuffer has to undo itself when
  // applied twice.
  scrambleBuffer(text);
  std::istringstream in(text);
  return readJson(in);
}

std::string prentixTr(const char* text) {
  return QCoreApplication::translate("Prentix", text).toStdString();
}

std::string removeAll(std::string text, std::string_view part) {
  // An empty part would be found again and again without shortening the text, and the loop would
  // not end.
  if (part.empty()) return text;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
    text.erase(at, part.size());
  }
  return text;
}

// Only texts are taken over, and an empty text in the order does overwrite its output. The result
// is judged by the outputs after the loop, so a value that the caller had already put in one of
// the three counts too.
bool readPrentixOrderInfo(const oxaPrentixData& data, std::string& orderNo, std::string& erpOrderNo,
                          std::string& patientLastName, std::string& shipToId,
                          std::string& contactPerson, std::string& caseTypeId) {
  const OrderedJson& section = data.getSection("OrderInfo", false, false, false);
  const std::pair<const char*, std::string*> fields[] = {{"ThreeShapeOrderNo", &orderNo},
                                                         {"ERPOrderNo", &erpOrderNo},
                                                         {"Patient_LastName", &patientLastName},
                                                         {"CaseTypeID", &caseTypeId},
                                                         {"ShipToID", &shipToId},
                                                         {"ContactPerson", &contactPerson}};
  for (const auto& [key, output] : fields) {
    if (const OrderedJson& value = member(section, key); value.is_string())
      *output = value.get<std::string>();
  }
  return !orderNo.empty() || !erpOrderNo.empty() || !patientLastName.empty();
}

// The right factor acts first. Both jaws take (0, 0, 1) to (0, -1, 0), but (0, 1, 0) goes to (0,
// 0, -1) for the upper and to (0, 0, 1) for the lower. The upper also reverses x, which the lower
// leaves alone.
ON_Xform jawTransform(int jawType) {
  if (jawType == 0) {
    return ON_Xform::Rotation(std::numbers::pi, {0, 0, 1}) *
           ON_Xform::Rotation(-std::numbers::pi / 2, {1, 0, 0});
  }
  if (jawType == 1) return ON_Xform::Rotation(std::numbers::pi / 2, {1, 0, 0});
  return ON_Xform::Identity();
}

QColor prentixObjectColour(const QString& fileName) {
  // "PrePreparation" before "Preparation", which it contains.
  static const std::pair<const char*, const char*> kColours[] = {
      {"Antagonist", "#BBBBBB"},
      {"PrePreparation", "#08B285"},
      {"GenericDoublePrepScan", "#027657"},
      {"Preparation", "#7B7B7B"}};
  // The first entry contained anywhere in the file name wins, with case regarded; a name with none
  // of them gets the colour after the loop.
  for (const auto& [name, colour] : kColours) {
    if (fileName.contains(name)) return QColor(colour);
  }
  return QColor("#649425");
}
