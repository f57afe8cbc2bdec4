/*
 * Keeps an ONX_Model consistent in memory before it is written or after it is read. Polish repairs
 * what it can by itself, namely indices, ids and a missing first revision, while IsValid merely
 * reports what it cannot repair. AddObject and AddLayer append to the tables, and Destroy brings
 * the model back to its empty state.
 */
#include "kernel/archive/model.h"

#include <cstdlib>
#include <set>

namespace {

// Login names are ASCII but for oddities, which are not worth a decoder here.
ON_wString systemUserName() {
  // The variable may be unset; the name is then empty, as it is for a name that is not ASCII.
  const char* variable = std::getenv("USER");
  const std::string_view name = variable ? variable : "";
  const bool isAscii = std::ranges::all_of(name, [](unsigned char c) { return c < 128; });
  return isAscii ? ON_wString(name.begin(), name.end()) : ON_wString();
}

}  // namespace

void ON_3dmRevisionHistory::NewRevision() {
  m_last_edited_by = systemUserName();
  m_last_edit_time = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  // At INT32_MAX the increment below would overflow, so the history starts over: the count becomes
  // 1 and the creator and creation time are set anew.
  if (m_revision_count <= 0 || m_revision_count == INT32_MAX) {
    m_revision_count = 0;
    m_created_by = m_last_edited_by;
    m_create_time = m_last_edit_time;
  }
  ++m_revision_count;
}

void ONX_Model::Polish() {
  if (m_properties.m_revision_history.m_revision_count == 0) {
    m_properties.m_revision_history.NewRevision();
  }

  // The nil id counts as taken from the start, so a missing id is replaced just like a duplicate.
  // One set serves layers, groups and objects together, and the first holder of an id keeps it.
  std::set<ON_UUID> taken{ON_nil_uuid};
  const auto makeDistinct = [&taken](ON_UUID& id) {
    while (!taken.insert(id).second) id = ON_CreateUuid();
  };
  for (int index = 0; ON_Layer & layer : m_layer_table) {
    layer.m_layer_index = index++;
    makeDistinct(layer.m_layer_id);
  }
  for (int index = 0; ON_Group & group : m_group_table) {
    group.m_group_index = index++;
    makeDistinct(group.m_group_id);
  }
  for (ONX_Model_Object& record : m_object_table) makeDistinct(record.m_attributes.m_uuid);
}

bool ONX_Model::IsValid(ON_TextLog* log) const {
  // The check stops at the first bad record, so the log names one reason. The null test must come
  // before the object is asked.
  return std::ranges::all_of(m_object_table, [&](const ONX_Model_Object& record) {
    const int layer = record.m_attributes.m_layer_index;
    if (!record.m_object) return ON_Invalid(log, "A record has no object.");
    // Layer 0 is implied where a model has no layers.
    if (layer < 0 || layer >= std::max<int>(m_layer_table.size(), 1)) {
      return ON_Invalid(log, "An object lies on a layer that does not exist.");
    }
    return record.m_object->IsValid(log);
  });
}

ON_BoundingBox ONX_Model::BoundingBox() const {
  ON_BoundingBox box;
  for (const ONX_Model_Object& record : m_object_table) {
    if (const auto* geometry = ON_Geometry::Cast(record.m_object.get())) {
      box.Union(geometry->GetBBox());
    }
  }
  return box;
}

void ONX_Model::Destroy() {
  m_properties = {};
  m_material_table.clear();
  m_layer_table.clear();
  m_group_table.clear();
  m_object_table.clear();
  m_unknown_object_count = 0;
}

ONX_Model_Object& ONX_Model::AddObject(std::shared_ptr<ON_Object> object, int layerIndex,
                                       ON_wString name) {
  ONX_Model_Object& record = m_object_table.emplace_back();
  record.m_object = std::move(object);
  record.m_attributes.m_layer_index = layerIndex;
  record.m_attributes.m_name = std::move(name);
  return record;
}

ON_Layer& ONX_Model::AddLayer(ON_wString name) {
  ON_Layer& layer = m_layer_table.emplace_back();
  // The new layer is already in the table here, so the first one gets 1 - 1 = 0.
  layer.m_layer_index = static_cast<int>(m_layer_table.size()) - 1;
  layer.m_layer_id = ON_CreateUuid();
  layer.m_name = std::move(name);
  return layer;
}
