#pragma once

#include <chrono>
#include <deque>
#include <filesystem>

#include "kernel/archive/components.h"

/// A row of the object table. Copies of it share the object, which lives as long as one of them.
struct ONX_Model_Object {
  std::shared_ptr<ON_Object> m_object;
  ON_3dmObjectAttributes m_attributes;
};

/// For a record that does not own its object, which must then outlive it.
inline std::shared_ptr<ON_Object> ON_Borrow(ON_Object& object) {
  return {std::shared_ptr<ON_Object>(), &object};
}

struct ON_3dmRevisionHistory {
  /// Counts one more revision, made now by the system's user.
  void NewRevision();

  ON_wString m_created_by, m_last_edited_by;
  std::chrono::sys_seconds m_create_time{}, m_last_edit_time{};
  std::int32_t m_revision_count = 0;
};

struct ON_3dmProperties {
  ON_3dmRevisionHistory m_revision_history;
  ON_wString m_notes;
  ON_wString m_application_name, m_application_url, m_application_details;
};

/// The content of a 3dm file. Lengths are written as millimetres and read as they stand.
class ONX_Model {
 public:
  virtual ~ONX_Model() = default;

  /// Replaces the content by that of a file of version 4 to 8. Objects of classes that are not
  /// registered are skipped and counted. On damage it says why in `log`, keeps the records that are
  /// sound, at their table positions as far as layers go, and returns false.
  virtual bool Read(ON_BinaryArchive& archive, ON_TextLog* log = nullptr);
  bool Read(const std::filesystem::path& path, ON_TextLog* log = nullptr);

  /// Polishes the model and writes it as version 4. On failure it says why in `log`, and a file
  /// that was at `path` stays as it was.
  bool Write(ON_BinaryArchive& archive, std::string_view comment = {}, ON_TextLog* log = nullptr);
  bool Write(const std::filesystem::path& path, std::string_view comment = {},
             ON_TextLog* log = nullptr);

  /// Numbers layers and groups by position, gives them and the records distinct ids, and opens a
  /// first revision if there is none.
  void Polish();
  /// Whether every record has a valid object and lies on a layer of the table.
  bool IsValid(ON_TextLog* log = nullptr) const;
  /// The box around all geometry objects.
  ON_BoundingBox BoundingBox() const;
  /// Empties every table and the properties.
  void Destroy();

  /// Appends a record and returns it; the reference holds until the table changes.
  ONX_Model_Object& AddObject(std::shared_ptr<ON_Object> object, int layerIndex = 0,
                              ON_wString name = {});
  /// Appends a layer with its index and a new id. Layers keep their addresses as the table grows.
  ON_Layer& AddLayer(ON_wString name);

  ON_3dmProperties m_properties;
  std::vector<ON_Material> m_material_table;
  std::deque<ON_Layer> m_layer_table;
  std::vector<ON_Group> m_group_table;
  std::vector<ONX_Model_Object> m_object_table;
  /// How many objects the last `Read` skipped.
  int m_unknown_object_count = 0;
};
