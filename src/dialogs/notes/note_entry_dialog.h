#pragma once

#include <QDialog>

class QLabel;
class QTextEdit;

/// Asks for the text of a new note and its keywords, or, in mode 2, for a further comment.
class DlgNoteAdd : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kComment = 2;

  /// Any mode but 2 asks for a note.
  DlgNoteAdd(int mode, QWidget* parent = nullptr);

  QString getText() const;
  QString getKeywords() const;

 private:
  QLabel* m_keywordsLabel;
  QTextEdit* m_keywords;
  QLabel* m_headline;
  QTextEdit* m_text;
};
