#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <memory>
#include <streambuf>
#include <string>

class QPlainTextEdit;

/// Takes the place of a stream's buffer and hands on what is written to it as lines, without
/// their line ends, one signal each. Any thread may write; the lines keep their order. What is
/// left without a line end goes out when it is destroyed, which gives the stream its buffer back.
class QDebugStream : public QObject, public std::basic_streambuf<char> {
  Q_OBJECT

 public:
  /// A child of `textWidget`, whose `appendPlainText` gets the lines.
  QDebugStream(std::ostream& stream, QPlainTextEdit* textWidget);
  ~QDebugStream() override;

 signals:
  void sendString(const QString& text);

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;

 private:
  // Under the lock.
  void sendCompleteLines();

  std::ostream& m_stream;
  std::streambuf* m_oldBuffer;
  std::string m_line;
  QMutex m_mutex;
};

/// The window "console" of "-Console": once shown, it holds what the program writes to its
/// standard output.
class DebugConsole {
 public:
  DebugConsole();
  /// Standard output gets its buffer back before the window goes.
  ~DebugConsole();

  /// Shows the window in front, and the first time redirects standard output into it.
  void show();
  QPlainTextEdit& window() const { return *m_window; }

 private:
  std::unique_ptr<QPlainTextEdit> m_window;
  QPointer<QDebugStream> m_stream;
};
