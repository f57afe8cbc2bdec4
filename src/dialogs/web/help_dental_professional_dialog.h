#pragma once

#include <QDialog>

#include "dialogs/web/web_service.h"

class QNetworkAccessManager;
class QWebEngineView;

/// Asks a dental professional of the web service for help with the case: logs the user in with the
/// case and shows the service's answer, in which everything else happens. It is never accepted.
class DlgHelpDentalProfessional : public QDialog {
 public:
  /// Posts the login at once. `shownBase` resolves the links of the answer.
  DlgHelpDentalProfessional(const WebServiceContext& context, int implantCount,
                            const QString& shownBase, QWidget* parent = nullptr);

  QWebEngineView* webView() const { return m_view; }

 private:
  QWebEngineView* m_view;
  QNetworkAccessManager* m_manager;
};
