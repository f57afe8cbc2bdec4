/*
 * Drives the purchase order dialog through a local web service and a fake host, from the login
 * form to the close. Each dialog gets finishCreation right after its constructor, before any show.
 * A close asked for by the page shares the case if needed, asks the service for a mail and marks
 * the version; a close by the user asks first and sends nothing. The page and the network answer
 * asynchronously, so the tests wait for a result before they compare.
 */
#include <gmock/gmock.h>

#include <memory>

#include "dialogs/web/create_po_dialog.h"
#include "tests/dialogs/web/web_dialog_fixture.h"
#include "tests/support/event_waits.h"

namespace {

using testing::HasSubstr;

struct OrderHost final : IPurchaseOrderHost {
  PurchaseOrderPlanning orderPlanning() override { return planning; }
  void saveAndShareCase() override { ++shares; }
  bool markPoExport() override {
    ++marks;
    return marking;
  }
  // Gets false for a close the user took back and true for one that went through.
  void orderWindowClosed(bool closed) override { closes.push_back(closed); }

  PurchaseOrderPlanning planning{.caseId = "100004", .alias = "Doe, J.", .implantCount = 2};
  int shares = 0;
  int marks = 0;
  bool marking = true;
  std::vector<bool> closes;
};

class PurchaseOrderDialog : public web_test::WebDialog {
 protected:
  /// Opens the order and waits for its page.
  std::unique_ptr<DlgCreatePO> openOrder() {
    auto dialog = std::make_unique<DlgCreatePO>(context(), orderHost);
    dialog->finishCreation();
    dialog->show();
    // ASSERT cannot be used in a function that returns a value, so a page that never comes is
    // reported but the test goes on.
    EXPECT_TRUE(waitForText(*dialog->webView(), "Place the order"));
    return dialog;
  }

  /// Places the order on its page and waits until the page has closed the dialog and it has
  /// finished.
  void placeOrder(DlgCreatePO& dialog, int marksBefore) {
    evaluate(*dialog.webView()->page(), "document.getElementById('placeOrder').click(); 1");
    // Marking serves as the sign that the dialog is done, so callers check shares and closes
    // without waiting again. They pass the count so far, as an earlier order in the same test has
    // already raised it.
    EXPECT_TRUE(test::waitUntil([&] { return orderHost.marks > marksBefore; }));
  }

  OrderHost orderHost;
};

TEST_F(PurchaseOrderDialog, ThePagesCloseItWithASaveAShareAnOrderMailAndTheMark) {
  auto dialog = openOrder();
  ASSERT_EQ(pages.record().orders.size(), 1u);
  EXPECT_EQ(pages.record().orders[0].formFields(),
            purchaseOrderForm({account.loginName(), account.password()}, orderHost.planning));
  // The page reaches the dialog through POWindow, which may appear only after the page's text; a
  // click before that would have nothing to call.
  EXPECT_TRUE(test::waitUntil(
      [&] { return evaluate(*dialog->webView()->page(), "typeof window.POWindow") == "object"; }));

  placeOrder(*dialog, 0);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(orderHost.shares, 1);
  EXPECT_EQ(orderHost.closes, std::vector<bool>{true});
  // The mail request may reach the service after the version is marked, so it is waited for.
  ASSERT_TRUE(test::waitUntil([&] { return !pages.record().mailedOrderIds.isEmpty(); }));
  EXPECT_EQ(pages.record().mailedOrderIds, QStringList{"PO-1001"});
  EXPECT_EQ(pages.record().orderMails[0].formField("_caseID").first, "100004");
  EXPECT_EQ(prompts.text(), "");

  // The same case again: the service has it in hand, so nothing is saved or shared, but the mail
  // is asked for and the version marked.
  auto again = openOrder();
  placeOrder(*again, 1);
  EXPECT_EQ(orderHost.shares, 1);
  EXPECT_EQ(orderHost.marks, 2);
  ASSERT_TRUE(test::waitUntil([&] { return pages.record().mailedOrderIds.size() == 2; }));
  EXPECT_EQ(pages.record().mailedOrderIds[1], "PO-1001");
}

// The title bar, Escape in the dialog and Escape in a field of the page all ask.
TEST_F(PurchaseOrderDialog, ACloseThatIsNotThePagesAsksAndNoKeepsItOpen) {
  auto dialog = openOrder();
  // Answers are used in order: title bar, Escape in the dialog, Escape in the page, and the last
  // close, which alone gets Yes.
  prompts.answers = {QMessageBox::No, QMessageBox::No, QMessageBox::No, QMessageBox::Yes};
  dialog->close();
  QTest::keyClick(dialog.get(), Qt::Key_Escape);

  QWebEnginePage& content = *dialog->webView()->page();
  evaluate(content,
           "var entry = document.createElement('input'); document.body.appendChild(entry);"
           " entry.value = 'tooth 36'; entry.focus(); 1");
  pressEscapeInPage(*dialog, *dialog->webView());
  // The key goes through the page, so its prompt can come later than those of the direct calls.
  EXPECT_TRUE(test::waitUntil([&] { return prompts.shown.size() == 3; }));
  EXPECT_EQ(evaluate(content, "entry.value"), "tooth 36");

  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(orderHost.closes, std::vector<bool>({false, false, false}));
  ASSERT_EQ(prompts.shown.size(), 3u);
  EXPECT_EQ(prompts.shown[0].title, "Cancel Order Process");
  EXPECT_EQ(prompts.shown[2].title, "Cancel Order Process");

  dialog->close();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(orderHost.closes.back(), true);
  // A close by the page sends what the page's text holds, which it asks of the page. The answer to
  // a later ask comes after that one.
  const auto pageRead = std::make_shared<bool>(false);
  // The flag is shared with the callback, which could still run after a failed wait has ended the
  // test.
  content.toHtml([pageRead](const QString&) { *pageRead = true; });
  ASSERT_TRUE(test::waitUntil([&] { return *pageRead; }));
  EXPECT_EQ(orderHost.marks + orderHost.shares, 0) << "a cancelled order sends nothing";
  EXPECT_TRUE(pages.record().mailedOrderIds.isEmpty());
}

TEST_F(PurchaseOrderDialog, APageOfAnotherHostGetsNoWindow) {
  LocalWebHost other;
  QString error;
  ASSERT_TRUE(other.listen(error));
  bool closed = false;
  // Every 50 ms the page counts a try, then reaches for the window both as a global and over a web
  // channel, so either way left open would close the dialog.
  other.route("/", [&](const WebRequest&) {
    return WebAnswer::page(
        "<html><body>elsewhere<script>setInterval(function () {"
        " window.tries = (window.tries || 0) + 1;"
        " if (window.POWindow) window.POWindow.close();"
        " if (typeof qt !== 'undefined' && qt.webChannelTransport) {"
        "  new QWebChannel(qt.webChannelTransport, function (c) { c.objects.POWindow.close(); });"
        " } }, 50);</script></body></html>");
  });
  auto dialog = openOrder();
  dialog->webView()->setUrl(QUrl(other.address() + "/"));
  ASSERT_TRUE(waitForText(*dialog->webView(), "elsewhere"));
  // The page has tried to close the window a few times, each answered before the next.
  ASSERT_TRUE(test::waitUntil([&] {
    // Scripts of a page run one at a time, so five counted tries are five finished ones, about a
    // quarter of a second.
    return evaluate(*dialog->webView()->page(), "String(window.tries || 0)").toInt() >= 5;
  }));
  closed = !dialog->isVisible();
  EXPECT_FALSE(closed);
  EXPECT_EQ(evaluate(*dialog->webView()->page(),
                     "(typeof window.POWindow) + ' ' + (typeof qt === 'undefined' ? 'none' : "
                     "String(qt.webChannelTransport))"),
            "undefined none");
  EXPECT_EQ(orderHost.marks, 0);
}

TEST_F(PurchaseOrderDialog, APlainHostElsewhereGetsNoLoginAndTheUserIsTold) {
  WebServiceContext plain = context();
  plain.webHost = "http://orders.invalid";
  DlgCreatePO dialog(plain, orderHost);
  dialog.finishCreation();
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_THAT(prompts.text(), HasSubstr("https"));
  EXPECT_THAT(prompts.text(), HasSubstr("http://orders.invalid"));
  EXPECT_EQ(host.answeredCount(), 0);
}

TEST_F(PurchaseOrderDialog, AServiceThatDoesNotAnswerIsToldInThePage) {
  WebServiceContext stopped = context();
  stopped.webHost = stoppedHost();
  DlgCreatePO dialog(stopped, orderHost);
  dialog.finishCreation();
  dialog.show();
  EXPECT_TRUE(waitForText(*dialog.webView(), "The web service did not answer"));
  EXPECT_EQ(orderHost.marks + orderHost.shares, 0);
}

TEST_F(PurchaseOrderDialog, TheTitleShowsTheLoadWhileItLasts) {
  auto dialog = openOrder();
  // Emits the view's signal directly, so the title is tested without a slow page.
  QMetaObject::invokeMethod(dialog->webView(), "loadProgress", Q_ARG(int, 40));
  // The time differs from run to run, so only its form is compared.
  EXPECT_THAT(dialog->windowTitle().toStdString(),
              testing::MatchesRegex("Create Purchase Order \\(40%, used [0-9]+ msecs\\)"));
  QMetaObject::invokeMethod(dialog->webView(), "loadProgress", Q_ARG(int, 100));
  EXPECT_EQ(dialog->windowTitle(), "Create Purchase Order");
}

}  // namespace
