#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct FileVersion {
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t patch = 0;
  std::int32_t build = 0;

  /// Reads numbers separated by dots for as long as they fit; the rest stay 0.
  static FileVersion parse(std::string_view text);

  auto operator<=>(const FileVersion&) const = default;
};

namespace zarn {

class IExtractFileVersion {
 public:
  virtual ~IExtractFileVersion() = default;
  /// The last run of two or three numbers separated by dots, or an empty text.
  virtual std::string extractVersion(const std::string& name) const = 0;
};

class ExtractFileVersion final : public IExtractFileVersion {
 public:
  std::string extractVersion(const std::string& name) const override;
};

class IFileVersionSorter {
 public:
  virtual ~IFileVersionSorter() = default;
  /// Oldest first; names of one version keep their order.
  virtual void sort(std::vector<std::string>& names) const = 0;
};

class FileVersionSorter final : public IFileVersionSorter {
 public:
  explicit FileVersionSorter(std::shared_ptr<IExtractFileVersion> extractor)
      : m_extractor(std::move(extractor)) {}
  void sort(std::vector<std::string>& names) const override;

 private:
  std::shared_ptr<IExtractFileVersion> m_extractor;
};

}  // namespace zarn
