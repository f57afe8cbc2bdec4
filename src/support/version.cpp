/*
 * Drops one final ".0" from the built-in version: "3.0.0" would become "3.0".
 */
#include "support/version.h"

std::string getVersionString() {
  std::string version = TARVELUNE_VERSION;
  if (version.ends_with(".0")) version.resize(version.size() - 2);
  return version;
}
