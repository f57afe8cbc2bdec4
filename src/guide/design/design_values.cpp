/*
 * Reads and writes the values of design nodes and finds nodes by name. The readers share one
 * lookup, attribute first, then own child, then the parent's child, and differ in what they return
 * when the text is missing or is no number. The setters all end in the `std::string_view` form of
 * `setTextChild`, which swaps the child for a new one. Numbers are parsed and printed with '.' as
 * the decimal point, independent of the user's locale.
 */
#include "guide/design/design_values.h"

#include <tinyxml2.h>

#include <charconv>
#include <cstdio>
#include <locale>
#include <optional>
#include <sstream>

namespace {

using tinyxml2::XMLElement;

// Leading blanks are skipped and trailing text is ignored, as a stream reads a number.
std::optional<double> parseLeadingNumber(std::string_view text) {
  // "1.5 mm" gives 1.5, "1,5" gives 1 because the classic locale stops at the comma, and "mm"
  // gives none.
  std::istringstream stream{std::string(text)};
  stream.imbue(std::locale::classic());
  double value = 0;
  if (!(stream >> value)) return std::nullopt;
  return value;
}

// An own child without text ends the search with null. The parent is asked just when the child is
// missing altogether, so an empty child hides the group's default.
const char* ownOrInheritedText(const XMLElement* node, const char* name) {
  if (const XMLElement* child = node->FirstChildElement(name)) return child->GetText();
  const tinyxml2::XMLNode* parent = node->Parent();
  // The parent of the root element is the document, which is not an element, so the root inherits
  // nothing.
  const XMLElement* group = parent ? parent->ToElement() : nullptr;
  if (!group) return nullptr;
  const XMLElement* inherited = group->FirstChildElement(name);
  return inherited ? inherited->GetText() : nullptr;
}

class XmlSearch final : public tinyxml2::XMLVisitor {
 public:
  explicit XmlSearch(std::string_view name) : m_name(name) {}

  bool VisitEnter(const XMLElement& element, const tinyxml2::XMLAttribute*) override {
    // Returning false skips the children of an element, but the walk goes on to its siblings.
    // Without this test a later element of the same name would replace the first match.
    if (m_found) return false;
    if (element.Name() && m_name == element.Name()) {
      m_found = const_cast<XMLElement*>(&element);
      return false;
    }
    return true;
  }

  XMLElement* found() const { return m_found; }

 private:
  std::string_view m_name;
  XMLElement* m_found = nullptr;
};

std::string formatWithPoint(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  // %g is not affected by the locale's grouping, but its decimal point is.
  std::string text = buffer;
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  return text;
}

}  // namespace

std::string getChildText(const XMLElement* node, const char* name) {
  if (!node) return {};
  if (const char* attribute = node->Attribute(name)) return attribute;
  const char* text = ownOrInheritedText(node, name);
  return text ? text : std::string();
}

double readDesignNumber(const XMLElement* node, const char* name) {
  if (!node) return kAbsentDesignValue;
  if (const char* attribute = node->Attribute(name)) {
    return parseLeadingNumber(attribute).value_or(0);
  }
  const char* text = ownOrInheritedText(node, name);
  if (!text) return kAbsentDesignValue;
  return parseLeadingNumber(text).value_or(kAbsentDesignValue);
}

double readElementDouble(const XMLElement* node, const char* name) {
  const std::string text = getChildText(node, name);
  return parseLeadingNumber(text).value_or(0);
}

bool readDesignFlag(const XMLElement* node, const char* name) {
  return getChildText(node, name) == "true";
}

std::string formatStreamNumber(double value) {
  // 1234567 becomes "1.23457e+06", so a value with more than six significant digits does not come
  // back unchanged.
  std::ostringstream stream;
  stream.imbue(std::locale::classic());
  stream << value;
  return stream.str();
}

std::string formatPaddedNumber(double value) { return formatWithPoint("%12.12g", value); }

std::string formatTwelveDigits(double value) { return formatWithPoint("%.12g", value); }

// `parent` must belong to `document`, since tinyxml2 does not insert a node made by another
// document. The document owns the new element's memory.
XMLElement* appendTextElement(tinyxml2::XMLDocument& document, const char* name,
                              std::string_view text, XMLElement* parent) {
  XMLElement* element = document.NewElement(name);
  element->InsertEndChild(document.NewText(std::string(text).c_str()));
  parent->InsertEndChild(element);
  return element;
}

bool setTextChild(XMLElement* node, const char* name, std::string_view text) {
  if (!node) return false;
  if (XMLElement* old = node->FirstChildElement(name)) node->DeleteChild(old);
  appendTextElement(*node->GetDocument(), name, text, node);
  return true;
}

bool setTextChild(XMLElement* node, const char* name, const QString& text) {
  return setTextChild(node, name, text.toUtf8().toStdString());
}

bool setNumberChild(XMLElement* node, const char* name, double value) {
  return setTextChild(node, name, formatStreamNumber(value));
}

bool setPaddedNumberChild(XMLElement* node, const char* name, double value) {
  return setTextChild(node, name, formatPaddedNumber(value));
}

// "Clamp-3" gives 3 and so does "Clamp-3b", as parsing stops at the first non-digit. With "Clamp-"
// or a number too large for an int, `from_chars` reports an error and the result is 1.
int getElementNumberFromNodeName(const XMLElement* node) {
  const std::string_view name = node && node->Name() ? node->Name() : "";
  const auto dash = name.rfind('-');
  if (dash == std::string_view::npos) return 1;
  int number = 1;
  const auto digits = name.substr(dash + 1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return error == std::errc() ? number : 1;
}

// Turns a one-based number into a zero-based index: "BuccalWire-3" gives 2. "BuccalWire-0" gives
// -1, the same as a type without a number.
int getElementIndexFromType(const QString& type) {
  const int dash = type.lastIndexOf('-');
  if (dash < 0) return -1;
  const std::string digits = type.mid(dash + 1).toStdString();
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return error == std::errc() ? number - 1 : -1;
}

XMLElement* findSiblingContaining(std::string_view text, XMLElement* start) {
  for (XMLElement* element = start; element; element = element->NextSiblingElement()) {
    if (element->Name() && std::string_view(element->Name()).find(text) != std::string_view::npos) {
      return element;
    }
  }
  return nullptr;
}

XMLElement* findElementByName(tinyxml2::XMLDocument& document, std::string_view name) {
  XmlSearch search(name);
  document.Accept(&search);
  return search.found();
}
