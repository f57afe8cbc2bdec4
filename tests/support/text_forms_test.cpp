/*
 * Checks the conversions between text and the values it stands for: numbers, matrices, JSON,
 * versions, names, dates, ciphered letters and Base64. The tests share no fixture and can run in
 * any order. Two of them change state of the whole process, one the locale through a local object
 * and one a pass phrase in the settings, which it removes again.
 */
#include <gmock/gmock.h>

#include <QSettings>
#include <numeric>
#include <sstream>

#include "support/services/file_version.h"
#include "support/services/json_value.h"
#include "support/services/matrix_serializer.h"
#include "support/settings/settings.h"
#include "support/texts/dates.h"
#include "support/texts/strings.h"
#include "support/texts/text_cipher.h"
#include "tests/support/comma_locale.h"
#include "tests/support/qt_printers.h"

namespace {

using testing::ElementsAre;

TEST(Numbers, AreReadAndWrittenAlikeUnderADecimalComma) {
  const CommaLocale german;
  // Proves that the comma is in force; under a locale with a point the checks below would pass
  // without testing anything.
  ASSERT_EQ(std::to_string(0.5), "0,500000");

  // Reading stops at the first character that cannot belong to the number: the backslash here, the
  // comma in "0,25", which leaves 0, and the unit in the third.
  EXPECT_EQ(toDoubleCLocale(" 0.25\\1.5"), 0.25);
  EXPECT_EQ(toDoubleCLocale("0,25"), 0.0);
  EXPECT_EQ(toDoubleCLocaleQString("-1.5e2 mm"), -150.0);

  zarn::MatrixSerializer::Matrix matrix;
  std::iota(matrix.begin(), matrix.end(), 1234.1);
  const std::string text = zarn::MatrixSerializer(matrix).toJson();
  EXPECT_THAT(text, testing::StartsWith(R"({"matrix":[1234.1,1235.1,)"));
  // Compared exactly, so the text must carry enough digits to give back the very same doubles.
  EXPECT_EQ(zarn::MatrixSerializer(text).getMatrix(), matrix);
  EXPECT_EQ(zarn::MatrixSerializer().toJson(),
            R"({"matrix":[1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0]})");
}

TEST(MatrixText, ABadOneIsNeverHalfRead) {
  // In turn: a string in the ninth place, three numbers instead of sixteen, a key in the wrong
  // case, broken JSON and JSON that is no object.
  for (const char* text : {R"({"matrix":[2,0,0,0,0,2,0,0,"x",0,2,0,0,0,0,1]})",
                           R"({"matrix":[2,0,0]})", R"({"Matrix":[]})", "[", "7"}) {
    const zarn::MatrixSerializer serializer(text);
    EXPECT_FALSE(serializer.isValid()) << text;
    // The twos read ahead of the "x" must not remain: a failed read leaves the identity.
    EXPECT_EQ(serializer.getMatrix(), zarn::MatrixSerializer().getMatrix()) << text;
  }
}

TEST(JsonValue, TellsItsKind) {
  const std::tuple<const char*, zarn::JsonType, bool> cases[] = {
      {"1", zarn::JsonType::Integer, true},
      {"-1", zarn::JsonType::Integer, false},
      {"1.5", zarn::JsonType::Float, false},
      {"null", zarn::JsonType::Null, false},
      {"{}", zarn::JsonType::Object, false}};
  for (const auto& [text, type, isUnsigned] : cases) {
    zarn::NlohmannJson value;
    value.parse(text);
    EXPECT_EQ(value.getType(), type) << text;
    EXPECT_EQ(value.isUnsigned(), isUnsigned) << text;
  }
}

TEST(JsonValue, ReadsOneValueAndRefusesTheWrongKind) {
  std::istringstream in(R"({"a":[-2.9,"ü"]} rest)");
  zarn::NlohmannJson value;
  std::string rest;
  // Reading takes one value and leaves the stream behind it, whereas `parse` wants the whole text
  // to be one value and throws on "1 2".
  value.read(in) >> rest;
  EXPECT_EQ(rest, "rest");
  const auto elements = value.getObject().at("a")->getArray();
  EXPECT_EQ(elements.at(0)->getType(), zarn::JsonType::Float);
  // Cut towards zero; rounding down would give -3.
  EXPECT_EQ(elements.at(0)->getInt64(), -2);
  EXPECT_EQ(elements.at(1)->getString(), "ü");
  EXPECT_THROW(elements.at(1)->getDouble(), std::exception);
  EXPECT_THROW(value.parse("1 2"), std::exception);
}

TEST(FileVersions, SortByNumberNotByText) {
  std::vector<std::string> names = {"c-2.10.db", "/opt/9.9/c.db", "c 3.2 copy 1.5.db",
                                    "c-2.9.1.7.db", "c-2.9.db"};
  zarn::FileVersionSorter(std::make_shared<zarn::ExtractFileVersion>()).sort(names);
  // The folder's 9.9 does not count, so that name has no version and comes first. The last number
  // in a name decides, 1.5 and not 3.2, and a longer version follows the shorter one it begins
  // with.
  EXPECT_THAT(names, ElementsAre("/opt/9.9/c.db", "c 3.2 copy 1.5.db", "c-2.9.db", "c-2.9.1.7.db",
                                 "c-2.10.db"));
  // The middle part is too large for a 32-bit int; reading ends there and the 4 is not taken up.
  EXPECT_EQ(FileVersion::parse("3.99999999999.4"), FileVersion{3});
}

TEST(Strings, SplittingKeepsTheLastPiece) {
  // The empty piece between the comma and the semicolon is dropped but the one at the end stays;
  // the flag in the next call keeps those between as well.
  EXPECT_THAT(splitString("a,;b,", ",;"), ElementsAre("a", "b", ""));
  EXPECT_THAT(splitWString("ä,,b", ",", true), ElementsAre("ä", "", "b"));
  EXPECT_THAT(splitDecodeMessages("xdecode=1decode=decode=3"),
              ElementsAre("decode=1", "decode=", "decode=3"));
}

TEST(Strings, ReplacingGoesOnBehindEachReplacement) {
  const struct {
    const char* text;
    const char* search;
    const char* replacement;
    const char* result;
  } cases[] = {{"a-b-c", "-", "--", "a--b--c"},
               {"aaa", "aa", "b", "ba"},
               {"abc", "", "x", "abc"},
               {"x", "x", "", ""}};
  for (const auto& [text, search, replacement, result] : cases) {
    std::string replaced = text;
    // In "aaa" the search goes on behind the "b", where a single "a" is left, hence "ba".
    // Searching the replacement again would never end for "-" turned into "--".
    replaceAll(replaced, search, replacement);
    EXPECT_EQ(replaced, result) << text;
  }
}

TEST(Strings, PersonNamesGiveThreeInitials) {
  const std::tuple<QString, QString, QString, QString> cases[] = {
      {"Doe^John^M", "Doe", "John", "JDO"},
      {" Müller  Änne", "Müller", "Änne", "ÄMÜ"},
      {"Doe,John", "Doe", "John", "JDO"},
      {"Phantom", "Phantom", "", "PHA"}};
  for (const auto& expected : cases) {
    QString first, second, initials;
    const QString& name = std::get<0>(expected);
    // `first` is the table's first part, the family name, which the call takes after the given
    // name. Initials are one letter of the given name and two of the family name; a name of one
    // part returns false but still fills them with its first three letters.
    EXPECT_EQ(splitPersonName(name, second, first, initials), name != "Phantom");
    EXPECT_EQ(std::tuple(name, first, second, initials), expected);
  }
}

TEST(Dates, StampsAreUtcWhateverTheZone) {
  const QDateTime time(QDate(2021, 3, 5), QTime(14, 7, 9, 42), Qt::OffsetFromUTC, 3600);
  EXPECT_EQ(formatDateTime(time, true, true), "2021-03-05 13:07:09.042");
  EXPECT_EQ(formatDateTime(time, false, false), "2021-03-05 14:07:09");
  EXPECT_EQ(parseDateTime("2021-03-05 13:07:09.042", true), time);
  // Milliseconds may be missing and then count as zero. Times compare as moments, so the UTC
  // result equals one at an hour's offset.
  EXPECT_EQ(parseDateTime("2021-03-05 13:07:09", true), time.addMSecs(-42));
  EXPECT_FALSE(parseDateTime("soon", false).isValid());
  EXPECT_EQ(formatDicomDate("20210105"), "05. January 2021");
}

TEST(Cipher, RoundTripsEveryNonZeroByte) {
  std::string plain(255, '\0');
  std::iota(plain.begin(), plain.end(), 1);
  for (const char* phrase : {"k", "fourteen chars", "far more than sixteen characters"}) {
    const std::string letters = cipherString(plain, phrase);
    // Each byte becomes two of sixteen letters, so 255 bytes give 510.
    EXPECT_THAT(letters, testing::MatchesRegex("[a-p]{510}"));
    // An odd letter at the end is ignored.
    EXPECT_EQ(decipherString(letters + "a", phrase), plain);
    EXPECT_NE(decipherString(letters, "another"), plain);
    EXPECT_EQ(TextScrambler::decipher(TextScrambler::encipher(plain, phrase), phrase), plain);
  }
  // The length takes the last two places of the key.
  EXPECT_EQ(cipherString(plain, "fourteen charsXY"), cipherString(plain, "fourteen charsZW"));
  EXPECT_EQ(cipherString("", "k"), "");
}

// The letters were worked out apart from this code. If they change, saved cases lose their names.
TEST(Cipher, DefaultKeysKeepTheirLettersAndASettingReplacesThem) {
  EXPECT_EQ(cipherString("Doe^John", kPatientNamePassPhrase.utf8()), "nobkpolpandfnike");
  std::string text = "Doe^John";
  TextScrambler::encipherInPlace(text);
  EXPECT_EQ(text, "oenbomdajpfdgmbn");

  QSettings().setValue(kScramblerPassPhrase.key, "the clinic's own");
  // The text was enciphered with the default key, so failing to restore it shows that the setting
  // is looked up after earlier use.
  TextScrambler::decipherInPlace(text);
  QSettings().remove(kScramblerPassPhrase.key);
  EXPECT_NE(text, "Doe^John");
}

TEST(Strings, QuotesAreEscapedOnce) {
  QString text = R"(a"b\")";
  escapeDoubleQuotes(text);
  EXPECT_EQ(text, R"(a\"b\\")");
}

TEST(Base64, UsesTheUrlAlphabetAndDots) {
  // Nine bytes make twelve letters, broken after eight; the last line ends with a line break too.
  const std::tuple<std::string, int, std::string> cases[] = {
      {"", TextScrambler::kNoLineBreaks, ""},
      {"a", TextScrambler::kNoLineBreaks, "YQ.."},
      {"\xfb\xff", TextScrambler::kNoLineBreaks, "-_8."},
      {"abcabcabc", 8, "YWJjYWJj\nYWJj\n"},
      {"abc", 4, "YWJj\n"}};
  for (const auto& [bytes, lineLength, text] : cases) {
    std::stringstream in(bytes), encoded, decoded;
    EXPECT_TRUE(TextScrambler::encodeBase64(in, encoded, lineLength));
    EXPECT_EQ(encoded.str(), text);
    EXPECT_TRUE(TextScrambler::decodeBase64(encoded, decoded));
    EXPECT_EQ(decoded.str(), bytes);
  }
  std::stringstream bad("YWJjY+Jj"), decoded;
  EXPECT_FALSE(TextScrambler::decodeBase64(bad, decoded));
  // The first group of four was decoded before the plus sign stopped the second, and its bytes
  // stay in the output despite the failure.
  EXPECT_EQ(decoded.str(), "abc");
}

}  // namespace
