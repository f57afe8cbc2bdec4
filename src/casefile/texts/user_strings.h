#pragma once

#include <QString>
#include <string>

class ON_Object;

// Attributes: the user strings of an object or a layer. The value comes before the key, an empty
// value removes the key, and a null object has no attributes and takes none.

/// A literal is a key as it stands and any other text only on request, so that a value and a key in
/// the wrong order do not compile.
struct AttributeKey {
  AttributeKey(const char* literal) : text(QString::fromUtf8(literal)) {}
  explicit AttributeKey(QString computed) : text(std::move(computed)) {}

  QString text;
};

bool setAttribute(ON_Object* object, const QString& value, const AttributeKey& key);
bool setIntAttribute(ON_Object* object, int value, const AttributeKey& key);
/// Keeps six significant digits.
bool setDoubleAttribute(ON_Object* object, double value, const AttributeKey& key);

/// False, leaving `value` alone, if the key is missing.
bool getStringAttribute(const ON_Object* object, QString& value, const AttributeKey& key);
bool getStringAttribute(const ON_Object* object, std::string& utf8, const AttributeKey& key);
/// As above for a missing key; otherwise as `readNumber`.
bool getIntAttribute(const ON_Object* object, int& value, const AttributeKey& key);
bool getDoubleAttribute(const ON_Object* object, double& value, const AttributeKey& key);

/// Empty if the key is missing.
QString attributeText(const ON_Object* object, const AttributeKey& key);
/// The fallback stands in for a missing key and for a text that is no number.
int intAttributeOr(const ON_Object* object, const AttributeKey& key, int fallback);
double doubleAttributeOr(const ON_Object* object, const AttributeKey& key, double fallback);
/// Whether the attribute is exactly "true".
bool hasMark(const ON_Object* object, const AttributeKey& key);

/// The number that the text begins with, in every locale. False if there is none, which gives 0,
/// or if it does not fit, which gives the nearest limit.
bool readNumber(const QString& text, int& value);
bool readNumber(const QString& text, double& value);
/// As printf's "%g" in the C locale.
QString formatNumber(double value);
