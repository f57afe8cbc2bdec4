#pragma once

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <QDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdlib>
#include <cstring>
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

/// What the title bar's close button sends: the window manager's request, which reaches the
/// window as a close event of the window system.
inline void closeFromTitleBar(QWidget& window) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const auto atom = [&](const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : 0;
    std::free(reply);
    return value;
  };
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = static_cast<xcb_window_t>(window.winId());
  event.type = atom("WM_PROTOCOLS");
  event.data.data32[0] = atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(connection);
  xcb_disconnect(connection);
}

}  // namespace web_test
