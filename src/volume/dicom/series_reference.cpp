/*
 * Copies a fixed set of header elements into a map of tag to text, carries that map to and from
 * plain lines, and merges what two sources say of lossy compression. One table lists the elements,
 * and both ways of filling the map, from a parsed header or from a text dump, walk it. The map is
 * sorted by tag, so the lines come out in ascending order. Tabs and line feeds structure them,
 * hence values are freed of both.
 */
#include "volume/dicom/series_reference.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "volume/dicom/charset.h"
#include "volume/dicom/tag_dump.h"

namespace {

using namespace dicom;

struct Referenced {
  DicomTag tag;
  // Bars the element from what is read out of a dump, even where it is ASCII, as the birth date
  // is; `referenceOf` takes it all the same.
  bool identifiesPatient;
  bool ascii;  ///< Of a representation that holds ASCII alone.
};

constexpr Referenced kReferenced[] = {
    {kPatientName, true, false},
    {kPatientId, true, false},
    {kIssuerOfPatientId, true, false},
    {kPatientBirthDate, true, true},
    {kPatientSex, true, true},
    {kStudyUid, false, true},
    {kStudyDate, false, true},
    {kStudyTime, false, true},
    {kStudyId, false, true},
    {kAccessionNumber, false, true},
    {kReferringPhysicianName, false, false},
    {kStudyDescription, false, false},
    {kFrameOfReferenceUid, false, true},
    {kPositionReferenceIndicator, false, false},
    {kPatientPosition, false, true},
    {kSeriesNumber, false, true},
    {kModality, false, true},
    {kLossyImageCompression, false, true},
    {kLossyImageCompressionRatio, false, true},
    {kLossyImageCompressionMethod, false, true},
};

QString withoutLineBreaks(QString text) {
  return text.replace('\n', ' ').replace('\r', ' ').replace('\t', ' ');
}

}  // namespace

std::optional<QString> imageOfNoDensities(const QString& modality) {
  // Bone does not lie above a level in them: a level, a surface or a reading taken as in a CT
  // shows something else without a word.
  static const std::map<QString, const char*> kNotDensities{
      {"MR", QT_TRANSLATE_NOOP("DicomData", "a magnetic resonance image")},
      {"PT", QT_TRANSLATE_NOOP("DicomData", "a positron emission image")},
      {"NM", QT_TRANSLATE_NOOP("DicomData", "a nuclear medicine image")},
      {"US", QT_TRANSLATE_NOOP("DicomData", "an ultrasound image")}};
  const auto found = kNotDensities.find(modality.trimmed());
  if (found == kNotDensities.end()) return std::nullopt;
  return DicomData::tr(found->second);
}

DicomReference referenceOf(const DicomDataSet& header) {
  DicomReference reference;
  for (const Referenced& element : kReferenced) {
    if (auto text = decodeDicomElement(header, element.tag)) {
      reference[element.tag] = withoutLineBreaks(*text);
    }
  }
  return reference;
}

DicomReference combinedLoss(const DicomReference& a, const DicomReference& b) {
  const auto valueOf = [](const DicomReference& source, DicomTag tag) {
    const auto found = source.find(tag);
    return found == source.end() ? QString() : found->second.trimmed();
  };
  const auto lossOf = [&](const DicomReference& source) {
    DicomReference loss;
    for (const DicomTag tag :
         {kLossyImageCompression, kLossyImageCompressionRatio, kLossyImageCompressionMethod}) {
      // A blank value counts as unsaid, so that a source with an empty ratio compares equal to one
      // without any.
      if (const QString value = valueOf(source, tag); !value.isEmpty()) loss[tag] = value;
    }
    return loss;
  };
  const DicomReference first = lossOf(a), second = lossOf(b);
  const bool firstLost = valueOf(first, kLossyImageCompression) == "01";
  const bool secondLost = valueOf(second, kLossyImageCompression) == "01";
  // Equal losses are taken once: "01" with ratio 10 on both sides stays ratio 10, not 10\10.
  if (firstLost && (!secondLost || first == second)) return first;
  if (secondLost && !firstLost) return second;
  if (!firstLost) {
    return first.contains(kLossyImageCompression) || second.contains(kLossyImageCompression)
               ? DicomReference{{kLossyImageCompression, "00"}}
               : DicomReference{};
  }
  DicomReference loss{{kLossyImageCompression, "01"}};
  for (const DicomTag tag : {kLossyImageCompressionRatio, kLossyImageCompressionMethod}) {
    const QString one = valueOf(first, tag), other = valueOf(second, tag);
    // The backslash is DICOM's separator of values: ratios 10 and 5 give 10\5. Where only the
    // ratios differ, the method is still written twice, which keeps ratios and methods paired by
    // position.
    if (!one.isEmpty() && !other.isEmpty()) loss[tag] = one + '\\' + other;
  }
  return loss;
}

std::string referenceText(const DicomReference& reference) {
  std::string text;
  for (const auto& [tag, value] : reference) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", tag);
    // The tab is joined to a string first, as hex + '\t' alone would move a pointer instead of
    // appending.
    text += hex + ('\t' + withoutLineBreaks(value).toStdString()) + '\n';
  }
  return text;
}

DicomReference parseReferenceText(std::string_view text) {
  DicomReference reference;
  while (!text.empty()) {
    const std::string_view line = text.substr(0, text.find('\n'));
    // The last line may lack its line feed, and one more than its length would then reach past the
    // end. An empty line still takes one character away, so the loop ends.
    text.remove_prefix(std::min(text.size(), line.size() + 1));
    DicomTag tag = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), tag, 16);
    // Exactly eight digits must have been read: 0010 and a tab stop after four and are passed
    // over. The length is tested before the ninth character is looked at. Of a repeated tag the
    // last line holds.
    if (error == std::errc() && end == line.data() + 8 && line.size() > 8 && line[8] == '\t') {
      reference[tag] = QString::fromUtf8(line.data() + 9, static_cast<int>(line.size() - 9));
    }
  }
  return reference;
}

DicomReference referenceFromTagDump(std::string_view dump) {
  DicomReference reference;
  for (const Referenced& element : kReferenced) {
    if (element.identifiesPatient || !element.ascii) continue;
    if (const auto value = tagDumpValue(dump, element.tag)) {
      reference[element.tag] = QString::fromLatin1(value->data(), static_cast<int>(value->size()));
    }
  }
  return reference;
}
