#pragma once

#include "kernel/archive/color.h"
#include "kernel/archive/object.h"

// What a model's tables hold beside its objects.

class ON_Layer : public ON_Object {
  ON_OBJECT_DECLARE(ON_Layer);

  ON_UUID ModelObjectId() const override { return m_layer_id; }
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

  /// The layer's position in its table.
  std::int32_t m_layer_index = -1;
  ON_UUID m_layer_id;
  ON_UUID m_parent_layer_id;
  ON_wString m_name;
  ON_Color m_color;
  bool m_visible = true;
  bool m_locked = false;
};

class ON_Group : public ON_Object {
  ON_OBJECT_DECLARE(ON_Group);

  ON_UUID ModelObjectId() const override { return m_group_id; }
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

  /// The group's position in its table.
  std::int32_t m_group_index = -1;
  ON_UUID m_group_id;
  ON_wString m_group_name;
};

/// The picture file of a material. It is read and never written.
class ON_Texture : public ON_Object {
  ON_OBJECT_DECLARE(ON_Texture);

  bool Read(ON_BinaryArchive& archive) override;

  ON_wString m_filename;
};

/// A material, as far as its textures. It is read and never written.
class ON_Material : public ON_Object {
  ON_OBJECT_DECLARE(ON_Material);

  bool Read(ON_BinaryArchive& archive) override;

  std::vector<ON_Texture> m_textures;
};

namespace ON {

enum color_source : std::uint8_t {
  color_from_layer = 0,
  color_from_object = 1,
  color_from_parent = 3,
};

}  // namespace ON

/// What a model knows about an object. Its user strings are a list apart from the object's own.
class ON_3dmObjectAttributes : public ON_Object {
  ON_OBJECT_DECLARE(ON_3dmObjectAttributes);

  /// The material index is not written, as materials are not.
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

  ON_UUID m_uuid;
  ON_wString m_name;
  std::int32_t m_layer_index = 0;
  std::int32_t m_material_index = -1;
  std::vector<std::int32_t> m_groups;
  ON_Color m_color;
  ON::color_source m_color_source = ON::color_from_layer;
  ON_Color m_plot_color;
  ON::color_source m_plot_color_source = ON::color_from_layer;
  bool m_visible = true;

 private:
  bool readFixedFields(ON_BinaryArchive& archive, int minor);
  bool readTaggedFields(ON_BinaryArchive& archive);
  bool readTaggedField(ON_BinaryArchive& archive, int tag);
};
