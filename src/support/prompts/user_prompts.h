#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

/// One message box.
struct Prompt {
  QString text = {};
  QString title = {};
  QMessageBox::Icon icon = QMessageBox::Information;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  /// Captions in place of the standard ones.
  std::vector<std::pair<QMessageBox::StandardButton, QString>> buttonTexts = {};
  QString informativeText = {};
  /// Only for markup of our own: whatever goes into it from a file, the catalogue or the user must
  /// pass through QString::toHtmlEscaped.
  bool richText = false;
  /// A box that is not modal answers `NoButton` at once.
  bool modal = true;
  bool offerNotToRepeat = false;
  /// A check box of our own under the text, stretched over the box's width; not with
  /// `offerNotToRepeat`.
  QString checkBox = {};
  bool checkBoxChecked = false;
  /// Above every window, and free of the main window.
  bool staysOnTop = false;
  /// On the screen under the mouse instead of the main window's.
  bool atCursor = false;
  int closeAfterMilliseconds = 0;
  /// The box closes unanswered, as `NoButton`, when this object goes: a question about something
  /// that can end while it is open.
  QPointer<QObject> closesWith = nullptr;
  /// The dialog that the box belongs to; the main window when null.
  QWidget* parent = nullptr;
};

struct PromptAnswer {
  QMessageBox::StandardButton button = QMessageBox::NoButton;
  bool doNotRepeat = false;
  /// The state of the prompt's own check box when the box closed.
  bool checkBoxChecked = false;
};

/// A pop-up menu at the mouse.
struct MenuRequest {
  QStringList entries = {};
  /// The entries that contain one of these texts stand in a sub-menu of that name; the others
  /// above the sub-menus.
  QStringList groups = {};
  /// The entry that equals it is marked.
  QString current = {};
  /// The main window when null.
  QWidget* parent = nullptr;
};

struct FileRequest {
  enum Kind { OpenFile, OpenFiles, SaveFile, Folder };

  Kind kind = OpenFile;
  QString title = {};
  /// The folder to start in, or the file to propose.
  QString start = {};
  QString filter = {};
  QWidget* parent = nullptr;
};

/// A question answered with a line of text.
struct TextRequest {
  QString question = {};
  /// What the field holds at first.
  QString proposal = {};
  /// The program's standard title when empty.
  QString title = {};
  /// The main window when null.
  QWidget* parent = nullptr;
  /// A field of several lines, for a text to be pasted.
  bool multiline = false;
};

/// Every message box and file chooser goes through here, so that a test can script the answers.
/// Texts are plain unless a `Prompt` says otherwise. For the GUI thread only.
class UserPrompts {
 public:
  virtual ~UserPrompts() = default;

  virtual PromptAnswer show(const Prompt& prompt) = 0;
  /// Empty when the user cancels.
  virtual QStringList chooseFiles(const FileRequest& request) = 0;
  /// The chosen entry as it was given, or an empty text when the menu was dismissed, as it is by
  /// prompts that show no menus.
  virtual QString chooseFromMenu(const MenuRequest& /*request*/) { return {}; }
  /// The text entered, which may be empty; none when the user cancels, as it is by prompts that
  /// show no field.
  virtual std::optional<QString> askText(const TextRequest& /*request*/) { return std::nullopt; }

  /// The first choice, or an empty text.
  QString chooseFile(const FileRequest& request) { return chooseFiles(request).value(0); }

  /// After a modal box with the offer "don't show this message again", `*pbRepeatValue` says
  /// whether the message may be shown again.
  void infoSlot(const QString& msg, const QString& title = {}, bool bModal = false,
                bool bShowNotRepeat = false, bool* pbRepeatValue = nullptr);
  void errorSlot(const QString& text) { infoSlot(text); }
  void debugSlot(const QString& text);
  void handleDicomReadError(const QString& message, const QString& title);

  /// A short notice that closes itself.
  void showTimedMessageBox(const QString& message, const QString& title, int milliseconds);
  QMessageBox::StandardButton showCenteredInfoBox(const QString& title, const QString& text,
                                                  QMessageBox::StandardButtons buttons,
                                                  QWidget* parent = nullptr, bool atCursor = false);

  void warn(const QString& text, const QString& title = {});
  void critical(const QString& text, const QString& title, const QString& reason = {});
  QMessageBox::StandardButton ask(
      const QString& text, const QString& title,
      QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
      QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

  /// The folder of the case that `owner` holds, where a file chooser opens when its caller names no
  /// folder that exists. The last owner to set it holds it until it releases it.
  void setCaseFolder(const void* owner, std::function<QString()> folder);
  void releaseCaseFolder(const void* owner);

  /// A folder that the user opened files from, or began a case from: a file to open that comes
  /// without a folder of its own is looked for there, in this run and the next ones.
  void rememberOpenFolder(const QString& folder);

 protected:
  /// `request` with a start that is whole: its own folder where that exists, else the case's, else
  /// the home folder, with the file name it proposes. A file to open without a folder of its own
  /// starts beside a case that the user keeps outside the program's data root, else in the folder
  /// last remembered, else at home; the case store holds no file of the user's to open. Nothing
  /// is left to the working folder, which is the program's and not the user's.
  FileRequest placed(FileRequest request) const;

  /// Where the open folder outlives the run; prompts without a store keep it for the run alone.
  virtual void storeOpenFolder(const QString& /*folder*/) {}
  virtual QString storedOpenFolder() const { return {}; }

 private:
  QString openFolder() const;

  const void* m_caseFolderOwner = nullptr;
  std::function<QString()> m_caseFolder;
  QString m_openFolder;
};

/// A numbered breadcrumb such as "main:3", shown only while TL_findCrashUI is set.
void showCrashLocation(UserPrompts& prompts, const QString& location);
