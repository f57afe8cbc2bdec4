#pragma once

#include <string>
#include <string_view>

/// One XML text as compact JSON, by fixed rules that the order and manifest readers rely on:
/// a document is an object with a member per top-level element; an attribute is the member "@"
/// and its name, character data and CDATA are "#text"; an empty element without attributes is
/// null, one of text alone a string, any other an object; a name repeated under one parent becomes
/// an array, moved to the end of its object. Every leaf is a string: no text becomes a number.
///
/// Throws `std::runtime_error` naming the fault for text that is not well-formed XML in UTF-8. A
/// byte-order mark in front is allowed; white space between elements makes no text.
std::string convertXmlToJson(std::string_view xml);
