/*
 * Keeps a wax-up, a table of teeth keyed by quadrant and position, each of which may point at a
 * surface that others own. Surfaces come from a library model or, after a case was read, from
 * relink, which matches mesh objects to teeth by name, as the archive record holds no pointers.
 * Removed teeth are set aside under their surface so that they can be restored. Write and Read
 * must agree field by field, and kToothRecordSize must follow any change to a tooth's record.
 */
#include "casefile/objects/digital_waxup.h"

#include <tinyxml2.h>
#include <vtkPolyData.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/meshes/resource_models.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/archive_text.h"
#include "casefile/texts/user_strings.h"
#include "kernel/archive/binary_archive.h"
#include "kernel/archive/curves.h"
#include "kernel/archive/mesh.h"
#include "kernel/archive/model.h"
#include "kernel/base/rotation.h"
#include "kernel/mesh/flat_mesh.h"

ON_OBJECT_IMPLEMENT(oxaDWaxup, ON_Geometry, "1743E051-3452-4223-BC86-2ACAD7066B75");

namespace {

constexpr std::int32_t kRecordVersion = 2;
/// A tooth's record: its version, its key and three points of doubles.
constexpr std::uint64_t kToothRecordSize = 3 * 4 + 9 * 8;
/// The libraries of tooth models, the first that reads as a valid model serving.
constexpr const char* kToothLibraries[] = {":/FQ/Oskvar-Teeth", ":/FQ/FQ-Waxup1"};

// Keeping white space lets text from an archive survive being parsed and written again.
std::unique_ptr<tinyxml2::XMLDocument> newXmlDocument() {
  return std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
}

ON_3dPoint widened(const CVertex<float, 3>& v) { return {v.x(), v.y(), v.z()}; }

// The target is assigned after a successful read, so a failure leaves it as it was. Values that
// were widened from float for writing come back exactly.
bool readNarrowed(ON_BinaryArchive& archive, CVertex<float, 3>& target) {
  ON_3dPoint point;
  if (!archive.ReadPoint(point)) return false;
  target = CVertex<float, 3>(static_cast<float>(point.x), static_cast<float>(point.y),
                             static_cast<float>(point.z));
  return true;
}

/// The quadrant, the position and the arch parameter of a model's "ToothParams".
struct ToothParams {
  ToothKey key;
  double parameter = 0;
};

// The text "1 6 0.35" gives the key (1, 6) and the parameter 0.35; "1 6" gives the parameter 0.
// Without two leading integers there is no result.
std::optional<ToothParams> readToothParams(const ON_Object& object) {
  std::string text;
  if (!getStringAttribute(&object, text, "ToothParams") || text.empty()) return std::nullopt;
  std::istringstream stream(text);
  // Numbers are written with a decimal point, which a global locale that uses a comma would
  // misread.
  stream.imbue(std::locale::classic());
  ToothParams params;
  if (!(stream >> params.key.first >> params.key.second)) return std::nullopt;
  if (!(stream >> params.parameter)) params.parameter = 0;
  return params;
}

}  // namespace

// --- Teeth ---

bool oxaDWaxupTooth::Write(ON_BinaryArchive& archive) const {
  return archive.WriteInt(kRecordVersion) && archive.WriteInt(quadrant) &&
         archive.WriteInt(position) && archive.WritePoint(widened(centre)) &&
         archive.WritePoint(widened(archDirection)) && archive.WritePoint(widened(archNormal));
}

bool oxaDWaxupTooth::Read(ON_BinaryArchive& archive) {
  std::int32_t version = -1;
  if (!archive.ReadInt(version)) return false;
  if (version > kRecordVersion) return refuseNewerRecord(archive);
  if (version < kRecordVersion) return true;
  // Read into points first because readNarrowed fills points, whereas the two fields are vectors.
  Point3f direction, normal;
  if (!archive.ReadInt(quadrant) || !archive.ReadInt(position) || !readNarrowed(archive, centre) ||
      !readNarrowed(archive, direction) || !readNarrowed(archive, normal))
    return false;
  archDirection = Vec3f(direction);
  archNormal = Vec3f(normal);
  return true;
}

// --- The wax-up ---

oxaDWaxup::oxaDWaxup() = default;

// Of the wax-up's own members this copies the teeth alone. Their surface pointers still refer to
// the source's meshes until setToothGeometry or relink replaces them.
oxaDWaxup::oxaDWaxup(const oxaDWaxup& source)
    : ON_Geometry(source), CaseObject(source), m_teeth(source.m_teeth) {}

oxaDWaxup& oxaDWaxup::operator=(const oxaDWaxup& source) {
  // Assignment gives the target a fresh id instead of the source's, and does so even for
  // self-assignment.
  m_id = ON_CreateUuid();
  if (this != &source) m_teeth = source.m_teeth;
  return *this;
}

oxaDWaxup::~oxaDWaxup() = default;

bool oxaDWaxup::renewIds() {
  m_id = ON_CreateUuid();
  return true;
}

bool oxaDWaxup::addTooth(ToothKey key) {
  oxaDWaxupTooth tooth;
  std::tie(tooth.quadrant, tooth.position) = key;
  // An existing tooth is left untouched and the answer is false.
  return m_teeth.emplace(key, tooth).second;
}

// Not a pure look-up: a missing tooth is created with its key and no surface.
oxaDWaxupTooth& oxaDWaxup::findTooth(ToothKey key) {
  addTooth(key);
  return m_teeth.at(key);
}

// Does not create a tooth, so a surface for an unknown key is ignored and gives false. Null
// detaches the surface.
bool oxaDWaxup::setToothGeometry(ToothKey key, oxaPolyData* surface) {
  const auto tooth = m_teeth.find(key);
  if (tooth == m_teeth.end()) return false;
  tooth->second.polyData = surface;
  if (surface) setIntAttribute(surface, 1, "useScale");
  return true;
}

std::unique_ptr<oxaPolyData> oxaDWaxup::loadToothModels(ToothKey key, const Vec3d& position,
                                                        const Vec3d& direction) {
  for (const char* name : kToothLibraries) {
    ONX_Model library;
    // The first valid library decides, even if it holds no model for this key; the next one is not
    // tried then.
    if (readDocumentFromResource(name, library))
      return loadToothModels(library, key, position, direction);
  }
  // With no library at all the tooth still enters the table, just without a surface.
  findTooth(key);
  return nullptr;
}

bool oxaDWaxup::hasToothLibrary() {
  return std::ranges::any_of(kToothLibraries, [](const char* name) {
    ONX_Model library;
    // Reads a whole library to answer, so this is too costly to call often.
    return readDocumentFromResource(name, library);
  });
}

std::unique_ptr<oxaPolyData> oxaDWaxup::loadToothModels(const ONX_Model& library, ToothKey key,
                                                        const Vec3d& position,
                                                        const Vec3d& direction) {
  // The reference stays valid through the loops, as nothing in them adds or removes a tooth.
  oxaDWaxupTooth& tooth = findTooth(key);
  const ON_NurbsCurve* arch = nullptr;
  for (const ONX_Model_Object& record : library.m_object_table) {
    // The arch is the first NURBS curve in the table. It is looked up beforehand because it may
    // stand after the meshes.
    if ((arch = ON_NurbsCurve::Cast(record.m_object.get()))) break;
  }
  std::unique_ptr<oxaPolyData> surface;
  for (const ONX_Model_Object& record : library.m_object_table) {
    const auto* mesh = ON_Mesh::Cast(record.m_object.get());
    const auto params = mesh ? readToothParams(*mesh) : std::nullopt;
    if (!params || params->key != key) continue;
    const auto flat = onMeshToFlatMesh(mesh);
    if (!flat) continue;
    // The last mesh for the key wins.
    surface = std::make_unique<oxaPolyData>();
    surface->setPolyData(meshToPolyData(flat.get()));
    setIntAttribute(surface.get(), 1, "useScale");
    tooth.centre = meshBoundaryCentre(*flat);

    ON_Xform turn = ON_Xform::Identity();
    if (arch) {
      const ON_3dVector t = arch->TangentAt(params->parameter);
      const Vec3f tangent(float(t.x), float(t.y), float(t.z));
      // The normal is z cross tangent, taken before any reversal: the tangent (1, 0, 0) gives (0,
      // 1, 0). In quadrant 1 or 4 the direction then becomes (-1, 0, 0) while the normal stays.
      tooth.archNormal = Vec3f(cross(Vec3d(0, 0, 1), Vec3d(tangent)));
      const bool reversed = key.first == 1 || key.first == 4;
      tooth.archDirection = reversed ? -tangent : tangent;
      const double angle =
          angleAroundAxis(Vector(Vec3d(tooth.archDirection)), Vector(direction), Vector(0, 0, 1));
      // Turning about the tooth's own centre leaves that centre where it is, which the translation
      // below relies on.
      turn = ON_Xform::Rotation(angle, ON_3dVector(0, 0, 1), widened(tooth.centre));
    }
    const ON_3dVector move =
        ON_3dPoint(position.x(), position.y(), position.z()) - widened(tooth.centre);
    // The right-hand factor applies first, so the model is turned and then moved. A centre at (2,
    // 0, 0) and a position of (5, 1, 0) give the move (3, 1, 0), which puts the centre exactly on
    // the position.
    setObjectUserDataXform(surface.get(), ON_Xform::Translation(move) * turn);
  }
  // The caller receives ownership and the tooth keeps a plain pointer, so the surface must outlive
  // its use here. If no mesh matched, the tooth keeps the surface it had.
  if (surface) tooth.polyData = surface.get();
  return surface;
}

// Null matches the first tooth without a surface, so callers that mean a real surface must check
// for null themselves.
oxaDWaxup::Teeth::const_iterator oxaDWaxup::findToothByPolyData(const oxaPolyData* surface) const {
  return std::ranges::find_if(
      m_teeth, [surface](const auto& tooth) { return tooth.second.polyData == surface; });
}

// Follows key order and wraps from the last tooth to the first. An unknown surface gives the first
// tooth, and an empty table gives end().
oxaDWaxup::Teeth::const_iterator oxaDWaxup::nextTooth(const oxaPolyData* surface) const {
  auto tooth = findToothByPolyData(surface);
  if (tooth == m_teeth.end()) return m_teeth.begin();
  return ++tooth == m_teeth.end() ? m_teeth.begin() : tooth;
}

oxaDWaxup::Teeth::const_iterator oxaDWaxup::previousTooth(const oxaPolyData* surface) const {
  auto tooth = findToothByPolyData(surface);
  if (tooth == m_teeth.end()) return m_teeth.begin();
  return tooth == m_teeth.begin() ? std::prev(m_teeth.end()) : --tooth;
}

bool oxaDWaxup::removeToothByPolyData(const oxaPolyData* surface) {
  const auto tooth = findToothByPolyData(surface);
  // Without the test for null, this would remove some tooth that has no surface.
  if (!surface || tooth == m_teeth.end()) return false;
  m_removedTeeth.emplace(surface, tooth->second);
  m_teeth.erase(tooth);
  return true;
}

bool oxaDWaxup::restoreToothByPolyData(const oxaPolyData* surface) {
  const auto removed = m_removedTeeth.find(surface);
  if (removed == m_removedTeeth.end()) return false;
  // Fails if the key was taken again in the meantime. The removed tooth is then kept, so restoring
  // can be tried again once the place is free.
  if (!m_teeth.emplace(removed->second.key(), removed->second).second) return false;
  m_removedTeeth.erase(removed);
  return true;
}

void oxaDWaxup::setVisible(IWaxupHost& host, bool shown) {
  for (auto& [key, tooth] : m_teeth) {
    if (tooth.polyData) host.setToothShown(*tooth.polyData, shown);
  }
  // Hiding also switches off the teeth's widgets; showing does not switch them on again.
  if (!shown) disableToothWidgets(host);
}

void oxaDWaxup::setTeethPositionLocked(IWaxupHost& host, bool locked) {
  for (auto& [key, tooth] : m_teeth) {
    if (tooth.polyData) host.setToothLocked(*tooth.polyData, locked);
  }
}

bool oxaDWaxup::disableToothWidgets(IWaxupHost& host) {
  for (auto& [key, tooth] : m_teeth) {
    if (tooth.polyData) host.disableToothWidgets(*tooth.polyData);
  }
  return true;
}

// Created on first use with an empty root element, so a new wax-up also writes well-formed XML.
tinyxml2::XMLDocument& oxaDWaxup::xmlDocument() {
  if (!m_xml) {
    m_xml = newXmlDocument();
    m_xml->InsertEndChild(m_xml->NewElement("oxaDWaxup"));
  }
  return *m_xml;
}

bool oxaDWaxup::Write(ON_BinaryArchive& archive) const {
  tinyxml2::XMLPrinter printer(nullptr, false);
  // Writing may have to create the document first, hence the cast; the teeth and the id are not
  // changed.
  const_cast<oxaDWaxup*>(this)->xmlDocument().Print(&printer);
  // CStrSize counts the terminating zero, which does not belong in the record.
  const std::string_view xml(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
  if (!archive.WriteInt(kRecordVersion) || !archive.WriteString(xml) || !archive.WriteUuid(m_id) ||
      !archive.WriteCount(m_teeth.size()))
    return false;
  for (const auto& [key, tooth] : m_teeth) {
    if (!tooth.Write(archive)) return false;
  }
  return true;
}

// Version 1 holds the XML alone; version 2 adds the id and the teeth.
bool oxaDWaxup::Read(ON_BinaryArchive& archive) {
  std::int32_t version = -1;
  if (!archive.ReadInt(version)) return false;
  if (version > kRecordVersion) return refuseNewerRecord(archive);
  if (version < 1) return true;

  ON_String text;
  if (!archive.ReadString(text)) return false;
  if (!text.empty()) {
    // Parsing into a new document keeps the current one if the text is damaged.
    auto xml = newXmlDocument();
    if (xml->Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
      return archive.Fail("the wax-up's XML is damaged");
    m_xml = std::move(xml);
  }
  if (version < 2) return true;

  ON_UUID id;
  std::int32_t count = -1;
  if (!archive.ReadUuid(id) || !archive.ReadInt(count)) return false;
  // Checked before the loop so that a damaged count cannot start a long run of reads. At 84 bytes
  // a tooth, a count of 10 needs 840 bytes left. The sign is tested before the cast, which would
  // turn a negative count into a huge one.
  if (count < 0 || static_cast<std::uint64_t>(count) * kToothRecordSize > archive.BytesLeft())
    return archive.Fail("the wax-up counts more teeth than its record holds");
  // Collected aside, so that a failure halfway leaves m_teeth and m_id as they were.
  Teeth read;
  for (std::int32_t k = 0; k < count; ++k) {
    oxaDWaxupTooth tooth;
    if (!tooth.Read(archive)) return false;
    read.emplace(tooth.key(), tooth);
  }
  m_id = id;
  // Moves over the present teeth whose keys the record lacks. For a key in both, the tooth that
  // was read wins.
  read.merge(m_teeth);
  m_teeth.swap(read);
  return true;
}

void oxaDWaxup::relink(oxaDocument& document, int layerIndex) {
  for (const int index : document.getLayerObjects(layerIndex)) {
    const ONX_Model_Object& record = document.m_object_table[index];
    auto* surface = oxaPolyData::Cast(record.m_object.get());
    if (!surface) continue;
    QString name = getObjectUserDataNameW(surface);
    // The name in the user data takes precedence; the attribute name serves when that is empty.
    if (name.isEmpty()) name = toQString(record.m_attributes.m_name);
    // Meshes whose names do not fit are passed over, and so are those whose key has no tooth in
    // the table.
    if (const auto key = waxupToothKey(name)) setToothGeometry(*key, surface);
  }
}

// --- Free functions ---

Point3f meshBoundaryCentre(const CFlatMesh& mesh) {
  // A rim vertex normally belongs to two boundary edges; the set makes it count once in the mean.
  std::set<int> rim;
  for (const Mesh::CPolygonEdge& edge : mesh.polygonEdges()) {
    if (!edge.isBoundary()) continue;
    rim.insert(edge.from);
    rim.insert(edge.to);
  }
  Point3f sum;
  for (const int vertex : rim) sum += Vec3f(mesh.getVertex(vertex));
  // The lower limit of 1 avoids dividing by zero for a closed mesh, which has no rim.
  return Point3f(Vec3f(sum) / static_cast<float>(std::max<std::size_t>(rim.size(), 1)));
}

QString waxupToothName(ToothKey key) {
  // Quadrant and position become two digits: (1, 6) ends in "-16". waxupToothKey reads this form
  // back, so the two must change together.
  return QStringLiteral("%1-%2").arg(oxaDWaxup::kObjectName).arg(10 * key.first + key.second, 2);
}

std::optional<ToothKey> waxupToothKey(const QString& name) {
  const QString prefix = QString(oxaDWaxup::kObjectName) + '-';
  if (!name.startsWith(prefix) || name.size() != prefix.size() + 2) return std::nullopt;
  const int quadrant = name.at(name.size() - 2).digitValue();
  const int position = name.at(name.size() - 1).digitValue();
  // digitValue gives -1 for a character that is no digit, so this test rejects letters as well as
  // numbers such as 19 or 51.
  if (quadrant < 1 || quadrant > 4 || position < 1 || position > 8) return std::nullopt;
  return ToothKey{quadrant, position};
}

oxaDWaxup* getWaxupOnLayer(const oxaDocument& document, int layerIndex) {
  for (const int index : document.getLayerObjects(layerIndex)) {
    // If a layer holds several, the first in the layer's order is the one returned.
    if (auto* waxup = oxaDWaxup::Cast(document.m_object_table[index].m_object.get())) return waxup;
  }
  return nullptr;
}
