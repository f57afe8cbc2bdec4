/*
 * Reads and writes an object's user strings as texts, numbers and marks. Setters turn the value
 * into text and pass through setAttribute; getters pass through the QString form of
 * getStringAttribute, which is where a null object or a missing key is caught. Numbers are parsed
 * by readLeading alone, whatever the locale of the program.
 */
#include "casefile/texts/user_strings.h"

#include <locale>
#include <sstream>

#include "casefile/texts/archive_text.h"
#include "kernel/archive/object.h"

namespace {

template <class Number>
bool readLeading(const QString& text, Number& value) {
  std::istringstream stream(text.toStdString());
  // Must precede the reading, as the stream starts with the global locale. "12 mm" gives 12, and
  // "1,5" gives 1 because the comma ends the number.
  stream.imbue(std::locale::classic());
  // An empty text fails before the stream writes anything, so the 0 has to be set here.
  value = 0;
  return !(stream >> value).fail();
}

template <class Number>
bool getNumber(const ON_Object* object, Number& value, const AttributeKey& key) {
  QString text;
  // A missing key skips the parsing and leaves the value alone; a text without a number sets it to
  // 0.
  return getStringAttribute(object, text, key) && readLeading(text, value);
}

}  // namespace

bool setAttribute(ON_Object* object, const QString& value, const AttributeKey& key) {
  return object && object->SetUserString(toWide(key.text), toWide(value));
}

bool setIntAttribute(ON_Object* object, int value, const AttributeKey& key) {
  return setAttribute(object, QString::number(value), key);
}

bool setDoubleAttribute(ON_Object* object, double value, const AttributeKey& key) {
  // 1234567 is stored as "1.23457e+06" and so comes back as 1234570.
  return setAttribute(object, formatNumber(value), key);
}

bool getStringAttribute(const ON_Object* object, QString& value, const AttributeKey& key) {
  ON_wString stored;
  if (!object || !object->GetUserString(toWide(key.text), stored)) return false;
  value = toQString(stored);
  return true;
}

bool getStringAttribute(const ON_Object* object, std::string& utf8, const AttributeKey& key) {
  QString text;
  if (!getStringAttribute(object, text, key)) return false;
  utf8 = text.toStdString();
  return true;
}

bool getIntAttribute(const ON_Object* object, int& value, const AttributeKey& key) {
  return getNumber(object, value, key);
}

bool getDoubleAttribute(const ON_Object* object, double& value, const AttributeKey& key) {
  return getNumber(object, value, key);
}

QString attributeText(const ON_Object* object, const AttributeKey& key) {
  QString text;
  getStringAttribute(object, text, key);
  return text;
}

int intAttributeOr(const ON_Object* object, const AttributeKey& key, int fallback) {
  int value = 0;
  // The result decides, not the value: a stored "0" gives 0, while a number too large for an int
  // gives the fallback.
  return getNumber(object, value, key) ? value : fallback;
}

double doubleAttributeOr(const ON_Object* object, const AttributeKey& key, double fallback) {
  double value = 0;
  return getNumber(object, value, key) ? value : fallback;
}

bool hasMark(const ON_Object* object, const AttributeKey& key) {
  return attributeText(object, key) == "true";
}

bool readNumber(const QString& text, int& value) { return readLeading(text, value); }
bool readNumber(const QString& text, double& value) { return readLeading(text, value); }

QString formatNumber(double value) { return QString::number(value, 'g', 6); }
