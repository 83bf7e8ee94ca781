// The store's committed state as a text image, and its reader and writer.
//
//   ZELSTORE 1
//   objects <n, 8 hex digits>
//   <object GUID> <prop>=<value> <prop>=<value> ...      (one line per object, creation order)
//   checksum <CRC-32 of every byte before this line, 8 hex digits>
//
// Properties are written in ascending id order, ids as 8 hex digits. Values by kind:
//   i:<8 hex, two's complement>  u:<8 hex>  d:<16 hex, the bits of the double>  g:<GUID>
//   s:<4 hex per 16-bit unit>  a:<count, 8 hex>[.<4 hex per unit>]...  b:<2 hex per byte>
//   r:- or r:<GUID>  R:<count, 8 hex>[.<GUID>]...
// Hex digits are upper case; GUIDs in their 38-character form. Any 16-bit unit sequence is
// kept, unpaired surrogates and 0 units too. The same state gives the same bytes on every
// host.
#pragma once

#include "zelTest.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zelimage {

struct Object {
    ZELGUID id{};
    std::map<std::uint32_t, zeltest::Value> props;
};

typedef std::vector<Object> Image;

std::string write(const Image& image);

// Reads an image. False with a reason in *why when any check fails (header, version, counts,
// syntax, duplicate or null object, checksum, bytes after the checksum); image is then
// left as it was.
bool read(const std::string& bytes, Image& image, std::string* why);

std::string guidText(const ZELGUID& id);
bool parseGuid(const char* text, std::size_t length, ZELGUID& id);

// The engine's null Guid, which no store object ever has.
constexpr ZELGUID kEngineNullGuid = {
    0x5DCB1616, 0x8ADE, 0x4496, {0x8D, 0x70, 0x89, 0x5D, 0x84, 0x03, 0x4A, 0x17}};
bool isNullId(const ZELGUID& id);

std::uint32_t crc32(const std::string& bytes, std::size_t length);

bool sameValue(const zeltest::Value& a, const zeltest::Value& b);

} // namespace zelimage
