#pragma once

#include <cstdint>

/// The type codes of the 3dm format.
namespace chunk {

/// A short chunk has a value and no body.
inline constexpr std::uint32_t kShortBit = 0x80000000;
/// A long chunk with this bit ends in a CRC of its own bytes, nested chunks left out.
inline constexpr std::uint32_t kCrcBit = 0x00008000;

inline constexpr std::uint32_t kComment = 0x00000001;
inline constexpr std::uint32_t kEndOfFile = 0x00007FFF;
inline constexpr std::uint32_t kEndOfTable = 0xFFFFFFFF;
inline constexpr std::uint32_t kAnonymous = 0x40008000;

inline constexpr std::uint32_t kClass = 0x00027FFA;
inline constexpr std::uint32_t kClassUuid = 0x0002FFFB;
inline constexpr std::uint32_t kClassData = 0x0002FFFC;
inline constexpr std::uint32_t kUserData = 0x00027FFD;
inline constexpr std::uint32_t kUserDataHeader = 0x0002FFF9;
inline constexpr std::uint32_t kClassEnd = 0x80027FFF;

inline constexpr std::uint32_t kPropertiesTable = 0x10000014;
inline constexpr std::uint32_t kSettingsTable = 0x10000015;
inline constexpr std::uint32_t kBitmapTable = 0x10000016;
inline constexpr std::uint32_t kTextureMappingTable = 0x10000025;
inline constexpr std::uint32_t kMaterialTable = 0x10000010;
inline constexpr std::uint32_t kLineTypeTable = 0x10000023;
inline constexpr std::uint32_t kLayerTable = 0x10000011;
inline constexpr std::uint32_t kGroupTable = 0x10000018;
inline constexpr std::uint32_t kFontTable = 0x10000019;
inline constexpr std::uint32_t kDimensionStyleTable = 0x10000020;
inline constexpr std::uint32_t kLightTable = 0x10000012;
inline constexpr std::uint32_t kHatchPatternTable = 0x10000022;
inline constexpr std::uint32_t kInstanceDefinitionTable = 0x10000021;
inline constexpr std::uint32_t kObjectTable = 0x10000013;
inline constexpr std::uint32_t kHistoryTable = 0x10000026;

inline constexpr std::uint32_t kWriterRelease = 0xA0000026;
inline constexpr std::uint32_t kRevisionHistory = 0x20008021;
inline constexpr std::uint32_t kNotes = 0x20008022;
inline constexpr std::uint32_t kApplication = 0x20008024;
inline constexpr std::uint32_t kUnits = 0x20008031;
inline constexpr std::uint32_t kMaterialRecord = 0x20008040;
inline constexpr std::uint32_t kLayerRecord = 0x20008050;
inline constexpr std::uint32_t kGroupRecord = 0x20008073;
inline constexpr std::uint32_t kObjectRecord = 0x20008070;

inline constexpr std::uint32_t kObjectType = 0x82000071;
inline constexpr std::uint32_t kAttributes = 0x02008072;
inline constexpr std::uint32_t kAttributesUserData = 0x02000073;
inline constexpr std::uint32_t kObjectEnd = 0x8200007F;

/// The file version that is written, and the release by which other readers choose field layouts.
inline constexpr std::int32_t kWrittenVersion = 4;
inline constexpr std::int32_t kWrittenRelease = 201209145;

}  // namespace chunk
