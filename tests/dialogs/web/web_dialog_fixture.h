#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTcpServer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <optional>

#include "dialogs/web/web_service.h"
#include "shell/local_account.h"
#include "shell/service_pages.h"
#include "support/files/platform.h"
#include "tests/support/fake_shell.h"
#include "tests/support/scripted_prompts.h"

namespace web_test {

/// The web service's stand-in of the local shell, and a shell whose login is its account's.
class WebDialog : public testing::Test {
 protected:
  void SetUp() override {
    QDir(getDataRoot()).removeRecursively();
    QString error;
    ASSERT_TRUE(account.load(error));
    ASSERT_TRUE(host.listen(error));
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20'000))
        << script.toStdString();
    return result.value_or(QString());
  }

  /// Waits until the page's text holds `text`.
  static bool waitForText(QWebEngineView& view, const QString& text) {
    return QTest::qWaitFor(
        [&] {
          return evaluate(*view.page(), "document.body ? document.body.innerText : ''")
              .contains(text);
        },
        30'000);
  }

  LocalAccount account;
  LocalWebHost host;
  ServicePages pages{host, account};
  FakeShell shell;
  ScriptedPrompts prompts;
};

}  // namespace web_test
