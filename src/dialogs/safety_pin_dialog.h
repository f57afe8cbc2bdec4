#pragma once

#include <QDialog>
#include <functional>

#include "support/commands/command_sink.h"

class QPushButton;

/// Asks, beside the mouse, whether to insert a new safety marker or to position one that exists;
/// its buttons run the command and close it. Closing the window accepts it without a command.
class DlgSafetyPin : public QDialog {
  Q_OBJECT

 public:
  /// `countReferenceObjects` tells how many markers and pins the current jaw has.
  DlgSafetyPin(ICommandSink& commands, std::function<unsigned()> countReferenceObjects,
               QWidget* parent = nullptr);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void clickInsert(bool checked = false);
  void clickActivate(bool checked = false);

 private:
  ICommandSink& m_commands;
  std::function<unsigned()> m_countReferenceObjects;
};
