/*
 * Keeps a guide's design as an XML document, with a list of its elements and their points beside
 * it, and the meshes computed from it. The document is what gets stored: readDesign() replaces it
 * and writeDesign() prints it. Reading leaves the element list as it was, so parseDesign() has to
 * follow to rebuild it. getDesignDocument() makes a default document on first use, while the node
 * finders leave a missing one missing. Without a host the settings are empty, and without a
 * repository there is no printer.
 */
#include "guide/stent.h"

#include <QCoreApplication>

#include <tinyxml2.h>

#include <istream>
#include <locale>
#include <ostream>
#include <set>
#include <sstream>

#include <vtkPolyData.h>

#include "casefile/meshes/mesh_conversions.h"
#include "guide/design/design_values.h"
#include "guide/design/stent_host.h"
#include "kernel/archive/binary_archive.h"
#include "kernel/mesh/flat_mesh.h"

// The class id by which openNURBS finds this class when it reads an archive; with another id,
// objects already stored would no longer be recognised.
ON_OBJECT_IMPLEMENT(oxaStent, ON_Object, "5B805032-CF3D-42e4-8909-62D672E01558");

namespace {

using tinyxml2::XMLElement;

// Whitespace is preserved so that texts in the design come back as they were written.
std::unique_ptr<tinyxml2::XMLDocument> newDocument() {
  return std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
}

struct GroupDefault {
  const char* name;
  const char* value;
};

// One host setting and the child elements that take its number. `start` is the number used where
// the setting's text does not begin with one.
struct GroupSetting {
  const char* setting;
  std::vector<const char*> children;
  double start = 1.0;
};

struct DefaultGroup {
  int kind;
  std::vector<GroupDefault> defaults;
  std::vector<GroupSetting> settings;
};

// "Height" of the mucosal supports comes before their settings, the radii after them.
const std::vector<DefaultGroup>& defaultGroups() {
  // The groups enter a new document in this order. Bridge shows why `children` is a list: its one
  // setting fills both radii, with 2.0 if the text is no number.
  static const std::vector<DefaultGroup> groups{
      {Clamp,
       {{"FootRadius", "1.7"}, {"TubeRadius", "1.8"}},
       {{"initialClampFootDistance", {"FootDistance"}},
        {"initialClampFootRadius", {"FootRadius"}},
        {"initialClampTubeRadius", {"TubeRadius"}}}},
      {BuccalWire,
       {{"FootRadius", "1.6"}, {"TubeRadius", "1.8"}},
       {{"initialBuccalFootDistance", {"FootDistance"}},
        {"initialBuccalFootRadius", {"FootRadius"}},
        {"initialBuccalTubeRadius", {"TubeRadius"}}}},
      {LingualWire,
       {{"FootRadius", "2.0"}, {"TubeRadius", "2.5"}},
       {{"initialOralFootDistance", {"FootDistance"}},
        {"initialOralFootRadius", {"FootRadius"}},
        {"initialOralTubeRadius", {"TubeRadius"}}}},
      {Bridge,
       {{"TubeRadius", "2.0"}, {"FootRadius", "2.0"}},
       {{"initialBridgeRadius", {"TubeRadius", "FootRadius"}, 2.0}}},
      {MucosaSupport, {{"Height", "2.2"}}, {{"initialMucosaHeight", {"Height"}}}},
      {TrimRegion, {}, {}},
  };
  return groups;
}

// The classic locale fixes the decimal point whatever the user's language: "1.7 mm" gives 1.7, and
// "1,7" gives 1. A failed extraction overwrites `value` with 0, hence the return of `start`
// instead.
double leadingNumber(const QString& text, double start) {
  std::istringstream stream(text.toStdString());
  stream.imbue(std::locale::classic());
  double value = start;
  stream >> value;
  return stream.fail() ? start : value;
}

}  // namespace

oxaStent::oxaStent() : m_objectId(ON_CreateUuid()) {}

// The id made by the default constructor is replaced at once: a copy carries the id of its source.
oxaStent::oxaStent(const oxaStent& source) : oxaStent() { *this = source; }

// The result meshes and the reduction surface are not taken over, so a newly constructed copy has
// none until they are set. No element is current afterwards, even if one was in the source.
oxaStent& oxaStent::operator=(const oxaStent& source) {
  if (this == &source) return *this;
  ON_Object::operator=(source);
  m_host = source.m_host;
  m_designDocument = source.m_designDocument;
  m_printerRepository = source.m_printerRepository;
  m_objectId = source.m_objectId;
  provisionalHolder = source.provisionalHolder;
  m_holderAsked = source.m_holderAsked;
  currentKind = source.currentKind;
  reductionOffset = source.reductionOffset;
  // Loaded and stored by hand, as an atomic cannot be assigned from another.
  m_computeState.store(source.m_computeState.load());
  m_elements = source.m_elements;
  m_pendingPoints = source.m_pendingPoints;
  m_currentElement = -1;
  return *this;
}

oxaStent::~oxaStent() = default;

bool oxaStent::IsValid(ON_TextLog*) const { return true; }

// Only the record's version goes into the archive here; the design itself travels as text through
// writeDesign().
bool oxaStent::Write(ON_BinaryArchive& archive) const { return archive.WriteInt(kRecordVersion); }

// Records of older versions are accepted, those of a newer one refused.
bool oxaStent::Read(ON_BinaryArchive& archive) {
  std::int32_t version = -1;
  if (!archive.ReadInt(version)) return false;
  return version <= kRecordVersion;
}

// --- Printer ---

void oxaStent::setPrinter(std::shared_ptr<zarn::IObjectPrinter> printer) {
  // Null leaves the printer chosen before in place. The choice is kept as a user string on the
  // object, by id and not by pointer, so getPrinter() looks it up anew each time.
  if (!printer) return;
  SetUserString(u"printerID", QString::number(printer->getId()).toStdU16String());
}

std::shared_ptr<zarn::IObjectPrinter> oxaStent::getPrinter() const {
  if (!m_printerRepository) return nullptr;
  ON_wString text;
  zarn::Id id = 0;
  if (GetUserString(u"printerID", text)) {
    bool ok = false;
    id = QString::fromStdU16String(std::u16string(text)).trimmed().toULongLong(&ok);
    // A missing or unreadable id becomes 0, and the repository is still asked, so what 0 stands
    // for is up to it.
    if (!ok) id = 0;
  }
  return m_printerRepository->getById(id);
}

void oxaStent::setPrinterRepository(std::shared_ptr<zarn::IObjectPrinterRepo> repository) {
  m_printerRepository = std::move(repository);
}

QString oxaStent::getPrinterName() const {
  const auto printer = getPrinter();
  return printer ? QString::fromStdString(printer->getDisplayName()) : QString();
}

int oxaStent::getPrinterOffset() const {
  const auto printer = getPrinter();
  if (!printer) return kDefaultPrinterOffset;
  // Millimetres to micrometres, cut off towards zero: 0.5 gives 500.
  return static_cast<int>(printer->getCorrectionOffsetMm() * 1000);
}

// Takes both meshes over and frees the earlier ones. Passing null clears that result.
void oxaStent::setResult(std::unique_ptr<CFlatMesh> templateMesh,
                         std::unique_ptr<CFlatMesh> reduction) {
  m_resultMesh = std::move(templateMesh);
  m_reductionGuideMesh = std::move(reduction);
}

void oxaStent::setReductionSurface(std::unique_ptr<CFlatMesh> surface) {
  m_reductionSurface = std::move(surface);
}

// --- The design document ---

QString oxaStent::setting(const char* name) const {
  return m_host ? m_host->getSetting(name) : QString();
}

tinyxml2::XMLDocument& oxaStent::getDesignDocument() {
  if (!m_designDocument) return makeDefaultDocument();
  return *m_designDocument;
}

tinyxml2::XMLDocument& oxaStent::makeDefaultDocument() {
  // Set before the tree is filled, so that a helper that asks getDesignDocument() meanwhile gets
  // this document and does not start another.
  m_designDocument = newDocument();
  tinyxml2::XMLDocument& document = *m_designDocument;
  XMLElement* root = document.NewElement("oxaStent");
  document.InsertEndChild(root);

  XMLElement* labels = document.NewElement("Labels");
  root->InsertEndChild(labels);
  const QString user = m_host ? m_host->getUserName() : QString();
  appendTextElement(document, "Label",
                    user.isEmpty() ? "Unknown Surgeon" : user.toUtf8().toStdString(), labels);

  XMLElement* model = document.NewElement("Model");
  root->InsertEndChild(model);
  if (const auto uuid = m_host ? m_host->getModelUuid() : std::nullopt) {
    appendTextElement(document, "Object", ON_UuidToString(*uuid), model);
  }
  // Without a host the jaw counts as lower, and the working direction is +z.
  const bool lower = !m_host || m_host->isLowerJaw();
  setWorkingDirection({0, 0, lower ? 1.0 : -1.0}, false);

  for (const DefaultGroup& group : defaultGroups()) {
    XMLElement* node = document.NewElement(getGroupName(group.kind).c_str());
    root->InsertEndChild(node);
    // Defaults go in first and the host's settings after them, so an empty setting leaves the
    // default standing. FootDistance has no default and appears only where its setting has a text.
    for (const GroupDefault& value : group.defaults) {
      appendTextElement(document, value.name, value.value, node);
    }
    for (const GroupSetting& entry : group.settings) {
      const QString text = setting(entry.setting);
      if (text.isEmpty()) continue;
      const double value = leadingNumber(text, entry.start);
      for (const char* child : entry.children) setNumberChild(node, child, value);
    }
    // The mucosal supports' radii follow their height's setting.
    if (group.kind == MucosaSupport) {
      appendTextElement(document, "TubeRadius", "1.1", node);
      appendTextElement(document, "FootRadius", "1.1", node);
    }
  }
  return document;
}

// The elements go together with the document they were read from. Where there was no document yet,
// this only makes the default one.
tinyxml2::XMLDocument& oxaStent::clearDesign() {
  if (m_designDocument) {
    m_designDocument.reset();
    // The 3-D view drops the display of an element that is gone when it renders next.
    m_elements.clear();
    m_currentElement = -1;
  }
  return getDesignDocument();
}

// One line with the version, then the XML. A design never touched is written as the default
// document, since getDesignDocument() makes it here.
bool oxaStent::writeDesign(std::ostream& stream) {
  stream << kDesignTextVersion << '\n';
  tinyxml2::XMLPrinter printer(nullptr, false);
  getDesignDocument().Print(&printer);
  stream << printer.CStr();
  return static_cast<bool>(stream);
}

bool oxaStent::readDesign(std::istream& stream) {
  // The length is found by seeking to the end and back, so the stream must be seekable. All that
  // follows the current position is taken as the design.
  const auto start = stream.tellg();
  stream.seekg(0, std::ios::end);
  const auto end = stream.tellg();
  stream.seekg(start);
  if (start < 0 || end < 0 || !stream) return false;

  int version = 0;
  if (!(stream >> version) || version > kDesignTextVersion) return false;
  stream >> std::ws;
  // If nothing follows the version, skipping whitespace sets the end-of-file flag, and tellg()
  // would fail on it. Cleared, it reports the place, and the remaining count comes out as 0.
  stream.clear();
  const auto remaining = end - stream.tellg();
  if (stream.tellg() < 0 || remaining <= 0) return false;
  std::string text(static_cast<std::size_t>(remaining), '\0');
  stream.read(text.data(), remaining);
  // A stream in text mode may deliver fewer characters than the positions suggest, as where line
  // ends are converted; the unread tail is cut off.
  text.resize(static_cast<std::size_t>(stream.gcount()));
  if (text.empty()) return false;

  // Parsed into a local document that replaces the current one only after the last check, so a
  // refused text leaves the design unchanged.
  auto document = newDocument();
  if (document->Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) return false;
  const XMLElement* root = document->RootElement();
  if (!root || std::string_view(root->Name()) != "oxaStent") return false;
  // The parser lets text stand beside the root when a stray end tag follows it, and then refuses
  // its own print of such a document: the design would be lost with the next save.
  for (const tinyxml2::XMLNode* node = document->FirstChild(); node; node = node->NextSibling()) {
    if (node->ToText()) return false;
  }
  m_designDocument = std::move(document);
  return true;
}

QByteArray oxaStent::writeDesignText() {
  std::ostringstream stream;
  writeDesign(stream);
  return QByteArray::fromStdString(stream.str());
}

bool oxaStent::readDesignText(const QByteArray& text) {
  std::istringstream stream(text.toStdString());
  return readDesign(stream);
}

// Rebuilds m_elements from the document, in document order. Pointers to earlier elements are
// invalid afterwards, and none is current.
bool oxaStent::parseDesign() {
  tinyxml2::XMLDocument& document = getDesignDocument();
  XMLElement* root = document.RootElement();
  if (!root) return false;
  applyReductionSurface(true);
  m_elements.clear();
  m_currentElement = -1;
  for (XMLElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
    for (int kind = Clamp; kind <= TrimRegion; ++kind) {
      if (getGroupName(kind) != child->Name()) continue;
      for (XMLElement* node = findSiblingContaining(getKindName(kind), child->FirstChildElement());
           node; node = findSiblingContaining(getKindName(kind), node->NextSiblingElement())) {
        // A node without a Points child gets no entry in m_elements, but it stays in the document.
        if (!node->FirstChildElement("Points")) continue;
        StentElement element;
        element.type = QString::fromUtf8(node->Name());
        readPoints(node, element.points);
        // An element whose points give no preview stays in the design as it was stored; the 3-D
        // view draws what there is of it.
        m_elements.push_back(std::move(element));
      }
    }
  }
  return true;
}

// --- Nodes ---

XMLElement* oxaStent::findGroupNode(int kind) const {
  if (!m_designDocument) return nullptr;
  XMLElement* root = m_designDocument->RootElement();
  return root ? root->FirstChildElement(getGroupName(kind).c_str()) : nullptr;
}

// `index` counts from 0, the names in the document from 1: index 2 looks for the name that ends in
// "-3".
XMLElement* oxaStent::findElementNode(int kind, int index) const {
  XMLElement* group = findGroupNode(kind);
  if (!group) return nullptr;
  const std::string name = getKindName(kind) + '-' + std::to_string(index + 1);
  return group->FirstChildElement(name.c_str());
}

XMLElement* oxaStent::findFirstElementNode(int kind) const {
  XMLElement* group = findGroupNode(kind);
  return group ? findSiblingContaining(getKindName(kind), group->FirstChildElement()) : nullptr;
}

// Goes on from `previous`, or starts at the first node when that is null. A loop must not delete
// the node before it has asked for the next one.
XMLElement* oxaStent::findNextElementNode(int kind, XMLElement* previous) const {
  if (!previous) return findFirstElementNode(kind);
  return findSiblingContaining(getKindName(kind), previous->NextSiblingElement());
}

XMLElement* oxaStent::ensureGroupNode(int kind) {
  if (XMLElement* group = findGroupNode(kind)) return group;
  XMLElement* root = getDesignDocument().RootElement();
  if (!root) return nullptr;
  XMLElement* group = m_designDocument->NewElement(getGroupName(kind).c_str());
  root->InsertEndChild(group);
  return group;
}

// The smallest number from 1 to 128 that no node of the kind bears: with 1, 2 and 4 in use it is
// 3. When all are taken it gives 129. The number counts from 1, whereas findElementNode() wants an
// index from 0.
int oxaStent::getFreeElementNumber(int kind) const {
  std::set<int> free;
  for (int number = 1; number <= 128; ++number) free.insert(number);
  for (XMLElement* node = findFirstElementNode(kind); node;
       node = findNextElementNode(kind, node)) {
    if (std::string_view(node->Name()).find('-') == std::string_view::npos) continue;
    free.erase(getElementIndexFromType(QString::fromUtf8(node->Name())) + 1);
  }
  return free.empty() ? 129 : *free.begin();
}

// Supports of the mucosa and of sleeves count even without points; other kinds count only once
// they have some.
int oxaStent::countElementsOfType(int kind) const {
  int count = 0;
  const bool countAll = kind == MucosaSupport || kind == SleeveSupport;
  for (XMLElement* node = findFirstElementNode(kind); node;
       node = findNextElementNode(kind, node)) {
    if (countAll || countDesignPoints(node) > 0) ++count;
  }
  return count;
}

// Changes the document alone: m_elements keeps its entry until the next parseDesign(). The node is
// freed, so pointers to it must not be used again.
bool oxaStent::removeElementNode(const QString& name) {
  if (!m_designDocument) return false;
  XMLElement* found = findElementByName(*m_designDocument, name.toUtf8().toStdString());
  if (!found) return false;
  found->Parent()->DeleteChild(found);
  return true;
}

// --- Elements ---

StentElement* oxaStent::getCurrentElement() {
  if (m_currentElement < 0 || m_currentElement >= std::ssize(m_elements)) return nullptr;
  return &m_elements[m_currentElement];
}

const StentElement* oxaStent::getCurrentElement() const {
  if (m_currentElement < 0 || m_currentElement >= std::ssize(m_elements)) return nullptr;
  return &m_elements[m_currentElement];
}

vtkSmartPointer<vtkPolyData> oxaStent::getResultPolyData() const {
  if (!m_resultMesh) return nullptr;
  return meshToPolyData(m_resultMesh.get());
}

// The index comes from the number in the element's name, not from its place in m_elements, which
// holds several kinds in one list. Labels answer 0 without looking at the elements.
int oxaStent::getCurrentElementIndex() const {
  if (currentKind == Label) return 0;
  if (m_currentElement < 0 || m_currentElement >= std::ssize(m_elements)) return -1;
  return getElementIndexFromType(m_elements[m_currentElement].type);
}

StentElement* oxaStent::findElementByType(const QString& type) {
  for (StentElement& element : m_elements) {
    if (element.type == type) return &element;
  }
  return nullptr;
}

// The first kind whose name occurs in `type` wins, so where two names fit, the kind with the lower
// value is returned.
int oxaStent::getElementKindOfType(const QString& type) {
  for (int kind = NoProcess; kind <= WorkingDir; ++kind) {
    if (type.contains(QString::fromStdString(getKindName(kind)))) return kind;
  }
  return NoProcess;
}

bool oxaStent::isCurrentElementAtEnd(int direction) const {
  std::vector<XMLElement*> nodes;
  for (XMLElement* node = findFirstElementNode(currentKind); node;
       node = findNextElementNode(currentKind, node)) {
    nodes.push_back(node);
  }
  if (nodes.empty() || direction == 0) return false;
  const int index = getCurrentElementIndex();
  // Stands for the current element if no node bears its number; it then counts as the first. With
  // nodes 1, 2 and 4 and number 4 current, a positive direction gives true and a negative one
  // false.
  XMLElement* reference = nodes.front();
  for (XMLElement* node : nodes) {
    if (getElementNumberFromNodeName(node) - 1 == index) reference = node;
  }
  return direction > 0 ? reference == nodes.back() : reference == nodes.front();
}

// Points entered while no element is current collect in m_pendingPoints, so callers can edit
// through one reference in both cases.
std::vector<DesignPoint>& oxaStent::getCurrentPoints() {
  StentElement* element = getCurrentElement();
  return element ? element->points : m_pendingPoints;
}

// Stores the current points, whichever `kind` and `index` are given, so the caller must pass those
// that belong to them. A missing node is created under its number.
bool oxaStent::writePoints(int kind, int index) {
  if (index == -1) return false;
  XMLElement* group = findGroupNode(kind);
  if (!group) {
    // Called for its effect: with no document yet it makes the default one, whose groups the
    // second search can find.
    getDesignDocument();
    group = findGroupNode(kind);
  }
  if (!group) return true;
  XMLElement* node = findElementNode(kind, index);
  if (!node) {
    const std::string name = getKindName(kind) + '-' + std::to_string(index + 1);
    node = m_designDocument->NewElement(name.c_str());
    group->InsertEndChild(node);
  }
  return writeDesignPoints(node, getCurrentPoints());
}

bool oxaStent::readPoints(const XMLElement* node, std::vector<DesignPoint>& points) const {
  IStentHost* host = m_host;
  // Without a host every lookup yields null, so the points are read with no object to refer to.
  const DesignObjectLookup lookup = [host](const ON_UUID& id) -> const ON_Object* {
    return host ? host->findObjectByUuid(id) : nullptr;
  };
  return readDesignPoints(node, points, lookup);
}

void oxaStent::postDesignMessage(const char* text) const {
  if (m_host) m_host->postDesignMessage(QCoreApplication::translate("StentDesign", text));
}
