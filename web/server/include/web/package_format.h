// The package archive: a global header, then for every packaged file a file header directly
// followed by the file's bytes. All numbers are big-endian.
//
//   bytes 0-15   identification text, NUL-padded ("IVM726", "IVMAA726", "ONLHLP", ...)
//   header id    'h', 24-bit number (0 global, 1-based file number), 32-bit header length
//                (the global header's length counts from byte 0 of the archive)
//   items        3-character keyword (NUL-padded), 1 byte value length in 4-byte words (0xFF: a
//                32-bit word count follows), the value padded with zero bytes
//   global items SIZ (archive size), FIL (file count), LAN (language text), VER, "368", CRC last
//   file items   NAM (name text, '/' between folders), SIZ (file size), TYP, CRC last
//   texts        NUL-terminated, zero-padded to a multiple of 4 bytes
//   CRC          CRC-16/MCRF4XX in the low 16 bits of a 32-bit word; the global one covers the
//                archive up to its own value, a file's covers its header up to its own value and
//                then the file's data
// Shared by the package reader of the web configurator and the card archiver.
#pragma once

#include <cstddef>
#include <cstdint>

namespace package {

constexpr size_t kIdentLength = 16;
constexpr size_t kIdentCompared = 6;
constexpr size_t kHeaderIdLength = 8;
constexpr uint8_t kHeaderMark = 'h';
constexpr size_t kGlobalHeaderMax = 3072;
constexpr size_t kFileHeaderMax = 1024;
constexpr size_t kLanguageMax = 7;

// Package kinds, as the archive format numbers them.
enum Kind : int { kNone = 0, kVoiceMail = 2, kAnnouncement = 4, kOnlineHelp = 8 };

constexpr char kIdentVoiceMail[] = "IVM726";
constexpr char kIdentAnnouncement[] = "IVMAA7";
constexpr char kIdentOnlineHelp[] = "ONLHLP";

constexpr char kItemSize[] = "SIZ";
constexpr char kItemFiles[] = "FIL";
constexpr char kItemLanguage[] = "LAN";
constexpr char kItemName[] = "NAM";
constexpr char kItemCrc[] = "CRC";
constexpr char kItemType[] = "TYP";

constexpr uint16_t kCrcStart = 0xFFFF;
constexpr uint16_t kCrcPolynomialReflected = 0x8408;

// CRC-16/MCRF4XX over `size` bytes, continuing from `crc`.
uint16_t crc16_update(uint16_t crc, const uint8_t* data, size_t size);

// The kind named by the first bytes of a package (kNone when unknown or too short).
Kind kind_of_ident(const uint8_t* data, size_t size);

}  // namespace package
