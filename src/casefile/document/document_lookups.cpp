/*
 * Searches the object table by type, version, name, id or mark, and steps through numbered meshes
 * and reference markers. Nothing here changes the table. The name tests near the end read the user
 * data name and also serve as filters for the lists. Indices returned are positions in
 * m_object_table, so they are out of date once a record before them is erased.
 */
#include <climits>

#include "casefile/document/document.h"
#include "casefile/objects/points.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/archive_text.h"
#include "kernel/base/log.h"
#include "support/dental/object_names.h"

namespace {

using Meshes = std::vector<oxaPolyData*>;

// Works on its own copy of the list and keeps the order of what remains.
Meshes keepIf(Meshes meshes, auto fits) {
  std::erase_if(meshes, std::not_fn(fits));
  return meshes;
}

bool isNamed(const ON_Object* object, const JawObjectNames& names) {
  const QString name = getObjectUserDataNameW(object);
  return name == names.lower || name == names.upper;
}

bool nameContains(const ON_Object* object, const char* part) {
  return getObjectUserDataNameW(object).contains(part);
}

// INT_MAX stands for a missing number: it sorts such markers last, and stepReferenceMarker takes
// it as a reason to give up.
int referenceNumberOrLast(const ON_Object* object) {
  return intAttributeOr(object, "ReferenceNumber", INT_MAX);
}

bool compareByReferenceNumber(const ON_Object* a, const ON_Object* b) {
  return referenceNumberOrLast(a) < referenceNumberOrLast(b);
}

oxaPolyData* neighbourIn(const Meshes& circle, const oxaPolyData* mesh, int step) {
  const auto found = std::ranges::find(circle, mesh);
  if (found == circle.end()) return nullptr;
  // Only the sign of step matters, and zero goes backwards. Going back adds size - 1 rather than
  // subtracting one, since the sum is unsigned: among four meshes, index 0 gives (0 + 3) % 4 = 3,
  // the last, and index 3 going forward gives 4 % 4 = 0.
  return circle[(found - circle.begin() + (step > 0 ? 1 : circle.size() - 1)) % circle.size()];
}

}  // namespace

Meshes oxaDocument::getPolyDataList(Scope scope) const { return objectsOf<oxaPolyData>(scope); }

std::vector<oxaPointList*> oxaDocument::getPointLists(Scope scope) const {
  return objectsOf<oxaPointList>(scope);
}

std::vector<ON_Geometry*> oxaDocument::getOtherGeometry(Scope scope) const {
  auto geometry = objectsOf<ON_Geometry>(scope);
  std::erase_if(geometry, [](ON_Geometry* object) { return oxaPolyData::Cast(object); });
  return geometry;
}

Meshes oxaDocument::getReferenceMarkers(Scope scope) const {
  Meshes markers = keepIf(getPolyDataList(scope), isJawReferenceName);
  // The stable sort leaves markers with equal or missing numbers in the order of the list.
  std::ranges::stable_sort(markers, compareByReferenceNumber);
  return markers;
}

int oxaDocument::indexOfObject(const ON_Object* object) const {
  const auto found = std::ranges::find(m_object_table, object,
                                       [](const auto& record) { return record.m_object.get(); });
  // Null is refused explicitly, as it would otherwise match a record that holds no object.
  return !object || found == m_object_table.end() ? -1 : found - m_object_table.begin();
}

// A body mesh has no record of its own when another object carries it; the carrier's record then
// answers for its colour. Null has to leave at the first line, or it would match the first record
// without a body.
int oxaDocument::indexOfColourRecord(const ON_Object* object) const {
  if (const int own = indexOfObject(object); own >= 0 || !object) return own;
  const auto found = std::ranges::find_if(m_object_table, [object](const auto& record) {
    return bodyMeshOf(record.m_object.get()) == object;
  });
  return found == m_object_table.end() ? -1 : found - m_object_table.begin();
}

std::vector<int> oxaDocument::getLayerObjects(int layerIndex) const {
  std::vector<int> indices;
  for (int index = 0; index < std::ssize(m_object_table); ++index) {
    if (m_object_table[index].m_attributes.m_layer_index == layerIndex) indices.push_back(index);
  }
  return indices;
}

std::vector<int> oxaDocument::findObjectIndicesByName(const QString& name, Scope scope,
                                                      bool asPrefix) const {
  const auto fits = [&](const QString& text) {
    return asPrefix ? text.startsWith(name) : text == name;
  };
  std::vector<int> indices;
  for (int index = 0; index < std::ssize(m_object_table); ++index) {
    const ONX_Model_Object& record = m_object_table[index];
    // Either name is enough: the one in the record's attributes or the one in the object's user
    // data. As a prefix, an empty name matches every record in the scope.
    if (isIn(scope, record) && (fits(toQString(record.m_attributes.m_name)) ||
                                fits(getObjectUserDataNameW(record.m_object.get())))) {
      indices.push_back(index);
    }
  }
  return indices;
}

std::vector<ONX_Model_Object> oxaDocument::findObjectRecordsByName(const QString& name,
                                                                   Scope scope) const {
  std::vector<ONX_Model_Object> records;
  for (int index : findObjectIndicesByName(name, scope)) records.push_back(m_object_table[index]);
  return records;
}

ON_Object* oxaDocument::findObjectByUuid(const ON_UUID& id) const {
  // Objects without an identity share the nil id, so a search for it could only find an arbitrary
  // one.
  if (id.isNil()) return nullptr;
  for (ON_Object* object : objectsOf<ON_Object>(Scope::AllVersions)) {
    // The three tests run object by object, so an earlier object that stands for the id wins over
    // a later one that carries it. A match on a body returns the body, not its owner.
    if (object->ModelObjectId() == id) return object;
    if (oxaPolyData* body = bodyMeshOf(object); body && body->ModelObjectId() == id) return body;
    if (const auto* hooks = CaseObject::of(object); hooks && hooks->standsFor(id)) return object;
  }
  return nullptr;
}

Meshes oxaDocument::findObjectsByName(const QString& prefix) const {
  Meshes found;
  for (CaseObject* object : objectsOf<CaseObject>(Scope::CurrentVersion)) {
    oxaPolyData* body = object->bodyMesh();
    // The name compared is that of the body mesh, not of the object that carries it. An empty
    // prefix returns every body of the current version.
    if (body && (prefix.isEmpty() || getObjectUserDataNameW(body).startsWith(prefix))) {
      found.push_back(body);
    }
  }
  return found;
}

oxaPolyData* oxaDocument::findObjectByName(const QString& prefix) const {
  const Meshes found = findObjectsByName(prefix);
  return found.empty() ? nullptr : found.front();
}

oxaPolyData* oxaDocument::findAnyLegoBrick() const {
  oxaPolyData* lower = findObjectByName(kReferenceBrickNames.lower);
  return lower ? lower : findObjectByName(kReferenceBrickNames.upper);
}

Meshes oxaDocument::getUserDefinedStlObjects() const {
  return keepIf(getPolyDataList(Scope::CurrentVersion), isUserDefinedStl);
}

int oxaDocument::countUserDefinedStlObjects() const { return getUserDefinedStlObjects().size(); }

Meshes oxaDocument::collectNumberedMeshes(const QString& prefix, bool numbered) const {
  return keepIf(getPolyDataList(Scope::CurrentVersion), [&](const oxaPolyData* mesh) {
    const QString name = getObjectUserDataNameW(mesh);
    // Skips the prefix and one separator. With "VCSurface", the name "VCSurface-3" leaves "3" and
    // is kept, "VCSurface" leaves nothing and is kept, and "VCSurface-Analyse-2" leaves
    // "Analyse-2", which is no number, and drops out.
    const QString rest = name.mid(prefix.size() + 1);
    int number = 0;
    return name.startsWith(prefix) && (!numbered || rest.isEmpty() || readNumber(rest, number));
  });
}

oxaPolyData* oxaDocument::getVCSurface(const oxaPolyData* mesh, int step) const {
  return neighbourIn(collectNumberedMeshes("VCSurface", true), mesh, step);
}

oxaPolyData* oxaDocument::getVCSurfaceAnalyse(const oxaPolyData* mesh, int step) const {
  return neighbourIn(collectNumberedMeshes("VCSurface-Analyse", true), mesh, step);
}

// Walks the markers in number order as a ring, with the jaw's brick, if there is one, between the
// last and the first. With markers 1, 2, 3 and a brick, stepping forward from 3 gives the brick
// and from there 1; without a brick, 3 leads straight to 1.
oxaPolyData* oxaDocument::stepReferenceMarker(const ON_Object* current, int step,
                                              bool upperJaw) const {
  const Meshes markers = getReferenceMarkers(Scope::CurrentVersion);
  if (!current || markers.empty()) return nullptr;
  oxaPolyData* brick = findObjectByName(kReferenceBrickNames.forJaw(upperJaw));
  if (current == brick && step != 0) return step < 0 ? markers.back() : markers.front();

  // A current object that does not fit is only logged; the search by number goes on.
  if (!isJawReferenceName(current) || nameContains(current, upperJaw ? "LowerJaw" : "UpperJaw")) {
    logfile::diagnostics() << "unexpected, refmarker ist not refmarker\n";
  }
  const int number = referenceNumberOrLast(current);
  // Matches by number rather than by pointer, so current need not be in the list itself. Where
  // several share a number, the first is the starting point, and step 0 returns it.
  const auto found = std::ranges::find(markers, number, referenceNumberOrLast);
  if (number == INT_MAX || found == markers.end()) return nullptr;
  if (step == 0) return *found;
  const bool leavesList = *found == (step < 0 ? markers.front() : markers.back());
  return leavesList && brick ? brick : neighbourIn(markers, *found, step);
}

bool oxaDocument::isActiveObject(const ON_Object* object) { return hasMark(object, "is_active"); }

bool oxaDocument::isPrentixObject(const ON_Object* object) {
  return hasMark(object, "Prentix_object");
}

bool oxaDocument::isUserDefinedStl(const ON_Object* object) {
  return hasMark(object, "user_defined_stl");
}

bool oxaDocument::isCommonJawObject(const ON_Object* object) {
  return isNamed(object, kModelScanNames);
}

bool oxaDocument::isLegoBrickObject(const ON_Object* object) {
  return isNamed(object, kReferenceBrickNames);
}

bool oxaDocument::isWaxupObject(const ON_Object* object) { return isNamed(object, kWaxupNames); }

bool oxaDocument::isTemplateObject(const ON_Object* object) {
  return nameContains(object, "Template") || nameContains(object, "Stent");
}

bool oxaDocument::isJawReferenceName(const ON_Object* object) {
  return nameContains(object, "ReferenceMarker") || nameContains(object, "SafetyPin");
}

// Stricter than isJawReferenceName: the name must also say which jaw, so a marker without a side
// passes there and fails here.
bool oxaDocument::isJawReferenceObject(const ON_Object* object) {
  return isJawReferenceName(object) &&
         (nameContains(object, "LowerJaw") || nameContains(object, "UpperJaw"));
}
