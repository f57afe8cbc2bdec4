#pragma once

#include <QString>
#include <cstdint>

/// The folder that holds all of this user's cases and catalogues: TARVELUNE_DATA_ROOT, or else
/// ~/.local/share/Tarvelune. It is created, for this user alone, when it is missing.
QString getDataRoot();

/// The application-data folders are both the data root; any other code gives an empty text.
inline constexpr unsigned kUserDataFolder = 26;
inline constexpr unsigned kCommonDataFolder = 35;
QString getSpecialFolderPath(unsigned code);

/// This process's temporary folder, under a name that cannot be guessed and closed to other users.
/// It goes when the process ends. Throws std::runtime_error when none can be made.
QString getTempFolder();

/// Removes the temporary folder and its contents; the next `getTempFolder` makes a new one.
bool removeTempFolder();

/// The form of a path for libraries that take 8-bit names. They all take UTF-8 here.
inline QString getShortPathName(const QString& path) { return path; }

struct MemoryStatus {
  std::uint64_t totalBytes = 0;
  std::uint64_t availableBytes = 0;
};
MemoryStatus getMemoryStatus();

/// Readies the process for the web engine; call it before the first page or view is made. The
/// engine's renderer refuses to run sandboxed as root, so the sandbox is left out there.
void prepareWebEngine();

namespace zarn {

class IHardwareInfo {
 public:
  virtual ~IHardwareInfo() = default;
  /// In KiB.
  virtual std::uint64_t getDedicatedVideoMemory() const = 0;
};

/// OpenGL has no portable way to ask for video memory, so this assumes a modest adapter.
class HardwareInfoWin final : public IHardwareInfo {
 public:
  std::uint64_t getDedicatedVideoMemory() const override { return std::uint64_t{2} * 1024 * 1024; }
};

}  // namespace zarn
