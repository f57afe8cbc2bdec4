#include "dialogs/web/web_service.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QShortcut>
#include <QWebEngineView>

#include "comm/shell_interface.h"
#include "support/files/platform.h"
#include "support/prompts/user_prompts.h"

QWebEngineView* addWebView(QDialog& dialog) {
  prepareWebEngine();
  auto* grid = new QGridLayout(&dialog);
  grid->setObjectName("gridLayout");
  grid->setSpacing(6);
  grid->setContentsMargins(11, 11, 11, 11);
  auto* view = new QWebEngineView(&dialog);
  view->setObjectName("webView");
  grid->addWidget(view, 0, 0, 1, 1);
  // The page keeps the keys that it does not use, Escape among them: here it does what it does
  // everywhere else in the dialog.
  auto* escape = new QShortcut(QKeySequence::Cancel, &dialog);
  QObject::connect(escape, &QShortcut::activated, &dialog, &QDialog::reject);
  return view;
}

std::optional<OrderLogin> askShellForLogin(zarn::ICommObject* shell, const OrderLogin& fallback) {
  OrderLogin login = fallback;
  if (!shell || !shell->getCredentials(login.user, login.password)) return std::nullopt;
  return login;
}

QString replyPage(QNetworkReply& reply) {
  const QByteArray body = reply.readAll();
  if (!body.isEmpty() || reply.error() == QNetworkReply::NoError) return QString::fromUtf8(body);
  const QString reason =
      QCoreApplication::translate("PO-Tool",
                                  "The web service did not answer (%1). Please check the "
                                  "connection, or try again later.")
          .arg(reply.errorString());
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
         "<body style=\"font-family:sans-serif;margin:24px 32px\"><p>" +
         reason.toHtmlEscaped() + "</p></body></html>";
}

QNetworkReply* postLoginForm(QNetworkAccessManager& network, const QUrl& target,
                             const FormFields& fields, UserPrompts& prompts) {
  if (QString reason; !mayPostLogin(target, reason)) {
    prompts.warn(reason);
    return nullptr;
  }
  QNetworkRequest request(target);
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
  return network.post(request, encodeForm(fields));
}
