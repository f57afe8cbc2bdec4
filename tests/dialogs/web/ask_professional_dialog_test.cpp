/*
 * Opens the dialog that asks a dental professional against the fixture's local web service, and
 * checks what reaches the service and what the user is told. Creating the dialog already fetches
 * the login and raises the prompts; the tests that read the page also show the dialog and wait for
 * its text.
 */
#include <gmock/gmock.h>

#include "dialogs/web/help_dental_professional_dialog.h"
#include "tests/dialogs/web/web_dialog_fixture.h"
#include "tests/support/event_waits.h"

namespace {

using testing::HasSubstr;

using AskProfessionalDialog = web_test::WebDialog;

TEST_F(AskProfessionalDialog, LogsInWithTheCaseAndShowsTheServicesAnswer) {
  DlgHelpDentalProfessional dialog(context(), 3, host.address());
  dialog.show();
  // The answer arrives asynchronously; once its text is shown, the form has been recorded.
  ASSERT_TRUE(waitForText(*dialog.webView(), "would look at case 100004"));
  ASSERT_EQ(pages.record().assistance.size(), 1u);
  EXPECT_EQ(
      pages.record().assistance[0].formFields(),
      assistanceForm({account.loginName(), account.password()}, "100004", account.userId(), 3));
  EXPECT_EQ(dialog.windowTitle(), "Ask a dental professional");
  EXPECT_EQ(prompts.text(), "");

  pressEscapeInPage(dialog, *dialog.webView());
  EXPECT_TRUE(test::waitUntil([&] { return !dialog.isVisible(); }));
}

TEST_F(AskProfessionalDialog, WithoutTheShellsLoginNothingIsSent) {
  // Must come before the dialog is built, because the constructor asks for the login.
  shell.credentials.reset();
  DlgHelpDentalProfessional dialog(context(), 0, host.address());
  EXPECT_EQ(prompts.text(), "shell did not return credentials");
  // Nothing is on its way to the service.
  EXPECT_TRUE(dialog.findChildren<QNetworkReply*>().isEmpty());
  EXPECT_EQ(host.answeredCount(), 0);
}

TEST_F(AskProfessionalDialog, AServiceThatDoesNotAnswerIsToldInThePage) {
  WebServiceContext stopped = context();
  stopped.webHost = stoppedHost();
  DlgHelpDentalProfessional dialog(stopped, 0, stopped.webHost);
  dialog.show();
  EXPECT_TRUE(waitForText(*dialog.webView(), "The web service did not answer"));
}

TEST_F(AskProfessionalDialog, APlainHostElsewhereGetsNoLoginAndTheUserIsTold) {
  WebServiceContext plain = context();
  // Names under .invalid never resolve, so the test cannot reach a real server.
  plain.webHost = "http://help.invalid:8080";
  DlgHelpDentalProfessional dialog(plain, 0, plain.webHost);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_THAT(prompts.text(), HasSubstr("http://help.invalid:8080"));
  EXPECT_EQ(host.answeredCount(), 0);
}

TEST_F(AskProfessionalDialog, ADevelopersServerResolvesTheLinksAndIsTold) {
  DlgHelpDentalProfessional dialog(context(), 0, "http://127.0.0.1:9/dev/");
  dialog.show();
  ASSERT_TRUE(waitForText(*dialog.webView(), "would look at case"));
  EXPECT_EQ(prompts.text(), "http://127.0.0.1:9/dev/");
  // The base ends in a slash, so 'x' is resolved inside dev; without the slash it would replace
  // dev.
  EXPECT_EQ(evaluate(*dialog.webView()->page(), "new URL('x', document.baseURI).href"),
            "http://127.0.0.1:9/dev/x");
  EXPECT_EQ(pages.record().assistance.size(), 1u) << "the form still goes to the service";
}

}  // namespace
