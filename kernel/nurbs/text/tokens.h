#pragma once

#include <iosfwd>
#include <string>

// What the readers of the kernel's text forms share. The text comes from case files: nothing here
// keeps more of it than a bounded word or line.

enum class TokenKind {
  None = 0,            ///< The end, a failed stream, or a character that begins no token.
  CommentOrKnots = 1,  ///< '#' or 'p'.
  Face = 2,            ///< 'F'.
  Begin = 3,           ///< 'B'.
  Digit = 4,
  OpenParenthesis = 5,
  CloseParenthesis = 6,
  OpenBrace = 7,
  CloseBrace = 8,
  OpenBracket = 9,
  CloseBracket = 10,
  Word = 11,  ///< Any word but the following.
  Cons = 12,
  GeoObject = 13,
  CompositeCurve = 14,
  MultiCons = 15,
  ListOfCons = 16,
  Point = 18,  ///< 'P'.
  Null = 19
};

/// Tells what comes next. A word is consumed and put into `word`. Any other token stays in the
/// stream, with its first character in `word`, except that `consume` skips the line of a 'B', 'F'
/// or 'P'.
TokenKind classifyNextToken(std::istream& in, std::string& word, bool consume);
TokenKind peekTokenKind(std::istream& in, bool consume);

/// Skips white space and returns the next character, or EOF, without failing the stream.
int peekChar(std::istream& in);
/// Consumes a whole word or line and returns its first 1023 characters.
std::string readWord(std::istream& in);
std::string readLine(std::istream& in);
/// An optional sign and digits; 0 without digits. A number that is too large fails the stream.
int readSignedInt(std::istream& in);

/// Makes the stream's numbers independent of the user's locale.
void useClassicLocale(std::ios& stream);
