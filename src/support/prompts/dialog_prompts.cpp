#include "support/prompts/dialog_prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

#include "kernel/base/log.h"
#include "support/settings/window_settings.h"

bool DialogPrompts::prepareToPrompt() {
  if (m_beforePrompt) m_beforePrompt();
  return !m_unattended && qEnvironmentVariableIsEmpty("PRINT_SLICES") &&
         qobject_cast<QApplication*>(QCoreApplication::instance());
}

namespace {

/// Room that a title bar takes beside its title: the window's icon and its three buttons.
constexpr int kTitleBarControls = 140;

// A box as narrow as a short text had its title cut by the window manager.
void keepTitleWhole(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  // Without a title of its own the window shows the program's name.
  const QString shown =
      box.windowTitle().isEmpty() ? QGuiApplication::applicationDisplayName() : box.windowTitle();
  const int title = QFontMetrics(QApplication::font()).horizontalAdvance(shown);
  grid->addItem(new QSpacerItem(title + kTitleBarControls, 0, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

QMessageBox* DialogPrompts::createMessageBox(const Prompt& prompt) const {
  QWidget* parent = prompt.parent;
  // A notice that does not wait belongs to the window too: on its own it fell behind the window
  // at the first click there, and kept the program running once the window had closed.
  if (!parent && !prompt.staysOnTop) parent = m_mainWindow;
  auto* box = new QMessageBox(prompt.icon, prompt.title.isEmpty() ? m_defaultTitle : prompt.title,
                              prompt.text, prompt.buttons, parent);
  box->setTextFormat(prompt.richText ? Qt::RichText : Qt::PlainText);
  if (!prompt.informativeText.isEmpty()) {
    // This label has no format to set, so it always gets markup.
    box->setInformativeText(
        prompt.richText ? prompt.informativeText
                        : Qt::convertFromPlainText(prompt.informativeText, Qt::WhiteSpaceNormal));
  }
  box->setDefaultButton(prompt.defaultButton);
  for (const auto& [which, caption] : prompt.buttonTexts) {
    if (auto* button = box->button(which)) button->setText(caption);
  }
  if (prompt.offerNotToRepeat) {
    box->setCheckBox(
        new QCheckBox(QCoreApplication::translate("MacGUI", "don't show this message again"), box));
  } else if (!prompt.checkBox.isEmpty()) {
    auto* check = new QCheckBox(prompt.checkBox, box);
    check->setChecked(prompt.checkBoxChecked);
    check->setLayoutDirection(Qt::RightToLeft);
    check->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    box->setCheckBox(check);
  }
  if (prompt.staysOnTop) {
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
  }
  if (prompt.closeAfterMilliseconds > 0) {
    QTimer::singleShot(prompt.closeAfterMilliseconds, Qt::CoarseTimer, box, &QWidget::close);
  }
  if (prompt.closesWith) {
    QObject::connect(prompt.closesWith, &QObject::destroyed, box,
                     [box] { box->done(QMessageBox::NoButton); });
  }
  keepTitleWhole(*box);
  if (prompt.atCursor) centerOnScreen(*box, nullptr);
  return box;
}

PromptAnswer DialogPrompts::show(const Prompt& prompt) {
  logfile::diagnostics() << "infoSlot with msg=" << prompt.text.toStdString() << '\n';
  if (!prepareToPrompt()) return {};

  // The parent may be destroyed, and the box with it, while the box runs.
  const QPointer<QMessageBox> box = createMessageBox(prompt);
  if (!prompt.modal) {
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    return {};
  }
  box->exec();
  if (!box) return {};
  const bool ticked = box->checkBox() && box->checkBox()->isChecked();
  const PromptAnswer answer{.button = box->standardButton(box->clickedButton()),
                            .doNotRepeat = prompt.offerNotToRepeat && ticked,
                            .checkBoxChecked = prompt.checkBox.isEmpty() ? false : ticked};
  delete box;
  return answer;
}

QStringList DialogPrompts::chooseFiles(const FileRequest& request) {
  if (!prepareToPrompt()) return {};
  const FileRequest whole = placed(request);
  const bool opens = whole.kind == FileRequest::OpenFile || whole.kind == FileRequest::OpenFiles;
  const auto& [kind, title, start, filter, owner] = whole;
  QWidget* parent = owner ? owner : m_mainWindow.data();
  QStringList chosen;
  switch (kind) {
    case FileRequest::OpenFile:
      chosen << QFileDialog::getOpenFileName(parent, title, start, filter);
      break;
    case FileRequest::OpenFiles:
      chosen << QFileDialog::getOpenFileNames(parent, title, start, filter);
      break;
    case FileRequest::SaveFile:
      chosen << QFileDialog::getSaveFileName(parent, title, start, filter);
      break;
    case FileRequest::Folder:
      chosen << QFileDialog::getExistingDirectory(parent, title, start);
      break;
  }
  chosen.removeAll({});
  if (opens && !chosen.isEmpty()) rememberOpenFolder(QFileInfo(chosen.front()).absolutePath());
  return chosen;
}

namespace {

constexpr char kOpenFolderKey[] = "lastOpenDir";

}  // namespace

void DialogPrompts::storeOpenFolder(const QString& folder) {
  writeSettingText(kWindowSettingsGroup, kOpenFolderKey, folder);
}

QString DialogPrompts::storedOpenFolder() const {
  return readSettingText(kWindowSettingsGroup, kOpenFolderKey);
}

QString DialogPrompts::chooseFromMenu(const MenuRequest& request) {
  if (!prepareToPrompt()) return {};
  QMenu menu(request.parent ? request.parent : m_mainWindow.data());
  QString chosen;
  const auto add = [&](QMenu& into, const QString& entry) {
    // Doubled, so that "&" is shown and not taken for a mnemonic.
    QAction* action = into.addAction(QString(entry).replace('&', "&&"));
    action->setCheckable(entry == request.current);
    action->setChecked(entry == request.current);
    QObject::connect(action, &QAction::triggered, &menu, [&chosen, entry] { chosen = entry; });
  };
  const auto groupOf = [&](const QString& entry) {
    return std::find_if(request.groups.begin(), request.groups.end(),
                        [&](const QString& group) { return entry.contains(group); });
  };
  for (const QString& entry : request.entries) {
    if (groupOf(entry) == request.groups.end()) add(menu, entry);
  }
  for (const QString& group : request.groups) {
    QMenu* sub = nullptr;
    for (const QString& entry : request.entries) {
      if (groupOf(entry) == request.groups.end() || *groupOf(entry) != group) continue;
      if (!sub) sub = menu.addMenu(QString(group).trimmed().replace('&', "&&"));
      add(*sub, entry);
    }
  }
  menu.exec(QCursor::pos());
  return chosen;
}

namespace {

constexpr int kLeastTextDialogWidth = 313;

// The dialog's layout takes its size from the field's, so a width set on the dialog alone is
// dropped; a field narrower than its proposal shows only the proposal's end.
void fitFieldToProposal(QInputDialog& dialog, const QString& proposal) {
  auto* field = dialog.findChild<QLineEdit*>();
  if (!field) return;
  const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
  const int least = kLeastTextDialogWidth - margins.left() - margins.right();
  const QFontMetrics metrics = field->fontMetrics();
  const int whole = metrics.horizontalAdvance(proposal) + 4 * metrics.averageCharWidth();
  const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
  const int most = screen ? screen->availableGeometry().width() * 2 / 3 : whole;
  field->setMinimumWidth(std::max(least, std::min(whole, most)));
}

}  // namespace

std::optional<QString> DialogPrompts::askText(const TextRequest& request) {
  if (!prepareToPrompt()) return std::nullopt;
  QInputDialog dialog(request.parent ? request.parent : m_mainWindow.data());
  dialog.setWindowTitle(request.title.isEmpty()
                            ? QCoreApplication::translate("InputDialogs", "Enter Text")
                            : request.title);
  dialog.setLabelText(request.question);
  if (request.multiline) dialog.setOption(QInputDialog::UsePlainTextEditForTextInput);
  dialog.setTextValue(request.proposal);
  if (!request.multiline) fitFieldToProposal(dialog, request.proposal);
  // A pasted definition is read whole, not a few lines at a time.
  if (request.multiline) dialog.resize(560, 480);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

void centerOnScreen(QWidget& widget, const QWidget* reference) {
  const QScreen* screen =
      reference ? reference->screen() : QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  widget.resize(widget.sizeHint());
  widget.move(screen->availableGeometry().center() - widget.rect().center());
}
