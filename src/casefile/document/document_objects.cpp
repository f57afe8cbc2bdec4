/*
 * Adds, removes, restores and recolours records of the object table. An object is either erased or
 * moved to removedObjects, from where it can come back on a chosen layer. Body meshes are linked
 * to the data library whenever their object enters the table through addObject or
 * restoreRemovedObject.
 */
#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/archive_text.h"

namespace {

using Records = std::vector<ONX_Model_Object>;

// Objects without an identity all have the nil id, which must not make one stand for another.
ONX_Model_Object* moveRecord(const ON_Object* object, Records& from, Records& to) {
  if (!object) return nullptr;
  const ON_UUID id = object->ModelObjectId();
  const auto found = std::ranges::find_if(from, [&](const ONX_Model_Object& record) {
    return record.m_object.get() == object ||
           (record.m_object && !id.isNil() && record.m_object->ModelObjectId() == id);
  });
  if (found == from.end()) return nullptr;
  to.push_back(std::move(*found));
  from.erase(found);
  // Points into the destination table, so it holds only until that table grows or shrinks.
  return &to.back();
}

}  // namespace

bool oxaDocument::addObject(std::shared_ptr<ON_Object> object, bool checkId, const QString& name) {
  // An object with a nil id passes the check, since findObjectByUuid finds nothing for nil.
  if (!object || (checkId && findObjectByUuid(object->ModelObjectId()))) return false;
  if (oxaPolyData* body = bodyMeshOf(object.get())) body->linkToLibrary(*this);
  // Called for its effect: it creates a first layer if there is none and settles currentVersion,
  // which the next line uses.
  getCurrentVersionLayer();
  AddObject(std::move(object), currentVersion, toWide(name));
  return true;
}

bool oxaDocument::addNote(std::shared_ptr<ON_Object> note) {
  if (!note) return false;
  AddObject(std::move(note), 1, u"oxaNotes");
  return true;
}

bool oxaDocument::removeObject(const ON_Object* object) {
  const int index = indexOfObject(object);
  if (index < 0) return false;
  // The object goes last: its destructor may look at the table.
  const auto keptAlive = m_object_table[index].m_object;
  m_object_table.erase(m_object_table.begin() + index);
  return true;
}

bool oxaDocument::removeObjectAt(int index) {
  if (index < 0 || index >= std::ssize(m_object_table)) return false;
  const auto keptAlive = m_object_table[index].m_object;
  m_object_table.erase(m_object_table.begin() + index);
  // Unlike removeObject, this also drops library entries no longer in use. The object itself lives
  // on until the function returns.
  purgeDataLibrary();
  return true;
}

bool oxaDocument::moveObjectToRemoved(const ON_Object* object) {
  return moveRecord(object, m_object_table, removedObjects.m_object_table) != nullptr;
}

bool oxaDocument::restoreRemovedObject(const ON_Object* object, int layerIndex) {
  ONX_Model_Object* record = moveRecord(object, removedObjects.m_object_table, m_object_table);
  if (!record) return false;
  record->m_attributes.m_layer_index = layerIndex;
  // A purge may have dropped the mesh's library entry while the object was away.
  if (oxaPolyData* body = bodyMeshOf(record->m_object.get())) body->linkToLibrary(*this);
  return true;
}

int oxaDocument::setObjectsLayer(std::span<const int> indices, int layerIndex) {
  // A bad index makes at() throw, with the indices before it already moved.
  for (const int index : indices) m_object_table.at(index).m_attributes.m_layer_index = layerIndex;
  return static_cast<int>(indices.size());
}

void oxaDocument::setObjectColor(const ON_Object* object, ON_Color color) {
  const int index = indexOfColourRecord(object);
  if (index < 0) return;
  m_object_table[index].m_attributes.m_color = color;
  // Without this source, getObjectColor reports no colour, whatever m_color holds.
  m_object_table[index].m_attributes.m_color_source = ON::color_from_object;
}

std::optional<ON_Color> oxaDocument::getObjectColor(const ON_Object* object) const {
  const int index = indexOfColourRecord(object);
  if (index < 0) return {};
  const ON_3dmObjectAttributes& attributes = m_object_table[index].m_attributes;
  if (attributes.m_color_source != ON::color_from_object) return {};
  return attributes.m_color;
}
