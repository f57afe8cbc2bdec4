/*
 * Treats the layers of the model as the versions of a case, with currentVersion as an index into
 * the layer table. Save dates, creator, comment and the active flag are string attributes of the
 * layer; prepareVersionsForSave writes the flag that restoreVersionState looks for. Restoring a
 * version from another document gives its objects new ids and then rewrites the references between
 * them.
 */
#include "casefile/document/document.h"

#include <map>

#include "casefile/objects/poly_data.h"
#include "casefile/texts/archive_text.h"
#include "support/texts/dates.h"

namespace {

using IdChanges = std::vector<std::pair<ON_UUID, ON_UUID>>;

void renewAndRecord(ON_Object& object, IdChanges& changes) {
  const oxaPolyData* body = bodyMeshOf(&object);
  const ON_UUID oldId = object.ModelObjectId();
  const ON_UUID oldBodyId = body ? body->ModelObjectId() : ON_nil_uuid;
  renewObjectIds(&object);
  // The old ids were read before the renewal, as they are gone after it. Nil ids are left out: a
  // pair starting with nil would rename every nil reference.
  if (!oldId.isNil()) changes.emplace_back(oldId, object.ModelObjectId());
  if (!oldBodyId.isNil()) changes.emplace_back(oldBodyId, body->ModelObjectId());
}

// The template's design names the objects that it is built on by their ids.
void updateTemplateDesign(ON_Layer* layer, const IdChanges& changes) {
  QString design;
  if (!getStringAttribute(layer, design, "Stent")) return;
  // Replaces ids anywhere inside the design text, whereas updateReferences needs a user string to
  // be an id as a whole.
  for (const auto& [from, to] : changes) design.replace(toQString(from), toQString(to));
  setAttribute(layer, design, "Stent");
}

// Objects of a version name each other by id in their user strings, as a scan body or an
// abutment names its implant: the copies name the copies.
void updateReferences(const std::vector<ON_Object*>& objects, const IdChanges& changes) {
  std::map<std::u16string, std::u16string> renamed;
  for (const auto& [from, to] : changes)
    renamed.emplace(toQString(from).toStdU16String(), toQString(to).toStdU16String());
  for (ON_Object* object : objects) {
    // Changes are collected first, because SetUserString would alter the list being walked.
    std::vector<std::pair<std::u16string, std::u16string>> updates;
    for (const ON_UserString& entry : object->UserStrings()) {
      const auto found = renamed.find(entry.m_string_value);
      if (found != renamed.end()) updates.emplace_back(entry.m_key, found->second);
    }
    for (const auto& [key, id] : updates) object->SetUserString(key, id);
  }
}

}  // namespace

ON_Layer* oxaDocument::addVersionLayer(int parentIndex, const QString& comment,
                                       const QString& creator) {
  const bool hasParent = parentIndex >= 0 && parentIndex < versionCount();
  ON_Layer& layer = AddLayer(toWide(currentUtcTimeString()));
  // The parent is fetched by index after AddLayer, since a growing table may move its layers. An
  // invalid parentIndex leaves the new layer without a parent.
  if (hasParent) layer.m_parent_layer_id = m_layer_table[parentIndex].m_layer_id;
  setAttribute(&layer, comment, "comment");
  setAttribute(&layer, creator, "creatorUserName");
  setAttribute(&layer, user.id, "creatorUserID");
  return setCurrentVersion(layer.m_layer_index);
}

ON_Layer* oxaDocument::getCurrentVersionLayer() {
  // addVersionLayer comes back here through setCurrentVersion, but by then the table holds a
  // layer, so it ends after one round.
  if (m_layer_table.empty()) return addVersionLayer(-1, "Default", "Anon");
  currentVersion = currentLayerIndex();
  return getVersionLayer(currentVersion);
}

const ON_Layer* oxaDocument::getVersionLayer(int index) const {
  // Null means an empty table only; an index out of range is clamped to a layer that exists.
  return m_layer_table.empty() ? nullptr : &m_layer_table[clampedIndex(index)];
}

ON_Layer* oxaDocument::getVersionLayer(int index) {
  return const_cast<ON_Layer*>(std::as_const(*this).getVersionLayer(index));
}

// Returns the parent of the given layer, not the layer itself. Without a matching parent it is the
// first layer, or null if there are none.
ON_Layer* oxaDocument::findLayer(const ON_Layer& layer) {
  const auto parent =
      std::ranges::find(m_layer_table, layer.m_parent_layer_id, &ON_Layer::m_layer_id);
  return parent == m_layer_table.end() ? getVersionLayer(0) : &*parent;
}

bool oxaDocument::isDeletedVersion(int index) const {
  return hasMark(getVersionLayer(index), "oxaDeletedLayer");
}

ON_Layer* oxaDocument::setCurrentVersion(int index) {
  // The version being left is stamped while currentVersion still names it; -1 is turned away by
  // stampVersionSave.
  if (index != currentVersion) stampVersionSave(currentVersion, getUserId());
  currentVersion = m_layer_table.empty() ? -1 : clampedIndex(index);
  return getCurrentVersionLayer();
}

bool oxaDocument::stampVersionSave(int index, int userId) {
  if (index < 0 || index >= versionCount()) return false;
  ON_Layer& layer = m_layer_table[index];
  const QString stamp = currentUtcTimeString() + ' ' + QString::number(userId);
  setAttribute(&layer, stamp, "lastLayerSaveDate");
  // A locked layer gets only lastLayerSaveDate, keeps its lastSaveDate and yields false.
  return !layer.m_locked && setAttribute(&layer, stamp, "lastSaveDate");
}

void oxaDocument::prepareVersionsForSave(int userId) {
  purgeDataLibrary();
  if (!m_layer_table.empty()) currentVersion = currentLayerIndex();
  stampVersionSave(currentVersion, userId);
  for (int index = 0; index < versionCount(); ++index) {
    // Clearing the flag on the other layers leaves a single active one to be found on loading.
    setAttribute(&m_layer_table[index], index == currentVersion ? "true" : "", "active");
  }
}

bool oxaDocument::restoreVersionState() {
  for (ON_Layer& layer : m_layer_table) {
    // Both lock attributes must be filled to lock a layer; a layer already locked stays so.
    layer.m_locked |= !attributeText(&layer, "lockDate").isEmpty() &&
                      !attributeText(&layer, "lockUserID").isEmpty();
  }
  const auto firstThat = [this](auto fits) {
    for (int index = 0; index < versionCount(); ++index) {
      if (!isDeletedVersion(index) && fits(m_layer_table[index])) return index;
    }
    return -1;
  };
  // Deleted versions never qualify. If layer 0 is active but deleted, 1 hidden and 2 visible, the
  // first search gives -1 and the second gives 2. If both fail, currentVersion stays -1 and the
  // result is false.
  currentVersion = firstThat(
      [](const ON_Layer& layer) { return attributeText(&layer, "active").toLower() == "true"; });
  if (currentVersion < 0) {
    currentVersion = firstThat([](const ON_Layer& layer) { return layer.m_visible; });
  }
  return currentVersion >= 0;
}

int oxaDocument::restoreVersion(oxaDocument& source, int index) {
  const std::vector<int> records = source.getLayerObjects(source.clampedIndex(index));
  IdChanges changes;
  std::vector<ON_Object*> restored;
  for (const int position : records) {
    ONX_Model_Object record = source.m_object_table[position];
    const CaseObject* hooks = CaseObject::of(record.m_object.get());
    if (!record.m_object || (hooks && hooks->isSharedByVersions())) continue;
    renewAndRecord(*record.m_object, changes);
    record.m_attributes.m_uuid = ON_CreateUuid();
    restored.push_back(record.m_object.get());
    m_object_table.push_back(record);
    adoptContent(source, record);
  }
  // Waits for the end of the loop, since an object may name one that is copied after it.
  updateReferences(restored, changes);

  // Objects were taken from the clamped index, but the layer is replaced only if the index exists
  // in both documents.
  if (index >= 0 && index < std::min(versionCount(), source.versionCount())) {
    m_layer_table[index] = source.m_layer_table[index];
    updateTemplateDesign(&m_layer_table[index], changes);
  }
  // Counts all records on the source layer, including those skipped above.
  return static_cast<int>(records.size());
}
