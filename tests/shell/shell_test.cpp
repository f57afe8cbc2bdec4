/*
 * Exercises the shell's side of the program: the local account with its cases, the pipe server
 * that answers requests, the launcher that starts the program, and the window that lists the
 * cases. Most tests connect a real client object to a real server over the pipe; the launcher and
 * window tests start a small Python script in the program's place, which speaks the same protocol
 * and records its arguments. All tests share one data root on disk, so the fixture empties it
 * before loading the account, and files written there are how accounts, copies and the window see
 * each other's work.
 */
#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QtEndian>
#include <future>
#include <set>

#include "comm/comm_object.h"
#include "comm/old_comm_object.h"
#include "comm/shell_settings.h"
#include "shell/local_account.h"
#include "shell/program_launcher.h"
#include "shell/remote_relay.h"
#include "shell/remote_sessions.h"
#include "shell/shell_server.h"
#include "shell/shell_window.h"
#include "support/files/files.h"
#include "support/files/platform.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/clear_texts.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_shell_client.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

// Gives each test a newly loaded account in an empty data root. `prompts` answers the questions
// the shell would put to a user and keeps what was shown, so a test can check that nothing was
// said.
struct Shell : testing::Test {
  void SetUp() override {
    // This has to come before the load: a settings file or case left by an earlier test would
    // otherwise decide the user id, the menus or the list.
    QDir(getDataRoot()).removeRecursively();
    ASSERT_TRUE(account.load(error));
  }

  /// A stand-in for the planning program: `body` is Python with `send(request)` and `answer()`.
  QString writeProgram(const std::string& body) {
    // The script takes the pipe's name from its first argument and appends the remaining ones to
    // `program.calls`, one line for each run. Requests go out as UTF-16LE one byte at a time, so
    // the shell has to put characters and messages together from pieces; answers come back as
    // UTF-8. `ensure_ascii=False` keeps characters such as emoji as they are instead of as JSON
    // escapes.
    test::writeBytes(folder / "program", R"(#!/usr/bin/python3
import json, os, socket, sys
pipe = socket.socket(socket.AF_UNIX)
pipe.connect(sys.argv[1].removeprefix("-p="))
def send(request):
    for byte in json.dumps([request], ensure_ascii=False).encode("utf-16-le"): pipe.send(bytes([byte]))
def answer(): return json.loads(pipe.recv(65536).decode("utf-8"))[0]
with open(sys.argv[0] + ".calls", "a") as calls: print(*sys.argv[2:], file=calls)
)" + body);
    // A file just written cannot be executed; without this the launcher could not start it.
    fs::permissions(folder / "program", fs::perms::owner_all);
    return (folder / "program").c_str();
  }

  test::ScratchFolder folder;
  LocalAccount account;
  ScriptedPrompts prompts;
  QString error;
};

TEST_F(Shell, GivesTheProgramAllThatItReliesOn) {
  ShellServer server(account);
  ASSERT_TRUE(server.listen(error));
  // Masking out the owner's bits must leave nothing: neither the group nor others may open the
  // pipe.
  EXPECT_EQ(fs::status(server.pipeName().toStdString()).permissions() & ~fs::perms::owner_all,
            fs::perms::none);
  // The server already listens at this point, which the client needs: the connection is expected
  // to stand as soon as the client objects are made.
  FakeShellClient client;
  auto connection = std::make_unique<CCommObject>(
      CommOptions{.serverName = server.pipeName(), .giveUpAfter = 30s}, client, prompts);
  // Keeps a way to the connection after `shell` has taken ownership of it; the reference is good
  // only while `shell` lives.
  CCommObject& pipe = *connection;
  zarn::OldCommObject shell(std::move(connection));
  ASSERT_TRUE(shell.isShellConnected());
  const QString user = client.userId;
  EXPECT_GT(user.toInt(), 0);

  QString id, path, owner, permissions, online, lastError, unused;
  ASSERT_TRUE(shell.createCase({}, id, path));
  EXPECT_EQ(path, getDataRoot() + "/Cases/" + user + "/" + id);
  EXPECT_TRUE(QDir(path).exists());
  shell.getCaseOwnerDescription(user, id, "", owner);
  shell.getCasePermissions(user, id, user, permissions);
  shell.getIsOnline(user, id, user, online);
  shell.getLastError(user, lastError);
  ShellCaseInfo info;
  shell.getCaseInfo(user, id, info);
  EXPECT_EQ(owner, user);
  // A case that does not exist is a failed request, not an empty owner.
  EXPECT_FALSE(shell.getCaseOwnerDescription(user, "100999", "", unused));
  EXPECT_TRUE(permissions.contains("Edit"));
  EXPECT_EQ(online, "0");
  EXPECT_EQ(jsonValueText("error", lastError), "No Error");
  EXPECT_EQ(info.caseOnServer, false);
  // An unknown command still gets an answer, with the error in its status, so the program does not
  // wait in vain for a reply.
  const ShellReply unknown = pipe.executeJSON("noSuchRequest", {});
  EXPECT_EQ(unknown.outcome, ShellReply::Answered);
  EXPECT_EQ(answerText(unknown.answer, "status"), "ERROR");

  // The ampersand has to come through the settings and back unchanged.
  ASSERT_TRUE(shell.setPredefinedImplant("B&B", "Wide"));
  ShellSettings settings;
  ASSERT_TRUE(shell.getCaseSettings(user, settings));
  EXPECT_EQ(settings.cf602Flag, true);
  // Both values are texts, so the sum joins them: "1" and "1" give "11", and a missing one would
  // shorten it.
  EXPECT_EQ(settings.value("hasMeshFineFit") + settings.value("hasPlusSign"), "11");
  EXPECT_EQ(settings.predefinedCompany, "B&B");
  EXPECT_EQ(prompts.text(), "");
}

TEST_F(Shell, GivesALoginOfThisRunAloneAndMailsOnlyThePartner) {
  ShellServer server(account);
  ASSERT_TRUE(server.listen(error));
  FakeShellClient client;
  auto connection = std::make_unique<CCommObject>(
      CommOptions{.serverName = server.pipeName(), .giveUpAfter = 30s}, client, prompts);
  CCommObject& pipe = *connection;
  zarn::OldCommObject shell(std::move(connection));
  QString user, password, id, path;
  ASSERT_TRUE(shell.getCredentials(user, password));
  EXPECT_EQ(user, account.userDescription());
  // The password may reach the program but must stay out of the pipe's log and the settings file,
  // which the checks below read. Another account object refuses it, although it uses the same
  // settings file.
  EXPECT_EQ(password.size(), 24);
  EXPECT_TRUE(account.checkLogin(user, password));
  EXPECT_FALSE(account.checkLogin(user, password + "x"));
  EXPECT_FALSE(LocalAccount().checkLogin(user, password)) << "a password made for this run only";
  EXPECT_THAT(pipe.log().text(), Not(HasSubstr(password.toStdString())));
  EXPECT_THAT(test::readBytes(LocalAccount::settingsPath().toStdString()),
              Not(HasSubstr(password.toStdString())));

  std::vector<SharePartner> partners;
  ASSERT_TRUE(shell.getListOfOnlineSharePartners(client.userId, "1", partners, false));
  ASSERT_EQ(partners.size(), 1u);
  EXPECT_EQ(partners[0].uid, "1002");
  EXPECT_FALSE(partners[0].name.trimmed().isEmpty());

  ASSERT_TRUE(shell.createCase({}, id, path));
  // Neither mails nor comments name a case in the call; the client's current case decides whose
  // folder they are written to.
  client.caseId = id;
  // One unknown recipient refuses the whole mail, the known one included, and so does an empty
  // list. The check for the file shows that nothing was written before the refusal.
  EXPECT_FALSE(shell.sendEmailNotification("Owner: me", "hello", {"1002", "999"}));
  EXPECT_FALSE(shell.sendEmailNotification("Owner: me", "hello", {}));
  EXPECT_FALSE(QFile::exists(path + "/case-messages.txt"));
  ASSERT_TRUE(shell.sendEmailNotification("Owner: me", "hello", {"1002"}));
  EXPECT_THAT(test::readBytes((path + "/case-messages.txt").toStdString()),
              HasSubstr("to 1002: Owner: me"));
}

TEST_F(Shell, KeepsTheCommentsOfACaseAndOnlyInItsFolder) {
  ShellServer server(account);
  ASSERT_TRUE(server.listen(error));
  FakeShellClient client;
  zarn::OldCommObject shell(std::make_unique<CCommObject>(
      CommOptions{.serverName = server.pipeName(), .giveUpAfter = 30s}, client, prompts));
  QString id, path;
  ASSERT_TRUE(shell.createCase({}, id, path));
  client.caseId = id;
  // The file holds one comment to a line, so a line break inside a comment becomes a blank. The
  // null character at the end of the next comment is dropped.
  EXPECT_TRUE(shell.sendCaseComments("noteID=1 keywords=🦷 comment=a\nb"));
  EXPECT_TRUE(shell.sendCaseComments(QString("caseStatus=0 comment=x") + QChar(0)));
  QFile comments(path + "/case-comments.txt");
  ASSERT_TRUE(comments.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(comments.readAll()),
            "noteID=1 keywords=🦷 comment=a b\ncaseStatus=0 comment=x\n");

  // The case id comes from the program, so a path upwards, an empty id and an absolute path must
  // not lead to a file outside a case's folder.
  for (const char* elsewhere : {"../../x", "", "/tmp"}) {
    client.caseId = elsewhere;
    EXPECT_FALSE(shell.sendCaseComments("comment=no")) << elsewhere;
  }
}

TEST_F(Shell, NamesTheUserItIsAskedForAndNoOneElse) {
  LocalAccount second(LocalAccount::Role::Partner);
  ASSERT_TRUE(second.load(error)) << error.toStdString();
  // The same checks run from both sides: each account knows itself and its partner, under
  // different names, and refuses a third id.
  for (LocalAccount* asking : {&account, &second}) {
    ShellServer server(*asking);
    ASSERT_TRUE(server.listen(error));
    FakeShellClient client;
    zarn::OldCommObject shell(std::make_unique<CCommObject>(
        CommOptions{.serverName = server.pipeName(), .giveUpAfter = 30s}, client, prompts));
    QString own, partner, unknown;
    ASSERT_TRUE(shell.getUserName(asking->userId(), own));
    ASSERT_TRUE(shell.getUserName(asking->partner().userId, partner));
    EXPECT_EQ(own, asking->userDescription());
    EXPECT_EQ(partner, asking->partner().name);
    EXPECT_NE(own, partner);
    EXPECT_FALSE(shell.getUserName("100999", unknown));
    EXPECT_EQ(unknown, "");
  }
}

TEST_F(Shell, TheSecondUserWorksOnItsOwnCopyOfACaseWithTheFirstAsItsPartner) {
  const QString id = account.createCase("P");
  const fs::path original = account.caseFolder(id).toStdString();
  test::writeBytes(original / "p-vol.oxa", "volume");
  test::writeBytes(original / "p-geo.oxa", "geometry");
  // Marks the original as open. The copy must not inherit the lock, or it would seem to be in use
  // from the start.
  test::writeBytes(original / ".open.lock", "1");

  LocalAccount second(LocalAccount::Role::Partner);
  ASSERT_TRUE(second.load(error)) << error.toStdString();
  EXPECT_EQ(second.userId(), account.partner().userId);
  EXPECT_EQ(second.userDescription(), account.partner().name);
  EXPECT_EQ(second.partner().userId, account.userId());
  EXPECT_EQ(second.appSettings().value("hasRemoteAssistance", ""), "1");

  // Sharing returns the path of the copy's volume file, ready to be opened, not the folder.
  const QString copy = account.shareWithPartner(id);
  EXPECT_EQ(copy, second.caseFolder(id) + "/p-vol.oxa");
  const fs::path copied = second.caseFolder(id).toStdString();
  EXPECT_EQ(test::readBytes(copied / "p-geo.oxa"), "geometry");
  EXPECT_FALSE(fs::exists(copied / ".open.lock"));
  // The copy is the second user's own from then on.
  test::writeBytes(copied / "p-geo.oxa", "saved by the second user");
  // Sharing again gives the same path but copies nothing, since a second copy would overwrite what
  // the partner has saved meanwhile.
  EXPECT_EQ(account.shareWithPartner(id), copy);
  EXPECT_EQ(test::readBytes(copied / "p-geo.oxa"), "saved by the second user");
  // An id that leads out of the folder, an empty one and one without a case all give an empty
  // path.
  for (const char* elsewhere : {"../x", "", "100999"}) {
    EXPECT_EQ(account.shareWithPartner(elsewhere), "") << elsewhere;
  }

  // What the second user changes in the settings leaves the first user the first.
  ASSERT_TRUE(second.setPredefinedImplant("Sample", "Straight"));
  // Both roles load their settings from disk, so reading them again shows whether the partner's
  // change has altered who the first user is.
  ASSERT_TRUE(account.load(error));
  EXPECT_EQ(account.userId(), second.partner().userId);
  ShellServer server(second);
  ASSERT_TRUE(server.listen(error));
  FakeShellClient client;
  zarn::OldCommObject shell(std::make_unique<CCommObject>(
      CommOptions{.serverName = server.pipeName(), .giveUpAfter = 30s}, client, prompts));
  EXPECT_EQ(client.userId, second.userId());
  std::vector<SharePartner> partners;
  ASSERT_TRUE(shell.getListOfOnlineSharePartners(second.userId(), id, partners, false));
  ASSERT_EQ(partners.size(), 1u);
  EXPECT_EQ(partners[0].uid, account.userId());
  // The copy is the first user's case, to the second user's program too.
  QString owner;
  ASSERT_TRUE(shell.getCaseOwnerDescription(second.userId(), id, "", owner));
  EXPECT_EQ(owner, account.userId());
}

TEST_F(Shell, WhatTheOwnerSavedInASessionIsThePartnersCopyToo) {
  const QString id = account.createCase("P");
  const fs::path original = account.caseFolder(id).toStdString();
  test::writeBytes(original / "p-vol.oxa", "volume");
  test::writeBytes(original / "p-geo.oxa", "geometry");
  // The partner needs a copy first; the session's saves are passed on to that one.
  ASSERT_FALSE(account.shareWithPartner(id).isEmpty());
  LocalAccount second(LocalAccount::Role::Partner);
  ASSERT_TRUE(second.load(error));
  const fs::path copy = second.caseFolder(id).toStdString();

  // Files are told apart by their modification time against this moment. The times are set
  // outright, so the result does not depend on how fast the test runs.
  const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(1);
  const auto touch = [&](const char* name, int seconds) {
    QFile file(QString::fromStdString(original / name));
    // A file must be open for its time to be set, and Append opens it for writing without emptying
    // it.
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_TRUE(file.setFileTime(started.addSecs(seconds), QFileDevice::FileModificationTime));
  };
  // The volume is older than the session, so it is not passed on.
  touch("p-vol.oxa", -60);
  for (const char* file : {"p-geo.oxa", "p-geo.oxa-as", "case-comments.txt", ".open.lock"}) {
    test::writeBytes(original / file, "in the session");
    touch(file, 5);
  }
  EXPECT_TRUE(account.passSaveToPartner(id, started));
  EXPECT_EQ(test::readBytes(copy / "p-geo.oxa"), "in the session");
  EXPECT_EQ(test::readBytes(copy / "p-vol.oxa"), "volume");
  // These are as new as the geometry but are no saved case data, so age alone does not let a file
  // through.
  for (const char* untouched : {"p-geo.oxa-as", "case-comments.txt", ".open.lock"}) {
    EXPECT_FALSE(fs::exists(copy / untouched)) << untouched;
  }
  // Only the owner's save goes to the other copy.
  EXPECT_FALSE(second.passSaveToPartner(id, started));
  // The id must name a case directly, even where the path would end at a folder of the same name.
  EXPECT_FALSE(account.passSaveToPartner("../" + id, started));
}

TEST_F(Shell, CasesCreatedAtOnceGetDifferentIds) {
  std::vector<std::future<QString>> creations;
  for (int i = 0; i < 32; ++i) {
    // Each thread uses an account object of its own, so nothing inside one object can keep the ids
    // apart; the folder on disk is all they share.
    creations.push_back(
        std::async(std::launch::async, [] { return LocalAccount().createCase("P"); }));
  }
  std::set<QString> ids;
  for (auto& creation : creations) ids.insert(creation.get());
  // A failed creation gives an empty id. Removing it makes the count fall short, where a single
  // failure would otherwise pass as one more distinct id.
  ids.erase("");
  EXPECT_EQ(ids.size(), creations.size());
}

TEST_F(Shell, ABadSettingsFileIsReportedAndKept) {
  // In turn: JSON that does not end, a user id that is a path, the id 0, and a nested object among
  // the settings.
  for (const char* text :
       {"{", R"({"userID":"../x","app_settings":{}})", R"({"userID":"0","app_settings":{}})",
        R"({"userID":"7","app_settings":{"menu":{"command":"1"}}})"}) {
    replaceFile(LocalAccount::settingsPath(), text);
    EXPECT_FALSE(account.load(error)) << text;
    // After a failed load nothing may be saved, as that would replace the user's damaged file with
    // defaults; the next check compares it with the text written above.
    EXPECT_FALSE(account.setPredefinedImplant("A", "B"));
    EXPECT_EQ(test::readBytes(LocalAccount::settingsPath().toStdString()), text);
  }
}

// The program's menus, for a new account and for one whose file is older than them; the user's
// own choice stays.
class MenuReach : public Shell {};

TEST_F(MenuReach, TheShellGivesEveryMenuUnlessItsSettingsChooseOthers) {
  // A null text means that no settings file exists. The second row has a file without the entry
  // and gets the same default, while the last two keep what they say, "0" included.
  for (const auto& [text, expected] : std::initializer_list<std::pair<const char*, const char*>>{
           {nullptr, "1024"},
           {R"({"userID":"7","app_settings":{}})", "1024"},
           {R"({"userID":"7","app_settings":{"menuOptions":"0"}})", "0"},
           {R"({"userID":"7","app_settings":{"menuOptions":"9"}})", "9"},
       }) {
    QFile::remove(LocalAccount::settingsPath());
    if (text) replaceFile(LocalAccount::settingsPath(), text);
    ASSERT_TRUE(account.load(error)) << error.toStdString();
    EXPECT_EQ(answerText(account.appSettings(), "menuOptions"), expected) << (text ? text : "new");
  }
}

TEST_F(Shell, ANewCaseIsListedAndOpenedAgainOnRequest) {
  // The script serves both runs. With `-dicomDir=` it creates a case, writes its files and asks to
  // be opened again; the second run gets the volume's path, skips the block and ends. The
  // patient's name holds quotes, backslashes, a closing bracket and an emoji, so the end of the
  // message cannot be found by looking for the next `]`.
  ProgramLauncher launcher(writeProgram(R"(
if sys.argv[2].startswith("-dicomDir="):
    send({"command": "createCase", "commandID": "ID_1", "parameters": {"patientName": 'Jörg \\"🦷]\\"'}})
    created = answer()
    assert created["commandID"] == "ID_1" and "command" not in created
    for name in ("c-vol.oxa", "c-geo.oxa"): open(created["parameters"]["filePath"] + "/" + name, "w")
    send({"command": "reOpenCase", "commandID": "ID_2"})
)"),
                           account, prompts);
  ShellWindow window(account, launcher, prompts);
  // Nothing is listed yet, so there is no case to open.
  EXPECT_FALSE(window.findChild<QPushButton*>("openCaseButton")->isEnabled());

  // Queued for the folder question that the click brings up.
  prompts.files = {{folder.path().c_str()}};
  window.findChild<QPushButton*>("newCaseButton")->click();
  ASSERT_TRUE(test::waitUntil([&] { return !launcher.isBusy(); }));

  const QTreeWidgetItem* row = window.findChild<QTreeWidget*>()->currentItem();
  ASSERT_TRUE(row);
  // The script's name had a backslash before each quote; the list shows the quotes alone.
  EXPECT_EQ(row->text(0), "Jörg \"🦷]\"");
  // One line for each run, in order: first the folder chosen, then the volume of the case that the
  // row names.
  EXPECT_EQ(test::readBytes(folder / "program.calls"),
            "-dicomDir=" + folder.path().string() + "\n" +
                account.caseFolder(row->text(1)).toStdString() + "/c-vol.oxa\n");
  EXPECT_EQ(prompts.text(), "");
}

TEST_F(Shell, ACaseIsListedAsSoonAsTheProgramHasSavedIt) {
  // After writing its files the script stays alive until `program.done` appears, which gives the
  // test a moment when the case is saved and the program still runs.
  ProgramLauncher launcher(writeProgram(R"(
send({"command": "createCase", "commandID": "ID_1", "parameters": {"patientName": "Saved"}})
created = answer()["parameters"]
for name in ("s-vol.oxa", "s-geo.oxa"): open(created["filePath"] + "/" + name, "w")
while not os.path.exists(sys.argv[0] + ".done"): __import__("time").sleep(0.05)
)"),
                           account, prompts);
  ShellWindow window(account, launcher, prompts);
  ASSERT_TRUE(launcher.startNewCase(folder.path().c_str()));
  const auto* cases = window.findChild<QTreeWidget*>();
  EXPECT_TRUE(test::waitUntil([&] { return cases->topLevelItemCount() == 1; }));
  // Shows that the row came while the program ran and not from a refresh at its end.
  EXPECT_TRUE(launcher.isBusy());
  // Lets the script end. The row must then still be there, and only once.
  test::writeBytes(folder / "program.done", "");
  ASSERT_TRUE(test::waitUntil([&] { return !launcher.isBusy(); }));
  ASSERT_EQ(cases->topLevelItemCount(), 1);
  EXPECT_EQ(cases->topLevelItem(0)->text(0), "Saved");
}

// A lab's order, and a CT vendor's export for the jaw that the user names; a cancelled question
// starts nothing.
TEST_F(Shell, ANewCaseFromALabsOrderOrAVendorsExportTellsTheProgramWhichItIs) {
  // With an empty body the script only connects, records its arguments and ends.
  ProgramLauncher launcher(writeProgram(""), account, prompts);
  ShellWindow window(account, launcher, prompts);
  const std::string dicom = "-dicomDir=" + folder.path().string();
  // An expected call of "" means that the program was not started. The order asks nothing, so it
  // has no answers queued.
  const struct {
    const char* button;
    std::vector<QMessageBox::StandardButton> answers;
    std::string call;
  } cases[] = {{"newOrderCaseButton", {}, dicom + " -mode=Prentix\n"},
               {"newVendorCaseButton",
                {QMessageBox::Yes},
                dicom + " -mode=wendelholm -importWendelholmJawType=UpperJaw\n"},
               {"newVendorCaseButton",
                {QMessageBox::No},
                dicom + " -mode=wendelholm -importWendelholmJawType=LowerJaw\n"},
               {"newVendorCaseButton", {QMessageBox::Cancel}, ""}};
  for (const auto& [button, answers, call] : cases) {
    SCOPED_TRACE(button + call);
    // The script appends to this file, so a line left from the row before would spoil the
    // comparison.
    fs::remove(folder / "program.calls");
    prompts.files = {{folder.path().c_str()}};
    prompts.answers.assign(answers.begin(), answers.end());
    window.findChild<QPushButton*>(button)->click();
    ASSERT_TRUE(test::waitUntil([&] { return !launcher.isBusy(); }));
    // Without a start the file does not exist; that case is turned into an empty text, to match
    // the cancelled row.
    EXPECT_EQ(fs::exists(folder / "program.calls") ? test::readBytes(folder / "program.calls")
                                                   : std::string(),
              call);
  }
  // The jaw was asked each time, and nothing else was said.
  ASSERT_EQ(prompts.shown.size(), 3u);
  for (const Prompt& shown : prompts.shown) {
    EXPECT_EQ(shown.text, "Which jaw's planning does the case take from the vendor's export?");
  }
}

// The program's description of a patient without a given name holds two blanks in a row.
TEST_F(Shell, ListsAPatientWithoutAGivenNameWithSingleBlanks) {
  const QString id = account.createCase("Anonymous  UJ");
  replaceFile(account.caseFolder(id) + "/c-vol.oxa", "");
  // The program's path leads nowhere, as this test only reads the list and starts nothing.
  ProgramLauncher launcher("/absent", account, prompts);
  const ShellWindow window(account, launcher, prompts);
  const QTreeWidgetItem* row = window.findChild<QTreeWidget*>()->currentItem();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->text(0), "Anonymous UJ");
}

TEST_F(Shell, SaysWhyACaseDoesNotOpenOrStayOpen) {
  const QString id = account.createCase("P");
  replaceFile(account.caseFolder(id) + "/c-vol.oxa", "");
  // A start that fails is reported both by the result and by a message to the user.
  EXPECT_FALSE(ProgramLauncher("/absent", account, prompts).openCase(id));
  EXPECT_THAT(prompts.text(), HasSubstr("cannot be started"));

  // The script kills itself with signal 9, which cannot be caught, so the launcher sees a crash
  // and not an ordinary end.
  ProgramLauncher launcher(writeProgram("os.kill(os.getpid(), 9)"), account, prompts);
  EXPECT_TRUE(launcher.openCase(id));
  // The first start succeeded, so the same case is refused while the launcher still holds it as
  // open.
  EXPECT_FALSE(launcher.openCase(id));
  EXPECT_THAT(prompts.text(), HasSubstr("open already"));
  ASSERT_TRUE(test::waitUntil([&] { return !launcher.isBusy(); }));
  EXPECT_THAT(prompts.text(), HasSubstr("ended unexpectedly"));
}

using PersonalTexts = Shell;

TEST_F(PersonalTexts, TheCaseListHoldsNoPatientInTheClear) {
  const QString id = account.createCase("Wąsowicz Bartłomiej LJ");
  replaceFile(account.caseFolder(id) + "/c-vol.oxa", "");
  // Searches the whole data root, not just the label, for either part of the name.
  EXPECT_THAT(test::filesHolding(getDataRoot(), "Wąsowicz"), testing::IsEmpty());
  EXPECT_THAT(test::filesHolding(getDataRoot(), "Bartłomiej"), testing::IsEmpty());

  // A label of before, in the clear, still reads.
  const QString older = account.createCase("");
  replaceFile(account.caseFolder(older) + "/c-vol.oxa", "");
  replaceFile(account.caseFolder(older) + "/case-label.json", R"({"patient": "Olde Name"})");
  std::map<QString, QString> patients;
  // The encrypted or otherwise hidden name must still read back in full, and the plain label
  // beside it as well.
  for (const LocalCase& entry : account.cases()) patients[entry.id] = entry.patient;
  EXPECT_EQ(patients[id], "Wąsowicz Bartłomiej LJ");
  EXPECT_EQ(patients[older], "Olde Name");
}

using PipeResync = Shell;

// Two bytes for each code unit, low byte first, whatever the byte order of the machine.
QByteArray utf16(const QString& text) {
  QByteArray bytes(2 * text.size(), Qt::Uninitialized);
  qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data());
  return bytes;
}

// Line breaks and indentation are part of the request, so the shell cannot count on one line for
// each message.
QByteArray requestFor(int id) {
  return utf16(QString(R"([
    {
        "command": "getIsOnline",
        "commandID": "ID_%1"
    }
])")
                   .arg(id));
}

// A program's damaged message comes before a sound one: the sound one is answered, the damaged one
// never.
TEST_F(PipeResync, TheShellSkipsAnUnreadableMessageAndAnswersTheNext) {
  // Made before the server, so that it catches what the server reports from its start on.
  const test::CapturedDiagnostics diagnostics;
  ShellServer server(account);
  ASSERT_TRUE(server.listen(error));
  // A bare socket instead of the client class, since the test has to send bytes that no sound
  // client would.
  QLocalSocket program;
  program.connectToServer(server.pipeName());
  ASSERT_TRUE(program.waitForConnected(test::kHungMs));

  // Every damage built from a request carries the number 5, which no sound request below uses.
  const QByteArray cut = requestFor(5);
  // The first two never close their array. The lone "x", the dropped byte 31 and the "?" put in
  // before byte 40 make the count odd, so each later pair of bytes is read shifted by one. The
  // last goes past the longest message allowed.
  const QByteArray damages[] = {
      utf16("["),
      utf16(R"([{"command":"getUserName","commandID":"ID_5","name":"no end)"),
      "x",
      cut.left(31) + cut.mid(32),
      cut.left(40) + "?" + cut.mid(40),
      utf16("[" + QString(JsonArraySplitter<char16_t>::kMaxMessageUnits + 10, '1')),
  };
  int id = 10;
  QByteArray answers;
  // Each damage comes once in one piece and once byte by byte, as the shell must recover at any
  // split of the data.
  for (const bool bytewise : {false, true}) {
    for (const QByteArray& damage : damages) {
      SCOPED_TRACE(damage.left(40).toHex().toStdString() + (bytewise ? " bytewise" : ""));
      // Numbers run from 11 to 22, one for each round, so an answer from an earlier round cannot
      // satisfy a later wait.
      const QByteArray bytes = damage + requestFor(++id);
      // The overlong message is written whole in both rounds; byte by byte it would take far too
      // long.
      if (bytewise && bytes.size() < 1000) {
        for (const char byte : bytes) {
          program.putChar(byte);
          program.flush();
          // Makes the server read after each byte, so that it really meets the pieces singly and
          // not gathered in the socket's buffer.
          server.readPending();
        }
      } else {
        program.write(bytes);
      }
      // The quotes belong to the text searched for, so that a number is not found as the beginning
      // of a longer one.
      const QByteArray awaited = "\"ID_" + QByteArray::number(id) + '"';
      EXPECT_TRUE(test::waitUntil([&] {
        // Collected over all rounds, since an answer may arrive in parts and the check after the
        // loops looks through everything that was sent.
        answers += program.readAll();
        return answers.contains(awaited);
      }));
    }
  }
  EXPECT_FALSE(answers.contains("ID_5"));
  EXPECT_THAT(diagnostics.text(), HasSubstr("its bytes were paired wrongly"));
  EXPECT_THAT(diagnostics.text(), HasSubstr("it is no JSON"));
  EXPECT_THAT(diagnostics.text(), HasSubstr("it is longer than"));
}

}  // namespace
