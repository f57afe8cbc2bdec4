#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "comm/remote/remote_channel.h"
#include "shell/local_web_host.h"
#include "shell/remote_relay.h"
#include "support/commands/application_event.h"
#include "tests/support/test_files.h"

namespace {

void startQt() {
  if (qApp) return;
  static const test::ScratchFolder scratch;
  test::useScratchHome(scratch);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

/// Two users of one session through the local web host; the partner counts what arrives.
struct Session {
  Session() {
    QString error;
    if (!host.listen(error)) return;
    relay.serveOn(host);
    const QString id = relay.openSession("1001", "1002");
    ready = sender.open({id, "1001", "1002"}, host.address()) &&
            receiver.open({id, "1002", "1001"}, host.address());
  }

  /// The seconds from queuing a message on one side to its event on the other.
  double deliver() {
    const int before = received;
    QElapsedTimer clock;
    clock.start();
    sender.queueRemoteMessage("Action=2001 1 ", false);
    if (!QTest::qWaitFor([&] { return received > before; }, 20'000)) return -1;
    return clock.nsecsElapsed() / 1e9;
  }

  LocalWebHost host;
  RemoteRelay relay;
  int received = 0;
  RemoteChannel sender{[](std::unique_ptr<CTarveluneEvent>) {}};
  RemoteChannel receiver{[this](std::unique_ptr<CTarveluneEvent> event) {
    if (event->number() == CTarveluneEvent::RemoteAction) ++received;
  }};
  bool ready = false;
};

// A message while the partner's side is busy: its poll has just brought something.
void BM_RemoteMessageWhileBusy(benchmark::State& state) {
  startQt();
  Session session;
  if (!session.ready || session.deliver() < 0) {
    state.SkipWithError("no session through the local web host");
    return;
  }
  for (auto _ : state) {
    const double seconds = session.deliver();
    if (seconds < 0) {
      state.SkipWithError("a message did not arrive");
      return;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_RemoteMessageWhileBusy)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// A message after a quiet spell, in which the partner's poll interval has grown to its longest.
void BM_RemoteMessageFromIdle(benchmark::State& state) {
  startQt();
  Session session;
  if (!session.ready) {
    state.SkipWithError("no session through the local web host");
    return;
  }
  for (auto _ : state) {
    if (!QTest::qWaitFor(
            [&] { return session.receiver.pollInterval() >= RemoteChannel::kIdlePollMilliseconds; },
            20'000)) {
      state.SkipWithError("the partner's polls did not slow down");
      return;
    }
    QTest::qWait(RemoteChannel::kIdlePollMilliseconds / 2);
    const double seconds = session.deliver();
    if (seconds < 0) {
      state.SkipWithError("a message did not arrive");
      return;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_RemoteMessageFromIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
