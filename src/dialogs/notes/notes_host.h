#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "kernel/base/vertex.h"
#include "support/commands/command_sink.h"

/// A note as the notes dialog lists it. Dates are local.
struct NoteRow {
  ON_UUID id = {};
  QString keywords;
  QString creator;
  QDateTime date;
  /// 0 to 2, or 3 for a name that was not recognised.
  int status = 0;
};

struct NoteCommentRow {
  QString creator;
  QDateTime date;
  QString text;
};

/// What the notes dialog asks of the open case, besides sending its commands. Notes are known by
/// their ids alone, which stay valid after a delete or its undo.
class INotesHost : public ICommandSink {
 public:
  /// In the order of the case.
  virtual std::vector<NoteRow> noteRows() const = 0;
  /// Oldest first; none for an id that is no note.
  virtual std::vector<NoteCommentRow> noteComments(const ON_UUID& note) const = 0;
  /// Not where the shell is connected and the case belongs to another user.
  virtual bool mayCreateNotes() const = 0;
  /// 0 opens the case for viewing only.
  virtual int openMode() const = 0;
  virtual bool isNoteMovementAllowed() const = 0;
  virtual std::optional<Point3d> sliceCrossing() const = 0;
  /// Records a new note with its description at the point and shows it; the nil id when there is
  /// no case to hold it.
  virtual ON_UUID createNote(const QString& keywords, const QString& description,
                             const Point3d& point) = 0;
  /// False for an id that is no note.
  virtual bool addComment(const ON_UUID& note, const QString& text) = 0;
  /// 1 for the first note of the case; 0 for an id that is no note.
  virtual int noteNumber(const ON_UUID& note) const = 0;
  /// Waits, with the event loop running, for a point clicked in a slice view. None when the pick
  /// was cancelled.
  virtual std::optional<Point3d> pickPoint() = 0;
  /// Ends a running `pickPoint` without a point.
  virtual void cancelPick() = 0;

 protected:
  ~INotesHost() = default;
};
