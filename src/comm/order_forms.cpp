/*
 * Builds the form fields for the web service, encodes them as a request body and decides which
 * addresses may receive a login. A caller composes the fields, has the target checked by
 * mayPostLogin and encodes them last; the form builders neither check an address nor send
 * anything. The functions keep no state between calls, but the purchase order's fallback login is
 * read from the settings.
 */
#include "comm/order_forms.h"

#include <QCoreApplication>
#include <QHostAddress>

#include "support/texts/personal_texts.h"
#include "support/texts/strings.h"

namespace {

QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

bool isLoopbackHost(const QString& host) {
  if (host.compare("localhost", Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace

QByteArray encodeForm(const FormFields& fields) {
  QByteArray body;
  for (const auto& [name, value] : fields) {
    // Testing the body is enough to find the first field, since even an empty name and value add a
    // "=".
    if (!body.isEmpty()) body += '&';
    // Name and value are encoded apart, so "&" and "=" inside them cannot split a field: "a&b"
    // becomes "a%26b", and "ü" becomes "%C3%BC".
    body += name.toUtf8().toPercentEncoding() + '=' + value.toUtf8().toPercentEncoding();
  }
  return body;
}

QUrl webHostUrl(const QString& base, const QString& path) {
  QString text = base.trimmed();
  while (text.endsWith('/')) text.chop(1);
  return QUrl(text + path, QUrl::TolerantMode);
}

// `reason` is written only on refusal; on success it keeps its former text.
bool mayPostLogin(const QUrl& target, QString& reason) {
  const QString scheme = target.scheme().toLower();
  if (target.isValid() && !target.host().isEmpty() &&
      (scheme == "https" || (scheme == "http" && isLoopbackHost(target.host())))) {
    return true;
  }
  // The message shows scheme, host and port only, so a password or query contained in the address
  // does not appear on the screen.
  reason = QCoreApplication::translate(
               "PO-Tool",
               "Your login is not sent to %1: the web service must be reached over https, or "
               "lie on this computer. Please correct the web service's address in the settings.")
               .arg(target.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                           QUrl::RemoveQuery | QUrl::RemoveFragment));
  return false;
}

bool isOnWebHost(const QUrl& url, const QString& base) {
  const QUrl host = webHostUrl(base, {});
  const auto port = [](const QUrl& of) {
    return of.port(of.scheme().toLower() == "https" ? 443 : 80);
  };
  return url.scheme().compare(host.scheme(), Qt::CaseInsensitive) == 0 &&
         url.host().compare(host.host(), Qt::CaseInsensitive) == 0 && port(url) == port(host);
}

FormFields assistanceForm(const OrderLogin& login, const QString& caseId, const QString& userId,
                          int implantCount) {
  return {{"_username", login.user},
          {"_password", login.password},
          {"_caseID", caseId},
          {"_userID", userId},
          {"_no_of_implants", QString::number(implantCount)},
          {"_return_url", "no-url"}};
}

// The user name alone decides: a shell login with a user but an empty password is still used as it
// is.
OrderLogin purchaseOrderLogin(const OrderLogin& fromShell) {
  if (!fromShell.user.isEmpty()) return fromShell;
  // An empty setting is not deciphered but gives an empty password.
  const QString stored = kPurchaseOrderFallbackPassword.value();
  return {kPurchaseOrderFallbackUser.value(), stored.isEmpty() ? QString() : revealText(stored)};
}

QString patientInitials(const QString& patientName) {
  QString second, first, initials;
  splitPersonName(patientName, second, first, initials);
  return initials;
}

// "_construction" is sent as "1" or "0", whereas the later flags are the words "true" and "false".
FormFields purchaseOrderForm(const OrderLogin& login, const PurchaseOrderPlanning& planning) {
  FormFields fields{
      {"_username", login.user},     {"_password", login.password},
      {"_remember_me", "on"},        {"_return_url", "no-url"},
      {"_case_id", planning.caseId}, {"_construction", planning.templateClosed ? "1" : "0"}};
  // A comment that is set but empty is still sent; only a missing one leaves the field out.
  if (planning.versionComment) fields.append({"_version_information", *planning.versionComment});
  QString defaultText = planning.userDescription;
  // With description "Smith", patient "Doe^John" and case "12" the text is "Smith JDO 12". Without
  // a patient name the case's name is left out too.
  if (planning.patientName) {
    defaultText += ' ' + patientInitials(*planning.patientName) + ' ' + planning.caseFileName;
  }
  fields.append({{"_defaultText", defaultText},
                 {"_alias", planning.alias},
                 {"_no_of_implants", QString::number(planning.implantCount)},
                 {"_implant_details", planning.implantDetails},
                 {"_model_present", flag(planning.modelPresent)},
                 {"_model_aligned", flag(planning.modelAligned)},
                 {"_reference_present", flag(planning.referencePresent)},
                 {"_reference_aligned", flag(planning.referenceAligned)},
                 {"_waxup_present", flag(planning.waxupPresent)},
                 {"_waxup_aligned", flag(planning.waxupAligned)},
                 {"_stent_present", flag(planning.stentPresent)}});
  return fields;
}

QString orderIdOfPage(const QString& html) {
  static const QString kStart = "<div>orderID=";
  const int start = html.indexOf(kStart, 0, Qt::CaseInsensitive);
  if (start < 0) return {};
  const int from = start + kStart.size();
  const int end = html.indexOf("</div>", from, Qt::CaseInsensitive);
  // In "<div>orderID=42</div>" the id starts at 13 and ends at 15, which gives "42". If the
  // closing tag is missing, the rest of the page is returned.
  return end < 0 ? html.mid(from) : html.mid(from, end - from);
}

FormFields orderPdfMailForm(const OrderLogin& login, const QString& caseId,
                            const QString& orderId) {
  return {{"_username", login.user},
          {"_password", login.password},
          {"_caseID", caseId},
          {"_orderID", orderId},
          {"_return_url", "no-url"}};
}

// These field names have no leading underscore, unlike those of the other forms, and no login is
// included.
FormFields commStatisticsForm(const QString& logXml, const QString& key, const QString& userId) {
  return {{"xml", logXml}, {"key", key}, {"userID", userId}};
}
