#pragma once

#include <functional>
#include <optional>

class CTarveluneApp;
struct CommandLine;
class UserPrompts;

enum ExitCode : int {
  kExitNormal = 0,
  /// A batch request failed, the graphics do not suffice, the shell named no case, or the import
  /// of the start's folder ("-dicomDir=") failed; not where the user cancelled it.
  kExitFailure = 1,
  kExitCaseUnreadable = 3,
  kExitException = -1,
};

/// Runs `run` and gives its code; an exception is shown and ends the run with `kExitException`,
/// never as a success.
int reportingExceptions(const std::function<int()>& run, UserPrompts& prompts);

/// Where Qt looks for plug-ins besides its own folders: below the user's data and beside the
/// program, never in the working folder.
void addPluginPaths();

/// Readies Qt, VTK and ITK for an interactive run: plug-ins, proxy, warnings, fonts.
void setUpLibraries(const CommandLine& line);

/// The whole run of the program.
int runProgram(int argc, char* argv[]);

/// Opens or imports what the command line names and shows the window. An exit code if the program
/// should end instead.
std::optional<ExitCode> startUp(CTarveluneApp& app);
