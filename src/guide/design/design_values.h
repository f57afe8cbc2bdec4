#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

// The values of a design document are text children of its nodes. A value missing on an element
// node is read from its group node, which holds the kind's default.

/// What `readDesignNumber` gives for a value found nowhere: the largest single-precision value.
inline constexpr double kAbsentDesignValue = 3.4028234663852886e38;

/// The node's attribute of that name; else its first child of that name; else, when it has no such
/// child, its parent's; else empty, also for null.
std::string getChildText(const tinyxml2::XMLElement* node, const char* name);

/// The same as a number read from the start of the text; `kAbsentDesignValue` when there is none.
/// An attribute that is not a number gives 0.
double readDesignNumber(const tinyxml2::XMLElement* node, const char* name);
/// The same with 0 for what is absent or not a number.
double readElementDouble(const tinyxml2::XMLElement* node, const char* name);
/// Whether the text is exactly "true".
bool readDesignFlag(const tinyxml2::XMLElement* node, const char* name);

/// "1.7", "0.25": six significant digits, as a stream writes them by default.
std::string formatStreamNumber(double value);
/// Twelve significant digits, right-aligned in twelve characters: "        0.75".
std::string formatPaddedNumber(double value);
/// Twelve significant digits, unpadded: "0.75".
std::string formatTwelveDigits(double value);

/// Creates an element with a text child and appends it as the parent's last child.
tinyxml2::XMLElement* appendTextElement(tinyxml2::XMLDocument& document, const char* name,
                                        std::string_view text, tinyxml2::XMLElement* parent);
/// Replace the node's first child of that name by one with the value at the end. False, changing
/// nothing, for null.
bool setTextChild(tinyxml2::XMLElement* node, const char* name, std::string_view text);
bool setTextChild(tinyxml2::XMLElement* node, const char* name, const QString& text);
bool setNumberChild(tinyxml2::XMLElement* node, const char* name, double value);
bool setPaddedNumberChild(tinyxml2::XMLElement* node, const char* name, double value);

/// The number behind the last '-' of the node's name; 1 without one or without digits behind it.
int getElementNumberFromNodeName(const tinyxml2::XMLElement* node);
/// The number behind the last '-' minus 1; -1 when there is none.
int getElementIndexFromType(const QString& type);

/// The first element, from `start` through its following siblings, whose name contains the text.
tinyxml2::XMLElement* findSiblingContaining(std::string_view text, tinyxml2::XMLElement* start);
/// The first element of the document, in document order, with exactly that name.
tinyxml2::XMLElement* findElementByName(tinyxml2::XMLDocument& document, std::string_view name);
