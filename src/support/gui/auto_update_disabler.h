#pragma once

#include <QPointer>
#include <QWidget>

/// Keeps a widget from painting while it is rearranged. Of nested guards, only the outermost lets
/// it paint again.
class CAutoUpdateDisabler {
 public:
  explicit CAutoUpdateDisabler(QWidget* widget)
      : m_widget(widget && widget->updatesEnabled() ? widget : nullptr) {
    if (m_widget) m_widget->setUpdatesEnabled(false);
  }
  ~CAutoUpdateDisabler() {
    if (m_widget) m_widget->setUpdatesEnabled(true);
  }
  CAutoUpdateDisabler(const CAutoUpdateDisabler&) = delete;
  CAutoUpdateDisabler& operator=(const CAutoUpdateDisabler&) = delete;

 private:
  QPointer<QWidget> m_widget;
};
