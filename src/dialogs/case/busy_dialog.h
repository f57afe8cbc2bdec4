#pragma once

class QString;
class QThread;
class QWidget;

/// Starts the thread and returns when it has finished. Meanwhile the windows paint, but take no
/// input.
void runBehindBusyDialog(QThread& thread, const QString& text, QWidget* parent);
