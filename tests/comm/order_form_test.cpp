/*
 * Checks the forms posted for an order and the rules around sending them. The form tests build
 * field lists, encode them and have Python decode the bytes, so that the encoder is measured
 * against an independent reader and not against its own inverse. The other tests run small tables
 * of inputs through the helpers for initials, order ids, permitted addresses and page origin. The
 * last one writes a fallback login to the application's settings and removes it again, since
 * settings outlive a test.
 */
#include <gmock/gmock.h>

#include <QSettings>

#include "comm/json_messages.h"
#include "comm/order_forms.h"
#include "support/texts/personal_texts.h"
#include "tests/support/python.h"
#include "tests/support/test_files.h"

namespace {

/// The form as the service reads it: Python's own form decoder, over the bytes as sent.
FormFields decodedByPython(const QByteArray& body) {
  // The script opens "body" by its bare name, so it has to run in the folder where the bytes were
  // just written.
  const test::ScratchFolder folder;
  test::writeBytes(folder / "body", body.toStdString());
  const std::string printed = test::runPython(folder.path(), R"(
import json, urllib.parse
body = open("body", "rb").read().decode("ascii")
print(json.dumps(urllib.parse.parse_qsl(body, keep_blank_values=True, strict_parsing=True)))
)");
  // The script prints a JSON list of name and value pairs. A list, unlike an object, keeps the
  // order and any repeated name, so the result can be compared with the form field by field. Blank
  // values are kept, strict parsing rejects a malformed field, and a raw byte outside ASCII stops
  // the script.
  FormFields fields;
  for (const auto& pair : ShellJson::parse(printed)) {
    fields.append({QString::fromStdString(pair[0]), QString::fromStdString(pair[1])});
  }
  return fields;
}

// Holds the characters that have a meaning in a form body, plus, ampersand, equals sign and blank,
// along with letters outside ASCII. An ampersand left unescaped would split the password into two
// fields.
const OrderLogin kLogin{"Dr. A+B Müller", "a+b&c=d ö"};

TEST(OrderForm, EachFormArrivesWithItsFieldsInOrderAndAsSent) {
  PurchaseOrderPlanning planning{.caseId = "100004",
                                 .templateClosed = true,
                                 .userDescription = "Dr. Müller & Partner",
                                 .patientName = "Doe^John",
                                 .caseFileName = "100004",
                                 .alias = "50% = half + more",
                                 .implantCount = 3,
                                 .implantDetails = "36: Alpha 4.1 x 10,\n46: Beta, 3.5 x 8\n",
                                 .modelPresent = true,
                                 .stentPresent = true};
  const FormFields order = purchaseOrderForm(kLogin, planning);
  const FormFields forms[] = {
      order,
      assistanceForm(kLogin, "100004", "1001", 0),
      orderPdfMailForm(kLogin, "100004", "PO-1001"),
      commStatisticsForm("<a b=\"1&amp;2\">ö = +</a>", "0123456789ab", "356"),
  };
  for (const FormFields& form : forms) {
    const QByteArray body = encodeForm(form);
    EXPECT_EQ(decodedByPython(body), form) << body.toStdString();
    // A plus inside a value has to travel as %2B, and a blank may not be written as a plus either.
    EXPECT_FALSE(body.contains('+')) << "a plus that a form reads as a blank";
  }

  // The checks by index below rest on this order: 5 is _construction, 6 _defaultText, 10
  // _model_present and 11 _model_aligned.
  const QStringList names = [&] {
    QStringList list;
    for (const auto& field : order) list << field.first;
    return list;
  }();
  EXPECT_EQ(names, QStringList({"_username", "_password", "_remember_me", "_return_url", "_case_id",
                                "_construction", "_defaultText", "_alias", "_no_of_implants",
                                "_implant_details", "_model_present", "_model_aligned",
                                "_reference_present", "_reference_aligned", "_waxup_present",
                                "_waxup_aligned", "_stent_present"}));
  EXPECT_EQ(order[5].second, "1");
  // The user's description, then JDO from "Doe^John", then the number.
  EXPECT_EQ(order[6].second, "Dr. Müller & Partner JDO 100004");
  EXPECT_EQ(order[10].second, "true");
  // A flag the planning leaves unset is still sent, as the word false.
  EXPECT_EQ(order[11].second, "false");

  planning.versionComment = "second version";
  planning.patientName.reset();
  const FormFields withVersion = purchaseOrderForm(kLogin, planning);
  // The version field takes index 6 and moves _defaultText to 7.
  EXPECT_EQ(withVersion[6], qMakePair(QString("_version_information"), QString("second version")));
  // Without a volume the user's description stands alone.
  EXPECT_EQ(withVersion[7].second, "Dr. Müller & Partner");
}

TEST(OrderForm, InitialsAreOneLetterOfTheGivenNameAndTwoOfTheFamilyName) {
  // "Doe^John" gives J and then DO. Caret, blank and comma all part the names; with no given name,
  // three letters of the family name stand in, and an empty name gives empty initials.
  const std::pair<const char*, const char*> cases[] = {
      {"Doe^John", "JDO"}, {"Doe John", "JDO"}, {"Doe,John", "JDO"}, {"Doe", "DOE"}, {"", ""}};
  for (const auto& [name, initials] : cases) EXPECT_EQ(patientInitials(name), initials) << name;
}

TEST(OrderForm, TheOrderIdIsReadFromTheFinalPage) {
  // The first match wins, tag and key match in either case, and a missing end tag lets the id run
  // to the end of the page. An empty id and a page without one both give an empty string.
  const std::pair<const char*, const char*> cases[] = {
      {"<p>x</p><div>orderID=PO-7</div><div>orderID=PO-8</div>", "PO-7"},
      {"<DIV>ORDERID=po 9</DIV>", "po 9"},
      {"<div>orderID=PO-10 and the rest", "PO-10 and the rest"},
      {"<div>orderID=</div>", ""},
      {"<div>order=PO-11</div>", ""},
  };
  for (const auto& [page, id] : cases) EXPECT_EQ(orderIdOfPage(page), id) << page;
}

TEST(OrderForm, ALoginGoesOnlyOverHttpsOrToThisComputer) {
  const std::pair<const char*, bool> cases[] = {
      {"https://orders.example.org/orders/x", true}, {"http://127.0.0.1:8080/orders/x", true},
      {"http://localhost/orders/x", true},           {"http://[::1]:81/orders/x", true},
      {"http://orders.example.org/orders/x", false}, {"http://10.0.0.1/orders/x", false},
      {"ftp://127.0.0.1/orders/x", false},           {"orders/x", false},
  };
  for (const auto& [url, allowed] : cases) {
    QString reason;
    EXPECT_EQ(mayPostLogin(QUrl(url), reason), allowed) << url;
    // The reason is filled exactly when the answer is no.
    EXPECT_EQ(reason.isEmpty(), allowed) << url;
  }
  QString reason;
  mayPostLogin(QUrl("http://orders.example.org/orders/x"), reason);
  EXPECT_THAT(reason.toStdString(), testing::HasSubstr("http://orders.example.org"));
  EXPECT_THAT(reason.toStdString(), testing::HasSubstr("https"));
}

TEST(OrderForm, OnlyPagesOfTheWebHostItselfAreItsOwn) {
  // Each refused address differs from the host in one part, port, scheme or host name, except the
  // last, which has no host at all.
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:8080/orders/place?x=1", true},
      {"http://127.0.0.1:8081/orders", false},
      {"https://127.0.0.1:8080/orders", false},
      {"http://127.0.0.2:8080/orders", false},
      {"about:blank", false},
  };
  for (const auto& [url, own] : cases) {
    EXPECT_EQ(isOnWebHost(QUrl(url), "http://127.0.0.1:8080/"), own) << url;
  }
  // Letter case in the host name and a spelled-out default port make no difference.
  EXPECT_TRUE(isOnWebHost(QUrl("https://Orders.Example.org/x"), "https://orders.example.org"));
  EXPECT_TRUE(isOnWebHost(QUrl("https://orders.example.org:443/x"), "https://orders.example.org"));
}

TEST(OrderForm, WithoutTheShellsUserTheFallbackLoginIsUsedWhole) {
  QSettings().setValue(kPurchaseOrderFallbackUser.key, "order desk");
  QSettings().setValue(kPurchaseOrderFallbackPassword.key, protectText("s3cret+"));
  // An empty user switches both fields to the stored login; the password passed along with it is
  // not mixed in. The stored password went through protectText, so it must come back in plain
  // form.
  const OrderLogin fallback = purchaseOrderLogin({"", "ignored"});
  EXPECT_EQ(fallback.user, "order desk");
  EXPECT_EQ(fallback.password, "s3cret+");
  // With a user given, the stored fallback is left alone.
  EXPECT_EQ(purchaseOrderLogin(kLogin).password, kLogin.password);
  QSettings().remove("Web");
}

}  // namespace
