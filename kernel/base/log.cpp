/*
 * Sends diagnostics to a replaceable stream and debug text to files in one folder. `open` decides
 * once whether logging is on; the log streams and dumps then consult that flag and write nothing
 * while it is false. File names go through `debugPath`, which makes the folder when first needed.
 * `open` and `dumpGeometry` hold the lock while they reach `debugPath`, which takes it again, so
 * the lock must be recursive.
 */
#include "kernel/base/log.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <utility>

#include "kernel/base/geo_object.h"
#include "kernel/base/lock.h"

namespace fs = std::filesystem;

namespace {

struct LogState {
  CMTLock lock;
  bool opened = false;
  fs::path debugFolder;
  std::ofstream sFile;
  std::ofstream gFile;
};

// Never destroyed: the destructors of other static objects may still log.
LogState& state() {
  static auto* const instance = new LogState;
  return *instance;
}

std::atomic<bool> logging = false;
std::atomic<std::ostream*> diagnosticStream = &std::cout;

// Makes a folder for its owner alone; false when it was there before or cannot be made.
bool makePrivateFolder(const fs::path& folder) {
  std::error_code error;
  // `create_directories` also returns false for a folder that exists, so permissions are changed
  // only on one made here.
  if (!fs::create_directories(folder, error)) return false;
  fs::permissions(folder, fs::perms::owner_all, error);
  return !error;
}

fs::path newTemporaryFolder() {
  std::error_code error;
  const fs::path folder = fs::temp_directory_path(error) /
                          ("tarvelune-debug-" + std::to_string(std::random_device()()));
  // After a failure the path stays empty, so the next `debugPath` tries again with a newly drawn
  // number.
  return !error && makePrivateFolder(folder) ? folder : fs::path();
}

// The file is emptied and then appended to, so that both streams can share one.
bool openLogFile(std::ofstream& file, std::string_view name, std::string_view label) {
  if (name.empty()) return true;
  const fs::path path = logfile::debugPath(name);
  // With equal names the second call empties the file again; nothing is lost, because `open`
  // writes only after both calls.
  std::ofstream(path, std::ios::trunc).close();
  file.open(path, std::ios::app);
  if (!file) logfile::diagnostics() << label << " not open\n";
  return file.good();
}

// A stream that flushes what it got when it goes, or drops it when there is no buffer.
std::osyncstream flushingStream(std::streambuf* buffer) {
  std::osyncstream stream(buffer);
  if (buffer) {
    // Nothing is written yet: the flush is only noted, and reaches the target when the stream's
    // destructor hands over the text.
    stream.flush();
  } else {
    stream.setstate(std::ios::badbit);
  }
  return stream;
}

}  // namespace

namespace logfile {

std::osyncstream diagnostics() { return flushingStream(diagnosticStream.load()->rdbuf()); }

std::ostream& setDiagnosticStream(std::ostream& stream) {
  return *diagnosticStream.exchange(&stream);
}

void setDebugFolder(const fs::path& folder) {
  const std::scoped_lock guard(state().lock);
  state().debugFolder = folder;
}

fs::path debugPath(std::string_view name) {
  const std::scoped_lock guard(state().lock);
  fs::path& folder = state().debugFolder;
  if (folder.empty()) folder = newTemporaryFolder();
  std::error_code error;
  if (!fs::is_directory(folder, error) && !makePrivateFolder(folder)) return {};
  // Without a separator `npos + 1` wraps to 0 and keeps the whole name; "logs/pick.out" gives 4 +
  // 1, hence "pick.out".
  return folder / name.substr(name.find_last_of("/\\:") + 1);
}

void open(std::string_view sName, std::string_view gName) {
  LogState& log = state();
  const std::scoped_lock guard(log.lock);
  // The exchange comes first, so a first call without ITORV_LOGGING also uses up the only chance.
  if (std::exchange(log.opened, true) || !std::getenv("ITORV_LOGGING")) return;
  const bool gOpen = openLogFile(log.gFile, gName, "logfile::gstream");
  const bool sOpen = openLogFile(log.sFile, sName, "logfile::sstream");
  const std::time_t now = std::time(nullptr);
  log.sFile << "Opened at:" << std::ctime(&now) << std::endl;
  // Set last, so that no thread finds logging on before both files have been dealt with.
  logging = gOpen && sOpen;
}

bool isLogging() { return logging; }

bool isDebugSwitchOn(const char* variable) { return logging && std::getenv(variable); }

std::osyncstream sstream() { return flushingStream(logging ? state().sFile.rdbuf() : nullptr); }

std::osyncstream gstream() { return flushingStream(logging ? state().gFile.rdbuf() : nullptr); }

bool openDebugStream(std::ofstream& stream, std::string_view name, std::ios::openmode mode) {
  if (logging) stream.open(debugPath(name), mode | std::ios::out);
  return stream.is_open();
}

bool dumpGeometry(std::string_view name, const CGeoObject* geometry, std::ios::openmode mode) {
  if (!logging || !geometry) return true;
  // Held until the text is written, so that dumps from several threads to one file do not mix.
  const std::scoped_lock guard(state().lock);
  std::ofstream file;
  if (!openDebugStream(file, name, mode)) return false;
  const bool written = geometry->write(file);
  file << std::endl;
  return written && file.good();
}

}  // namespace logfile

bool isDeveloperMode() { return std::getenv("devoxa") || std::getenv("oxadev"); }
