// A new template design is labelled with the name of the case's user, as the shell gives it.
#include <QFile>
#include <chrono>

#include "comm/comm_object.h"
#include "comm/old_comm_object.h"
#include "guide/design/design_values.h"
#include "guide/stent.h"
#include "planning/stent/template_workflow.h"
#include "shell/local_account.h"
#include "shell/shell_server.h"
#include "storage/case_identity.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/fake_shell_client.h"

namespace {

using namespace std::chrono_literals;

// Runs a local shell server and connects the document to it through a client, so that the label's
// name travels the whole way from the account's settings file.
class TemplateLabel : public WindowTest {
 protected:
  /// The case is the local shell's user's, whose description is `description`.
  void connectShell(const QString& description) {
    QString error;
    ASSERT_TRUE(account.load(error)) << error.toStdString();
    QFile file(LocalAccount::settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ShellJson settings = ShellJson::parse(file.readAll().toStdString());
    file.close();
    // Only this key is replaced and the rest of the settings are written back as read. The account
    // takes up the change with the second load.
    settings["userDescription"] = description.toStdString();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(settings.dump()));
    file.close();
    ASSERT_TRUE(account.load(error)) << error.toStdString();
    ASSERT_TRUE(server.listen(error)) << error.toStdString();
    doc.account().shell = std::make_shared<zarn::OldCommObject>(std::make_unique<CCommObject>(
        CommOptions{.serverName = server.pipeName(), .giveUpAfter = 30s}, client, prompts));
    updateUserID(session.model(), account.userId());
  }
  // The members below are destroyed before the base class's part. Letting go of the shell here
  // ends the document's hold on it while the server and client still exist.
  ~TemplateLabel() override { doc.account().shell.reset(); }

  std::string label() {
    oxaStent* stent = doc.templateWorkflow().getStent();
    // A missing design gets its own text, so it can't pass for a wrong label.
    if (!stent) return "no design";
    stent->getDesignDocument();
    return getChildText(stent->findGroupNode(Label), "Label");
  }

  // The order matters: the server is constructed from the account, which must therefore come
  // first.
  LocalAccount account;
  ShellServer server{account};
  FakeShellClient client;
};

TEST_F(TemplateLabel, IsTheShellsNameOfTheCasesUser) {
  connectShell("Dr. Åsa Lindqvist");
  EXPECT_EQ(label(), "Dr. Åsa Lindqvist");
}

TEST_F(TemplateLabel, IsUnknownSurgeonWhenTheShellNamesNobody) {
  connectShell("");
  EXPECT_EQ(label(), "Unknown Surgeon");
}

// Without connectShell the result is the same fallback as for an empty description.
TEST_F(TemplateLabel, IsUnknownSurgeonWithoutAShell) { EXPECT_EQ(label(), "Unknown Surgeon"); }

}  // namespace
