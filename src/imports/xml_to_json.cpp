/*
 * Turns XML text into compact JSON text in three stages: the bytes are checked to be UTF-8,
 * RapidXML parses a copy in place, and the node tree is copied into a RapidJSON document that is
 * then written out. convert() picks the JSON shape of a node and hands its children to
 * addChildren(), which calls convert() again for each of them, so the recursion is as deep as the
 * XML is nested. Strings are copied into the output document's allocator. Faults of encoding or
 * form are thrown as std::runtime_error.
 */
#include "imports/xml_to_json.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <optional>
#include <rapidxml/rapidxml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/base/log.h"

namespace {

using Node = rapidxml::xml_node<char>;
using Allocator = rapidjson::Document::AllocatorType;

// Where the bytes stop being UTF-8 as RFC 3629 has it (no overlong forms, no surrogates, nothing
// beyond U+10FFFF), which is what every reader of the JSON insists on.
std::optional<std::size_t> firstNonUtf8(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char lead = at(i);
    // A length of 0 marks a byte that can start nothing: 0x80 to 0xbf only continue a character,
    // 0xc0 and 0xc1 could start only overlong forms, and 0xf5 upward lies beyond U+10FFFF.
    const int length = lead < 0x80   ? 1
                       : lead < 0xc2 ? 0
                       : lead < 0xe0 ? 2
                       : lead < 0xf0 ? 3
                       : lead < 0xf5 ? 4
                                     : 0;
    // A character cut off by the end of the text is refused here, before the loop below would read
    // past the end.
    if (length == 0 || i + length > bytes.size()) return i;
    // The second byte's range narrows after these leads.
    const unsigned char low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
    // Example: ED A0 80 would be a surrogate; after ED the second byte may reach 9F at most, so A0
    // is refused and the position of ED is returned.
    const unsigned char high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
    for (int k = 1; k < length; ++k) {
      const unsigned char next = at(i + k);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xbf)) return i;
    }
    i += length;
  }
  return std::nullopt;
}

void requireUtf8(std::string_view xml) {
  const auto bad = firstNonUtf8(xml);
  if (!bad) return;
  const auto line = std::count(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(*bad), '\n');
  throw std::runtime_error("line " + std::to_string(line + 1) +
                           " holds bytes that are no UTF-8, and no other encoding is declared");
}

// Passing the allocator makes RapidJSON copy the characters, so the value does not depend on the
// parse buffer.
rapidjson::Value text(const char* chars, std::size_t size, Allocator& allocator) {
  return rapidjson::Value(chars, static_cast<rapidjson::SizeType>(size), allocator);
}

rapidjson::Value nameOf(const Node& node, Allocator& allocator) {
  return text(node.name(), node.name_size(), allocator);
}

bool isText(const Node* node) {
  return node && (node->type() == rapidxml::node_data || node->type() == rapidxml::node_cdata);
}

// A lone CDATA child does not count: <a>x</a> becomes {"a":"x"}, but the same text in CDATA
// becomes {"a":{"#text":"x"}}.
bool hasOneDataChild(const Node& node) {
  const Node* child = node.first_node();
  return child && !child->next_sibling() && child->type() == rapidxml::node_data;
}

void addAttributes(const Node& node, rapidjson::Value& object, Allocator& allocator) {
  for (auto* attribute = node.first_attribute(); attribute;
       attribute = attribute->next_attribute()) {
    std::string key = "@";
    key.append(attribute->name(), attribute->name_size());
    object.AddMember(text(key.data(), key.size(), allocator),
                     text(attribute->value(), attribute->value_size(), allocator), allocator);
  }
}

rapidjson::Value convert(const Node& node, Allocator& allocator);

// A repeated key becomes an array that is moved to the end of the object: removing a member puts
// the last one in its place, as readers of the order files expect.
void addChild(rapidjson::Value& object, rapidjson::Value key, rapidjson::Value value,
              Allocator& allocator) {
  auto found = object.FindMember(key);
  if (found == object.MemberEnd()) {
    object.AddMember(key, value, allocator);
    return;
  }
  rapidjson::Value array;
  // convert() returns no arrays, so an array found here comes from an earlier repeat of the key
  // and can be extended.
  if (found->value.IsArray()) {
    array = std::move(found->value);
  } else {
    array.SetArray();
    array.PushBack(found->value, allocator);
  }
  array.PushBack(value, allocator);
  // The old value has been moved out by now. Example: adding a=4 to {"a":1,"b":2,"c":3} gives
  // {"c":3,"b":2,"a":[1,4]}.
  object.RemoveMember(found);
  object.AddMember(key, array, allocator);
}

// Pieces of text around child elements share one key: <a>x<b/>y</a> gives
// {"b":null,"#text":["x","y"]} for a.
void addChildren(const Node& node, rapidjson::Value& object, Allocator& allocator) {
  for (const Node* child = node.first_node(); child; child = child->next_sibling()) {
    rapidjson::Value key = isText(child) ? rapidjson::Value("#text") : nameOf(*child, allocator);
    addChild(object, std::move(key), convert(*child, allocator), allocator);
  }
}

rapidjson::Value convert(const Node& node, Allocator& allocator) {
  if (isText(&node)) return text(node.value(), node.value_size(), allocator);
  rapidjson::Value object(rapidjson::kObjectType);
  // With the flags given to the parser, comments, declarations, processing instructions and
  // doctypes make no nodes, so they do not get here.
  if (node.type() != rapidxml::node_element) {
    logfile::diagnostics() << "err data!!\n";
    return object;
  }
  if (node.first_attribute()) {
    // Here "#text" comes before the attributes: <a id="5">x</a> gives {"#text":"x","@id":"5"}.
    // With other children, the attributes come first.
    if (hasOneDataChild(node)) {
      const Node* child = node.first_node();
      object.AddMember("#text", text(child->value(), child->value_size(), allocator), allocator);
      addAttributes(node, object, allocator);
      return object;
    }
    addAttributes(node, object, allocator);
  } else {
    if (!node.first_node()) return rapidjson::Value(rapidjson::kNullType);
    if (hasOneDataChild(node)) {
      const Node* child = node.first_node();
      return text(child->value(), child->value_size(), allocator);
    }
  }
  addChildren(node, object, allocator);
  return object;
}

}  // namespace

std::string convertXmlToJson(std::string_view xml) {
  requireUtf8(xml);
  // The parser works in place and needs a terminated copy.
  std::vector<char> buffer(xml.begin(), xml.end());
  buffer.push_back('\0');
  // The nodes point into the buffer, which is declared earlier and so outlives them. Empty input
  // has no nodes and yields {}.
  rapidxml::xml_document<char> document;
  try {
    // A closing tag must name the element it closes.
    document.parse<rapidxml::parse_validate_closing_tags>(buffer.data());
  } catch (const rapidxml::parse_error& error) {
    throw std::runtime_error(error.what());
  }

  rapidjson::Document json(rapidjson::kObjectType);
  auto& allocator = json.GetAllocator();
  // Repeated top-level names stay repeated keys.
  for (const Node* node = document.first_node(); node; node = node->next_sibling()) {
    rapidjson::Value key = isText(node) ? rapidjson::Value("#text") : nameOf(*node, allocator);
    json.AddMember(key, convert(*node, allocator), allocator);
  }
  rapidjson::StringBuffer out;
  // The check of the input cannot see a reference such as &#xD800;, which is plain ASCII until the
  // parser expands it. The validating flag makes Accept() fail on the result.
  rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                    rapidjson::CrtAllocator, rapidjson::kWriteValidateEncodingFlag>
      writer(out);
  // A character reference may still name what no text can hold.
  if (!json.Accept(writer)) throw std::runtime_error("a character reference names no character");
  return {out.GetString(), out.GetSize()};
}
