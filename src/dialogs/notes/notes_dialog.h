#pragma once

#include <QDialog>
#include <functional>

#include "dialogs/notes/notes_host.h"

class DlgNoteAdd;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTextEdit;

/// The notes of the case: a table of keywords, creator, date and status, the comments of the
/// selected note below it, and the buttons that make a note, add a comment, set the status, bring
/// the views to the note and delete it. It stays open on the case, reads it through its host and
/// sends every change as a command; rows are known by the ids of their notes.
class DlgNotes : public QDialog {
  Q_OBJECT

 public:
  DlgNotes(INotesHost& host, QWidget* parent = nullptr);

  /// Runs the entry dialog of a note or comment modally. Tests answer in its place.
  std::function<int(DlgNoteAdd&)> runEntryDialog;

  /// Which controls may be used now.
  void updateButtons();
  /// Selects and shows the note's row; true.
  bool showNote(const ON_UUID& note);
  /// Refills the table, and selects that row unless it is negative.
  void selectRow(int row);
  /// The status cell of the note's row, with the transparent icon; false.
  bool updateNote(const ON_UUID& note);
  void clearCommentView();
  /// The nil id when no row is selected.
  ON_UUID getCurrentNote() const;
  /// "yyyy-MMM-dd hh:mm:ss", with the month of the system's language.
  static QString dateText(const QDateTime& date);

 public slots:
  void accept() override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private slots:
  void clickNewNote();
  void clickNewNoteCenter();
  void clickNewComment();
  void clickAllowNoteMovement(bool on);
  void clickComboStatus(int index = 0);
  void jumpButtonClick();
  void deleteButtonClick();
  void doItemClicked(QTableWidgetItem* item = nullptr);
  void doItemDoubleClicked(QTableWidgetItem* item = nullptr);

 private:
  void fillTable();
  void fillStatusCombo();
  void syncStatusCombo();
  void applyOpenMode();
  /// The note that got the text, or the nil id when nothing was entered.
  ON_UUID addNoteOrComment(bool newNote, const Point3d& point = {});
  ON_UUID createNoteAt(const Point3d& point, bool picked);
  int rowOf(const ON_UUID& note) const;
  void selectAndShow(int row);

  INotesHost& m_host;
  QString m_pickButtonText;
  QString m_centerButtonText;
  QString m_cancelPickText;
  bool m_picking = false;

  QPushButton* m_newNoteCenter;
  QPushButton* m_newNote;
  QLabel* m_hint;
  QTableWidget* m_table;
  QTextEdit* m_comments;
  QPushButton* m_jump;
  QPushButton* m_newComment;
  QComboBox* m_status;
  QCheckBox* m_allowMovement;
  QPushButton* m_delete;
};
