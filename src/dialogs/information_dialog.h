#pragma once

#include <QDialog>

class QDialogButtonBox;
class QGroupBox;
class QLabel;

/// A yes-or-no question below a general text and two titled lists, which the caller fills. It
/// stays above other windows. The general text, the titles and the question are kept in the
/// language they were given in and translated anew when the language changes; the lists are not
/// kept, so a caller fills them before each showing.
class InformationDialog : public QDialog {
  Q_OBJECT

 public:
  explicit InformationDialog(QWidget* parent = nullptr);

  void setGeneralText(const QString& text);
  void setAdditionalTitle(const QString& title);
  void setAdditionalText(const QString& text);
  void setSubInfoTitle(const QString& title);
  void setSubInformationText(const QString& text);
  void setQuestionText(const QString& text);
  void showAdditional();
  void hideAdditional();
  void showSubInfo();
  void hideSubInfo();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslateUi();
  void translateButtons();

  QString m_additionalTitle;
  QString m_generalText;
  QString m_subInfoTitle;
  QString m_questionText;

  QDialogButtonBox* m_buttonBox;
  QLabel* m_generalTextLabel;
  QGroupBox* m_additionalGroupBox;
  QLabel* m_additionalTextLabel;
  QGroupBox* m_subInfoGroupBox;
  QLabel* m_subInformationLabel;
  QLabel* m_questionLabel;
};
