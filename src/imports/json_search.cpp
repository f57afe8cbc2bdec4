/*
 * Finds members in JSON trees and brings foreign bytes, order codes and lengths into the form used
 * here. Both searches recurse through objects and arrays and return pointers into the caller's
 * tree, so their results last only as long as that tree stays alive and unchanged. The byte
 * helpers work before any parsing, while the code and length helpers return new strings.
 */
#include "imports/json_search.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

bool collectJsonValues(const OrderedJson& value, std::string_view name,
                       std::vector<const OrderedJson*>& found) {
  // The results of the recursive calls can be ignored: comparing sizes covers whatever they added,
  // and entries from earlier calls do not count.
  const std::size_t before = found.size();
  if (value.is_array()) {
    for (const auto& element : value) {
      if (element.is_object()) collectJsonValues(element, name, found);
    }
  } else if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      if (key == name) {
        found.push_back(&member);
      } else if (member.is_object() || member.is_array()) {
        collectJsonValues(member, name, found);
      }
    }
  }
  return found.size() > before;
}

namespace {

bool matches(const std::string& key, const OrderedJson& member, std::string_view name,
             const OrderedJson& value, const JsonSearch& how) {
  if (how.byName) return how.nameSuffix ? endsWith(key, name) : key == name;
  // Without `byName` only strings can match; equal numbers or booleans do not.
  return key == name && member.is_string() && value.is_string() &&
         member.get_ref<const std::string&>() == value.get_ref<const std::string&>();
}

}  // namespace

const OrderedJson* findJsonObjectContaining(const OrderedJson& object, std::string_view name,
                                            const OrderedJson& value, JsonSearch how) {
  if (!object.is_object()) return nullptr;
  for (const auto& [key, member] : object.items()) {
    // `valueSuffix` takes the place of the other tests, so `byName` has no effect beside it.
    if (how.valueSuffix && key == name && member.is_string() && value.is_string() &&
        endsWith(member.get_ref<const std::string&>(), value.get_ref<const std::string&>())) {
      return &object;
    }
    if (!how.valueSuffix && matches(key, member, name, value, how)) {
      // Searching for "a" by name in {"a": {"b": 1}} gives the inner object, but in {"a": 1} the
      // outer one, as a number is no object to return.
      return how.byName && !how.stopAtContainer && member.is_object() ? &member : &object;
    }
    // A member is searched to its full depth before its next sibling is looked at, so a deep match
    // in an earlier member comes before a direct match in a later one.
    if (member.is_object()) {
      if (const auto* found = findJsonObjectContaining(member, name, value, how)) return found;
    } else if (member.is_array()) {
      // The flag is cleared on a copy, so it still holds for the members that follow the array.
      JsonSearch inside = how;
      inside.stopAtContainer = false;
      for (const auto& element : member) {
        // An element that is itself an array gives null at the guard above, so arrays directly
        // within arrays are not searched.
        if (const auto* found = findJsonObjectContaining(element, name, value, inside)) {
          return found;
        }
      }
    }
  }
  return nullptr;
}

bool endsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

bool startsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

bool readFileSkippingBom(const QString& path, QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() < 2) return false;
  const QByteArray all = file.readAll();
  if (all.startsWith("\xFF\xFE")) {
    // Only the mark is removed. The bytes are still UTF-16, and the result of true tells the
    // caller to decode them.
    bytes = all.mid(2);
    return true;
  }
  bytes = all;
  return false;
}

std::optional<QByteArray> xmlAsUtf8(const QByteArray& bytes, QString& unknownEncoding) {
  // The optional start is the UTF-8 byte-order mark, written as the three characters that its
  // bytes become when read as Latin-1 below.
  static const QRegularExpression declaration(
      R"(^(?:\xEF\xBB\xBF)?\s*<\?xml\s[^>]*?encoding\s*=\s*["']([A-Za-z0-9._:-]+)["'])");
  // The declaration is ASCII in any one-byte encoding, and comes first.
  const QString head = QString::fromLatin1(bytes.left(256));
  const QRegularExpressionMatch match = declaration.match(head);
  if (!match.hasMatch()) return bytes;
  const QString name = match.captured(1);
  if (name.startsWith("UTF-", Qt::CaseInsensitive) ||
      name.compare("ASCII", Qt::CaseInsensitive) == 0 ||
      name.compare("US-ASCII", Qt::CaseInsensitive) == 0)
    return bytes;
  QTextCodec* codec = QTextCodec::codecForName(name.toLatin1());
  if (!codec) {
    unknownEncoding = name;
    return std::nullopt;
  }
  // Only the bytes are converted: an é declared as ISO-8859-1 goes from E9 to C3 A9, while the
  // declaration in the text goes on naming the old encoding.
  return codec->toUnicode(bytes).toUtf8();
}

namespace {

// The newer article numbers of three kit parts. The maker's pairs are not known here, so no code
// is changed until they are entered.
constexpr std::array<std::pair<std::string_view, std::string_view>, 0> kVortalArticles{};

// A code shorter than the number it ends with has no place for the insertion.
void insertBeforeTheNumber(std::string& code) {
  // "AB1234" becomes "ABCA1234".
  if (code.size() >= 4) code.insert(code.size() - 4, "CA");
}

void joinTheSeriesByHyphen(std::string& code) {
  constexpr std::string_view kSeries = "Tolva";
  if (const auto at = code.find(kSeries); at != std::string::npos) {
    // Only the first occurrence is changed: "Tolva12" becomes "Tolva-12".
    code.insert(at + kSeries.size(), "-");
  }
}

void takeTheNewerArticle(std::string& code) {
  for (const auto& [older, newer] : kVortalArticles) {
    if (const auto at = code.find(older); at != std::string::npos) {
      code.replace(at, older.size(), newer);
      return;
    }
  }
}

/// How each maker's codes in a vendor's export differ from the catalogue's; makers not named here
/// write them alike.
constexpr std::pair<std::string_view, void (*)(std::string&)> kOrderCodeRules[] = {
    {"BTI", insertBeforeTheNumber},
    {"Kastrel medical", joinTheSeriesByHyphen},
    {"Vortal", takeTheNewerArticle},
};

}  // namespace

std::string mapImportedOrderCode(std::string_view manufacturer, std::string code) {
  for (const auto& [maker, rule] : kOrderCodeRules) {
    if (maker == manufacturer) rule(code);
  }
  return code;
}

std::string formatImportedLength(double micrometres, bool round) {
  // 11375 is 45.5 steps of 250; adding a half and rounding down gives 46 steps, 11500, and the
  // text "11.50". Unrounded, 11380 gives "11.38".
  if (round) micrometres = std::floor(micrometres / 250 + 0.5) * 250;
  // Two decimals always give the four characters of the width; the locale plays no part.
  std::array<char, 64> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), micrometres / 1000,
                                 std::chars_format::fixed, 2);
  return {text.data(), end.ptr};
}
