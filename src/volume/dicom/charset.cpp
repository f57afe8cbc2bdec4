/*
 * Finds the Qt codec for a header's character set, decodes texts with it and reads dates. A
 * decoder needs its character set before decode() is called; that splits the text at its escape
 * characters, decodes the first piece with the set's codec and each later piece by the designation
 * it starts with. When no codec fits, decodeDicomElement() falls back to the guess between UTF-8
 * and Latin-1. An absent element stays distinct from an empty one on the whole path.
 */
#include "volume/dicom/charset.h"

#include <QTextCodec>
#include <algorithm>

#include "support/texts/strings.h"

namespace {

struct DefinedTerm {
  const char* term;
  const char* codec;
};

/// Of several terms in one value the first here counts.
constexpr DefinedTerm kTerms[] = {
    {"ISO 2022 IR 100", "ISO-8859-1"},
    {"ISO 2022 IR 101", "iso-ir-101"},
    {"ISO 2022 IR 109", "iso-ir-109"},
    {"ISO 2022 IR 110", "iso-ir-110"},
    {"ISO 2022 IR 126", "ISO-8859-7"},
    {"ISO 2022 IR 127", "iso-ir-127"},
    {"ISO 2022 IR 13", "Shift_JIS"},
    {"ISO 2022 IR 138", "iso-ir-138"},
    {"ISO 2022 IR 144", "cyrillic"},
    {"ISO 2022 IR 148", "iso-ir-148"},
    {"ISO 2022 IR 149", "CP949"},
    {"ISO 2022 IR 159", "ISO-2022-JP"},
    {"ISO 2022 IR 166", "CP874"},
    {"ISO 2022 IR 58", "GB18030"},
    {"ISO 2022 IR 87", "ISO-2022-JP"},
    {"ISO_IR 100", "ISO-8859-1"},
    {"ISO_IR 101", "ISO-8859-2"},
    {"ISO_IR 109", "ISO-8859-3"},
    {"ISO_IR 110", "ISO-8859-4"},
    {"ISO_IR 126", "ISO-8859-7"},
    {"ISO_IR 127", "ISO-8859-6"},
    {"ISO_IR 13", "Shift_JIS"},
    {"ISO_IR 138", "ISO-8859-8"},
    {"ISO_IR 144", "ISO-8859-5"},
    {"ISO_IR 148", "iso-ir-148"},
    {"ISO_IR 166", "CP874"},
    {"ISO_IR 192", "UTF8"},
};

constexpr char kEscape = '\x1b';

struct Designation {
  const char* sequence;  ///< What follows the escape character.
  const char* codec;     ///< Null for a return to the first repertoire.
  // True where the codec reads the escape sequence itself and so must be given it; for the others
  // it is cut off first, or it would turn up as characters in the text.
  bool codecReadsSequence = false;
};

// No sequence here is the start of another, so the order of the rows does not affect which one
// matches.
constexpr Designation kDesignations[] = {
    {"(B", nullptr},
    {"(J", nullptr},
    {"$B", "ISO-2022-JP", true},
    {"$(D", "ISO-2022-JP-1", true},
    {")I", "Shift_JIS"},
    {"$)C", "CP949"},
    {"$)A", "GB18030"},
    {"-A", "ISO-8859-1"},
    {"-B", "ISO-8859-2"},
    {"-C", "ISO-8859-3"},
    {"-D", "ISO-8859-4"},
    {"-F", "ISO-8859-7"},
    {"-G", "ISO-8859-6"},
    {"-H", "ISO-8859-8"},
    {"-L", "ISO-8859-5"},
    {"-M", "ISO-8859-9"},
    {"-T", "CP874"},
};

// The split has already removed the escape character, so it is put back for codecs that read it:
// "$B" and its text go to ISO-2022-JP behind a new escape, while "-F" loses its two bytes and the
// rest goes to ISO-8859-7.
QString decodeAfterEscape(const QByteArray& piece, const QTextCodec& first) {
  for (const auto& [sequence, name, codecReadsSequence] : kDesignations) {
    const QTextCodec* codec = name ? QTextCodec::codecForName(name) : &first;
    if (codec && piece.startsWith(sequence)) {
      return codec->toUnicode(codecReadsSequence ? kEscape + piece
                                                 : piece.mid(static_cast<int>(qstrlen(sequence))));
    }
  }
  // Reached when the designation is not listed or Qt lacks its codec; the sequence then stays in
  // the text.
  return first.toUnicode(piece);
}

/// Whether `term` stands in `value` with no digit after it: "ISO_IR 13" is no part of "ISO_IR 138".
bool namesTerm(const QString& value, QLatin1String term) {
  for (int at = value.indexOf(term); at >= 0; at = value.indexOf(term, at + 1)) {
    const int after = at + term.size();
    // The end of the value counts as a space, so a term that closes the value still matches.
    const char16_t next = after < value.size() ? value.at(after).unicode() : u' ';
    if (next < u'0' || next > u'9') return true;
  }
  return false;
}

}  // namespace

bool DicomCharsetDecoder::findCodecName(QString& name) const {
  // Most series name no character set, and a header decodes a score of texts.
  if (m_characterSet.isEmpty()) return false;
  // The table's order decides, not the value's: "ISO 2022 IR 87\ISO 2022 IR 13" gives Shift_JIS,
  // as the row for 13 stands above that for 87.
  for (const auto& [term, codec] : kTerms) {
    if (namesTerm(m_characterSet, QLatin1String(term))) {
      name = codec;
      return true;
    }
  }
  // With no defined term the value may hold a codec's name. Sorting makes the choice independent
  // of the order in which Qt lists its codecs.
  auto codecs = QTextCodec::availableCodecs();
  std::sort(codecs.begin(), codecs.end());
  const auto named = std::ranges::find_if(
      codecs, [&](const QByteArray& codec) { return m_characterSet.contains(codec); });
  if (named == codecs.end()) return false;
  name = *named;
  return true;
}

bool DicomCharsetDecoder::decode(const std::string& bytes) {
  QString name;
  const QTextCodec* first = findCodecName(name) ? QTextCodec::codecForName(name.toUtf8()) : nullptr;
  if (!first) return false;
  // The split gives at least one piece, even for an empty text, so there is a first one to take. A
  // text that begins with an escape has an empty first piece.
  auto pieces = QByteArray::fromStdString(bytes).split(kEscape);
  m_decodedText = first->toUnicode(pieces.takeFirst());
  for (const QByteArray& piece : pieces) m_decodedText += decodeAfterEscape(piece, *first);
  return true;
}

QString decodeDicomText(const char* bytes) {
  return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

std::optional<QString> decodeDicomElement(const DicomDataSet& header, DicomTag tag) {
  const auto bytes = header.text(tag);
  if (!bytes) return std::nullopt;
  DicomCharsetDecoder decoder;
  decoder.setCharacterSet(
      QString::fromStdString(header.text(dicom::kSpecificCharacterSet).value_or("")));
  return decoder.decode(*bytes) ? decoder.decodedText() : decodeDicomText(bytes->c_str());
}

QString patientNameOf(const DicomDataSet& header) {
  // An element that is present but empty gives an empty name, not the substitute.
  return decodeDicomElement(header, dicom::kPatientName).value_or("Anon Patient");
}

QDate parseDicomDate(const std::string& text) {
  // The fields below read at fixed offsets, so a shorter text must not reach them.
  if (text.size() < 8) return {};
  const auto field = [&](int start, int length) {
    return QByteArray(text.data() + start, length).toInt();
  };
  // Files of the standard's first editions write YYYY.MM.DD, which readers are to accept still.
  if (text.size() >= 10 && text[4] == '.' && text[7] == '.') {
    // "2019.03.07" gives 2019, 3 and 7. A field that is no number becomes 0, which QDate takes as
    // invalid.
    return {field(0, 4), field(5, 2), field(8, 2)};
  }
  return {field(0, 4), field(4, 2), field(6, 2)};
}
