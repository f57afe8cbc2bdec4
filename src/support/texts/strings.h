#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

/// The number that `text` begins with, blanks aside, read with "." as the decimal separator in
/// every locale; 0 when it begins with none.
double toDoubleCLocale(const char* text);
double toDoubleCLocaleStd(const std::string& text);
double toDoubleCLocaleQString(const QString& text);

/// A sequence that is cut off at the end counts as invalid.
bool isValidUtf8(const QByteArray& bytes);

/// Splits at every character of `delimiters`. The piece after the last one is kept even when empty.
std::vector<std::string> splitString(std::string_view text, std::string_view delimiters,
                                     bool keepEmpty = false);
std::vector<QString> splitWString(const QString& text, const QString& delimiters,
                                  bool keepEmpty = false);

/// The messages of a remote session's text, each from one "decode=" up to the next.
std::vector<std::string> splitDecodeMessages(std::string_view text);

/// The first run of decimal digits, or an empty text.
QString extractFirstNumber(const QString& text);

/// Replaces every occurrence of `search`, going on behind each replacement, so that one which holds
/// `search` is not searched again. An empty `search` changes nothing.
void replaceAll(std::string& text, std::string_view search, std::string_view replacement);

/// Puts a backslash before every double quote.
void escapeDoubleQuotes(QString& text);

/// Takes the first two words of a name, separated by blanks, else by "^", else by commas. The
/// capital initials are one letter of the second word and two of the first. A name of one word is
/// all `firstPart`, gives its first three letters, and false.
bool splitPersonName(const QString& fullName, QString& secondPart, QString& firstPart,
                     QString& initials);
