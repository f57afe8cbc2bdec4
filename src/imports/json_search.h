#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Searches over the JSON trees of partner orders and vendor exports. They never change the tree,
// so looking at an order cannot change what is saved of it.

using OrderedJson = nlohmann::ordered_json;

/// Appends the values of every member named `name` below `value`, depth first in document order;
/// a match is not searched further, and array elements that are no objects are skipped. True when
/// the list grew.
bool collectJsonValues(const OrderedJson& value, std::string_view name,
                       std::vector<const OrderedJson*>& found);

struct JsonSearch {
  /// Any member of the name matches, whatever its value.
  bool byName = false;
  /// With `byName`: a member whose name ends with the pattern's name matches.
  bool nameSuffix = false;
  /// A member of the pattern's name whose string value ends with the pattern's value matches.
  bool valueSuffix = false;
  /// Gives the object that holds a matched object member, not the member's own value.
  bool stopAtContainer = false;
};

/// The first object, depth first, that holds a member matching `name` and `value` as `how` says,
/// or with `byName` and without `stopAtContainer`, the matched member's own object. Inside array
/// elements `stopAtContainer` is cleared. Null when nothing matches.
const OrderedJson* findJsonObjectContaining(const OrderedJson& object, std::string_view name,
                                            const OrderedJson& value, JsonSearch how);

bool endsWith(std::string_view text, std::string_view suffix);
bool startsWith(std::string_view text, std::string_view prefix);

/// Reads the whole file into `bytes`. True when it began with the UTF-16 little-endian byte-order
/// mark, which is then left out. An unreadable file or one of fewer than two bytes leaves `bytes`
/// unchanged and gives false.
bool readFileSkippingBom(const QString& path, QByteArray& bytes);

/// XML bytes as UTF-8, decoded by the encoding that the XML declaration names (UTF-8 without
/// one). A declared UTF-16 is taken for UTF-8: such bytes were read as one-byte text already.
/// None, with the encoding's name, when this system knows no such encoding.
std::optional<QByteArray> xmlAsUtf8(const QByteArray& bytes, QString& unknownEncoding);

/// A CT vendor's order code in the catalogue's form, by the manufacturer's rules.
std::string mapImportedOrderCode(std::string_view manufacturer, std::string code);

/// Micrometres as millimetres with two decimals ("%4.2f"), first moved to the nearest multiple of
/// 250 µm (halves up) when `round` asks for it.
std::string formatImportedLength(double micrometres, bool round);
