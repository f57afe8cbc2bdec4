/*
 * Looks up header values by tag and answers absent or unusable ones with nothing, a fallback, a
 * null pointer or, for functional groups, the data set itself.
 */
#include "volume/dicom/data_set.h"

#include <QByteArray>
#include <cmath>

#include "support/texts/strings.h"

std::optional<std::string> DicomDataSet::text(DicomTag tag) const {
  const auto found = elements.find(tag);
  if (found == elements.end()) return std::nullopt;
  const std::string& bytes = found->second.bytes;
  // The view's explicit length keeps the zero byte among the padding characters. A value of
  // padding alone finds no position, and npos + 1 wraps to 0, which leaves an empty text.
  return bytes.substr(0, bytes.find_last_not_of(std::string_view(" \0", 2)) + 1);
}

std::vector<double> DicomDataSet::numbers(DicomTag tag) const {
  std::vector<double> values;
  // Some devices separate the values with the wrong slash.
  for (const std::string& part : splitString(text(tag).value_or(""), "\\/")) {
    bool isNumber = false;
    values.push_back(QByteArray::fromStdString(part).trimmed().toDouble(&isNumber));
    // One bad part drops the whole list, so that callers do not take a later value for an earlier
    // one.
    if (!isNumber || !std::isfinite(values.back())) return {};
  }
  return values;
}

double DicomDataSet::number(DicomTag tag, double fallback) const {
  const auto values = numbers(tag);
  return values.empty() ? fallback : values.front();
}

int DicomDataSet::unsignedShort(DicomTag tag, int fallback) const {
  const auto found = elements.find(tag);
  if (found == elements.end() || found->second.bytes.size() < 2) return fallback;
  const std::string& bytes = found->second.bytes;
  // The raw bytes are read, as text() would strip a high byte of zero: 00 02 gives 512, and 10 00
  // gives 16.
  return static_cast<std::uint8_t>(bytes[0]) | static_cast<std::uint8_t>(bytes[1]) << 8;
}

const DicomDataSet* DicomDataSet::item(DicomTag sequence, std::size_t index) const {
  const auto found = elements.find(sequence);
  if (found == elements.end() || index >= found->second.items.size()) return nullptr;
  return &found->second.items[index];
}

const DicomDataSet& DicomDataSet::functionalGroup(DicomTag group, int frame) const {
  // The frame's own groups come first, so they override the shared ones. `frame` counts from 0.
  for (const auto* groups : {item(dicom::kPerFrameGroups, frame), item(dicom::kSharedGroups)}) {
    if (const DicomDataSet* found = groups ? groups->item(group) : nullptr) return *found;
  }
  return *this;
}
