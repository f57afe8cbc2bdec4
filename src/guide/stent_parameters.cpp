// The element parameters of a design: read with the group's defaults, changed in steps within
// limits that the user is told about.

#include <QStringList>

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "guide/design/design_values.h"
#include "guide/design/stent_host.h"
#include "guide/stent.h"

namespace {

using tinyxml2::XMLElement;

// Names of the host settings that hold a kind's initial values, to be looked up with `setting`.
struct KindSettings {
  const char* footRadius;
  const char* tubeRadius;
  const char* footDistance;
};

// Null for a kind without such settings; the getters then pass an empty text, which `readNumber`
// turns into no value. The structs are static, so the pointer stays valid.
const KindSettings* kindSettings(int kind) {
  static const KindSettings clamp{"initialClampFootRadius", "initialClampTubeRadius",
                                  "initialClampFootDistance"};
  static const KindSettings buccal{"initialBuccalFootRadius", "initialBuccalTubeRadius",
                                   "initialBuccalFootDistance"};
  static const KindSettings oral{"initialOralFootRadius", "initialOralTubeRadius",
                                 "initialOralFootDistance"};
  switch (kind) {
    case Clamp:
      return &clamp;
    case BuccalWire:
      return &buccal;
    case LingualWire:
      return &oral;
    default:
      return nullptr;
  }
}

// Reads a leading number with a decimal point whatever the global locale is, and ignores what
// follows it: "1.5 mm" gives 1.5. No value, as opposed to 0, means that the text is empty or does
// not start with a number.
std::optional<double> readNumber(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  std::istringstream stream(text.toStdString());
  stream.imbue(std::locale::classic());
  double value = 0;
  if (!(stream >> value)) return std::nullopt;
  return value;
}

// Takes 1.3 times the radius up to the next quarter: 1.8 gives 2.34 and so 2.5. A product already
// on a quarter moves one further, so 2.5 gives 3.25 and then 3.5.
double footDistanceRule(double footRadius) {
  return std::floor(footRadius * 1.3 * 4 + 0.5 + 0.5) * 0.25;
}

enum class Parameter { footRadius, tubeRadius, footDistance, height };

const char* nameOf(Parameter parameter) {
  switch (parameter) {
    case Parameter::footRadius:
      return "FootRadius";
    case Parameter::tubeRadius:
      return "TubeRadius";
    case Parameter::footDistance:
      return "FootDistance";
    case Parameter::height:
      return "Height";
  }
  return "";
}

}  // namespace

// `writePoints` creates the node as it stores the current points, hence the second lookup. It
// refuses index -1, so without a current element the result can be null and callers must check it.
XMLElement* oxaStent::currentNodeOrMake() {
  const int index = getCurrentElementIndex();
  if (XMLElement* node = findElementNode(currentKind, index)) return node;
  writePoints(currentKind, index);
  return findElementNode(currentKind, index);
}

namespace {

double fixedValue(oxaStent& stent, Parameter parameter) {
  switch (parameter) {
    case Parameter::footRadius:
      return 1.8;
    case Parameter::tubeRadius:
      return 2.1;
    case Parameter::height:
      return 2.2;
    case Parameter::footDistance:
      // Follows the radius that `getFootRadius` finds; with the fixed radius of 1.8 this is 2.5.
      return footDistanceRule(stent.getFootRadius());
  }
  return 0;
}

// An element that has no node yet takes its kind's setting, without storing it, and the fixed
// value when no node can be made for it; one with a node reads its own value or its group's.
double readParameter(oxaStent& stent, Parameter parameter, const QString& setting) {
  XMLElement* node = stent.findElementNode(stent.currentKind, stent.getCurrentElementIndex());
  // Reading can change the document here, because the missing node is made even when the setting
  // then supplies the answer. This is why the getters are not const.
  if (!node) {
    node = stent.currentNodeOrMake();
    if (parameter != Parameter::height) {
      // A setting that is absent, unreadable, zero or negative is passed over, and the node just
      // made is read instead.
      if (const auto value = readNumber(setting); value && *value > 0) return *value;
    }
    if (!node) return fixedValue(stent, parameter);
  }
  const double value = readDesignNumber(node, nameOf(parameter));
  // While no distance is stored it is derived from the foot radius, so it moves along when the
  // radius changes. A stored distance ends that.
  if (parameter == Parameter::footDistance && value == kAbsentDesignValue) {
    return footDistanceRule(stent.getFootRadius());
  }
  return value;
}

}  // namespace

// The setting matters just for an element without a node; a kind with no settings goes straight to
// the node or the fixed value.
double oxaStent::getFootRadius() {
  const KindSettings* settings = kindSettings(currentKind);
  return readParameter(*this, Parameter::footRadius,
                       settings ? setting(settings->footRadius) : QString());
}

double oxaStent::getTubeRadius() {
  const KindSettings* settings = kindSettings(currentKind);
  return readParameter(*this, Parameter::tubeRadius,
                       settings ? setting(settings->tubeRadius) : QString());
}

double oxaStent::getFootDistance() {
  const KindSettings* settings = kindSettings(currentKind);
  return readParameter(*this, Parameter::footDistance,
                       settings ? setting(settings->footDistance) : QString());
}

// Height has no setting for any kind, so the empty text leads to the node or to 2.2.
double oxaStent::getHeight() { return readParameter(*this, Parameter::height, {}); }

// Stores a value from 0.2 to `upper`, both included. One outside is refused with the message, not
// clamped, and the old value stays. Without a node the tube radius still gets its limit message,
// while the others fail silently.
bool oxaStent::setRangedNumber(const char* name, double value, double upper,
                               const char* limitMessage, bool isTube) {
  XMLElement* node = currentNodeOrMake();
  if (!node && !isTube) return false;
  if (value < 0.2 || value > upper) {
    postDesignMessage(limitMessage);
    return false;
  }
  if (!node) return false;
  setNumberChild(node, name, value);
  // The 3-D view rebuilds the element's preview from its new value when it renders next.
  return true;
}

bool oxaStent::setFootRadius(double value) {
  return setRangedNumber("FootRadius", value, 4,
                         "The foot diameter has reached its highest/lowest limit", false);
}

bool oxaStent::setTubeRadius(double value) {
  return setRangedNumber("TubeRadius", value, 6,
                         "The tube diameter has reached its highest/lowest limit", true);
}

bool oxaStent::setFootDistance(double value) {
  return setRangedNumber("FootDistance", value, 10,
                         "The foot distance has reached its highest/lowest limit", false);
}

bool oxaStent::setHeight(double value) {
  return setRangedNumber("Height", value, 4, "The height has reached its highest/lowest limit",
                         false);
}

namespace {

// Adds the step to the value in force and leaves the limits to `set`. The views are refreshed even
// when the value was refused; the result tells whether it was stored.
template <class Set>
bool stepAndRefresh(oxaStent& stent, double current, double step, Set set) {
  const bool stored = set(current + step);
  if (IStentHost* host = stent.host()) host->refreshDesignViews();
  return stored;
}

}  // namespace

bool oxaStent::changeFootRadius(double step) {
  return stepAndRefresh(*this, getFootRadius(), step,
                        [this](double v) { return setFootRadius(v); });
}

bool oxaStent::changeTubeRadius(double step) {
  return stepAndRefresh(*this, getTubeRadius(), step,
                        [this](double v) { return setTubeRadius(v); });
}

bool oxaStent::changeFootDistance(double step) {
  return stepAndRefresh(*this, getFootDistance(), step,
                        [this](double v) { return setFootDistance(v); });
}

// Stepping down stops at 0.2 without a message: 0.3 with a step of -0.5 stores 0.2. Stepping up
// past 4 is still refused with the message.
bool oxaStent::changeHeight(double step) {
  return stepAndRefresh(*this, getHeight(), step,
                        [this](double v) { return setHeight(std::max(v, 0.2)); });
}

// --- Sleeve-support values ---

double oxaStent::readSleeveValue(const char* name, double fallback, const char* settingName) const {
  // The current element's own node comes first, and the sleeve-support group stands in when it has
  // none. A number stored there beats the setting, which beats `fallback`.
  XMLElement* node = findElementNode(currentKind, getCurrentElementIndex());
  if (!node) node = findGroupNode(SleeveSupport);
  double value = fallback;
  if (settingName) {
    // Zero and negative settings count here, unlike in `readParameter`.
    if (const auto configured = readNumber(setting(settingName))) value = *configured;
  }
  if (!node) return value;
  std::istringstream stream(getChildText(node, name));
  stream.imbue(std::locale::classic());
  double stored = 0;
  // A failed extraction may set its target to 0, so the number goes into a variable of its own and
  // `value` survives.
  if (stream >> stored) value = stored;
  return value;
}

double oxaStent::getOvality() const { return readSleeveValue("Ovality", 1, nullptr); }

double oxaStent::getGlueDiam() const { return readSleeveValue("GlueDiam", 1, "initialGlueDiam"); }

// An absent value reads as 0, which `setSleeveSupportValue` and the rotation steps build on.
double oxaStent::getElementDouble(const char* name) const {
  return readSleeveValue(name, 0, nullptr);
}

// Without an element node the value goes to the group, where `readSleeveValue` also looks in that
// case. The group is created when missing; null means that it could not be.
XMLElement* oxaStent::sleeveTargetNode(int index) {
  if (XMLElement* node = findElementNode(SleeveSupport, index)) return node;
  return ensureGroupNode(SleeveSupport);
}

bool oxaStent::setOvality(double value) {
  if (!m_designDocument) return false;
  XMLElement* node = sleeveTargetNode(getCurrentElementIndex());
  if (!node) return false;
  setPaddedNumberChild(node, "Ovality", value);
  // The index is the number in the element's type minus 1, so adding 1 gives back the tooth: index
  // 13 is tooth 14.
  rebuildSleeveSupport(node, getCurrentElementIndex() + 1);
  return true;
}

bool oxaStent::setSleeveSupportValue(const char* name, double value) {
  if (!m_designDocument) return false;
  // An unchanged value skips the write and the rebuild but counts as success. Since an absent
  // value compares as 0, setting 0 then writes nothing, while a "GlueDiam" of 1 is written
  // although `getGlueDiam` may already report 1.
  if (getElementDouble(name) == value) return true;
  XMLElement* node = sleeveTargetNode(getCurrentElementIndex());
  if (!node) return false;
  setPaddedNumberChild(node, name, value);
  rebuildSleeveSupport(node, getCurrentElementIndex() + 1);
  return true;
}

bool oxaStent::changeOvality(double step) {
  // Clamps without a message, so 2.4 with a step of 0.2 becomes 2.5.
  const double value = std::clamp(getOvality() + step, 1.0, 2.5);
  const bool stored = setOvality(value);
  if (m_host) m_host->refreshDesignViews();
  return stored;
}

// Keeps the rotation within `limit` to both sides: 48 with a step of 5 and a limit of 50 becomes
// 50. A further step at the limit changes nothing yet returns true. The views are refreshed only
// when the current element has its own node.
bool oxaStent::stepSleeveRotation(const char* name, double step, double limit) {
  const double value = std::clamp(getElementDouble(name) + step, -limit, limit);
  const bool stored = setSleeveSupportValue(name, value);
  if (stored && findElementNode(currentKind, getCurrentElementIndex()) && m_host) {
    m_host->refreshDesignViews();
  }
  return stored;
}

bool oxaStent::changeSleeveRotation(double step) {
  return stepSleeveRotation("dSleeveRotation", step, 50);
}

bool oxaStent::changeMesialPlaneRotation(double step) {
  return stepSleeveRotation("dMesialPlaneRotation", step, 25);
}

bool oxaStent::changeDistalPlaneRotation(double step) {
  return stepSleeveRotation("dDistalPlaneRotation", step, 25);
}

bool oxaStent::setGlueParameter(int field, double value) {
  bool stored = false;
  switch (field) {
    case 59:
      stored = setSleeveSupportFlag("GlueVert", value != 0, -1);
      break;
    case 60:
      stored = setSleeveSupportFlag("GlueHoriz", value != 0, -1);
      break;
    case 61: {
      // The cap of 9 comes before the conversion, so a huge value cannot overflow the int.
      // Fractions are cut off: 3.7 gives 3, 12 gives 9, and a negative value gives 0.
      const int count = value > 0 ? static_cast<int>(std::min(value, 9.0)) : 0;
      stored = setSleeveSupportValue("NumGlue", count);
      break;
    }
    case 62:
      stored = setSleeveSupportValue("GlueDiam", std::clamp(value, 0.5, 1.5));
      break;
    default:
      // An unknown field leaves before the refresh, with nothing changed.
      return false;
  }
  if (stored && m_host) m_host->refreshDesignViews();
  return stored;
}

// `text` must not be null, since a string view is built from it. The views are not refreshed here,
// which is left to the caller.
bool oxaStent::setElementText(const char* name, const char* text) {
  XMLElement* node = currentNodeOrMake();
  if (!node) return false;
  setTextChild(node, name, std::string_view(text));
  return true;
}

// --- Working direction ---

bool oxaStent::getWorkingDirection(Vec3d& direction) const {
  XMLElement* group = findGroupNode(WorkingDir);
  if (!group) return false;
  std::istringstream stream(getChildText(group, "Direction"));
  stream.imbue(std::locale::classic());
  // Stops at the first axis that cannot be read and still returns true: "0 1" sets two axes and
  // leaves the third as the caller had it. Callers should therefore pass an initialised direction.
  for (int axis = 0; axis < 3; ++axis) {
    double value = 0;
    if (!(stream >> value)) break;
    direction[axis] = value;
  }
  return true;
}

bool oxaStent::setWorkingDirection(const Vec3d& direction, bool refresh) {
  if (!m_designDocument) return false;
  XMLElement* group = ensureGroupNode(WorkingDir);
  if (!group) return false;
  // Three numbers parted by single spaces, in axis order, as `getWorkingDirection` reads them
  // back. The vector is stored as given, without being normalised.
  const std::string text = formatPaddedNumber(direction[0]) + ' ' +
                           formatPaddedNumber(direction[1]) + ' ' +
                           formatPaddedNumber(direction[2]);
  setTextChild(group, "Direction", std::string_view(text));
  // The 3-D view colours the model scan by the angle of its normals to the new direction.
  if (refresh && m_host) m_host->refreshDesignViews();
  return true;
}
