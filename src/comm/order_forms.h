#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

#include "support/settings/settings.h"

// The forms that log the user in on the web service and hand it the planning. They carry a
// password and a patient's data, so they are encoded completely and go only where the login may go.

/// The login of the purchase order when the shell gives none. The password is kept enciphered
/// (`protectText`); both are empty unless configured.
inline constexpr TextSetting kPurchaseOrderFallbackUser{"Web/purchaseOrderUser", ""};
inline constexpr TextSetting kPurchaseOrderFallbackPassword{"Web/purchaseOrderPassword", ""};
/// The key of the web host's statistics; without one no statistics are sent.
inline constexpr TextSetting kCommStatisticsKey{"Web/statisticsKey", ""};

/// Name and value, in the order they are sent.
using FormFields = QList<QPair<QString, QString>>;

struct OrderLogin {
  QString user;
  QString password;
};

/// As "application/x-www-form-urlencoded", from UTF-8, every byte but letters, digits and "-._~"
/// percent-encoded: a "+" arrives as a plus, not as the blank that a form reads it for.
QByteArray encodeForm(const FormFields& fields);

/// `base` (scheme, host and port of the web host) followed by `path`.
QUrl webHostUrl(const QString& base, const QString& path);
/// Whether a login may be posted to `target`: over https, or to this computer. Otherwise `reason`
/// tells the user why not.
bool mayPostLogin(const QUrl& target, QString& reason);
/// Whether `url` lies on the web host of `base`: the same scheme, host and port.
bool isOnWebHost(const QUrl& url, const QString& base);

/// Asks a dental professional for assistance with the case.
FormFields assistanceForm(const OrderLogin& login, const QString& caseId, const QString& userId,
                          int implantCount);

/// What the purchase order tells the service of the planning: plain values taken from the case.
struct PurchaseOrderPlanning {
  /// The case attribute "caseID".
  QString caseId = {};
  /// The template's mesh is closed but for boundaries shorter than 5 mm in all.
  bool templateClosed = false;
  /// The comment of the current version, sent only where the environment asks for it.
  std::optional<QString> versionComment = {};
  /// What the shell calls the user.
  QString userDescription = {};
  /// The patient's name of the volume; none without a volume.
  std::optional<QString> patientName = {};
  /// The case's id as the title shows it.
  QString caseFileName = {};
  QString alias = {};
  int implantCount = 0;
  /// The rendered "iplDetails" template.
  QString implantDetails = {};
  bool modelPresent = false;
  bool modelAligned = false;
  bool referencePresent = false;
  bool referenceAligned = false;
  bool waxupPresent = false;
  bool waxupAligned = false;
  bool stentPresent = false;
};

/// The login of the purchase order: the shell's, or the fallback settings' when the user is empty.
OrderLogin purchaseOrderLogin(const OrderLogin& fromShell);
/// The form that opens the order. Expects `purchaseOrderLogin`'s result.
FormFields purchaseOrderForm(const OrderLogin& login, const PurchaseOrderPlanning& planning);
/// Three capitals: one of the given name, two of the family name ("Doe^John" gives JDO).
QString patientInitials(const QString& patientName);

/// The order id of the service's final page: the text after "<div>orderID=" up to the next
/// "</div>", in any case. Empty when there is none.
QString orderIdOfPage(const QString& html);
/// Asks the service to mail the order as PDF.
FormFields orderPdfMailForm(const OrderLogin& login, const QString& caseId, const QString& orderId);

/// The communication log for the web host's statistics.
FormFields commStatisticsForm(const QString& logXml, const QString& key, const QString& userId);
