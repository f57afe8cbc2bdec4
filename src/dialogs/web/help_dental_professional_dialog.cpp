#include "dialogs/web/help_dental_professional_dialog.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebEngineView>

#include "support/prompts/user_prompts.h"

DlgHelpDentalProfessional::DlgHelpDentalProfessional(const WebServiceContext& context,
                                                     int implantCount, const QString& shownBase,
                                                     QWidget* parent)
    : QDialog(parent) {
  setObjectName("DlgHelpDentalProfessional");
  setWindowTitle(tr("Ask a dental professional"));
  m_view = addWebView(*this);
  m_view->setUrl(QUrl("about:blank"));
  resize(924, 500);

  m_manager = new QNetworkAccessManager(this);
  const QUrl target = webHostUrl(context.webHost, "/orders/ask-for-assistance");
  const std::optional<OrderLogin> login = askShellForLogin(context.shell);
  if (!login) {
    context.prompts.infoSlot("shell did not return credentials");
    return;
  }
  // As given: a path without its last "/" would resolve the page's links one folder higher.
  const QUrl base(shownBase.trimmed(), QUrl::TolerantMode);
  // A developer's server in place of the service's is told, since its pages look the same.
  const bool ownBase = base.adjusted(QUrl::StripTrailingSlash) != webHostUrl(context.webHost, {});
  connect(m_manager, &QNetworkAccessManager::finished, this,
          [this, base, ownBase, &prompts = context.prompts](QNetworkReply* reply) {
            reply->deleteLater();
            if (ownBase) prompts.infoSlot(base.toString());
            m_view->setHtml(replyPage(*reply), base);
          });
  postLoginForm(*m_manager, target,
                assistanceForm(*login, context.caseId, context.userId, implantCount),
                context.prompts);
}
