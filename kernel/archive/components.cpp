/*
 * Stores and loads the records around the geometry: layers, groups, materials with their textures,
 * and object attributes. Values that the classes do not keep are written as neutral constants and
 * skipped on reading, so that the fields behind them stay in place. Most readers take the fields
 * of the first version and then add later ones as the minor version allows. Object attributes come
 * in two layouts, fixed or tagged, and the version byte at their start decides which reader takes
 * over.
 */
#include "kernel/archive/components.h"

#include "kernel/archive/binary_archive.h"
#include "kernel/archive/chunk_codes.h"

ON_OBJECT_IMPLEMENT(ON_Layer, ON_Object, "95809813-e985-11d3-bfe5-0010830122f0");
ON_OBJECT_IMPLEMENT(ON_Group, ON_Object, "721d9f97-3645-44c4-8be6-b2cf697d25ce");
ON_OBJECT_IMPLEMENT(ON_Texture, ON_Object, "d6ff106d-329b-4f29-97e2-fd282a618020");
ON_OBJECT_IMPLEMENT(ON_Material, ON_Object, "60b5dbbc-e660-11d3-bfe4-0010830122f0");
ON_OBJECT_IMPLEMENT(ON_3dmObjectAttributes, ON_Object, "");

namespace {

using std::int32_t;
using std::uint8_t;

enum Mode : uint8_t { kNormal = 0, kHidden = 1, kLocked = 2 };

constexpr int32_t kNoIndex = -1;
// The highest tag whose field type readTaggedField knows. Raising it needs a matching case there,
// since tags without one are skipped as a single byte.
constexpr int kLastAttributeTag = 22;

// A line style that layers and attributes still reserve room for.
struct [[gnu::packed]] LineStyle {
  // Packing keeps the record at 2 + 2 + 8 + 8 = 20 bytes. With the usual alignment of doubles, 4
  // bytes of padding would come before the thickness and shift the fields behind the record.
  std::int16_t kinds[2] = {0, 0};
  double thickness = 0;
  double scale = 1;
};

using UuidPairs = std::vector<std::array<ON_UUID, 2>>;

// Expects an empty list, because it reads until the list has as many entries as the count. With
// two textures left over and a count of 3 it would read just one.
bool readTextures(ON_BinaryArchive& archive, std::vector<ON_Texture>& textures) {
  return archive.ReadVersionedChunk(1, 0, [&](int) {
    std::size_t count = 0;
    if (!archive.ReadCount(count, 1)) return false;
    while (textures.size() < count) {
      if (!archive.ReadObject(textures.emplace_back())) return false;
    }
    return true;
  });
}

}  // namespace

bool ON_Layer::Write(ON_BinaryArchive& archive) const {
  // One mode cannot hold both flags, so they are also written on their own. A hidden and locked
  // layer goes out as mode 2 with visible false and locked true behind it, and Read restores both
  // from those.
  const int32_t mode = m_visible ? kNormal : m_locked ? kLocked : kHidden;
  const int32_t level = kNoIndex, material = kNoIndex, lineType = kNoIndex;
  const double plotWeight = 0;
  const bool expanded = true;
  return archive.WriteVersion(1, 8) &&
         archive.WriteFields(mode, m_layer_index, level, material, 0, m_color, LineStyle(), m_name,
                             m_visible, lineType, ON_Color::Unset(), plotWeight, m_locked,
                             m_layer_id, m_parent_layer_id, expanded) &&
         archive.WriteVersionedChunk(1, 0, [&] { return archive.WriteCount(0); }) &&
         archive.WriteUuid(ON_nil_uuid);
}

bool ON_Layer::Read(ON_BinaryArchive& archive) {
  int minor = 0;
  int32_t mode = kNormal;
  if (!archive.ReadVersion(1, 8, minor) || !archive.ReadFields(mode, m_layer_index) ||
      !archive.IgnoreFields<int32_t, int32_t, int32_t>() || !archive.ReadFields(m_color) ||
      !archive.IgnoreFields<LineStyle>() || !archive.ReadFields(m_name)) {
    return false;
  }
  // These values stand for files too old to have separate flags; the reads below replace them
  // where the version has the fields.
  m_visible = mode != kHidden;
  m_locked = mode == kLocked;
  // Each line takes what one minor version added, so the order must stay. A file of minor version
  // 4 gives visibility and the locked flag and stops before the ids.
  return (minor < 1 || archive.ReadFields(m_visible)) &&
         (minor < 2 || archive.IgnoreFields<int32_t>()) &&
         (minor < 3 || archive.IgnoreFields<ON_Color, double>()) &&
         (minor < 4 || archive.ReadFields(m_locked)) &&
         (minor < 5 || archive.ReadFields(m_layer_id)) &&
         (minor < 6 || (archive.ReadFields(m_parent_layer_id) && archive.IgnoreFields<bool>())) &&
         (minor < 7 || archive.SkipChunk(chunk::kAnonymous));
}

bool ON_Group::Write(ON_BinaryArchive& archive) const {
  return archive.WriteVersion(1, 1) && archive.WriteFields(m_group_index, m_group_name, m_group_id);
}

// Files of minor version 0 have no id, and m_group_id then keeps the value it had.
bool ON_Group::Read(ON_BinaryArchive& archive) {
  int minor = 0;
  return archive.ReadVersion(1, 1, minor) && archive.ReadFields(m_group_index, m_group_name) &&
         (minor < 1 || archive.ReadFields(m_group_id));
}

bool ON_Texture::Read(ON_BinaryArchive& archive) {
  return archive.ReadVersionedChunk(1, 0, [&](int) {
    // Called before the fields and not after them: reading goes on as usual, and what is left in
    // the chunk behind the file name may then remain unread.
    archive.SkipRestOfChunk();
    return archive.IgnoreFields<ON_UUID, int32_t>() && archive.ReadFields(m_filename);
  });
}

bool ON_Material::Read(ON_BinaryArchive& archive) {
  // readTextures adds to the list until it is full, so textures from an earlier read must go
  // first.
  m_textures.clear();
  const bool newLayout = archive.FileVersion() >= 60;
  int minor = 0;
  if (!newLayout && !archive.ReadVersion(2, 0, minor)) return false;
  return archive.ReadVersionedChunk(1, 0, [&](int) {
    archive.SkipRestOfChunk();
    // The two layouts differ only up to here: newer files keep the identity in a chunk of its own,
    // older ones as plain fields. Either way the read then stands at the same fields.
    const bool identitySkipped = newLayout ? archive.SkipChunk(chunk::kAnonymous)
                                           : archive.IgnoreFields<ON_UUID, int32_t, ON_wString>();
    return identitySkipped &&
           archive.IgnoreFields<ON_UUID, std::array<ON_Color, 6>, std::array<double, 4>>() &&
           readTextures(archive, m_textures);
  });
}

bool ON_3dmObjectAttributes::Write(ON_BinaryArchive& archive) const {
  const int32_t material = kNoIndex, lineType = kNoIndex, wireDensity = 1, decoration = 0;
  const uint8_t fromLayer = 0, modelSpace = 0;
  const double plotWeight = 0;
  const ON_wString url;
  return archive.WriteVersion(1, 7) &&
         archive.WriteFields(m_uuid, m_layer_index, material, m_color, LineStyle(), wireDensity,
                             m_visible ? kNormal : kHidden, m_color_source, fromLayer, fromLayer,
                             m_name, url, m_groups, m_visible, UuidPairs(), decoration,
                             m_plot_color_source, m_plot_color, fromLayer, plotWeight, lineType,
                             modelSpace, UuidPairs()) &&
         archive.WriteVersionedChunk(1, 3,
                                     [&] { return archive.WriteFields(0, 0, true, true, false); });
}

// The version byte holds the major version in its upper four bits and the minor in its lower four:
// 23 gives 23 / 16 = 1 and 23 % 16 = 7, the fixed layout with all its known additions. The id and
// the layer index come first in both layouts.
bool ON_3dmObjectAttributes::Read(ON_BinaryArchive& archive) {
  uint8_t version = 0;
  if (!archive.ReadFields(version, m_uuid, m_layer_index)) return false;
  switch (version / 16) {
    case 1:
      return readFixedFields(archive, version % 16);
    case 2:
      return readTaggedFields(archive);
    default:
      return archive.Fail("object attributes are of an unknown version");
  }
}

bool ON_3dmObjectAttributes::readFixedFields(ON_BinaryArchive& archive, int minor) {
  // Minor versions above 7 may have added fields at the end, which are passed over.
  if (minor > 7) archive.SkipRestOfChunk();
  uint8_t mode = kNormal;
  if (!archive.ReadFields(m_material_index, m_color) ||
      !archive.IgnoreFields<LineStyle, int32_t>() || !archive.ReadFields(mode, m_color_source) ||
      !archive.IgnoreFields<uint8_t, uint8_t>() || !archive.ReadFields(m_name) ||
      !archive.IgnoreFields<ON_wString>()) {
    return false;
  }
  // Only the lower four bits hold the mode, so 17 still means hidden. A locked object counts as
  // visible.
  m_visible = mode % 16 != kHidden;
  return (minor < 1 || archive.ReadFields(m_groups)) &&
         (minor < 2 || archive.ReadFields(m_visible)) &&
         (minor < 3 || archive.IgnoreFields<UuidPairs>()) &&
         (minor < 4 || (archive.IgnoreFields<int32_t>() &&
                        archive.ReadFields(m_plot_color_source, m_plot_color) &&
                        archive.IgnoreFields<uint8_t, double>())) &&
         (minor < 5 || archive.IgnoreFields<int32_t>()) &&
         (minor < 6 || archive.IgnoreFields<uint8_t, UuidPairs>()) &&
         (minor < 7 || archive.SkipChunk(chunk::kAnonymous));
}

bool ON_3dmObjectAttributes::readTaggedFields(ON_BinaryArchive& archive) {
  // A field has no length, so nothing behind an unknown tag can be read.
  archive.SkipRestOfChunk();
  // Tag 0 ends the list. A tag above the last known one ends it too, without an error, and the
  // fields read so far are kept. Fields that are not in the file keep their values, and running
  // out of data before an end tag is a failure.
  for (uint8_t tag = 0; archive.ReadFields(tag);) {
    if (tag == 0 || tag > kLastAttributeTag) return true;
    if (!readTaggedField(archive, tag)) return false;
  }
  return false;
}

// Each case must take in exactly the bytes of its field, even for a value nobody keeps, or the
// next tag would be read from the middle of a field.
bool ON_3dmObjectAttributes::readTaggedField(ON_BinaryArchive& archive, int tag) {
  switch (tag) {
    case 1:
      return archive.ReadFields(m_name);
    case 2:
      return archive.IgnoreFields<ON_wString>();
    case 3:
    case 10:
    case 22:
      return archive.IgnoreFields<int32_t>();
    case 4:
      return archive.ReadFields(m_material_index);
    case 5:
      return archive.SkipChunk(chunk::kAnonymous);
    case 6:
      return archive.ReadFields(m_color);
    case 7:
      return archive.ReadFields(m_plot_color);
    case 8:
      return archive.IgnoreFields<double>();
    case 11:
      return archive.ReadFields(m_visible);
    case 13:
      return archive.ReadFields(m_color_source);
    case 14:
      return archive.ReadFields(m_plot_color_source);
    case 18:
      return archive.ReadFields(m_groups);
    case 20:
      return archive.IgnoreFields<ON_UUID>();
    case 21:
      return archive.IgnoreFields<UuidPairs>();
    // Tags 9, 12, 15, 16, 17 and 19 arrive here, each with a field of one byte.
    default:
      return archive.IgnoreFields<uint8_t>();
  }
}
