// The web service's three doors, walked through the window against the local shell and its web
// host: the order of the planning, the message to the case's partner and the question to a dental
// professional, the last by its command.
#include <gmock/gmock.h>

#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>
#include <QWebEngineView>

#include "casefile/document/document.h"
#include "casefile/texts/user_strings.h"
#include "comm/web_host.h"
#include "controls/tool_button.h"
#include "dialogs/web/create_po_dialog.h"
#include "dialogs/web/help_dental_professional_dialog.h"
#include "planning/case/case_session.h"
#include "shell/service_pages.h"
#include "tests/journey/phantom_window.h"
#include "tests/support/test_files.h"

namespace {

using namespace journey;
using enum oxaGuiCommand;

class WebService : public PhantomWindow {
 protected:
  WebService() : PhantomWindow("web-service") {}

  void SetUp() override {
    PhantomWindow::SetUp();
    // This account may order its plannings.
    ShellJson settings =
        ShellJson::parse(test::readBytes(LocalAccount::settingsPath().toStdString()));
    settings["app_settings"]["PO"] = "1";
    test::writeBytes(LocalAccount::settingsPath().toStdString(), settings.dump(2));
    QString error;
    ASSERT_TRUE(account.load(error)) << error.toStdString();
    ASSERT_TRUE(host.listen(error)) << error.toStdString();
    QSettings().setValue(kShellWebHost.key, host.address());
  }
  void TearDown() override { QSettings().remove(kShellWebHost.key); }

  /// Calls `then` once the page's text, read every 200 ms, holds `text`. On a busy machine a
  /// reading may answer after the next has been asked: those that answer after the one that
  /// counted find the timer stopped or gone, and do nothing.
  static void whenPageShows(QWebEngineView& view, const QString& text, std::function<void()> then) {
    QPointer<QTimer> poll = new QTimer(&view);
    QObject::connect(poll, &QTimer::timeout, &view, [&view, poll, text, then] {
      view.page()->toPlainText([poll, text, then](const QString& shown) {
        if (!poll || !poll->isActive() || !shown.contains(text)) return;
        poll->stop();
        poll->deleteLater();
        then();
      });
    });
    poll->start(200);
  }

  void snapshot(QWidget& widget, const char* name) {
    EXPECT_TRUE(widget.grab().save(qPath(output / "steps") + "/" + name + ".png")) << name;
  }

  LocalWebHost host;
  ServicePages pages{host, account};
};

TEST_F(WebService, OrderMessageAndQuestionGoThroughTheWindow) {
  // A folder of one series takes it without asking.
  expectTheSeries();
  startNewCase();
  const QString caseFolder = saveNewCase();
  click(named("Export"));

  // The order: its page comes from the web host; placing it there closes the window, which
  // shares the case, asks for the order's PDF and marks the version.
  click(entry(ExportCreatePO));
  DlgCreatePO* order = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    order = window().findChild<DlgCreatePO*>();
    return order && order->isVisible();
  }));
  bool pageShown = false;
  whenPageShows(*order->webView(), "Place the order", [&] { pageShown = true; });
  ASSERT_TRUE(waitUntil([&] { return pageShown; }));
  snapshot(*order, "order-page");
  ASSERT_EQ(pages.record().orders.size(), 1u);
  EXPECT_EQ(pages.record().orders[0].formField("_case_id").first, doc().session().getCaseID());
  EXPECT_EQ(pages.record().orders[0].formField("_password").first, account.password());
  order->webView()->page()->runJavaScript("document.getElementById('placeOrder').click();");
  ASSERT_TRUE(waitUntil([&] { return !pages.record().mailedOrderIds.isEmpty(); }));
  EXPECT_FALSE(order->isVisible());
  EXPECT_EQ(pages.record().mailedOrderIds, QStringList{"PO-1001"});
  EXPECT_EQ(attributeText(doc().session().model().peekCurrentVersionLayer(), "export"), "true");
  snapshot(window(), "order-placed");

  // The message to the partner with whom the case is shared.
  const auto written = dialogs.expect(
      "message", [](QWidget& dialog) { return dialog.objectName() == "DlgSendMessage"; },
      [this](QWidget& dialog) {
        auto& partners = *dialog.findChild<QListWidget*>("listWidget");
        ASSERT_EQ(partners.count(), 1);
        click(*partners.viewport(), partners.visualItemRect(partners.item(0)).center());
        dialog.findChild<QTextEdit*>("textEdit")->setPlainText("Please look at tooth 36 + 46.");
        snapshot(dialog, "message");
        click(*dialog.findChild<QPushButton*>("okButton"));
      });
  click(entry(ExportSendMessage));
  const QString messages = caseFolder + "/case-messages.txt";
  ASSERT_TRUE(waitUntil([&] { return *written && QFile::exists(messages); }));
  EXPECT_THAT(test::readBytes(messages.toStdString()),
              testing::HasSubstr("Please look at tooth 36 + 46."));

  // The question to a dental professional, which no menu offers: its command opens it.
  bool answered = false;
  const auto asked = dialogs.expect(
      "ask-professional",
      [](QWidget& dialog) { return dialog.objectName() == "DlgHelpDentalProfessional"; },
      [&](QWidget& dialog) {
        auto& view = *dialog.findChild<QWebEngineView*>("webView");
        whenPageShows(view, "would look at case", [&, this] {
          snapshot(dialog, "ask-professional");
          answered = true;
          dialog.close();
        });
      });
  doc().runGuiCommand(HelpDentalProfessional);
  ASSERT_TRUE(waitUntil([&] { return *asked && answered; }));
  ASSERT_EQ(pages.record().assistance.size(), 1u);
  EXPECT_EQ(pages.record().assistance[0].formField("_caseID").first, doc().session().getCaseID());
  for (const QString& unexpected : dialogs.takeUnexpected())
    ADD_FAILURE() << "came up: " << unexpected.toStdString();
}

}  // namespace
