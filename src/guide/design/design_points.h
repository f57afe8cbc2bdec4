#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "kernel/archive/uuid.h"
#include "kernel/archive/xform.h"
#include "kernel/base/vertex.h"

class ON_Object;

namespace tinyxml2 {
class XMLElement;
}

/// A point picked on the model for an element: in the coordinates of the object it was picked on,
/// and in the case's.
struct DesignPoint {
  ON_UUID object;  ///< Nil when it was picked on nothing known.
  Point3d objectPosition;
  Vec3d objectNormal;
  Point3d worldPosition;
  Vec3d worldNormal;
  /// Whether an object of the case was found for `object` when the point was read: a mesh or an
  /// implant, which carries the point when it moves.
  bool bound = false;
};

/// What a design asks of the case to read its points: the object of an id, or null.
using DesignObjectLookup = std::function<const ON_Object*(const ON_UUID&)>;

/// The placement that carries a point picked on the object into the case; none for an object that
/// does not carry picked points.
std::optional<ON_Xform> pickedPointPlacement(const ON_Object* object);

/// A point picked in the case's coordinates on the object, which carries it from now on; on no
/// object, or one that carries no points, it stays where it was picked. The normal is made unit.
DesignPoint makeDesignPoint(const ON_Object* object, const Point3d& world, const Vec3d& normal);

/// Places a point anew where the placement of the object it was picked on carries it.
void placeDesignPoint(DesignPoint& point, const ON_Xform& placement);

/// Replaces the node's "Points" by the points, none when the list is empty. False for null.
bool writeDesignPoints(tinyxml2::XMLElement* node, const std::vector<DesignPoint>& points);
/// Appends the node's points that can be read; true when it holds at least one "Point". A point
/// bound to a mesh or an implant is placed anew by that object's placement; any other keeps the
/// case coordinates it was stored with.
bool readDesignPoints(const tinyxml2::XMLElement* node, std::vector<DesignPoint>& points,
                      const DesignObjectLookup& lookup = {});
/// The number of "Point" children of the node's "Points".
int countDesignPoints(const tinyxml2::XMLElement* node);
