#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdint>

class QCheckBox;
class QLabel;
class QTableWidget;

/// How much a remote session has sent and received, what still waits to go out, how long it has
/// lasted and for how long nothing has come from the partner. Hiding it keeps it counting.
class DlgRemoteControl final : public QWidget {
 public:
  explicit DlgRemoteControl(QWidget* parent = nullptr);

  void incBytesRead(unsigned long bytes, unsigned long commands = 0);
  void incBytesSent(unsigned long bytes, unsigned long commands = 0);
  void setPendingCommands(long count);
  /// The duration and the seconds since the last received command.
  void update();
  /// For a session that begins.
  void resetStatistics();

  QCheckBox* remoteMouseBox() const { return m_remoteMouse; }
  QTableWidget* table() const { return m_table; }
  QLabel* durationLabel() const { return m_duration; }
  QLabel* orphanedLabel() const { return m_orphaned; }

 private:
  void setCell(int row, int column, std::uint64_t value);

  std::uint32_t m_bytesRead = 0;
  std::uint32_t m_bytesSent = 0;
  std::uint32_t m_commandsSent = 0;
  std::uint32_t m_commandsRead = 0;
  QTimer m_timer;
  QElapsedTimer m_sessionStart;
  QElapsedTimer m_lastReceived;

  QTableWidget* m_table;
  QLabel* m_duration;
  QLabel* m_orphaned;
  QCheckBox* m_remoteMouse;
};
