/*
 * Describes a partner's order as JSON text, joining the fields stored with the order to the answer
 * of the partner's service. The stored fields are read first, since the request needs the order
 * number; the request then blocks in a local event loop until the reply or the timeout. Any
 * failure of the request comes back as empty text and is entered as a null answer, so the stored
 * fields are returned even without the service.
 */
#include "imports/partner/case_info.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include "imports/json_search.h"
#include "imports/partner/prentix_data.h"
#include "imports/xml_to_json.h"

namespace {

constexpr char kRequestPath[] = "/zarnservice/getzarncasexml/";

bool isLoopback(const QString& host) {
  // A name that is no IP address gives a null QHostAddress, which is not loopback, so "localhost"
  // needs its own comparison. No name is looked up.
  return host.compare("localhost", Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

}  // namespace

QString partnerServiceProblem(const QString& address) {
  const QUrl url(address);
  if (address.isEmpty() || !url.isValid() || url.host().isEmpty()) {
    return QCoreApplication::translate("Import", "No address of the partner's service is set.");
  }
  // Plain HTTP is accepted only where the request stays on this machine. An empty result means
  // that there is no problem.
  if (url.scheme() == "https" || (url.scheme() == "http" && isLoopback(url.host()))) return {};
  return QCoreApplication::translate("Import",
                                     "The partner's service must be asked over HTTPS, not at %1.")
      .arg(address);
}

std::string fetchPrentixCaseXml(const std::string& orderNo, const PartnerService& service) {
  if (!partnerServiceProblem(service.address).isEmpty()) return {};
  QUrl url(service.address);
  // Encoding keeps the order number within one path segment: "A/1" becomes "A%2F1".
  const QByteArray segment = QUrl::toPercentEncoding(QString::fromStdString(orderNo));
  // The path is put together already encoded, and StrictMode takes it so; the default mode would
  // encode each percent sign again. A closing slash is dropped because the request path brings its
  // own.
  url.setPath(url.path(QUrl::FullyEncoded).remove(QRegularExpression("/$")) + kRequestPath +
                  QString::fromLatin1(segment),
              QUrl::StrictMode);

  QNetworkAccessManager network;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  QNetworkReply* reply = network.get(QNetworkRequest(url));
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  timer.start(service.timeoutMs);
  // Timer and reply end the same loop, so isFinished() has to tell which came first. User input is
  // held back while waiting, but other events are still handled, so other code can run in the
  // meantime.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (!reply->isFinished()) {
    reply->abort();
    return {};
  }
  QString encoding;
  const std::optional<QByteArray> body = xmlAsUtf8(reply->readAll(), encoding);
  if (!body) return {};
  try {
    return convertXmlToJson(std::string_view(body->constData(), body->size()));
  } catch (const std::exception&) {
    return {};
  }
}

std::string readPrentixCaseInfo(const oxaPrentixData& data, std::string& constructionId,
                                bool displayForm, const PartnerService& service) {
  std::string orderNo, erpOrderNo, lastName, shipToId, contact, caseType;
  // This return comes before `constructionId` is set, so the caller's value stays as it was.
  if (!readPrentixOrderInfo(data, orderNo, erpOrderNo, lastName, shipToId, contact, caseType)) {
    return "{}";
  }
  const std::pair<const char*, const char*> labels[] = {{"ThreeShapeOrderNo", "ThreeShapeOrderNo"},
                                                        {"ERPOrderNo", "ERPOrderNo"},
                                                        {"Patient_LastName", "Patient LastName"},
                                                        {"Construction", "Construction"},
                                                        {"ShipToID", "ShipToID"},
                                                        {"ContactPerson", "AbutmentInfo"}};
  // Values and labels are paired by position, so a new entry needs the same place in both lists.
  const std::string values[] = {removeAll(orderNo, "01000_"),  erpOrderNo, lastName, caseType,
                                removeAll(shipToId, "01000_"), contact};
  OrderedJson info = OrderedJson::object();
  for (std::size_t i = 0; i < std::size(labels); ++i) {
    const std::string label = prentixTr(labels[i].second);
    if (displayForm) {
      info[label] = values[i];
    } else {
      // Here the key stays the same in every language and the translated label moves into "Name";
      // in the display form the label is the key itself.
      info[labels[i].first] = {{"Name", label}, {"Value", values[i]}};
    }
  }

  const QDateTime start = QDateTime::currentDateTimeUtc();
  // The order's own number, prefix and all.
  const std::string answerText = fetchPrentixCaseXml(orderNo, service);
  // With exceptions turned off, malformed text gives a discarded value, which the next line turns
  // into null.
  OrderedJson answer = OrderedJson::parse(answerText, nullptr, false);
  if (answerText.empty() || answer.is_discarded()) answer = nullptr;

  std::string approval;
  // Set before the answer is examined, so an answer that lacks a usable construction leaves this
  // value and an empty approval.
  constructionId = kNoConstructionId;
  const OrderedJson& holder = [&]() -> const OrderedJson& {
    // The reference outlives the lambda, so the fallback has to be static; a local object would be
    // gone by the time `holder` is read.
    static const OrderedJson empty = OrderedJson::object();
    const OrderedJson* found =
        findJsonObjectContaining(answer, "zarnConstructions", nullptr, {.byName = true});
    return found ? *found : empty;
  }();
  if (const auto record = holder.find("zarnConstructions");
      record != holder.end() && record->is_object()) {
    const auto id = record->find("constructionId");
    const auto status = record->find("statusCode");
    // The id is taken only together with a status, both as strings, and not when the status is
    // "rejected".
    if (id != record->end() && id->is_string() && status != record->end() && status->is_string() &&
        status->get<std::string>() != "rejected") {
      constructionId = id->get<std::string>();
      approval = status->get<std::string>();
    }
  }
  // A null answer stays null rather than becoming an object that holds nothing but times. The
  // duration covers the request and the parsing, as `start` was taken before both.
  if (answer.is_object()) {
    answer["requestTime"] = start.toLocalTime().toString(Qt::ISODate).left(19).toStdString();
    answer["requestDuration"] =
        QString("%1 ms.").arg(start.msecsTo(QDateTime::currentDateTimeUtc())).toStdString();
  }
  info["approvalStateResponse"] = answer;
  info["approvalState"] = approval;
  return info.dump(2);
}
