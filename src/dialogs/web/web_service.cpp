#include "dialogs/web/web_service.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include "comm/shell_interface.h"
#include "support/prompts/user_prompts.h"

std::optional<OrderLogin> askShellForLogin(zarn::ICommObject* shell, const OrderLogin& fallback) {
  OrderLogin login = fallback;
  if (!shell || !shell->getCredentials(login.user, login.password)) return std::nullopt;
  return login;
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
