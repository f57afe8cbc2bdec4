#pragma once

#include <QCoreApplication>

/// Lets `filter` see every event of the application for as long as this lives.
class ApplicationEventFilterGuard {
 public:
  explicit ApplicationEventFilterGuard(QObject& filter) : m_filter(filter) {
    qApp->installEventFilter(&filter);
  }
  ApplicationEventFilterGuard(const ApplicationEventFilterGuard&) = delete;
  ~ApplicationEventFilterGuard() {
    if (qApp) qApp->removeEventFilter(&m_filter);
  }

 private:
  QObject& m_filter;
};
