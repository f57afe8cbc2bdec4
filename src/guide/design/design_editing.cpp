/*
 * Edits the elements of a stent design: selects, creates and removes them, and adds, moves and
 * deletes their points. An element lives both in the list m_elements and as a node of the XML
 * document, and the name in `type` ties the two together. An edit of points changes the list
 * first, and writePoints then carries it to the document. The selection is a position in the list
 * and one in the element's points, -1 for none, so removing an element clears it.
 */
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "guide/design/design_picking.h"
#include "guide/design/design_values.h"
#include "guide/design/element_preview.h"
#include "guide/design/stent_host.h"
#include "guide/stent.h"
#include "kernel/archive/placing.h"
#include "kernel/archive/uuid.h"
#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"

using tinyxml2::XMLElement;

namespace {

// Two picks on one object nearer than 0.03 to each other are the same point.
constexpr float kSamePointDistance2 = 0.001F;

bool keepsPoints(int kind) {
  return kind == Clamp || kind == BuccalWire || kind == LingualWire || kind == Bridge ||
         kind == MucosaSupport || kind == TrimRegion;
}

Point3d pointAt(const std::array<Point3d, 4>& control, double t) {
  const double s = 1 - t;
  // The weights of a cubic Bézier curve, which add up to 1: at t = 0.5 they are 1/8, 3/8, 3/8 and
  // 1/8.
  const double b[4] = {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
  Point3d result{0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 3; ++k) result[k] += b[i] * control[i][k];
  }
  return result;
}

}  // namespace

// Returns the kind that was current before. An arch left behind is written first, if it has the
// two points it needs.
int oxaStent::setElementType(int kind) {
  const int old = currentKind;
  if (old == Bridge && kind != Bridge && getCurrentPoints().size() >= 2 && getCurrentElement()) {
    writePoints(Bridge, getCurrentElementIndex());
  }
  currentKind = static_cast<oxaListOfStentConstructionSubProcesses>(kind);
  // The 3-D view gives every element its kind's colour and opacity for the new kind.
  if (old != kind && m_host) m_host->refreshDesignViews();
  return old;
}

// Makes an element of the kind current: a new one when `create` is set or the document has none,
// else the one named by the first node. `endFirst` commits the element being worked on, except
// while clamps are the current kind.
void oxaStent::selectElement(int kind, bool create, bool endFirst) {
  if (endFirst && currentKind != Clamp) commitCurrentElement();
  if (const StentElement* current = getCurrentElement()) {
    logfile::diagnostics() << "found currentElem=" << current->type.toStdString() << '\n';
  }
  XMLElement* first = findFirstElementNode(kind);
  if (create || !first) {
    if (kind == Label || kind == SleeveSupport) {
      m_currentElement = -1;
    } else {
      StentElement element;
      element.type = QString::fromStdString(getKindName(kind) + '-' +
                                            std::to_string(getFreeElementNumber(kind)));
      m_elements.push_back(std::move(element));
      m_currentElement = static_cast<int>(m_elements.size()) - 1;
    }
  } else {
    const QString name = QString::fromUtf8(first->Name());
    for (int position = 0; position < std::ssize(m_elements); ++position) {
      if (m_elements[position].type != name) continue;
      m_currentElement = position;
      break;
    }
  }
  m_currentPoint = -1;
  // The label's text is asked for by the planning, which owns the dialogs.
  activateElementKind(static_cast<oxaListOfStentConstructionSubProcesses>(kind));
}

// Steps through the elements of the current kind in the order of their nodes, going round at the
// ends: with three nodes, a step back from index 0 gives (0 - 1 + 3) % 3 = 2.
void oxaStent::activateAdjacentElement(int direction) {
  if (direction == 0) return;
  const int kind = currentKind;
  if (kind != Clamp && kind != Bridge && kind != MucosaSupport && kind != SleeveSupport) return;
  if (countElementsOfType(kind) < 2) return;
  const int current = getCurrentElementIndex();
  std::vector<XMLElement*> nodes;
  for (XMLElement* node = findNextElementNode(kind, nullptr); node;
       node = findNextElementNode(kind, node)) {
    nodes.push_back(node);
  }
  // The numbers in node names count from 1, the element indices from 0.
  const auto here = std::ranges::find_if(
      nodes, [&](XMLElement* node) { return getElementNumberFromNodeName(node) - 1 == current; });
  if (here == nodes.end()) return;
  const auto count = std::ssize(nodes);
  const auto index = ((here - nodes.begin()) + (direction > 0 ? 1 : -1) + count) % count;
  const QString name = QString::fromUtf8(nodes[index]->Name());
  for (int position = 0; position < std::ssize(m_elements); ++position) {
    if (m_elements[position].type != name) continue;
    m_currentElement = position;
    m_currentPoint = -1;
    if (m_host) m_host->refreshDesignViews();
    return;
  }
}

// Ends the work on the current element and clears the selection whatever comes of it. An arch of
// fewer than two points is removed; other points are written only if a preview can be built from
// them. The result is true only if writePoints succeeded.
bool oxaStent::commitCurrentElement() {
  bool stored = false;
  if (keepsPoints(currentKind)) {
    StentElement* element = getCurrentElement();
    if (currentKind == Bridge && element && element->points.size() < 2) {
      removeElement(m_currentElement);
    } else if (element && !element->points.empty() && buildElementPreview(*this, *element)) {
      stored = writePoints(currentKind, std::max(0, getCurrentElementIndex()));
    }
  }
  m_currentElement = -1;
  m_currentPoint = -1;
  if (m_host) m_host->setElementWidgetEnabled(false);
  return stored;
}

bool oxaStent::hasCurrentElementPoints() {
  switch (currentKind) {
    case SleeveSupport:
    case Label:
    case WorkingDir:
    case ComputeStent:
      return false;
    case NoProcess:
      return true;
    default:
      return !getCurrentPoints().empty();
  }
}

// Both positions are checked against the present sizes, which deleteCurrentPointOrElement relies
// on when it erases the point.
bool oxaStent::hasCurrentPoint() const {
  if (currentKind == NoProcess) return false;
  if (m_currentElement < 0 || m_currentElement >= std::ssize(m_elements)) return false;
  return m_currentPoint >= 0 && m_currentPoint < std::ssize(m_elements[m_currentElement].points);
}

ON_UUID oxaStent::getModelId() {
  const XMLElement* root = getDesignDocument().RootElement();
  const XMLElement* model = root ? root->FirstChildElement("Model") : nullptr;
  if (!model) return ON_nil_uuid;
  return ON_UuidFromString(getChildText(model, "Object"));
}

// Replaces the Object child that getModelId reads. The design is parsed again for any id that is
// not nil, even without a Model node; the result tells whether there was one.
bool oxaStent::setModel(const ON_UUID& modelId) {
  tinyxml2::XMLDocument& document = getDesignDocument();
  XMLElement* root = document.RootElement();
  XMLElement* model = root ? root->FirstChildElement("Model") : nullptr;
  if (model) {
    if (XMLElement* old = model->FirstChildElement("Object")) model->DeleteChild(old);
    appendTextElement(document, "Object", ON_UuidToString(modelId), model);
  }
  if (!modelId.isNil()) parseDesign();
  return model != nullptr;
}

// Puts the point after the one at `index`, or first when that is negative. With three points,
// index 1 makes it the third, and 9 is cut to 2, which appends it. An arch that already has five
// points is ended and a new one begun.
void oxaStent::insertElementPoint(const DesignPoint& point, int index) {
  if (currentKind == Bridge && (getCurrentPoints().size() > 4 || !getCurrentElement())) {
    selectElement(Bridge, true, true);
  }
  // Fetched only after selectElement, which can make another element current and move the list in
  // memory.
  std::vector<DesignPoint>& points = getCurrentPoints();
  if (index >= 0 && !points.empty()) {
    const auto after = std::min<std::size_t>(index, points.size() - 1);
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(after) + 1, point);
  } else {
    points.insert(points.begin(), point);
  }
  if (currentKind >= Clamp && currentKind <= MucosaSupport) {
    writePoints(currentKind, getCurrentElementIndex());
  }
}

void oxaStent::removeElement(int position) {
  if (position < 0 || position >= std::ssize(m_elements)) return;
  // Copied before the erase destroys the element that owns it, as the node is then found by this
  // name.
  const QString type = m_elements[position].type;
  m_elements.erase(m_elements.begin() + position);
  m_currentElement = -1;
  m_currentPoint = -1;
  if (!type.isEmpty() && !removeElementNode(type)) {
    logfile::diagnostics() << "could not remove the node, generating a zombie element\n";
  }
}

// Deletes the current point, or the whole element if no point is current or that was its last.
// False only when no element is current.
bool oxaStent::deleteCurrentPointOrElement() {
  StentElement* element = getCurrentElement();
  if (!element) return false;
  // Read now, because `element` no longer points to it once removeElement has run.
  const int kind = getElementKindOfObject(element);
  if (hasCurrentPoint()) {
    element->points.erase(element->points.begin() + m_currentPoint);
    m_currentPoint = -1;
    if (!element->points.empty()) {
      writePoints(kind, getCurrentElementIndex());
      if (m_host) m_host->refreshDesignViews();
      return true;
    }
  }
  removeElement(m_currentElement);
  // A wire, or the last mucosal support, is followed by an empty one to go on with; another
  // mucosal support takes the place of the one that went.
  if (kind == BuccalWire || kind == LingualWire ||
      (kind == MucosaSupport && countElementsOfType(MucosaSupport) == 0)) {
    selectElement(kind, true, false);
  } else if (kind == MucosaSupport) {
    selectElement(MucosaSupport, false, false);
  }
  if (m_host) m_host->refreshDesignViews();
  return true;
}

// Lays a curve over the pick, from 3.5 below it on one side to 3.5 below on the other, and keeps
// four points of it, each moved onto the model where its normal's line meets it. `side` and `up`
// are in the object's coordinates. Without a placement it returns before anything has changed.
bool oxaStent::createClamp(const DesignPoint& pick, const Vec3d& side, const Vec3d& up,
                           double molarPos, const CFlatMesh* model,
                           const std::optional<ON_Xform>& placement) {
  if (!placement) return false;
  selectElement(Clamp, true, true);
  // From 0 to 1 the clamp grows wider and higher: at m = 0.5, a is 4.1 and h is 2.
  const double m = std::clamp(molarPos, 0.0, 1.0);
  const double a = 2.2 * (1 - m) + 6 * m;
  const double h = 1 + 2 * m;
  const Point3d p = pick.objectPosition;
  const std::array<Point3d, 4> control{p - 3.5 * up - a * side, p + h * up - a * side,
                                       p + h * up + a * side, p - 3.5 * up + a * side};
  Point3d c;
  for (int k = 0; k < 3; ++k) {
    // A centre low between the two ends, from which the normals point outwards. At m = 0 the
    // middle of the curve lies 0.125 below the pick, so the centre lies (3.5 + 0.2 * 0.125 + 3.5)
    // / 2.2, about 3.19, below it.
    c[k] = (pointAt(control, 0)[k] + 0.2 * pointAt(control, 0.5)[k] + pointAt(control, 1)[k]) / 2.2;
  }
  // The inner points move towards the ends as the clamp widens: 0.4 and 0.6 at m = 0, 0.15 and
  // 0.85 at m = 1.
  const double t1 = 0.4 * (1 - m) + 0.15 * m;
  const double t2 = 0.6 * (1 - m) + 0.85 * m;
  for (const double t : {0.0, t1, t2, 1.0}) {
    DesignPoint point = pick;
    point.objectPosition = pointAt(control, t);
    point.objectNormal = (point.objectPosition - c).normalized();
    if (model) {
      if (const auto hit = intersectModel(*model, point.objectPosition, point.objectNormal, 5)) {
        point.objectPosition = hit->first;
        point.objectNormal = hit->second;
      }
    }
    point.worldPosition = placePoint(*placement, point.objectPosition);
    point.worldNormal = placeDirection(*placement, point.objectNormal);
    // A negative index puts each point first, so the list ends up in the order 1, t2, t1, 0.
    insertElementPoint(point, -2);
  }
  return writePoints(Clamp, getCurrentElementIndex());
}

// Takes the nearest point over all elements. `position` is set for every nearer candidate, even
// one that proves too far away to count, so it has a meaning only when an element is returned.
StentElement* oxaStent::findElementPoint(const DesignPoint& point, int* position) {
  // Points are told apart in the coordinates of the object they were picked on, in single
  // precision as picks are.
  StentElement* found = nullptr;
  float nearest = std::numeric_limits<float>::max();
  for (StentElement& element : m_elements) {
    for (int k = 0; k < std::ssize(element.points); ++k) {
      const DesignPoint& candidate = element.points[k];
      if (candidate.object != point.object) continue;
      const Vec3d gap = candidate.objectPosition - point.objectPosition;
      const auto distance = static_cast<float>(dot(gap, gap));
      if (distance < nearest) {
        nearest = distance;
        found = &element;
        if (position) *position = k;
      }
    }
  }
  return nearest < kSamePointDistance2 ? found : nullptr;
}

// Replaces the point in the list only and makes it and its element current; writing the document
// is left to the caller.
bool oxaStent::relocatePoint(const DesignPoint& from, const DesignPoint& to) {
  int position = -1;
  StentElement* element = findElementPoint(from, &position);
  if (!element) return false;
  element->points[position] = to;
  m_currentElement = static_cast<int>(element - m_elements.data());
  m_currentPoint = position;
  return true;
}

bool oxaStent::moveElementPoint(const DesignPoint& from, const DesignPoint& to) {
  if (!relocatePoint(from, to)) return false;
  writePoints(currentKind, getCurrentElementIndex());
  if (m_host) m_host->refreshDesignViews();
  return true;
}
