#pragma once

#include <QString>
#include <optional>

#include "comm/order_forms.h"

class QNetworkAccessManager;
class QNetworkReply;
class UserPrompts;
namespace zarn {
class ICommObject;
}

/// What the web service's dialogs need of the program: plain values and the shell.
struct WebServiceContext {
  /// Scheme, host and port of the web service.
  QString webHost;
  /// Null in a run without a shell.
  zarn::ICommObject* shell = nullptr;
  UserPrompts& prompts;
  /// The case's id as the title shows it.
  QString caseId = {};
  QString userId = {};
};

class QDialog;
class QWebEngineView;

/// Fills `dialog` with a web view alone, showing nothing yet; the view's page may be replaced
/// before it shows anything. Escape rejects the dialog wherever its keyboard focus is, in the page
/// too.
QWebEngineView* addWebView(QDialog& dialog);

/// The shell's login; what its answer lacks stays as `fallback` has it. None when the shell gives
/// no answer.
std::optional<OrderLogin> askShellForLogin(zarn::ICommObject* shell,
                                           const OrderLogin& fallback = {"user", "pass"});

/// What a finished reply shows: its body as UTF-8, or, where it failed without one, a page that
/// says why.
QString replyPage(QNetworkReply& reply);

/// Posts `fields` to `target`, unless a login must not go there: then the user is told why, and
/// null is returned.
QNetworkReply* postLoginForm(QNetworkAccessManager& network, const QUrl& target,
                             const FormFields& fields, UserPrompts& prompts);
