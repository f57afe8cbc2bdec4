/*
 * Text written to standard output gathers in a stream buffer under a mutex, and each finished line
 * goes by signal to a read-only text window.
 */
#include "mainwindow/debug_console.h"

#include <QMutexLocker>
#include <QPlainTextEdit>
#include <iostream>

QDebugStream::QDebugStream(std::ostream& stream, QPlainTextEdit* textWidget)
    : QObject(textWidget), m_stream(stream), m_oldBuffer(stream.rdbuf(this)) {
  connect(this, &QDebugStream::sendString, textWidget, &QPlainTextEdit::appendPlainText);
}

QDebugStream::~QDebugStream() {
  m_stream.rdbuf(m_oldBuffer);
  const QMutexLocker lock(&m_mutex);
  if (!m_line.empty()) emit sendString(QString::fromUtf8(m_line.c_str()));
}

QDebugStream::int_type QDebugStream::overflow(int_type c) {
  // Eof carries no character to store, and returning it would tell the stream that the write
  // failed.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const QMutexLocker lock(&m_mutex);
  m_line += traits_type::to_char_type(c);
  sendCompleteLines();
  return c;
}

std::streamsize QDebugStream::xsputn(const char* text, std::streamsize count) {
  const QMutexLocker lock(&m_mutex);
  m_line.append(text, static_cast<std::size_t>(count));
  sendCompleteLines();
  return count;
}

void QDebugStream::sendCompleteLines() {
  // With "ab\ncd" held, "ab" is sent and "cd" waits, so a UTF-8 character split between two writes
  // is decoded whole.
  for (std::size_t end; (end = m_line.find('\n')) != std::string::npos;) {
    emit sendString(QString::fromUtf8(m_line.c_str(), static_cast<int>(end)));
    m_line.erase(0, end + 1);
  }
}

DebugConsole::DebugConsole() : m_window(std::make_unique<QPlainTextEdit>()) {
  m_window->setWindowTitle("console");
  m_window->setReadOnly(true);
}

// Left to its parent widget, the stream would go after the text edit's own part, too late to
// append the last line.
DebugConsole::~DebugConsole() { delete m_stream.data(); }

void DebugConsole::show() {
  if (m_window->isHidden()) {
    m_window->resize(600, 700);
    m_window->show();
    // Once: a second redirection would keep the first as the buffer it gives back.
    if (!m_stream) m_stream = new QDebugStream(std::cout, m_window.get());
  }
  // Clears the minimized bit alone, so a maximized window stays maximized.
  m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
  m_window->raise();
  m_window->activateWindow();
}
