/*
 * Tests how an order's case information is put together and how the partner service is asked for
 * its approval. A small HTTP server on the loopback takes the service's place, answers with the
 * status and body set by each case and records the requested path. The order comes from JSON text,
 * and the results are read back from the JSON that readPrentixCaseInfo returns and from the
 * construction id it fills in.
 */
#include "imports/partner/case_info.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <nlohmann/json.hpp>
#include <sstream>

#include "imports/partner/prentix_data.h"

namespace {

/// Answers the order request on the loopback as told, and keeps the path that was asked for.
class PartnerServiceStandIn {
 public:
  PartnerServiceStandIn() {
    // No port is given, so the system picks a free one, and service() reads it back for the
    // address.
    m_server.listen(QHostAddress::LocalHost);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = m_server.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
        const QByteArray request = socket->readAll();
        // A request line reads "GET /path HTTP/1.1", so the second piece is the path. It is stored
        // before the status is looked at, so that it is known even when no answer follows.
        path = request.split(' ').value(1);
        if (status == 0) return;  // Too slow: never answers.
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      " X\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
      });
    });
  }
  PartnerService service() const {
    return {.address = QString("http://127.0.0.1:%1").arg(m_server.serverPort()), .timeoutMs = 500};
  }

  int status = 200;
  QByteArray body;
  QByteArray path;

 private:
  QTcpServer m_server;
};

// The number holds a slash and a space to test the encoding. The path carries it whole, as
// 01000_12%2F5%20x, while the case information drops the 01000_ prefix and shows "12/5 x".
oxaPrentixData order() {
  oxaPrentixData data;
  std::istringstream in(
      R"({"info.xml":{"Info":{"OrderInfo":{"ThreeShapeOrderNo":"01000_12/5 x","ERPOrderNo":"E7",)"
      R"("Patient_LastName":"Doe","ShipToID":"01000_S1"}}}})");
  EXPECT_TRUE(data.readJson(in));
  return data;
}

QByteArray construction(const char* status) {
  return QByteArray(
             "<x><zarnConstructions><zarnConstructions><constructionId>42</constructionId>"
             "<statusCode>") +
         status + "</statusCode></zarnConstructions></zarnConstructions></x>";
}

TEST(PartnerOrderImport, AsksTheServiceForTheApprovalWithTheOrderNumberEncoded) {
  PartnerServiceStandIn stand;
  const struct {
    const char* name;
    int status;
    QByteArray body;
    const char* construction;
    const char* approval;
    bool answered;
  } cases[] = {
      {"approved", 200, construction("approved"), "42", "approved", true},
      {"rejected", 200, construction("rejected"), "conID-not-found", "", true},
      {"HTTP error with a page", 500, "<html><body>down", "conID-not-found", "", false},
      {"too slow", 0, {}, "conID-not-found", "", false},
  };
  // A rejected construction counts as answered but yields no id, whereas an HTTP error or a
  // timeout leaves the response something other than an object. In those cases approvalState is
  // still present, as an empty string.
  for (const auto& [name, status, body, id, approval, answered] : cases) {
    SCOPED_TRACE(name);
    stand.status = status;
    stand.body = body;
    std::string constructionId;
    const auto info =
        nlohmann::json::parse(readPrentixCaseInfo(order(), constructionId, false, stand.service()));
    EXPECT_EQ(stand.path, "/zarnservice/getzarncasexml/01000_12%2F5%20x");
    EXPECT_EQ(constructionId, id);
    EXPECT_EQ(info["approvalState"], approval);
    EXPECT_EQ(info["approvalStateResponse"].is_object(), answered);
    EXPECT_EQ(info["ThreeShapeOrderNo"]["Value"], "12/5 x");
    EXPECT_EQ(info["ShipToID"]["Value"], "S1");
  }
}

TEST(PartnerOrderImport, AsksOnlyOverHttpsOrTheLoopback) {
  EXPECT_EQ(partnerServiceProblem("https://orders.example"), "");
  EXPECT_EQ(partnerServiceProblem("http://localhost:8080"), "");
  // Refused are an empty address, plain HTTP to another host, another scheme even on the loopback,
  // and an address without a scheme.
  for (const char* address : {"", "http://orders.example", "ftp://127.0.0.1", "orders.example"}) {
    EXPECT_NE(partnerServiceProblem(address), "") << address;
  }
  // Without an address nothing is asked, and the case information still comes.
  std::string constructionId;
  const auto info =
      nlohmann::json::parse(readPrentixCaseInfo(order(), constructionId, true, {.address = ""}));
  EXPECT_EQ(info["Patient LastName"], "Doe");
  EXPECT_TRUE(info["approvalStateResponse"].is_null());
  // Data without any order gives an empty JSON object.
  EXPECT_EQ(readPrentixCaseInfo(oxaPrentixData(), constructionId, false), "{}");
}

}  // namespace
