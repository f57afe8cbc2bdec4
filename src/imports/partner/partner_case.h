#pragma once

class oxaDocument;
class oxaPrentixData;

/// The partner's order on the current version; finding never creates.
oxaPrentixData* findPrentixData(const oxaDocument& model);

/// Where the version keeps the order only as its enciphered copy "Prentix", makes the order object
/// of it, once, when a case has been read. Returns the order object, or null without an order or
/// with a copy that does not parse.
oxaPrentixData* rebuildPrentixData(oxaDocument& model);

/// Whether the current version holds a partner's order, as an object or as its copy.
bool hasPrentixData(const oxaDocument& model);
