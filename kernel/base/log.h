#pragma once

#include <filesystem>
#include <iosfwd>
#include <string_view>

// <syncstream> has a member named like Qt's macro.
#pragma push_macro("emit")
#undef emit
#include <syncstream>
#pragma pop_macro("emit")

class CGeoObject;

/// Diagnostics, and the debug files that are written while logging is on. Safe from any thread.
///
/// Debug files are given by name ("pickfail.out") and all go to the debug folder; a folder in
/// front of the name is dropped.
namespace logfile {

/// The program's diagnostic output: `logfile::diagnostics() << "hits=" << hits << '\n';`.
/// What one returned stream receives appears in one piece when it goes.
std::osyncstream diagnostics();

/// Sends diagnostics to `stream` instead of standard output, and returns the former stream.
std::ostream& setDiagnosticStream(std::ostream& stream);

/// Chooses the debug folder, which is made for its owner alone when first needed. The default is
/// a new folder among the temporary files.
void setDebugFolder(const std::filesystem::path& folder);

/// Where the debug file of this name goes; empty when the folder cannot be made.
std::filesystem::path debugPath(std::string_view name);

/// Switches logging on if the environment has ITORV_LOGGING and the files behind `sstream` and
/// `gstream` open. The names may be equal, or empty for no file. Only the first call counts.
void open(std::string_view sName, std::string_view gName);

bool isLogging();

/// Whether logging is on and the environment has `variable`, which asks for a further kind of debug
/// file on top of those that logging writes.
bool isDebugSwitchOn(const char* variable);

/// The two log streams; text sent to them is dropped while logging is off.
std::osyncstream sstream();
std::osyncstream gstream();

/// Opens a debug file while logging is on; otherwise the stream stays closed and drops what it
/// gets. Returns whether it is open.
bool openDebugStream(std::ofstream& stream, std::string_view name,
                     std::ios::openmode mode = std::ios::trunc);

/// Writes the text form of `geometry` to a debug file. Does nothing while logging is off or for
/// null. False only when writing failed.
bool dumpGeometry(std::string_view name, const CGeoObject* geometry,
                  std::ios::openmode mode = std::ios::trunc);

}  // namespace logfile

/// Whether the environment has `devoxa` or `oxadev`, asked anew each time.
bool isDeveloperMode();
