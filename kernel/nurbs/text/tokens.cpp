/*
 * Reads text one character ahead: white space is skipped, and the first character after it decides
 * the token. Only a letter that is neither a mark nor a line start makes classifyNextToken read
 * on, through a whole word that is looked up in a table. The readers test the stream through peek,
 * so that reaching the end does not by itself fail it.
 */
#include "kernel/nurbs/text/tokens.h"

#include <istream>
#include <limits>
#include <string_view>
#include <utility>

namespace {

constexpr std::size_t kLongestText = 1023;

// This table and kLineStarts are searched before the test for a letter, so text that begins with
// 'p', 'B', 'F' or 'P' is never read as a word. A keyword added to kWords must not begin with one
// of these.
constexpr std::pair<char, TokenKind> kMarks[] = {
    {'#', TokenKind::CommentOrKnots},  {'p', TokenKind::CommentOrKnots},
    {'(', TokenKind::OpenParenthesis}, {')', TokenKind::CloseParenthesis},
    {'[', TokenKind::OpenBracket},     {']', TokenKind::CloseBracket},
    {'{', TokenKind::OpenBrace},       {'}', TokenKind::CloseBrace}};

constexpr std::pair<char, TokenKind> kLineStarts[] = {
    {'B', TokenKind::Begin}, {'F', TokenKind::Face}, {'P', TokenKind::Point}};

constexpr std::pair<std::string_view, TokenKind> kWords[] = {
    {"GeoObject", TokenKind::GeoObject},   {"CompositeCurve", TokenKind::CompositeCurve},
    {"MultiCONS", TokenKind::MultiCons},   {"CONS", TokenKind::Cons},
    {"ListOfCONS", TokenKind::ListOfCons}, {"null", TokenKind::Null}};

template <class Table, class Key>
TokenKind lookUp(const Table& table, const Key& key, TokenKind otherwise = TokenKind::None) {
  for (const auto& [entry, kind] : table) {
    if (entry == key) return kind;
  }
  return otherwise;
}

bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A second look at the end of a stream would fail it.
int peek(std::istream& in) { return in.good() ? in.peek() : EOF; }

template <class IsEnd>
std::string readUntil(std::istream& in, const IsEnd& isEnd) {
  std::string text;
  for (int c = peek(in); c != EOF && !isEnd(c); c = peek(in)) {
    in.get();
    // Characters beyond the limit are dropped but still consumed, so the next read starts after
    // the whole word or line.
    if (text.size() < kLongestText) text += static_cast<char>(c);
  }
  return text;
}

}  // namespace

TokenKind classifyNextToken(std::istream& in, std::string& word, bool consume) {
  word.clear();
  const int next = peekChar(in);
  if (next == EOF) return TokenKind::None;
  word = static_cast<char>(next);
  if (isDigit(next)) return TokenKind::Digit;
  if (const TokenKind kind = lookUp(kMarks, next); kind != TokenKind::None) return kind;
  if (const TokenKind kind = lookUp(kLineStarts, next); kind != TokenKind::None) {
    if (consume) {
      readLine(in);
      // Moves on to the next token, while `word` still holds the letter of the skipped line.
      peekChar(in);
    }
    return kind;
  }
  if (!isLetter(next)) return TokenKind::None;
  word = readWord(in);
  return lookUp(kWords, word, TokenKind::Word);
}

TokenKind peekTokenKind(std::istream& in, bool consume) {
  std::string word;
  return classifyNextToken(in, word, consume);
}

int peekChar(std::istream& in) {
  while (isSpace(peek(in))) in.get();
  return peek(in);
}

std::string readWord(std::istream& in) {
  // Without this the end would look like an empty word, and a loop that tests the stream would not
  // stop.
  if (peekChar(in) == EOF) in.setstate(std::ios::failbit);
  return readUntil(in, isSpace);
}

std::string readLine(std::istream& in) {
  std::string line = readUntil(in, [](int c) { return c == '\n'; });
  // Takes the newline that readUntil left. After a last line without one the stream is no longer
  // good, and a get here would fail it.
  if (in.good()) in.get();
  if (line.ends_with('\r')) line.pop_back();
  return line;
}

int readSignedInt(std::istream& in) {
  const int first = peekChar(in);
  if (first == '-' || first == '+') in.get();
  long long value = 0;
  while (isDigit(peek(in))) {
    value = 10 * value + (in.get() - '0');
    // Tested after each digit, so value is at most the largest int before it is multiplied by 10
    // and cannot overflow. The sign is applied later, so -2147483648 fails too.
    if (value > std::numeric_limits<int>::max()) {
      in.setstate(std::ios::failbit);
      return 0;
    }
  }
  return static_cast<int>(first == '-' ? -value : value);
}

void useClassicLocale(std::ios& stream) {
  if (stream.getloc() != std::locale::classic()) stream.imbue(std::locale::classic());
}
