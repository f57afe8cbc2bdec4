#pragma once

#include <QDateTime>
#include <QString>
#include <string>
#include <vector>

#include "casefile/objects/case_object.h"
#include "kernel/archive/object.h"
#include "kernel/archive/point.h"

class oxaDocument;

/// Where the slice views stood when a note was written. Filled by the planning, which knows the
/// views.
struct oxaSliceInfo {
  static constexpr std::int32_t kRecordVersion = 2;

  /// The document's slice-view mode; 1 while the coronal view shows the panorama.
  std::int32_t sliceViewMode = 0;
  /// Of the note's marker, once it has one.
  ON_UUID markerId = {};
  /// Along the panoramic curve of the sagittal view; -1 without one.
  double panoramaSlicePosition = -1;
  std::int32_t coronalSlice = 0;
  std::int32_t axialSlice = 0;
  std::int32_t sagittalSlice = 0;
  ON_3dPoint crossingPoint = {};
  ON_3dPoint sagittalNormal = {};
  ON_3dPoint coronalNormal = {};
  ON_3dPoint axialNormal = {};

  bool Write(ON_BinaryArchive& archive) const;
  /// Version 1 lacks the four points, which then stay as they are.
  bool Read(ON_BinaryArchive& archive);
};

/// One entry of a note's thread.
struct oxaComment {
  static constexpr std::int32_t kRecordVersion = 1;

  ON_UUID id = ON_CreateUuid();
  /// In UTC, to the second.
  QDateTime creationDate;
  QString creator;
  QString text;

  QDateTime getDate() const { return creationDate.toLocalTime(); }

  bool Write(ON_BinaryArchive& archive) const;
  /// A record without a date gets the time of reading.
  bool Read(ON_BinaryArchive& archive);
};

/// A remark that a user pins to a point of the case: its keywords, a status, a thread of comments
/// (the first is the description) and how the four views looked when it was written. It is shown
/// by a marker, a sphere that the planning makes and that is not part of the model.
///
/// The record keeps dates to the second. Any field that is short or damaged fails the read.
class oxaNote : public ON_Geometry, public CaseObject {
  ON_OBJECT_DECLARE(oxaNote);

  static constexpr std::int32_t kRecordVersion = 6;

  /// An empty note with a new id, for reading.
  oxaNote();
  /// A new note with status 0; an empty creator becomes "Anonymous". `now` is the moment of
  /// writing, to the second. The views' state is captured by the planning.
  oxaNote(const QString& creator, const QString& keywords, const QDateTime& now);
  /// Shares the marker and keeps the id.
  oxaNote(const oxaNote&) = default;
  oxaNote& operator=(const oxaNote&) = default;

  QDateTime creationDate;
  QString creator;
  QString keywords;
  /// 0 requires attention, 1 in progress, 2 solved, 3 a name that was not recognised.
  std::int32_t status = 0;
  /// Shown in the views, not owned and never stored; null until the planning makes it.
  oxaPolyData* marker = nullptr;
  /// Oldest first; the first is the description.
  std::vector<oxaComment> comments;
  /// Of the 3-D, coronal, axial and sagittal views, as `getCameraState` writes them.
  std::vector<std::string> cameraStates;
  oxaSliceInfo sliceInfo;
  /// Where the marker sits, in millimetres.
  ON_3dPoint position = ON_UNSET_POINT;
  /// Only passed on from record to record.
  ON_3dPoint reservedPoint = ON_UNSET_POINT;
  /// The layer of the version that was current at the writing.
  std::int32_t versionLayerIndex = 0;
  ON_UUID id = ON_CreateUuid();

  void setPosition(double x, double y, double z) { position = ON_3dPoint(x, y, z); }
  /// Appends; an empty creator stays empty.
  void addComment(const QString& author, const QString& text, const QDateTime& now);
  /// Empty outside the list.
  QString commentText(int index) const;
  QString lastCommentText() const { return commentText(static_cast<int>(comments.size()) - 1); }
  QString getStatusName() const;
  /// False, with the status 3, for a name that is no status.
  bool setStatusFromName(const QString& name);
  QDateTime getDate() const { return creationDate.toLocalTime(); }
  /// Takes every user string of the version's layer as its own.
  void copyVersionStrings(const ON_Object& layer);

  ON_UUID ModelObjectId() const override { return id; }
  bool IsValid(ON_TextLog* = nullptr) const override { return true; }
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

  bool standsFor(const ON_UUID& other) const override {
    return !other.isNil() && other == sliceInfo.markerId;
  }
  bool isSharedByVersions() const override { return true; }
};

/// The notes of the case, of every version, in the order of the model.
std::vector<oxaNote*> getNotes(const oxaDocument& model);

/// Dates as a note's record keeps them: ISO 8601 in UTC, to the second.
QString noteDateText(const QDateTime& date);
