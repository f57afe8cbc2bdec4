#include "shell/service_pages.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>

#include "shell/local_account.h"

namespace {

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

QString pageOf(const QString& title, const QString& content) {
  return QStringLiteral(
             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title><style>"
             "body{font-family:sans-serif;margin:24px 32px;color:#223}"
             "h1{font-size:20px;color:#1d4f91}"
             "pre{background:#f2f4f7;padding:8px;white-space:pre-wrap}"
             "button{font-size:15px;padding:6px 18px}"
             ".note{color:#8a5a00;font-size:13px}</style></head><body><h1>%1</h1>%2"
             "<p class=\"note\">This is the local shell's stand-in for the web service: nothing "
             "leaves this computer, and nobody reads or orders anything.</p></body></html>")
      .arg(escaped(title), content);
}

WebAnswer refusedLogin() {
  WebAnswer answer =
      WebAnswer::page(pageOf("Login refused",
                             "<p>The user name or the password is not that of this computer's "
                             "account.</p>"));
  answer.status = 403;
  answer.reason = "Forbidden";
  return answer;
}

QString field(const WebRequest& request, const QString& name) {
  return request.formField(name).first;
}

/// The closing script: the program hands the page its window once the page has loaded.
constexpr char kCloseWhenReady[] =
    "<script>var closing = setInterval(function () {"
    " if (window.POWindow) { clearInterval(closing); window.POWindow.close(); } }, 100);</script>";

}  // namespace

ServicePages::ServicePages(LocalWebHost& host, const LocalAccount& account) : m_account(account) {
  host.route("/orders/ask-for-assistance",
             [this](const WebRequest& r) { return askForAssistance(r); });
  host.route("/orders/create-po-from-planing",
             [this](const WebRequest& r) { return createOrder(r); });
  host.route("/orders/place", [this](const WebRequest& r) { return placeOrder(r); });
  host.route("/orders/create-order-pdf-email",
             [this](const WebRequest& r) { return mailOrderPdf(r); });
  host.route("/stat/postCommStat.php", [this](const WebRequest& request) {
    m_record.statistics.push_back(request);
    return WebAnswer::text("OK");
  });
}

bool ServicePages::loginHolds(const WebRequest& request) const {
  return request.method == "POST" &&
         m_account.checkLogin(field(request, "_username"), field(request, "_password"));
}

WebAnswer ServicePages::askForAssistance(const WebRequest& request) {
  if (!loginHolds(request)) return refusedLogin();
  m_record.assistance.push_back(request);
  return WebAnswer::page(pageOf(
      "Ask a dental professional",
      QStringLiteral("<p>A dental professional of the service would look at case <b>%1</b> with "
                     "its %2 planned implants and write to you by mail; your question goes in your "
                     "answer to that mail.</p>")
          .arg(escaped(field(request, "_caseID")), escaped(field(request, "_no_of_implants")))));
}

WebAnswer ServicePages::createOrder(const WebRequest& request) {
  if (!loginHolds(request)) return refusedLogin();
  m_record.orders.push_back(request);
  const QString token = QUuid::createUuid().toString(QUuid::Id128);
  m_pendingCases << token + ' ' + field(request, "_case_id");
  const QString details = field(request, "_implant_details");
  const auto flagText = [&](const char* name) {
    return field(request, name) == "true" ? QStringLiteral("yes") : QStringLiteral("no");
  };
  const QString content =
      QStringLiteral(
          "<p>Case <b>%1</b>, %2: %3 planned implants.</p>%4"
          "<p>Model scan: %5. Wax-up: %6. Template: %7.</p>"
          "<form method=\"get\" action=\"/orders/place\"><input type=\"hidden\" name=\"page\" "
          "value=\"%8\"><button id=\"placeOrder\" type=\"submit\">Place the order</button></form>")
          .arg(escaped(field(request, "_case_id")), escaped(field(request, "_alias")),
               escaped(field(request, "_no_of_implants")),
               details.trimmed().isEmpty() ? QString() : "<pre>" + escaped(details) + "</pre>",
               flagText("_model_present"), flagText("_waxup_present"), flagText("_stent_present"),
               token);
  return WebAnswer::page(pageOf("Order the drilling template", content));
}

WebAnswer ServicePages::placeOrder(const WebRequest& request) {
  const QString token = request.query.queryItemValue("page");
  const auto pending = std::ranges::find_if(
      m_pendingCases, [&](const QString& entry) { return entry.section(' ', 0, 0) == token; });
  if (token.isEmpty() || pending == m_pendingCases.end()) {
    return WebAnswer::error(404, "Not Found");
  }
  const QString caseId = pending->section(' ', 1);
  m_pendingCases.erase(pending);

  const qsizetype earlier = m_orderedCases.indexOf(caseId);
  const bool inProgress = earlier >= 0;
  if (!inProgress) m_orderedCases << caseId;
  const QString orderId =
      QStringLiteral("PO-%1").arg((inProgress ? earlier : m_orderedCases.size() - 1) + 1001);
  const QString status = inProgress ? "<p>This case is being ordered already: "
                                      "status=alreadyInProgress</p>"
                                    : "<p>Your order has been placed.</p>";
  return WebAnswer::page(pageOf(
      "Thank you", status + "<div>orderID=" + orderId + "</div>" + QString(kCloseWhenReady)));
}

WebAnswer ServicePages::mailOrderPdf(const WebRequest& request) {
  if (!loginHolds(request)) return refusedLogin();
  m_record.orderMails.push_back(request);
  m_record.mailedOrderIds << field(request, "_orderID");
  return WebAnswer::page(pageOf("Order", "<p>The order " + escaped(field(request, "_orderID")) +
                                             " is on its way to you as PDF.</p>"));
}

LocalWebHost::Handler servedFiles(const QString& prefix, const QString& folder, bool requestIds) {
  return [prefix, folder, requestIds](const WebRequest& request) {
    const QString name = request.path.mid(prefix.size());
    // A plain name of the folder, nothing above or below it.
    if (name.isEmpty() || name.contains('/') || name.startsWith('.')) {
      return WebAnswer::error(404, "Not Found");
    }
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return WebAnswer::error(404, "Not Found");
    const qint64 size = file.size();

    WebAnswer answer{.contentType = "application/octet-stream"};
    answer.headers.emplace_back("Accept-Ranges", "bytes");
    if (requestIds) {
      answer.headers.emplace_back("x-amz-id-2", "local-store");
      answer.headers.emplace_back("X-Amz-Cf-Id", "local");
    }
    static const QRegularExpression range(R"(^bytes=(\d+)-(\d*)$)");
    const auto match = range.match(QString::fromLatin1(request.header("range")));
    if (!request.header("range").isEmpty() && !match.hasMatch()) {
      return WebAnswer::error(416, "Range Not Satisfiable");
    }
    qint64 first = 0;
    qint64 last = size - 1;
    if (match.hasMatch()) {
      first = match.captured(1).toLongLong();
      if (!match.captured(2).isEmpty()) last = std::min(last, match.captured(2).toLongLong());
      if (first >= size || last < first) return WebAnswer::error(416, "Range Not Satisfiable");
      answer.status = 206;
      answer.reason = "Partial Content";
      answer.headers.emplace_back(
          "Content-Range",
          QStringLiteral("bytes %1-%2/%3").arg(first).arg(last).arg(size).toLatin1());
    }
    if (request.method == "HEAD") {
      answer.headers.emplace_back("Content-Length", QByteArray::number(last - first + 1));
      return answer;
    }
    file.seek(first);
    answer.body = file.read(last - first + 1);
    return answer;
  };
}
