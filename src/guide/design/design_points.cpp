/*
 * Holds picked points in two coordinate systems and moves them between memory and the design's
 * XML. A pick enters through `makeDesignPoint`, which inverts the placement of the picked object
 * to get object coordinates; `placeDesignPoint` goes the other way. Writing stores both sets of
 * coordinates as twelve numbers in one text. Reading takes them in the same order, then recomputes
 * the case coordinates when the lookup finds an object that carries points. `pickedPointPlacement`
 * decides for picking and reading alike which objects do.
 */
#include "guide/design/design_points.h"

#include <tinyxml2.h>

#include <array>
#include <locale>
#include <sstream>

#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "guide/design/design_values.h"
#include "implants/implant.h"
#include "kernel/archive/placing.h"

namespace {

using tinyxml2::XMLElement;

// The order is a storage format: `readDesignPoints` takes numbers 0 to 2 as object position, 3 to
// 5 as object normal, 6 to 8 as world position and 9 to 11 as world normal.
std::string pointText(const DesignPoint& point) {
  const std::array<double, 12> numbers{
      point.objectPosition[0], point.objectPosition[1], point.objectPosition[2],
      point.objectNormal[0],   point.objectNormal[1],   point.objectNormal[2],
      point.worldPosition[0],  point.worldPosition[1],  point.worldPosition[2],
      point.worldNormal[0],    point.worldNormal[1],    point.worldNormal[2]};
  std::string text;
  for (double number : numbers) {
    if (!text.empty()) text += ' ';
    text += formatTwelveDigits(number);
  }
  return text;
}

// Fewer than twelve numbers reject the whole text, while anything after the twelfth is ignored.
// The classic locale keeps '.' as the decimal point whatever the global locale is.
std::optional<std::array<double, 12>> readTwelve(const char* text) {
  if (!text) return std::nullopt;
  std::istringstream stream{text};
  stream.imbue(std::locale::classic());
  std::array<double, 12> numbers{};
  for (double& number : numbers) {
    if (!(stream >> number)) return std::nullopt;
  }
  return numbers;
}

// Uses just the upper left 3 by 3 part, so a translation leaves a direction unchanged. A scale in
// the matrix also scales the result.
Vec3d turned(const ON_Xform& xform, const Vec3d& normal) {
  Vec3d out;
  for (int row = 0; row < 3; ++row) {
    out[row] = xform[row][0] * normal[0] + xform[row][1] * normal[1] + xform[row][2] * normal[2];
  }
  return out;
}

}  // namespace

std::optional<ON_Xform> pickedPointPlacement(const ON_Object* object) {
  if (const oxaImplant* implant = oxaImplant::Cast(object)) return implant->getPlacement();
  if (oxaPolyData::Cast(object)) return getObjectUserDataXform(object);
  return std::nullopt;
}

void placeDesignPoint(DesignPoint& point, const ON_Xform& placement) {
  point.worldPosition = placePoint(placement, point.objectPosition);
  point.worldNormal = turned(placement, point.objectNormal);
}

bool writeDesignPoints(XMLElement* node, const std::vector<DesignPoint>& points) {
  if (!node) return false;
  if (XMLElement* old = node->FirstChildElement("Points")) node->DeleteChild(old);
  if (points.empty()) return true;
  tinyxml2::XMLDocument& document = *node->GetDocument();
  XMLElement* list = document.NewElement("Points");
  node->InsertEndChild(list);
  for (std::size_t index = 0; index < points.size(); ++index) {
    XMLElement* point = document.NewElement("Point");
    point->InsertEndChild(document.NewText(pointText(points[index]).c_str()));
    const ON_UUID& object = points[index].object;
    point->SetAttribute("ObjectID", object.isNil() ? "unknown" : ON_UuidToString(object).c_str());
    // `seq` records the position, but `readDesignPoints` follows document order and does not look
    // at it.
    point->SetAttribute("seq", static_cast<int>(index));
    list->InsertEndChild(point);
  }
  return true;
}

bool readDesignPoints(const XMLElement* node, std::vector<DesignPoint>& points,
                      const DesignObjectLookup& lookup) {
  if (!node) return false;
  const XMLElement* list = node->FirstChildElement("Points");
  if (!list) return false;
  bool seen = false;
  for (const XMLElement* entry = list->FirstChildElement("Point"); entry;
       entry = entry->NextSiblingElement("Point")) {
    // Set before the entry is checked, so the result can be true although nothing was appended.
    seen = true;
    const char* id = entry->Attribute("ObjectID");
    if (!id) continue;
    const auto numbers = readTwelve(entry->GetText());
    if (!numbers) continue;
    const auto& n = *numbers;
    DesignPoint point;
    point.object = ON_UuidFromString(id);
    point.objectPosition = {n[0], n[1], n[2]};
    point.objectNormal = {n[3], n[4], n[5]};
    point.worldPosition = {n[6], n[7], n[8]};
    point.worldNormal = {n[9], n[10], n[11]};
    const ON_Object* object = !point.object.isNil() && lookup ? lookup(point.object) : nullptr;
    // The object may stand elsewhere than when the point was stored. With object position (1, 0,
    // 0) and a placement that shifts x by 5, the world position becomes (6, 0, 0) whatever the
    // text held.
    if (const auto placement = pickedPointPlacement(object)) {
      point.bound = true;
      placeDesignPoint(point, *placement);
    }
    points.push_back(point);
  }
  return seen;
}

int countDesignPoints(const XMLElement* node) {
  const XMLElement* list = node ? node->FirstChildElement("Points") : nullptr;
  int count = 0;
  for (const XMLElement* entry = list ? list->FirstChildElement("Point") : nullptr; entry;
       entry = entry->NextSiblingElement("Point")) {
    ++count;
  }
  return count;
}

DesignPoint makeDesignPoint(const ON_Object* object, const Point3d& world, const Vec3d& normal) {
  DesignPoint point;
  point.worldPosition = world;
  point.worldNormal = normal.length() > 0 ? normal.normalized() : normal;
  point.objectPosition = world;
  point.objectNormal = point.worldNormal;
  std::optional<ON_Xform> toObject = pickedPointPlacement(object);
  // `Invert` works in place: from here on the matrix leads from the case to the object. Without a
  // placement or an inverse the point stays unbound, and its object coordinates equal the case's.
  if (!toObject || !toObject->Invert()) return point;
  point.object = object->ModelObjectId();
  point.bound = true;
  point.objectPosition = placePoint(*toObject, world);
  point.objectNormal = turned(*toObject, normal);
  if (point.objectNormal.length() > 0) point.objectNormal = point.objectNormal.normalized();
  return point;
}
