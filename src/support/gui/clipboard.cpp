/*
 * Rewrites the clipboard's text; the std::string form decodes UTF-8 and passes on to the QString
 * one.
 */
#include "support/gui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

bool copyTextToClipboard(const QString& text, bool append) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  // Must be read before clear(), which empties it.
  const QString before = append ? clipboard->text() : QString();
  clipboard->clear();
  clipboard->setText(before + "\n" + text);
  return true;
}

bool copyTextToClipboard(const std::string& text, bool append) {
  return copyTextToClipboard(QString::fromStdString(text), append);
}
