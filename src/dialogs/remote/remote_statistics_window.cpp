#include "dialogs/remote/remote_statistics_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

QString controlText(const char* text) { return QCoreApplication::translate("RemoteControl", text); }

QLabel* label(const QString& name, bool bold) {
  auto* made = new QLabel;
  made->setObjectName(name);
  QFont font = made->font();
  font.setPointSize(10);
  font.setBold(bold);
  made->setFont(font);
  return made;
}

}  // namespace

DlgRemoteControl::DlgRemoteControl(QWidget* parent) : QWidget(parent, Qt::WindowTitleHint) {
  setObjectName("RemoteControl");
  setWindowTitle(controlText("Remote Connection Statistic"));
  resize(350, 214);

  m_table = new QTableWidget(2, 3);
  m_table->setObjectName("tableWidget");
  m_table->setSortingEnabled(false);
  m_table->setHorizontalHeaderLabels(
      {controlText("#Cmds"), controlText("#Bytes"), controlText("#Pending")});
  m_table->setVerticalHeaderLabels({controlText("Sent"), controlText("Recv")});
  m_table->setToolTip(
      controlText("Statistics from your remote connection, number of bytes and commands "
                  "sent and received."));
  m_table->setEnabled(false);
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 3; ++column) {
      auto* item = new QTableWidgetItem;
      item->setTextAlignment(Qt::AlignCenter);
      m_table->setItem(row, column, item);
    }
  }
  m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

  QLabel* heading = label("label_5", true);
  heading->setText(controlText("Duration"));
  heading->setToolTip(controlText("Time since last 'received' command"));
  m_duration = label("duration", false);
  m_duration->setText("0:0:0");
  m_duration->setToolTip(controlText("Duration of current session"));
  m_orphaned = label("orphaned", false);
  m_orphaned->setText(controlText("Orphaned since(sec)"));
  m_orphaned->setToolTip(controlText("Seconds since last 'receive' command"));
  m_remoteMouse = new QCheckBox(controlText("Allow Remote Mouse Movement"));
  m_remoteMouse->setObjectName("checkRemoteMouse");
  auto* hide = new QPushButton(controlText("Hide"));
  hide->setObjectName("cancelButton");
  hide->setToolTip(
      controlText("Hide this window, redisplay it by  click on menu item 'remote assistance'"));

  auto* times = new QHBoxLayout;
  times->addWidget(heading);
  times->addWidget(m_duration);
  times->addWidget(m_orphaned);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_remoteMouse);
  buttons->addWidget(hide);
  auto* layout = new QFormLayout(this);
  layout->addRow(m_table);
  layout->addRow(times);
  layout->addRow(buttons);

  connect(hide, &QPushButton::clicked, this, &QWidget::close);
  connect(&m_timer, &QTimer::timeout, this, &DlgRemoteControl::update);
  m_timer.start(1700);
  m_sessionStart.start();
  m_lastReceived.start();
}

void DlgRemoteControl::setCell(int row, int column, std::uint64_t value) {
  m_table->item(row, column)->setText(QString::number(value));
}

void DlgRemoteControl::incBytesRead(unsigned long bytes, unsigned long commands) {
  m_bytesRead += static_cast<std::uint32_t>(bytes);
  m_commandsRead += static_cast<std::uint32_t>(commands);
  setCell(1, 1, m_bytesRead);
  setCell(1, 0, m_commandsRead);
  if (commands != 0) m_lastReceived.start();
}

void DlgRemoteControl::incBytesSent(unsigned long bytes, unsigned long commands) {
  m_bytesSent += static_cast<std::uint32_t>(bytes);
  m_commandsSent += static_cast<std::uint32_t>(commands);
  setCell(0, 1, m_bytesSent);
  setCell(0, 0, m_commandsSent);
}

void DlgRemoteControl::setPendingCommands(long count) {
  m_table->item(0, 2)->setText(QString::number(count));
}

void DlgRemoteControl::update() {
  const qint64 elapsed = m_sessionStart.elapsed();
  const auto two = [](qint64 value) { return QString("%1").arg(value, 2, 10, QChar('0')); };
  m_duration->setText(QString("%1:%2:%3")
                          .arg(two(elapsed / 3600000), two(elapsed % 3600000 / 60000),
                               two(elapsed % 60000 / 1000)));
  m_orphaned->setText(controlText("Orphaned since %1 sec.").arg(m_lastReceived.elapsed() / 1000));
}

void DlgRemoteControl::resetStatistics() {
  m_bytesRead = m_bytesSent = m_commandsSent = m_commandsRead = 0;
  m_sessionStart.start();
  m_lastReceived.start();
  setPendingCommands(0);
  update();
  incBytesRead(0, 0);
  incBytesSent(0, 0);
}
