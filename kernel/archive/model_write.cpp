/*
 * Writes a model as a version 4 file: header and comment, then the fixed sequence of tables, then
 * an end mark that holds the file size. The steps are chained with && or all_of, so the first
 * failure stops the writing and its error stays with the archive. The layouts must match what the
 * reader in model_read.cpp expects, field for field. Units and tolerances are constants here and
 * do not come from the model.
 */
#include <ctime>
#include <numbers>

#include "kernel/archive/archive_storage.h"
#include "kernel/archive/chunk_codes.h"
#include "kernel/archive/model.h"

namespace {

bool writeStart(ON_BinaryArchive& archive, std::string_view comment) {
  // Exactly 32 characters, the length that the reader takes as header: 24 of signature, then the
  // version right-aligned in 8. Dropping a blank would shift all that follows.
  constexpr std::string_view header = "3D Geometry File Format        4";
  return archive.WriteBytes(header.data(), header.size()) &&
         archive.WriteChunk(chunk::kComment, [&] {
           return archive.WriteBytes(comment.data(), comment.size()) &&
                  archive.WriteFields('\x1A', '\0');
         });
}

// Splits a time into UTC fields in the order in which readTime takes them. The start of 1970 gives
// 0, 0, 0, 1, 0, 70, 4, 0: day 1 of month 0, year 70 after 1900, a Thursday, day 0 of the year.
std::array<std::int32_t, 8> storedTime(std::chrono::sys_seconds time) {
  const std::time_t seconds = time.time_since_epoch().count();
  std::tm t{};
  gmtime_r(&seconds, &t);
  return {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year, t.tm_wday, t.tm_yday};
}

bool writeProperties(ON_BinaryArchive& archive, const ON_3dmProperties& properties) {
  // Puts version 1.0 before the fields, which readProperty checks before it reads them.
  const auto record = [&](std::uint32_t code, const auto&... fields) {
    return archive.WriteChunk(
        code, [&] { return archive.WriteVersion(1, 0) && archive.WriteFields(fields...); });
  };
  const ON_3dmRevisionHistory& history = properties.m_revision_history;
  // The notes are marked visible just when there are any.
  const std::int32_t isHtml = 0, isVisible = !properties.m_notes.empty();
  const std::array<std::int32_t, 4> window{};
  return archive.WriteShortChunk(chunk::kWriterRelease, chunk::kWrittenRelease) &&
         record(chunk::kRevisionHistory, history.m_created_by, storedTime(history.m_create_time),
                history.m_last_edited_by, storedTime(history.m_last_edit_time),
                history.m_revision_count) &&
         record(chunk::kNotes, isHtml, properties.m_notes, isVisible, window) &&
         record(chunk::kApplication, properties.m_application_name, properties.m_application_url,
                properties.m_application_details);
}

bool writeUnits(ON_BinaryArchive& archive) {
  const std::int32_t version = 102, millimetres = 2, decimal = 0, digitsShown = 3;
  // The angle tolerance is one degree in radians; the length tolerance is in the file's unit, so a
  // thousandth of a millimetre.
  const double lengthTolerance = 0.001, angleTolerance = std::numbers::pi / 180;
  const double relativeTolerance = 0.01, customScale = 1;
  return archive.WriteChunk(chunk::kUnits, [&] {
    return archive.WriteFields(version, millimetres, lengthTolerance, angleTolerance,
                               relativeTolerance, decimal, digitsShown, customScale, ON_wString());
  });
}

bool writeComponents(ON_BinaryArchive& archive, std::uint32_t recordCode, const auto& table) {
  // Blank components are written as well, since leaving one out would move those behind it to
  // other positions, by which objects refer to them.
  return std::ranges::all_of(table, [&](const ON_Object& component) {
    return archive.WriteChunk(recordCode, [&] { return archive.WriteObject(component); });
  });
}

bool writeObjectRecord(ON_BinaryArchive& archive, const ONX_Model_Object& record) {
  // A record without an object is left out and counts as success, so the written table can be
  // shorter than the one in memory.
  if (!record.m_object) return true;
  const ON_3dmObjectAttributes& attributes = record.m_attributes;
  return archive.WriteChunk(chunk::kObjectRecord, [&] {
    // The order is that of readObjectRecord: type, object, attributes, optional user data, end
    // mark. The user data chunk is omitted when the attributes have none, which the reader allows.
    return archive.WriteShortChunk(chunk::kObjectType, record.m_object->ObjectType()) &&
           archive.WriteObject(*record.m_object) &&
           archive.WriteChunk(chunk::kAttributes, [&] { return attributes.Write(archive); }) &&
           (attributes.UserData().empty() ||
            archive.WriteChunk(chunk::kAttributesUserData,
                               [&] { return archive.WriteUserData(attributes); })) &&
           archive.WriteShortChunk(chunk::kObjectEnd);
  });
}

bool writeRecords(ON_BinaryArchive& archive, const ONX_Model& model, std::uint32_t table) {
  switch (table) {
    case chunk::kPropertiesTable:
      return writeProperties(archive, model.m_properties);
    case chunk::kSettingsTable:
      return writeUnits(archive);
    case chunk::kLayerTable:
      return writeComponents(archive, chunk::kLayerRecord, model.m_layer_table);
    case chunk::kGroupTable:
      return writeComponents(archive, chunk::kGroupRecord, model.m_group_table);
    case chunk::kObjectTable:
      return std::ranges::all_of(model.m_object_table,
                                 [&](auto& record) { return writeObjectRecord(archive, record); });
    // A table without a case has no records to write; returning true lets writeTables still close
    // it with its end mark.
    default:
      return true;
  }
}

// Other readers insist on every table, in this order, even if it is empty.
bool writeTables(ON_BinaryArchive& archive, const ONX_Model& model) {
  using namespace chunk;
  constexpr std::uint32_t tables[] = {kPropertiesTable,
                                      kSettingsTable,
                                      kBitmapTable,
                                      kTextureMappingTable,
                                      kMaterialTable,
                                      kLineTypeTable,
                                      kLayerTable,
                                      kGroupTable,
                                      kFontTable,
                                      kDimensionStyleTable,
                                      kLightTable,
                                      kHatchPatternTable,
                                      kInstanceDefinitionTable,
                                      kObjectTable,
                                      kHistoryTable};
  // The end mark goes inside the table's chunk, behind the records. An empty table thus consists
  // of the end mark alone.
  return std::ranges::all_of(tables, [&](std::uint32_t table) {
    return archive.WriteChunk(table, [&] {
      return writeRecords(archive, model, table) && archive.WriteShortChunk(kEndOfTable);
    });
  });
}

bool writeEnd(ON_BinaryArchive& archive) {
  return archive.WriteChunk(chunk::kEndOfFile, [&] {
    // Inside the body, the position is where the size itself is about to go, so its own 4 bytes
    // are added. If the body starts at 1000, the value is 1004, which is the position that readEnd
    // compares with.
    return archive.WriteFields(static_cast<std::uint32_t>(archive.CurrentPosition() + 4));
  });
}

}  // namespace

bool ONX_Model::Write(ON_BinaryArchive& archive, std::string_view comment, ON_TextLog* log) {
  // Writing therefore changes the model: indices and duplicate ids may be replaced even if the
  // write then fails.
  Polish();
  return (writeStart(archive, comment) && writeTables(archive, *this) && writeEnd(archive)) ||
         ON_Invalid(log, archive.Error());
}

bool ONX_Model::Write(const std::filesystem::path& path, std::string_view comment,
                      ON_TextLog* log) {
  ON_BinaryFile file(path, ON_BinaryFile::Mode::write3dm);
  // The inner call gets no log, so that a failure is printed once, here. Commit comes last and is
  // reached only after a complete write, which is what spares a file already at the path.
  return (file.IsOpen() && Write(file, comment) && file.Commit()) || ON_Invalid(log, file.Error());
}
