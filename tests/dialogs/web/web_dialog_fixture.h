#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTcpServer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <optional>

#include "dialogs/web/web_service.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_shell.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/served_account.h"

namespace web_test {

/// The web service's stand-in of the local shell, and a shell whose login is its account's.
class WebDialog : public ServedAccount {
 protected:
  void SetUp() override {
    ServedAccount::SetUp();
    shell.credentials = {{account.loginName(), account.password()}};
  }

  /// An address of this computer where nothing answers.
  static QString stoppedHost() {
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    return QString("http://127.0.0.1:%1").arg(server.serverPort());
  }

  WebServiceContext context() {
    return {.webHost = host.address(),
            .shell = &shell,
            .prompts = prompts,
            .caseId = "100004",
            .userId = account.userId()};
  }

  /// What a script gives in the page, once the page has answered.
  static QString evaluate(QWebEnginePage& page, const QString& script) {
    std::optional<QString> result;
    page.runJavaScript(script, [&](const QVariant& value) { result = value.toString(); });
    EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); })) << script.toStdString();
    return result.value_or(QString());
  }

  /// Waits until the page's text holds `text`.
  static bool waitForText(QWebEngineView& view, const QString& text) {
    return test::waitUntil([&] {
      return evaluate(*view.page(), "document.body ? document.body.innerText : ''").contains(text);
    });
  }

  /// Gives the page the keyboard, as a click into it does, and presses Escape there. The dialog
  /// becomes the active window within this program alone: on a display that other tests share,
  /// the window system may hand the activation to any of their windows at any time.
  static void pressEscapeInPage(QWidget& dialog, QWebEngineView& view) {
    QApplication::setActiveWindow(&dialog);
    ASSERT_EQ(QApplication::activeWindow(), &dialog);
    QWidget* page = view.focusProxy();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page, Qt::LeftButton, {}, {5, 5});
    QTest::keyClick(page, Qt::Key_Escape);
  }

  FakeShell shell;
  ScriptedPrompts prompts;
};

}  // namespace web_test
