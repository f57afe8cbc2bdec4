// Holds a connection to the tests' display for as long as the CTest run that started it.
//
// An X server started without -noreset resets whenever its last client leaves, and a test program
// that connects during the reset cannot reach the display: Qt then aborts before the first test.
// Tests run side by side come and go, so the count of clients touches zero now and then. With this
// keeper connected it never does. The keeper connects, answers CTest at once and stays in the
// background until the display or the CTest run that started it goes away.

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main() {
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    std::puts("no display to hold");
    return 0;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot connect to display %s\n", std::getenv("DISPLAY"));
    return 1;
  }
  const int run = static_cast<int>(syscall(SYS_pidfd_open, getppid(), 0));
  if (run < 0) {
    std::perror("cannot watch the test run");
    return 1;
  }
  std::printf("holding display %s\n", DisplayString(display));
  std::fflush(stdout);

  const pid_t keeper = fork();
  if (keeper < 0) {
    std::perror("cannot stay in the background");
    return 1;
  }
  if (keeper > 0) _exit(0);
  // CTest waits for the test's output to close as well as for its end.
  setsid();
  const int nothing = open("/dev/null", O_RDWR);
  for (int stream = 0; stream <= 2; ++stream) dup2(nothing, stream);

  pollfd watched[] = {{ConnectionNumber(display), POLLIN, 0}, {run, POLLIN, 0}};
  for (;;) {
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[1].revents || (watched[0].revents & (POLLHUP | POLLERR))) break;
    // Reads what the server sends; a closed connection ends the program through Xlib's handler.
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
  }
  _exit(0);
}
