#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "shell/local_web_host.h"

class LocalAccount;

/// What the local web service was sent, as it arrived.
struct ServiceRecord {
  std::vector<WebRequest> assistance;
  std::vector<WebRequest> orders;
  std::vector<WebRequest> orderMails;
  std::vector<WebRequest> statistics;
  /// The ids of the orders whose PDF was asked for, in order.
  QStringList mailedOrderIds;
};

/// The web service's pages, as plain pages of the local shell's that check the login against the
/// local account and keep what they were sent. An order is placed from its page and then numbered;
/// a second order of the same case is answered as being in progress.
class ServicePages {
 public:
  ServicePages(LocalWebHost& host, const LocalAccount& account);

  const ServiceRecord& record() const { return m_record; }

 private:
  WebAnswer askForAssistance(const WebRequest& request);
  WebAnswer createOrder(const WebRequest& request);
  WebAnswer placeOrder(const WebRequest& request);
  WebAnswer mailOrderPdf(const WebRequest& request);
  bool loginHolds(const WebRequest& request) const;

  const LocalAccount& m_account;
  ServiceRecord m_record;
  /// The case of each order placed, by order number from 1.
  QStringList m_orderedCases;
  /// The case of each order page handed out, by its index in `m_record.orders`.
  QStringList m_pendingCases;
};

/// Serves the files of `folder` below `prefix` (which ends in "/"), with byte ranges: the handler
/// for `LocalWebHost::route(prefix, ...)`. With `requestIds`, the answers carry the request-id
/// headers of a store that honours ranges.
LocalWebHost::Handler servedFiles(const QString& prefix, const QString& folder, bool requestIds);
