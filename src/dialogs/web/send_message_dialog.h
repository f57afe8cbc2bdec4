#pragma once

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextEdit;
class UserPrompts;
namespace zarn {
class ICommObject;
struct CPHIDataControl;
}  // namespace zarn

/// The case as the message names it, in plain values.
struct MessageCase {
  /// The case's attributes "UserID" and "caseID", for its partners.
  QString userId = {};
  QString caseId = {};
  /// "unknown" when the shell names nobody.
  QString owner = "unknown";
  /// The alias's detail, from which "ID: " is taken out.
  QString systemId = {};
  /// 0 upper, 1 lower.
  int jaw = 0;
  QString alias = {};
  bool travexEdition = false;
  /// The case attribute "PatientID", where it exists.
  std::optional<QString> patientId = {};
};

/// The identification that heads the message, one "label: value" a line.
QString messageCaseInfo(const MessageCase& values);

/// Writes a message about the case to people with whom it is shared; the shell mails it with the
/// case's identification. The result is always Rejected, sent or not.
class DlgSendMessage : public QDialog {
  Q_OBJECT

 public:
  /// `saveCase` writes and uploads unsaved changes before the message goes.
  DlgSendMessage(const zarn::CPHIDataControl* phi, MessageCase values, zarn::ICommObject* shell,
                 UserPrompts& prompts, std::function<void()> saveCase, QWidget* parent = nullptr);

 public slots:
  void accept() override;
  void itemClicked(QListWidgetItem* item);

 private:
  QGridLayout& setupForm();
  /// The box that the user must tick before anything is sent.
  void addProtectionBox(const zarn::CPHIDataControl& phi, QGridLayout& grid);
  void fillDialog();
  void applySendRule();

  MessageCase m_values;
  zarn::ICommObject* m_shell;
  UserPrompts& m_prompts;
  std::function<void()> m_saveCase;
  QCheckBox* m_confirmation = nullptr;
  QTextEdit* m_header;
  QTextEdit* m_message;
  QListWidget* m_recipients;
  QPushButton* m_send;
};
