#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>

#include "comm/comm_object.h"
#include "comm/old_comm_object.h"
#include "shell/local_account.h"
#include "shell/shell_server.h"
#include "support/prompts/user_prompts.h"
#include "tests/support/fake_shell_client.h"
#include "tests/support/test_files.h"

namespace {

using namespace std::chrono_literals;

/// Counts what the user would see.
struct CountingPrompts : UserPrompts {
  int shown = 0;
  PromptAnswer show(const Prompt&) override {
    ++shown;
    return {};
  }
  QStringList chooseFiles(const FileRequest&) override { return {}; }
};

const test::ScratchFolder& scratch() {
  static const test::ScratchFolder folder;
  return folder;
}

void startQt() {
  if (qApp) return;
  test::useScratchHome(scratch());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// One question to the local shell and its answer, through the pipe and both event loops' work.
void BM_QueryToLocalShell(benchmark::State& state) {
  startQt();
  LocalAccount account;
  QString error;
  ShellServer server(account);
  if (!account.load(error) || !server.listen(error)) {
    state.SkipWithError(error.toStdString().c_str());
    return;
  }
  FakeShellClient client;
  CountingPrompts prompts;
  zarn::OldCommObject shell(
      std::make_unique<CCommObject>(CommOptions{server.pipeName()}, client, prompts));
  QString online;
  for (auto _ : state) {
    if (!shell.getIsOnline(client.userId, "100001", client.userId, online)) {
      state.SkipWithError("the shell did not answer");
      break;
    }
  }
}
BENCHMARK(BM_QueryToLocalShell)->Unit(benchmark::kMicrosecond);

// From the greeting to its failure, when the shell dies as the request arrives: the program must
// not wait for the time-out of five minutes.
void BM_ShellDiesDuringRequest(benchmark::State& state) {
  startQt();
  const QString name = (scratch() / "dying").c_str();
  QLocalServer server;
  server.listen(name);
  QObject::connect(&server, &QLocalServer::newConnection, [&] {
    QLocalSocket* socket = server.nextPendingConnection();
    QObject::connect(socket, &QLocalSocket::readyRead, socket, &QLocalSocket::abort);
  });
  FakeShellClient client;
  CountingPrompts prompts;
  for (auto _ : state) {
    const CCommObject pipe(CommOptions{.serverName = name, .giveUpAfter = 300s}, client, prompts);
    if (pipe.isShellConnected()) state.SkipWithError("a dead shell answered");
  }
  state.counters["messages"] =
      benchmark::Counter(prompts.shown, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShellDiesDuringRequest)->Unit(benchmark::kMicrosecond);

// A case creation when the shell's socket is gone.
void BM_CreateCaseWithoutShell(benchmark::State& state) {
  startQt();
  FakeShellClient client;
  CountingPrompts prompts;
  zarn::OldCommObject shell(
      std::make_unique<CCommObject>(CommOptions{(scratch() / "absent").c_str()}, client, prompts));
  QString id, folder;
  for (auto _ : state) {
    if (shell.createCase({}, id, folder)) state.SkipWithError("created without a shell");
  }
  state.counters["messages"] =
      benchmark::Counter(prompts.shown, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CreateCaseWithoutShell)->Unit(benchmark::kMicrosecond);

}  // namespace
