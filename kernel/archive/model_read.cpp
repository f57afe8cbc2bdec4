/*
 * Reads a 3dm file into a model in three steps: the header, the tables, the end mark. Damage
 * inside a record or table is reported and reading goes on with the next one, while a fault in the
 * header or in the sequence of tables ends it. The reader remembers the first error and whether
 * all was sound, and read() returns the latter. Both public overloads empty the model first.
 */
#include <charconv>
#include <ctime>
#include <set>

#include "kernel/archive/archive_storage.h"
#include "kernel/archive/chunk_codes.h"
#include "kernel/archive/model.h"

namespace {

// No checksum covers a chunk's code or length, so damage there shows only in the structure:
// whatever every writer puts in a place is required in that place.
class ModelReader {
 public:
  ModelReader(ON_BinaryArchive& archive, ONX_Model& model, ON_TextLog* log)
      : m_archive(archive), m_model(model), m_log(log) {}

  // Runs the steps in file order, each only if the one before succeeded. readTables returns true
  // when it reaches the end mark, even past damaged tables, so the file size is still checked
  // then. As report has taken the errors out of the archive, the first is handed back to it at the
  // end.
  bool read() {
    report(readStart() && readTables() && readEnd());
    if (!m_firstError.empty()) m_archive.Fail(m_firstError);
    return m_sound;
  }

 private:
  using RecordReader = std::function<bool(std::uint32_t code)>;

  // Logs a failure and marks the whole read as unsound. Callers in the loops ignore the result,
  // which is how reading continues after damage; m_sound never returns to true.
  bool report(bool succeeded) {
    if (succeeded) return true;
    const std::string error = m_archive.TakeError();
    if (m_firstError.empty()) m_firstError = error;
    return m_sound = ON_Invalid(m_log, "Error reading the 3dm file: " + error);
  }

  bool readStart() {
    constexpr std::string_view signature = "3D Geometry File Format ";
    std::array<char, 32> header{};
    if (m_archive.BytesLeft() < header.size() || !m_archive.ReadFields(header) ||
        !std::string_view(header.data(), header.size()).starts_with(signature)) {
      return m_archive.Fail("this is not a 3dm file");
    }
    // The signature takes 24 of the 32 bytes, and the version stands right-aligned in the other 8,
    // so the blanks before it are passed over: seven blanks and a 4 give 4, six blanks and 50 give
    // 50.
    const auto digits = std::find_if(header.begin() + signature.size(), header.end(),
                                     [](char c) { return c != ' '; });
    // If no digits follow, from_chars leaves the 0 in place, which the set below does not hold, so
    // the file is refused.
    int version = 0;
    std::from_chars(digits, header.end(), version);
    if (!std::set{4, 5, 50, 60, 70, 80}.contains(version)) {
      return m_archive.Fail("this version of the 3dm format cannot be read");
    }
    m_archive.SetFileVersion(version);
    return m_archive.SkipChunk(chunk::kComment);
  }

  bool readTables() {
    // The tables that a file must have. Each is taken out of the map when it is met, so whatever
    // is left at the end mark is missing.
    std::map<std::uint32_t, RecordReader> pending{
        {chunk::kPropertiesTable, [this](std::uint32_t code) { return readProperty(code); }},
        {chunk::kMaterialTable,
         [this](auto) { return readComponent(chunk::kMaterialRecord, m_model.m_material_table); }},
        {chunk::kLayerTable,
         [this](auto) { return readComponent(chunk::kLayerRecord, m_model.m_layer_table); }},
        {chunk::kGroupTable,
         [this](auto) { return readComponent(chunk::kGroupRecord, m_model.m_group_table); }},
        {chunk::kObjectTable, [this](auto) { return readObjectRecord(); }}};

    std::set<std::uint32_t> done;
    // Tables may come in any order. Those that are not in the map are skipped, and as they are not
    // entered in done, they may also repeat.
    while (const auto code = m_archive.PeekChunkCode()) {
      if (code == chunk::kEndOfFile) return pending.empty() || m_archive.Fail("a table is missing");
      if (done.contains(*code)) return m_archive.Fail("a table is repeated");
      if (const auto table = pending.extract(*code)) {
        // The outcome is not examined, so a damaged table still counts as met and the tables after
        // it are read too.
        report(readTable(*code, table.mapped()));
        done.insert(*code);
      } else if (!m_archive.SkipChunk(*code)) {
        return false;
      }
    }
    return m_archive.Fail("the file is cut off");
  }

  bool readTable(std::uint32_t table, const RecordReader& readRecord) {
    return m_archive.ReadChunk(table, [&] {
      // The loop also stops where no further code can be read; the end mark is then asked for all
      // the same, and its absence is an error of the table.
      for (auto code = m_archive.PeekChunkCode(); code && code != chunk::kEndOfTable;
           code = m_archive.PeekChunkCode()) {
        report(readRecord(*code));
      }
      return m_archive.SkipChunk(chunk::kEndOfTable);
    });
  }

  bool readEnd() {
    // The zero matters: before version 50 just 4 of the 8 bytes are read, and the others must not
    // hold garbage.
    std::uint64_t size = 0;
    const std::size_t width = m_archive.FileVersion() >= 50 ? 8 : 4;
    return m_archive.ReadChunk(chunk::kEndOfFile, [&] {
      // The stored size counts the end mark itself, so it is compared after that chunk has been
      // read to its end.
      return m_archive.ReadBytes(&size, width);
    }) && (size == m_archive.CurrentPosition() || m_archive.Fail("the file has the wrong size"));
  }

  bool readTime(std::chrono::sys_seconds& time) {
    std::tm t{};
    if (!m_archive.ReadFields(t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year,
                              t.tm_wday, t.tm_yday)) {
      return false;
    }
    // The fields are those of std::tm in UTC, with months from 0 and years from 1900. timegm works
    // from the date and the time of day and ignores the stored weekday and day of the year.
    time = std::chrono::sys_seconds(std::chrono::seconds(timegm(&t)));
    return true;
  }

  bool readProperty(std::uint32_t code) {
    ON_3dmProperties& properties = m_model.m_properties;
    ON_3dmRevisionHistory& history = properties.m_revision_history;
    // Each property read here starts with a version, followed by its own fields. Fields after the
    // ones named are left unread, such as the visibility and window that writeProperties puts
    // behind the notes.
    const auto record = [&](const ON_BinaryArchive::Body& fields) {
      int minor = 0;
      return m_archive.ReadChunk(code,
                                 [&] { return m_archive.ReadVersion(1, 0, minor) && fields(); });
    };
    switch (code) {
      case chunk::kRevisionHistory:
        return record([&] {
          return m_archive.ReadFields(history.m_created_by) && readTime(history.m_create_time) &&
                 m_archive.ReadFields(history.m_last_edited_by) &&
                 readTime(history.m_last_edit_time) &&
                 m_archive.ReadFields(history.m_revision_count);
        });
      case chunk::kNotes:
        return record([&] {
          return m_archive.IgnoreFields<std::int32_t>() && m_archive.ReadFields(properties.m_notes);
        });
      case chunk::kApplication:
        return record([&] {
          return m_archive.ReadFields(properties.m_application_name, properties.m_application_url,
                                      properties.m_application_details);
        });
      default:
        return m_archive.SkipChunk(code);
    }
  }

  // Objects refer to components by position, so a damaged one leaves a blank in its place.
  bool readComponent(std::uint32_t code, auto& table) {
    // The code has to be looked at before ReadChunk moves on. A damaged layer 1 of three leaves a
    // blank at 1, so that layer 2 stays at 2; a chunk of another kind gets no blank, as it never
    // held a position.
    const bool expected = m_archive.PeekChunkCode() == code;
    typename std::remove_reference_t<decltype(table)>::value_type component;
    const bool read = m_archive.ReadChunk(code, [&] { return m_archive.ReadObject(component); });
    if (read) {
      table.push_back(std::move(component));
    } else if (expected) {
      table.emplace_back();
    }
    return read;
  }

  bool readObjectRecord() {
    std::unique_ptr<ON_Object> object;
    ON_3dmObjectAttributes attributes;
    const bool read = m_archive.ReadChunk(chunk::kObjectRecord, [&] {
      return m_archive.SkipChunk(chunk::kObjectType) && m_archive.ReadObject(object) &&
             m_archive.ReadChunk(chunk::kAttributes, [&] { return attributes.Read(m_archive); }) &&
             readRestOfObjectRecord(attributes);
    });
    // Damage and an unknown class are told apart here: a record that was read well but gave no
    // object is counted and skipped, and the file still passes as sound.
    if (!read) return false;
    if (object) {
      m_model.m_object_table.push_back({std::move(object), std::move(attributes)});
    } else {
      ++m_model.m_unknown_object_count;
      if (m_log) m_log->PrintLine("Skipped an object of an unknown class.");
    }
    return true;
  }

  bool readRestOfObjectRecord(ON_3dmObjectAttributes& attributes) {
    // Between the attributes and the end mark, a record may hold chunks in any number, the
    // attributes' user data among them. Others are passed over with a check.
    for (auto code = m_archive.PeekChunkCode(); code && code != chunk::kObjectEnd;
         code = m_archive.PeekChunkCode()) {
      const bool read =
          code == chunk::kAttributesUserData
              ? m_archive.ReadChunk(*code, [&] { return m_archive.ReadUserData(attributes); })
              : skipUnlessUserData(*code);
      if (!read) return false;
    }
    return m_archive.SkipChunk(chunk::kObjectEnd);
  }

  // User data under a code that is not its own would otherwise vanish without a word.
  bool skipUnlessUserData(std::uint32_t code) {
    // A short chunk has no body to look into.
    if (code & chunk::kShortBit) return m_archive.SkipChunk(code);
    return m_archive.ReadChunk(code, [&] {
      m_archive.SkipRestOfChunk();
      // The record fails if this chunk is user data itself, or if user data shows up once the rest
      // of the chunk is skipped.
      return (code != chunk::kUserData && m_archive.PeekChunkCode() != chunk::kUserData) ||
             m_archive.Fail("an object's attributes are damaged");
    });
  }

  ON_BinaryArchive& m_archive;
  ONX_Model& m_model;
  ON_TextLog* m_log;
  bool m_sound = true;
  std::string m_firstError;
};

}  // namespace

bool ONX_Model::Read(ON_BinaryArchive& archive, ON_TextLog* log) {
  // The tables are appended to and the skipped objects counted up, so both must start empty.
  Destroy();
  return ModelReader(archive, *this, log).read();
}

bool ONX_Model::Read(const std::filesystem::path& path, ON_TextLog* log) {
  ON_BinaryFile file(path, ON_BinaryFile::Mode::read3dm);
  if (file.IsOpen()) return Read(file, log);
  // A file that cannot be opened also leaves the model empty, not with its former content.
  Destroy();
  return ON_Invalid(log, "Error opening the 3dm file: " + file.Error());
}
