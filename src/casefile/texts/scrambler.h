#pragma once

#include <span>
#include <string>
#include <string_view>

// A cyclic XOR that keeps stored bytes from plain view and protects nothing. It undoes itself, and
// starts at the key's first byte on every call.

/// Under `kRecordScramblerKey`. False if there are no bytes.
bool scrambleBuffer(std::span<char> bytes);

/// False for an empty text or key, and for a result with a zero byte, which a C string would cut.
bool scrambleTextWithKey(std::string& text, std::string_view key);
bool scrambleText(std::string& text);
