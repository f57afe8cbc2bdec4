/*
 * Converts, checks and takes apart texts. The number readers end in one stream-based conversion,
 * and the two splitters share one template that searches views and returns owning pieces. The
 * functions keep no state between calls, so they need no order.
 */
#include "support/texts/strings.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextCodec>
#include <locale>
#include <sstream>

double toDoubleCLocale(const char* text) { return text ? toDoubleCLocaleStd(text) : 0.0; }

double toDoubleCLocaleStd(const std::string& text) {
  std::istringstream in(text);
  // The classic locale reads "3.5" as 3.5 even where the global locale expects a comma; "3,5"
  // gives 3, as reading stops at the comma.
  in.imbue(std::locale::classic());
  double value = 0.0;
  in >> value;
  return value;
}

double toDoubleCLocaleQString(const QString& text) {
  return toDoubleCLocaleStd(text.toStdString());
}

bool isValidUtf8(const QByteArray& bytes) {
  QTextCodec::ConverterState state;
  QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
  return state.invalidChars == 0 && state.remainingChars == 0;
}

namespace {

// With ";" as delimiter, "a;;b" gives "a" and "b", or "a", "" and "b" with `keepEmpty`. The last
// piece skips that test, so an empty text gives one empty piece.
template <class Text, class View>
std::vector<Text> split(View text, View delimiters, bool keepEmpty) {
  std::vector<Text> pieces;
  for (size_t end; (end = text.find_first_of(delimiters)) != View::npos;) {
    if (end > 0 || keepEmpty) pieces.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  pieces.emplace_back(text);
  return pieces;
}

}  // namespace

std::vector<std::string> splitString(std::string_view text, std::string_view delimiters,
                                     bool keepEmpty) {
  return split<std::string>(text, delimiters, keepEmpty);
}

std::vector<QString> splitWString(const QString& text, const QString& delimiters, bool keepEmpty) {
  std::vector<QString> pieces;
  // The UTF-16 temporaries may end before the loop body runs, so the pieces must own their
  // characters.
  for (const auto& piece : split<std::u16string, std::u16string_view>(
           text.toStdU16String(), delimiters.toStdU16String(), keepEmpty)) {
    pieces.push_back(QString::fromStdU16String(piece));
  }
  return pieces;
}

std::vector<std::string> splitDecodeMessages(std::string_view text) {
  constexpr std::string_view kStart = "decode=";
  std::vector<std::string> messages;
  for (size_t begin = text.find(kStart); begin != text.npos;) {
    const size_t next = text.find(kStart, begin + kStart.size());
    // For the last message `next` is `npos`; `substr` cuts the huge length to the end of the text,
    // and the loop then ends.
    messages.emplace_back(text.substr(begin, next - begin));
    begin = next;
  }
  return messages;
}

QString extractFirstNumber(const QString& text) {
  return QRegularExpression("([0-9]+)").match(text).captured(1);
}

void replaceAll(std::string& text, std::string_view search, std::string_view replacement) {
  // An empty search text would be found again at every position, and the loop would not end.
  if (search.empty()) return;
  for (std::size_t at = text.find(search); at != std::string::npos;
       at = text.find(search, at + replacement.size())) {
    text.replace(at, search.size(), replacement);
  }
}

void escapeDoubleQuotes(QString& text) { text.replace('"', "\\\""); }

bool splitPersonName(const QString& fullName, QString& secondPart, QString& firstPart,
                     QString& initials) {
  // "Doe^Jane" has no blank, so "^" is tried next: first part "Doe", second part "Jane", initials
  // "JDO".
  for (const char separator : {' ', '^', ','}) {
    const QStringList words = fullName.split(separator, Qt::SkipEmptyParts);
    if (words.size() < 2) continue;
    firstPart = words[0];
    secondPart = words[1];
    initials = (secondPart.left(1) + firstPart.left(2)).toUpper();
    return true;
  }
  firstPart = fullName;
  secondPart.clear();
  initials = firstPart.left(3).toUpper();
  return false;
}
