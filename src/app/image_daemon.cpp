/*
 * Answers requests that arrive over TCP as one JSON object a line. "getImage" moves a slice view
 * or turns the 3-D view, saves it as a PNG and sends back the path; "quit" also asks the host to
 * close the program. The work is driven by the sockets' signals, and `readClient` takes one line a
 * call. The views are the program's own, so they keep the position that a request gave them.
 */
#include "app/image_daemon.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <cmath>
#include <numbers>

#include "support/files/files.h"
#include "support/files/platform.h"
#include "views/view.h"
#include "views/view_group.h"
#include "widgets/image/image_viewer.h"

namespace {

constexpr int kPictureSide = 768;

QByteArray compact(const QJsonObject& object) {
  // Compact JSON holds no line breaks, so the one added here marks the end of the answer for a
  // client that reads by lines.
  return QJsonDocument(object).toJson(QJsonDocument::Compact) + "\r\n";
}

}  // namespace

oxaImageDaemon::oxaImageDaemon(ViewGroup& views, ImageDaemonHost host, QObject* parent)
    : QTcpServer(parent), m_views(views), m_host(std::move(host)) {
  connect(this, &QTcpServer::newConnection, this, &oxaImageDaemon::acceptClients);
}

bool oxaImageDaemon::listenOnLoopback(quint16 port) {
  return listen(QHostAddress::LocalHost, port);
}

void oxaImageDaemon::acceptClients() {
  // Takes all connections that are waiting, so a later signal that finds none left does nothing.
  while (QTcpSocket* socket = nextPendingConnection()) {
    connect(socket, &QTcpSocket::readyRead, this, &oxaImageDaemon::readClient);
    connect(socket, &QTcpSocket::disconnected, this, &oxaImageDaemon::discardClient);
  }
}

void oxaImageDaemon::discardClient() {
  // The socket is still emitting its signal here, so it may be deleted only once control is back
  // in the event loop. Called other than by a signal, `sender` is null and nothing happens.
  if (auto* socket = qobject_cast<QTcpSocket*>(sender())) socket->deleteLater();
}

void oxaImageDaemon::readClient() {
  auto* socket = qobject_cast<QTcpSocket*>(sender());
  // An incomplete line stays in the socket's buffer until a later `readyRead` brings its end.
  if (!socket || disabled || !socket->canReadLine()) return;
  const QByteArray line = socket->readLine();
  // A line that is not a JSON object yields an empty object and so an empty command, which is
  // acknowledged like any other.
  const QJsonObject request = QJsonDocument::fromJson(line.trimmed()).object();
  const QString command = request.value("cmd").toString();

  if (command == "getImage") {
    const QString path = writeImage(request, line);
    socket->write(compact({{"imagefile", path}}));
    socket->flush();
  }
  if (command == "disconnect") socket->close();
  socket->write("done command:" + command.toUtf8() + "\r\n");
  socket->write(compact({{"command", QString::fromUtf8(line)}}));
  socket->flush();
  if (command == "quit") {
    socket->close();
    if (m_host.closeProgram) m_host.closeProgram();
  }
  // A line that came with this one is answered in turn.
  if (socket->canReadLine()) QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
}

QString oxaImageDaemon::writeImage(const QJsonObject& request, const QByteArray& line) {
  const QString type = request.value("type").toString();
  // The position is expected as a JSON string: a bare number, a negative value or no value at all
  // becomes 0, which leaves a slice view where it is.
  const unsigned position = request.value("sliceNum").toString().toUInt();
  // Any other type, a missing one included, means the 3-D view.
  CTarveluneView* view = type == "axial"      ? m_views.getAxialView()
                         : type == "coronal"  ? m_views.getCoronalView()
                         : type == "sagittal" ? m_views.getSagittalView()
                                              : m_views.getVolumeView();
  const bool volumeView = view && view == m_views.getVolumeView();
  if (view && volumeView) {
    // Position 100 gives no turn, 150 a quarter turn, and 0 and 200 half a turn either way. The
    // cast comes first because `position` is unsigned: 50 - 100 would wrap to a huge number.
    view->rotateCamera((static_cast<double>(position) - 100) / 100 * std::numbers::pi);
  }
  if (view && position != 0 && !volumeView) {
    if (const oxaImageViewer* viewer = view->getImageViewer()) {
      // Positions 1 to 200 are spread over the viewer's slices: with slices 0 to 400, position 50
      // is a share of 0.25 and picks slice 100.
      const double share = position / 200.0;
      view->setSliceNumber(
          static_cast<int>((1 - share) * viewer->GetSliceMin() + viewer->GetSliceMax() * share));
      if (m_host.resetViewCameras) m_host.resetViewCameras();
    }
  }

  // The name becomes part of a file path, so only letters and digits are taken from the client.
  // Otherwise the MD5 of the request line serves, which gives the same request the same file name.
  static const QRegularExpression plain("^[A-Za-z0-9]+$");
  QString name = request.value("md5").toString();
  if (!plain.match(name).hasMatch()) {
    name = QCryptographicHash::hash(QString::fromUtf8(line).toLatin1(), QCryptographicHash::Md5)
               .toHex();
  }
  const QString caseId = m_host.caseId ? m_host.caseId() : QString();
  const QString path = getTempFolder() + "/" + fileNamePart(caseId) + "_" + name + ".png";
  // An earlier picture of the same name must not pass for this one.
  QFile::remove(path);
  return view && view->saveImage(path, kPictureSide) ? path : QString();
}
