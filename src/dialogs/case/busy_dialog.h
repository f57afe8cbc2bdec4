#pragma once

class QString;
class QThread;
class QWidget;

/// Starts the thread and returns when it has finished. Meanwhile the windows paint, but take no
/// input; the busy box stands where it covers none of the parent window's controls. False, at once,
/// where the thread could not start, as where the system has none left.
bool runBehindBusyDialog(QThread& thread, const QString& text, QWidget* parent);
