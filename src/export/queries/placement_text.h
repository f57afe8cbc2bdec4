#pragma once

#include <string>

class ON_Object;

/// "crc:" and a checksum that any change of the object's placement alters. The object may be null.
std::string placementCrcText(const ON_Object* object);

/// The checksum, the translation and the angles in degrees; empty for null.
std::string placementText(const ON_Object* object);
