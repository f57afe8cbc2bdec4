/*
 * Checks the log that a shell connection uploads to the web host when it ends. The settings point
 * the connection at the local host; runAndEnd() connects to the in-process shell server, creates a
 * case if that worked, and destroys the connection, which sends the log through `uploads`. The
 * tests then read what arrived from `pages.record()`. As host and key are read from settings, a
 * test that changes them must do so before it calls runAndEnd().
 */
#include <gmock/gmock.h>

#include <QSettings>

#include "comm/comm_object.h"
#include "comm/old_comm_object.h"
#include "comm/order_forms.h"
#include "comm/web_uploads.h"
#include "shell/shell_server.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_shell_client.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/served_account.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

// Server, uploads, client and prompts are members, so they outlive the connection, which exists
// only within runAndEnd() and uses them until it is destroyed.
class CommStatistics : public ServedAccount {
 protected:
  void SetUp() override {
    ServedAccount::SetUp();
    // A failed assertion in the base leaves only the base's function, so this one has to stop by
    // itself before it uses an account that was not set up.
    if (HasFatalFailure()) return;
    QString error;
    ASSERT_TRUE(server.listen(error));
    QSettings().setValue(kShellWebHost.key, host.address());
    QSettings().setValue(kCommStatisticsKey.key, "0123456789ab");
  }
  void TearDown() override { QSettings().remove("Web"); }

  /// Runs a connection that creates a case for `patient`, ends it and returns the log it had.
  QString runAndEnd(const QString& pipeName, bool sharesPersonalTexts, const QString& patient) {
    auto connection = std::make_unique<CCommObject>(
        CommOptions{.serverName = pipeName, .giveUpAfter = 30s, .uploads = &uploads}, client,
        prompts);
    connection->setSharesPersonalTexts(sharesPersonalTexts);
    // The object stays in place when its owner moves into the wrapper, so this reference is valid
    // until the wrapper is reset. The log has to be read before that.
    CCommObject& pipe = *connection;
    auto shell = std::make_unique<zarn::OldCommObject>(std::move(connection));
    // Without a shell no case is created, and the log then has no commands. The test with the
    // absent pipe relies on this.
    if (shell->isShellConnected()) {
      QString id, path;
      // As a new case names the patient: the description holds the name whatever is allowed.
      shell->createCase({.patientName = sharesPersonalTexts ? patient : QString(),
                         .ownerDescription = patient + " LJ",
                         .alias = patient,
                         .birthDate = "01.02.1970",
                         .patientID = "P-" + patient},
                        id, path);
    }
    const QString log = QString::fromStdString(pipe.log().text(sharesPersonalTexts));
    // The connection sends its log on the way out.
    shell.reset();
    // The upload may still be running when the connection is gone. Without the wait a test could
    // read the record before the log has arrived.
    uploads.waitForAll(test::kHung, 1);
    return log;
  }

  ShellServer server{account};
  WebUploads uploads;
  FakeShellClient client;
  ScriptedPrompts prompts;
};

TEST_F(CommStatistics, TheLogArrivesAsOneFieldWithTheKeyAndTheUser) {
  // The ampersand and the equals sign separate fields in a form body, so this name would break the
  // log into several fields if it were not encoded. The umlaut checks the character encoding as
  // well.
  const QString patient = QString::fromUtf8("Doe & Söhne^J=ohn");
  const QString sent = runAndEnd(server.pipeName(), true, patient);
  ASSERT_EQ(pages.record().statistics.size(), 1u);
  const WebRequest& upload = pages.record().statistics[0];
  EXPECT_EQ(upload.header("content-type"), "application/x-www-form-urlencoded");
  const auto fields = upload.formFields();
  ASSERT_EQ(fields.size(), 3);
  EXPECT_EQ(fields[0], qMakePair(QString("xml"), sent));
  EXPECT_EQ(fields[1], qMakePair(QString("key"), QString("0123456789ab")));
  EXPECT_EQ(fields[2], qMakePair(QString("userID"), account.userId()));
  EXPECT_THAT(sent.toStdString(),
              HasSubstr(patient.toHtmlEscaped().replace("&quot;", "\"").toStdString()));
  EXPECT_THAT(sent.toStdString(), HasSubstr("<command>createCase</command>"));
}

TEST_F(CommStatistics, NoPatientIsNamedUnlessTheShellAllowsIt) {
  runAndEnd(server.pipeName(), false, "Doe^John");
  ASSERT_EQ(pages.record().statistics.size(), 1u);
  const QString xml = pages.record().statistics[0].formField("xml").first;
  // Shows that the request was logged at all. The checks for absent texts below would also pass on
  // an empty log.
  EXPECT_THAT(xml.toStdString(), HasSubstr("<command>createCase</command>"));
  EXPECT_THAT(xml.toStdString(), Not(HasSubstr("Doe")));
  EXPECT_THAT(xml.toStdString(), Not(HasSubstr("1970")));
  EXPECT_THAT(xml.toStdString(), Not(HasSubstr(account.password().toStdString())));
}

TEST_F(CommStatistics, WithoutAShellTheLogIsEmptyAndTheUserIs356) {
  // Nobody listens under this name. The connection still ends normally and sends its log, with the
  // fallback user because no login took place.
  runAndEnd(getTempFolder() + "/no-such-pipe", true, {});
  ASSERT_EQ(pages.record().statistics.size(), 1u);
  const WebRequest& upload = pages.record().statistics[0];
  EXPECT_EQ(upload.formField("userID").first, "356");
  const QString xml = upload.formField("xml").first;
  EXPECT_THAT(xml.toStdString(), HasSubstr("<CommLog>"));
  EXPECT_THAT(xml.toStdString(), HasSubstr("<Commands/>"));
  // The space after the name matters: it matches a single command with its attributes, but not the
  // enclosing element, whose name begins the same way.
  EXPECT_THAT(xml.toStdString(), Not(HasSubstr("<Command ")));
}

TEST_F(CommStatistics, NothingIsSentWithoutAKeyOrToAPlainForeignHost) {
  // Each run lacks one condition only. The first has a proper host but no key; for the second the
  // key is restored, so that the plain foreign host is the sole reason to send nothing.
  QSettings().remove(kCommStatisticsKey.key);
  runAndEnd(server.pipeName(), true, "Doe^John");
  QSettings().setValue(kCommStatisticsKey.key, "0123456789ab");
  QSettings().setValue(kShellWebHost.key, "http://statistics.invalid");
  runAndEnd(server.pipeName(), true, "Doe^John");
  EXPECT_TRUE(pages.record().statistics.empty());
  // No request may reach the host at all, which is more than finding no statistics among those it
  // answered.
  EXPECT_EQ(host.answeredCount(), 0);
  EXPECT_EQ(uploads.outstanding(), 0);
}

}  // namespace
