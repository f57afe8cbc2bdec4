#pragma once

#include <QCoreApplication>

#include "planning/refresh_queue.h"

namespace test {

/// The renders that the program asks of its refresh queue, counted as the queue delivers them.
/// Paints that the window system asks for, which a loaded machine adds at any time, are not
/// among them.
class RenderRequests {
 public:
  explicit RenderRequests(RefreshQueue& queue)
      : m_connection(QObject::connect(&queue, &RefreshQueue::due, [this](Refreshes parts) {
          threeD += parts.testFlag(Refresh::Render3D);
          slices += parts.testFlag(Refresh::RenderSlices);
        })) {}
  ~RenderRequests() { QObject::disconnect(m_connection); }
  RenderRequests(const RenderRequests&) = delete;
  RenderRequests& operator=(const RenderRequests&) = delete;

  /// Has the queue deliver what it was asked for so far, and whatever that delivery asks for in
  /// turn, without waiting for anything else.
  void deliver() const {
    for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents();
  }
  void reset() { threeD = slices = 0; }

  int threeD = 0;
  int slices = 0;

 private:
  QMetaObject::Connection m_connection;
};

}  // namespace test
