/*
 * Stores case notes in the archive and reads them back, along with their comment threads and the
 * slice positions at which they were written. A note's record nests the other two, and each of the
 * three begins with its own version number, so the layouts can grow separately. Fields carry no
 * tags: reading must follow the order of writing exactly, and later additions are read only from
 * the version that introduced them. Dates travel as UTC text, texts as UTF-16 and camera states as
 * narrow strings.
 */
#include "casefile/objects/note.h"

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "casefile/texts/archive_text.h"
#include "kernel/archive/binary_archive.h"
#include "support/texts/status_names.h"

ON_OBJECT_IMPLEMENT(oxaNote, ON_Geometry, "89962593-9EB3-4a7a-9151-CDB8D3C43304");

namespace {

// The least that a comment's record takes: version, id and three empty texts.
constexpr std::size_t kSmallestComment = 4 + 16 + 3 * 4;

bool writeText(ON_BinaryArchive& archive, const QString& text) {
  // The temporary UTF-16 string lives until the end of the statement, so the view on it stays
  // valid during the call.
  return archive.WriteString(std::u16string_view(text.toStdU16String()));
}

bool readText(ON_BinaryArchive& archive, QString& text) {
  ON_wString stored;
  if (!archive.ReadString(stored)) return false;
  text = toQString(stored);
  return true;
}

QDateTime parseDate(const QString& text) { return QDateTime::fromString(text, Qt::ISODate); }

QString damagedNote() {
  return QCoreApplication::translate("Message", "A note of the case is damaged.");
}

}  // namespace

// An instant of 14:30:05.750 at UTC+2 becomes 12:30:05 with a trailing Z; an invalid date gives an
// empty text.
QString noteDateText(const QDateTime& date) { return date.toUTC().toString(Qt::ISODate); }

// --- oxaSliceInfo ---

bool oxaSliceInfo::Write(ON_BinaryArchive& archive) const {
  return archive.WriteFields(kRecordVersion, sliceViewMode, markerId, panoramaSlicePosition,
                             coronalSlice, axialSlice, sagittalSlice, crossingPoint, sagittalNormal,
                             coronalNormal, axialNormal);
}

bool oxaSliceInfo::Read(ON_BinaryArchive& archive) {
  std::int32_t version = 0;
  return archive.ReadFields(version, sliceViewMode, markerId, panoramaSlicePosition, coronalSlice,
                            axialSlice, sagittalSlice) &&
         (version < 2 ||
          archive.ReadFields(crossingPoint, sagittalNormal, coronalNormal, axialNormal));
}

// --- oxaComment ---

bool oxaComment::Write(ON_BinaryArchive& archive) const {
  return archive.WriteFields(kRecordVersion, id) &&
         writeText(archive, noteDateText(creationDate)) && writeText(archive, creator) &&
         writeText(archive, text);
}

bool oxaComment::Read(ON_BinaryArchive& archive) {
  std::int32_t version = 0;
  QString date;
  if (!archive.ReadFields(version, id) || !readText(archive, date) || !readText(archive, creator) ||
      !readText(archive, text))
    return false;
  // Only an empty text, which is how an invalid date is written, is replaced by the time of
  // reading; other text that does not parse leaves an invalid date, and the read still succeeds.
  creationDate = date.isEmpty() ? QDateTime::currentDateTimeUtc() : parseDate(date);
  return true;
}

// --- oxaNote ---

oxaNote::oxaNote() = default;

oxaNote::oxaNote(const QString& author, const QString& words, const QDateTime& now)
    : creationDate(now.toUTC()),
      creator(author.isEmpty() ? QStringLiteral("Anonymous") : author),
      keywords(words) {}

void oxaNote::addComment(const QString& author, const QString& text, const QDateTime& now) {
  // The id is left to its default initializer, so each comment gets a fresh one.
  comments.push_back({.creationDate = now.toUTC(), .creator = author, .text = text});
}

QString oxaNote::commentText(int index) const {
  // Also catches the -1 that lastCommentText passes for an empty thread.
  if (index < 0 || index >= static_cast<int>(comments.size())) return {};
  return comments[index].text;
}

QString oxaNote::getStatusName() const { return getCaseStatusName(status); }

bool oxaNote::setStatusFromName(const QString& name) {
  status = caseStatusFromName(name);
  return status != kUnknownStatus;
}

void oxaNote::copyVersionStrings(const ON_Object& layer) {
  for (const ON_UserString& entry : layer.UserStrings())
    SetUserString(entry.m_key, entry.m_string_value);
}

bool oxaNote::Write(ON_BinaryArchive& archive) const {
  // The status is written as a name here and as a number after the slice state; on reading, the
  // number wins.
  if (!archive.WriteInt(kRecordVersion) || !writeText(archive, noteDateText(creationDate)) ||
      !writeText(archive, creator) || !writeText(archive, keywords) ||
      !writeText(archive, getStatusName()) || !archive.WriteInt(versionLayerIndex) ||
      !archive.WriteCount(cameraStates.size()))
    return false;
  for (const std::string& state : cameraStates) {
    if (!archive.WriteString(std::string_view(state))) return false;
  }
  if (!archive.WriteFields(position, reservedPoint, id) || !sliceInfo.Write(archive) ||
      !archive.WriteInt(status) || !archive.WriteCount(comments.size()))
    return false;
  for (const oxaComment& comment : comments) {
    if (!comment.Write(archive)) return false;
  }
  return true;
}

bool oxaNote::Read(ON_BinaryArchive& archive) {
  std::int32_t version = 0;
  QString date, statusName;
  if (!archive.ReadInt(version) || !readText(archive, date) || !readText(archive, creator) ||
      !readText(archive, keywords) || !readText(archive, statusName))
    return false;
  creationDate = parseDate(date);
  setStatusFromName(statusName);
  if (version >= 2) {
    std::size_t count = 0;
    if (!archive.ReadInt(versionLayerIndex) || !archive.ReadCount(count, 4)) return false;
    cameraStates.clear();
    for (std::size_t i = 0; i < count; ++i) {
      ON_String state;
      if (!archive.ReadString(state)) return false;
      // Empty states are dropped, so four stored with one empty come back as three.
      if (!state.empty()) cameraStates.push_back(std::move(state));
    }
  }
  // Fields that a record is too old to hold keep their present values: a version 4 record gives
  // the points and the id, leaves sliceInfo alone and has its status from the name.
  if (version >= 3 && !archive.ReadFields(position, reservedPoint)) return false;
  if (version >= 4 && !archive.ReadUuid(id)) return false;
  if (version >= 5 && !sliceInfo.Read(archive)) return false;
  if (version >= 6 && !archive.ReadInt(status)) return false;
  std::size_t count = 0;
  if (!archive.ReadCount(count, kSmallestComment)) return false;
  // Comments are gathered aside, so a damaged one leaves the former thread in place, although the
  // fields above have been replaced by then.
  std::vector<oxaComment> read(count);
  for (oxaComment& comment : read) {
    comment.creationDate = {};
    if (!comment.Read(archive)) return archive.Fail(damagedNote().toStdString());
  }
  comments = std::move(read);
  // A later release may have appended fields.
  if (version > kRecordVersion) archive.SkipRestOfChunk();
  return true;
}

std::vector<oxaNote*> getNotes(const oxaDocument& model) {
  return model.objectsOf<oxaNote>(Scope::AllVersions);
}
