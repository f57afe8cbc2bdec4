#pragma once

#include <QTcpServer>
#include <functional>

class ViewGroup;

/// What the picture server asks of the program.
struct ImageDaemonHost {
  /// The case's id, for the pictures' names.
  std::function<QString()> caseId;
  /// After a slice was chosen: the cameras follow it.
  std::function<void()> resetViewCameras;
  /// Ends the program as closing its window does, which asks about unsaved changes.
  std::function<void()> closeProgram;
};

/// Serves pictures of the views to another program on this computer: a JSON line asks for a slice
/// view at a position, or the 3-D view turned by an angle, and the answer names the PNG file
/// written into the private temporary folder, or is empty where none could be written. It listens
/// on the loopback alone, as the pictures show the patient.
class oxaImageDaemon : public QTcpServer {
  Q_OBJECT

 public:
  oxaImageDaemon(ViewGroup& views, ImageDaemonHost host, QObject* parent = nullptr);

  /// On 127.0.0.1, at `port` or at a free one for 0.
  bool listenOnLoopback(quint16 port = 0);
  /// While set, requests are ignored.
  bool disabled = false;

 public slots:
  void readClient();
  void discardClient();

 private:
  void acceptClients();
  QString writeImage(const QJsonObject& request, const QByteArray& line);

  ViewGroup& m_views;
  ImageDaemonHost m_host;
};
