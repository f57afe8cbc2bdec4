// The sleeve supports of a design: one element per implant, numbered by its tooth, whose values
// become the record of the implant's sleeve-support builder.

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "guide/design/design_values.h"
#include "guide/design/stent_host.h"
#include "guide/stent.h"
#include "implants/bodies/sleeve_bodies.h"
#include "implants/implant.h"
#include "implants/sleeves/sleeve_definition.h"

namespace {

using tinyxml2::XMLElement;

// Turns an FDI tooth number into the zero-based index that findElementNode takes, so tooth 11 has
// index 10. Code that goes from index to tooth adds the 1 back, as rebuildSleeveSupport expects
// the tooth number.
int supportIndex(const oxaImplant& implant) { return implant.getFdiNumber() - 1; }

// The same text is the node's name in the design and the type of its entry in m_elements, and
// restoreSleeveSupport checks stored text against it, so a change of format would break all three
// links.
std::string supportName(int toothNumber) {
  return getKindName(SleeveSupport) + '-' + std::to_string(toothNumber);
}

/// The flag of the element being worked on; `withoutNode` where the design has no node for it.
bool currentFlag(const oxaStent& stent, const char* name, bool withoutNode) {
  // `withoutNode` counts only when the whole node is missing. Where the node exists without the
  // named child, the answer is whatever readDesignFlag gives.
  const XMLElement* node = stent.findElementNode(stent.currentKind, stent.getCurrentElementIndex());
  return node ? readDesignFlag(node, name) : withoutNode;
}

}  // namespace

double oxaStent::getTopThickness() const {
  return readSleeveValue("TopThickness", 1.25, "initialSleeveSupportTopThick");
}

double oxaStent::getBotThickness() const {
  return readSleeveValue("BotThickness", 0.75, "initialSleeveSupportBotThick");
}

int oxaStent::getNumGlue() const {
  // The cast drops any fraction, so a stored 2.9 counts as 2.
  return static_cast<int>(readSleeveValue("NumGlue", 2, "initialNumGlue"));
}

bool oxaStent::getTrimWithModel() const { return currentFlag(*this, "bTrimWithModel", true); }

bool oxaStent::getCatchSleeveBelow() const { return currentFlag(*this, "bCatchSleeveBelow", true); }

bool oxaStent::getTrimMesial() const { return currentFlag(*this, "bTrimMesial", false); }

bool oxaStent::getTrimDistal() const { return currentFlag(*this, "bTrimDistal", false); }

bool oxaStent::getGlueVert() const { return currentFlag(*this, "GlueVert", false); }

bool oxaStent::getGlueHoriz() const { return currentFlag(*this, "GlueHoriz", false); }

bool oxaStent::getCutOut(bool buccal) const {
  return currentFlag(*this, buccal ? "cutOutBuccal" : "cutOutLingual", false);
}

namespace {

/// The node of the element being worked on or, where it has none, the sleeve supports' group;
/// nothing without a design.
XMLElement* supportTarget(oxaStent& stent, int kind) {
  if (XMLElement* node = stent.findElementNode(kind, stent.getCurrentElementIndex())) return node;
  return stent.findDesignDocument() ? stent.ensureGroupNode(SleeveSupport) : nullptr;
}

/// Rebuilds the sleeve support being worked on, and redraws it.
void rebuildCurrentSupport(oxaStent& stent) {
  XMLElement* node = supportTarget(stent, stent.currentKind);
  if (!node) return;
  stent.rebuildSleeveSupport(node, stent.getCurrentElementIndex() + 1);
  if (IStentHost* host = stent.host()) host->refreshDesignViews();
}

// Writes the value first, then rebuilds from the node. It does not redraw; changeTopThickness and
// changeBotThickness do that themselves. For a PIF fixation pin the rebuild puts 2 back over the
// value just written.
bool storeThickness(oxaStent& stent, XMLElement* node, const char* name, double value) {
  if (!node) return false;
  setPaddedNumberChild(node, name, value);
  stent.rebuildSleeveSupport(node, stent.getCurrentElementIndex() + 1);
  return true;
}

}  // namespace

bool oxaStent::setTopThickness(double value) {
  return storeThickness(*this, supportTarget(*this, currentKind), "TopThickness", value);
}

bool oxaStent::setBotThickness(double value) {
  return storeThickness(*this, supportTarget(*this, SleeveSupport), "BotThickness", value);
}

bool oxaStent::changeTopThickness(double step) {
  // Steps from the current value and holds the result within 0.5 to 5: 4.9 plus 0.25 gives 5.15
  // and is stored as 5. The limits apply to steps only, as setTopThickness stores what it is
  // given.
  const bool stored = setTopThickness(std::clamp(getTopThickness() + step, 0.5, 5.0));
  if (m_host) m_host->refreshDesignViews();
  return stored;
}

bool oxaStent::changeBotThickness(double step) {
  // The lower limit is 0.25 here, half that of the top: 0.4 less 0.25 gives 0.15 and is stored as
  // 0.25.
  const bool stored = setBotThickness(std::clamp(getBotThickness() + step, 0.25, 5.0));
  if (m_host) m_host->refreshDesignViews();
  return stored;
}

bool oxaStent::setSleeveSupportFlag(const char* name, bool on, int index) {
  if (!m_designDocument) return false;
  // A negative index stands for the element being worked on. It must be resolved before the node
  // lookup and the rebuild, which both use it.
  if (index < 0) index = getCurrentElementIndex();
  XMLElement* node = sleeveTargetNode(index);
  if (!node) return false;
  setTextChild(node, name, std::string_view(on ? "true" : "false"));
  // With another kind being worked on, the flag is only written to the node and the support's
  // entry in m_elements is not refreshed.
  if (currentKind == SleeveSupport) rebuildSleeveSupport(node, index + 1);
  return true;
}

bool oxaStent::setCutOut(bool on, bool buccal) {
  const bool stored =
      setElementText(buccal ? "cutOutBuccal" : "cutOutLingual", on ? "true" : "false");
  // Comes after the text is stored, so that the rebuild and redraw work from the new value. It
  // runs even when storing failed; `stored` reports only the write.
  rebuildCurrentSupport(*this);
  return stored;
}

bool oxaStent::setTrim(bool on, bool mesial) {
  const bool stored = setElementText(mesial ? "bTrimMesial" : "bTrimDistal", on ? "true" : "false");
  rebuildCurrentSupport(*this);
  return stored;
}

// With `altHeld` the value of `on` is ignored: the call flips bCatchSleeveBelow instead, so a
// support that catches the sleeve stops doing so. Only that path rebuilds and redraws.
bool oxaStent::setTrimWithModel(bool on, bool altHeld) {
  if (!altHeld) return setElementText("bTrimWithModel", on ? "true" : "false");
  const bool stored = setElementText("bCatchSleeveBelow", getCatchSleeveBelow() ? "false" : "true");
  if (XMLElement* node = findElementNode(currentKind, getCurrentElementIndex())) {
    rebuildSleeveSupport(node, getCurrentElementIndex() + 1);
    if (m_host) m_host->refreshDesignViews();
  }
  return stored;
}

// Gives each implant of the host a support node, then links it to its entry in m_elements. Nodes
// that exist already keep their values, apart from the thicknesses that rebuildSleeveSupport fixes
// for PIF pins, so repeated calls do not reset a user's choices. Without a host there are no
// implants and nothing changes.
bool oxaStent::updateSleeveSupports() {
  tinyxml2::XMLDocument& document = getDesignDocument();
  const std::vector<oxaImplant*> implants =
      m_host ? m_host->getImplants() : std::vector<oxaImplant*>{};
  for (oxaImplant* implant : implants) {
    // Done before the skip below, so implants that get no support in a provisional holder still
    // have their sleeve updated.
    implant->updateSleeveFromKit();
    if (provisionalHolder && !implant->isFixationPinOrMini()) continue;
    const int index = supportIndex(*implant);
    XMLElement* node = findElementNode(SleeveSupport, index);
    if (!node) {
      XMLElement* group = ensureGroupNode(SleeveSupport);
      if (!group) continue;
      // A new support starts with the thicknesses that the getters give at this moment, not with
      // fixed numbers.
      const double bottom = getBotThickness();
      const double top = getTopThickness();
      node = document.NewElement(supportName(index + 1).c_str());
      group->InsertEndChild(node);
      setPaddedNumberChild(node, "BotThickness", bottom);
      setPaddedNumberChild(node, "TopThickness", top);
      for (const auto& [name, value] : {std::pair{"bTrimWithModel", "true"},
                                        {"bTrimMesial", "false"},
                                        {"bTrimDistal", "false"},
                                        {"GlueVert", "false"},
                                        {"GlueHoriz", "false"},
                                        {"NumGlue", "2"},
                                        {"GlueDiam", "1.0"}}) {
        setTextChild(node, name, std::string_view(value));
      }
      const std::string definition = implant->getSleeveDefinitionText();
      if (!definition.empty()) {
        const CSleeveDefinition sleeve(definition);
        // A rim lower than 0.001, such as 0.0005, counts as no rim. Such a sleeve is held from
        // below, as is one whose definition asks for it; otherwise the flag is not written to the
        // node at all.
        if (std::abs(sleeve.number("rimHeight", 0)) < 0.001 || sleeve.catchesSleeveBelow()) {
          setTextChild(node, "bCatchSleeveBelow", std::string_view("true"));
        }
      }
    }
    rebuildSleeveSupport(node, index + 1);
  }
  return true;
}

// Links the node to the implant of the tooth through an entry in m_elements, adding one if the
// node's name has none. False means no node; a tooth without an implant returns true with nothing
// linked.
bool oxaStent::rebuildSleeveSupport(XMLElement* node, int toothNumber) {
  if (!node) return false;
  const oxaImplant* implant = nullptr;
  for (const oxaImplant* candidate : m_host ? m_host->getImplants() : std::vector<oxaImplant*>{}) {
    // There is no early exit, so if two implants carried the same number the last in the host's
    // list would be taken.
    if (candidate->getFdiNumber() == toothNumber) implant = candidate;
  }
  if (!implant) return true;
  // Both thicknesses are forced to 2 on each rebuild, whatever the node held before.
  if (implant->isPifFixationPin()) {
    setNumberChild(node, "TopThickness", 2);
    setNumberChild(node, "BotThickness", 2);
  }
  StentElement* element = findElementByType(QString::fromUtf8(node->Name()));
  if (!element) {
    // Adding may move the vector's storage, so pointers or references to entries of m_elements
    // must not be kept across a call. `element` is taken afresh from the end for that reason.
    m_elements.push_back({QString::fromUtf8(node->Name()), {}, implant});
    element = &m_elements.back();
  }
  // Set for entries found as well as added, since an older entry may still point to a different
  // implant. The entry does not own the implant.
  element->implant = implant;
  // The 3-D view builds the support's body from the node and shows it where the implant stands.
  return true;
}

SleeveBodyOptions oxaStent::readSleeveSupportRecord(const XMLElement* node) const {
  SleeveBodyOptions record;
  // Tells an absent value from a stored one by the marker kAbsentDesignValue, so a stored 0 is
  // kept and not replaced by the fallback.
  const auto numberOr = [node](const char* name, double fallback) {
    const double value = readDesignNumber(node, name);
    return value == kAbsentDesignValue ? fallback : value;
  };
  record.botThickness = numberOr("BotThickness", getBotThickness());
  record.topThickness = numberOr("TopThickness", getTopThickness());
  record.ovality = numberOr("Ovality", getOvality());
  if (!node) {
    // Without a node there is no glue: the count and both directions keep their defaults of none,
    // and the diameter goes from its default of 1 to 0.
    record.glueDiameter = 0;
  } else {
    using Flag = SleeveBodyOptions::Flag;
    for (const auto& [name, flag] : {std::pair{"bTrimDistal", Flag::trimDistal},
                                     {"bTrimMesial", Flag::trimMesial},
                                     {"bCatchSleeveBelow", Flag::catchSleeveBelow},
                                     {"cutOutLingual", Flag::cutOutLingual},
                                     {"cutOutBuccal", Flag::cutOutBuccal}}) {
      if (readDesignFlag(node, name)) record.flags |= flag;
    }
    record.sleeveRotation = readElementDouble(node, "dSleeveRotation");
    record.mesialPlaneRotation = readElementDouble(node, "dMesialPlaneRotation");
    record.distalPlaneRotation = readElementDouble(node, "dDistalPlaneRotation");
    record.glueVertical = readDesignFlag(node, "GlueVert");
    record.glueHorizontal = readDesignFlag(node, "GlueHoriz");
    record.glueCount = static_cast<std::int32_t>(readElementDouble(node, "NumGlue"));
    record.glueDiameter = readElementDouble(node, "GlueDiam");
    // Glue that is switched on with a positive count needs a usable diameter, so one below 0.01,
    // such as 0, becomes 1. With glue off the small value stays as read.
    if ((record.glueVertical || record.glueHorizontal) && record.glueCount > 0 &&
        record.glueDiameter < 0.01) {
      record.glueDiameter = 1.0;
    }
  }
  if (m_host && m_host->getDocumentOption("UseFQUniversalNest")) {
    record.flags |= SleeveBodyOptions::useUniversalNest;
  }
  // The stent's offset is in thousandths of the record's unit: 50 becomes 0.05 millimetres.
  record.printerOffset = getPrinterOffset() / 1000.0;
  return record;
}

// Only ever switches options off. Glue needs both a definition text and the definition's flag; an
// implant that later allows glue or cutouts again does not get its earlier choices back here.
bool oxaStent::applyImplantSleeveOptions(const oxaImplant* implant) {
  if (!implant) return false;
  const bool glueAllowed =
      !implant->getSleeveDefinitionText().empty() && implant->getSleeveDefinitionFlag();
  const int index = supportIndex(*implant);
  if (findElementNode(SleeveSupport, index) && !glueAllowed) {
    setSleeveSupportFlag("GlueVert", false, index);
    setSleeveSupportFlag("GlueHoriz", false, index);
  }
  if (!implant->allowsSleeveCutout()) {
    setSleeveSupportFlag("cutOutLingual", false, index);
    setSleeveSupportFlag("cutOutBuccal", false, index);
  }
  return false;
}

bool oxaStent::removeSleeveSupportOfImplant(const oxaImplant* implant) {
  if (!implant) return false;
  XMLElement* node = findElementNode(SleeveSupport, supportIndex(*implant));
  if (!node) return false;
  const QString name = QString::fromUtf8(node->Name());
  // Its element goes, and the element's node in the design with it; undoing the implant's
  // removal brings both back. A node that no element names stays.
  const auto found = std::ranges::find(m_elements, name, &StentElement::type);
  if (found != m_elements.end()) removeElement(static_cast<int>(found - m_elements.begin()));
  return true;
}

// Swaps the names of the two teeth's supports, so either may be missing and neither is
// overwritten. With 11 and 12 both present, the values of 11 end up under 12 and those of 12 under
// 11.
bool oxaStent::moveSleeveSupport(int fromTooth, int toTooth) {
  if (fromTooth == toTooth || !m_designDocument) return false;
  // Both nodes are looked up before either is renamed; a lookup after the first renaming could
  // find the wrong one.
  XMLElement* moved = findElementNode(SleeveSupport, fromTooth - 1);
  XMLElement* left = findElementNode(SleeveSupport, toTooth - 1);
  if (!moved && !left) return false;
  const std::string from = supportName(fromTooth), to = supportName(toTooth);
  if (moved) moved->SetName(to.c_str());
  if (left) left->SetName(from.c_str());
  const QString fromType = QString::fromStdString(from), toType = QString::fromStdString(to);
  for (StentElement& element : m_elements) {
    if (element.type == fromType) {
      // The types follow the nodes' names. The else branch matters: two separate tests would turn
      // an entry just renamed straight back.
      element.type = toType;
    } else if (element.type == toType) {
      element.type = fromType;
    }
  }
  // Looks the implant up by its new number, so the implant must already carry `toTooth` for the
  // link to be set.
  if (moved) rebuildSleeveSupport(moved, toTooth);
  if (m_host) m_host->refreshDesignViews();
  return true;
}

std::string oxaStent::sleeveSupportText(int toothNumber) const {
  const XMLElement* node = findElementNode(SleeveSupport, toothNumber - 1);
  if (!node) return {};
  tinyxml2::XMLPrinter printer(nullptr, true);
  node->Accept(&printer);
  return printer.CStr();
}

// Takes the text that sleeveSupportText gives and puts it back as the tooth's support. Everything
// about the text is checked before the design is touched, so empty, unreadable or wrongly named
// text changes nothing.
bool oxaStent::restoreSleeveSupport(int toothNumber, const std::string& text) {
  tinyxml2::XMLDocument stored;
  if (text.empty() || stored.Parse(text.c_str()) != tinyxml2::XML_SUCCESS || !stored.RootElement())
    return false;
  if (stored.RootElement()->Name() != supportName(toothNumber)) return false;
  XMLElement* group = ensureGroupNode(SleeveSupport);
  if (!group) return false;
  // The present node goes first, or the tooth would have two nodes of the same name.
  if (XMLElement* present = findElementNode(SleeveSupport, toothNumber - 1))
    group->DeleteChild(present);
  // A tinyxml2 node belongs to the document that made it and cannot be inserted into another, and
  // `stored` ends with this function. Hence the deep copy made in the design's own document.
  XMLElement* node = stored.RootElement()->DeepClone(&getDesignDocument())->ToElement();
  group->InsertEndChild(node);
  rebuildSleeveSupport(node, toothNumber);
  if (m_host) m_host->refreshDesignViews();
  return true;
}

bool oxaStent::removeImplantReferences(const oxaImplant* implant) {
  applyImplantSleeveOptions(implant);
  if (!implant) return false;
  const ON_UUID id = implant->ModelObjectId();
  bool removed = false;
  for (StentElement& element : m_elements) {
    // Points without an object are passed over, so an implant whose own id is nil does not sweep
    // them all away. The |= keeps an earlier removal when later elements have no match.
    removed |= std::erase_if(element.points, [&id](const DesignPoint& point) {
                 return !point.object.isNil() && point.object == id;
               }) > 0;
  }
  return removed;
}

bool oxaStent::activateElementKind(oxaListOfStentConstructionSubProcesses kind) {
  setElementType(kind);
  if (m_host) m_host->setElementWidgetEnabled(true);
  m_currentPoint = -1;
  if (kind == SleeveSupport) {
    for (int position = 0; position < std::ssize(m_elements); ++position) {
      const QString& type = m_elements[position].type;
      // Picks the first support in list order whose number does not start with 0. If there is
      // none, the current element stays as it was.
      if (type.contains("SleeveSupport-") && !type.contains("SleeveSupport-0")) {
        m_currentElement = position;
        break;
      }
    }
  }
  if (m_host) m_host->refreshDesignViews();
  return true;
}
