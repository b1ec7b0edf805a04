#include "web/package_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace package {

namespace {

std::array<uint16_t, 256> make_table() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ kCrcPolynomialReflected)
                                                      : static_cast<uint16_t>(crc >> 1);
    table[i] = crc;
  }
  return table;
}

const std::array<uint16_t, 256> kTable = make_table();

}  // namespace

uint16_t crc16_update(uint16_t crc, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kTable[(crc ^ data[i]) & 0xFF]);
  return crc;
}

Kind kind_of_ident(const uint8_t* data, size_t size) {
  if (size < kIdentLength) return kNone;
  if (std::memcmp(data, kIdentVoiceMail, kIdentCompared) == 0) return kVoiceMail;
  if (std::memcmp(data, kIdentAnnouncement, kIdentCompared) == 0) return kAnnouncement;
  if (std::memcmp(data, kIdentOnlineHelp, kIdentCompared) == 0) return kOnlineHelp;
  return kNone;
}

}  // namespace package

namespace web {

namespace {

uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

struct Item {
  std::string keyword;
  const uint8_t* value;
  size_t length;
};

// Reads the item at `*offset` of a header of `length` bytes; false when it reaches beyond it.
bool read_item(const std::vector<uint8_t>& header, size_t length, size_t* offset, Item* item) {
  size_t at = *offset;
  if (at + 4 > length) return false;
  const uint8_t* p = header.data() + at;
  item->keyword.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 3));
  uint64_t words = p[3];
  size_t value_at = at + 4;
  if (words == 0xFF) {
    if (at + 8 > length) return false;
    words = be32(p + 4);
    value_at = at + 8;
  }
  uint64_t value_length = words * 4;
  if (value_at + value_length > length) return false;
  item->value = header.data() + value_at;
  item->length = static_cast<size_t>(value_length);
  *offset = value_at + item->length;
  return true;
}

// A NUL-terminated text padded with zero bytes to a multiple of 4; false when unterminated,
// empty or badly padded.
bool read_text(const Item& item, std::string* text) {
  const void* nul = std::memchr(item.value, 0, item.length);
  if (!nul) return false;
  size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - item.value);
  size_t padded = (length + 4) & ~size_t(3);
  if (length == 0 || padded > item.length) return false;
  for (size_t i = length; i < padded; ++i)
    if (item.value[i] != 0) return false;
  text->assign(reinterpret_cast<const char*>(item.value), length);
  return true;
}

bool read_word(const Item& item, uint32_t* value) {
  if (item.length < 4) return false;
  *value = be32(item.value);
  return true;
}

}  // namespace

std::string escape_file_name(const std::string& name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if (out.size() >= 252) break;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

bool PackageReader::target_name(package::Kind kind, const std::string& name, std::string* out) {
  if (name.empty() || name[0] == '/') return false;
  for (size_t start = 0;;) {
    size_t slash = name.find('/', start);
    std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string target = name;
  if (kind == package::kAnnouncement) {
    target = name.substr(0, 63);
    size_t dot = target.find('.');
    if (dot != std::string::npos && target.compare(dot, std::string::npos, ".726") == 0) {
      std::string base = escape_file_name(target.substr(0, dot)).substr(0, 63);
      target = base.size() < 59 ? base + ".726" : base;
    }
  }
  if (target.size() > 99) return false;
  *out = target;
  return true;
}

PackageReader::~PackageReader() {
  if (file_open_ && output_) output_->close(false);
}

int PackageReader::fail(int result) {
  if (file_open_ && output_) output_->close(false);
  file_open_ = false;
  header_.clear();
  error_ = result;
  return result;
}

int PackageReader::parse_global_header() {
  bool has_size = false, has_crc = false, has_language = false;
  size_t offset = package::kIdentLength + package::kHeaderIdLength;
  Item item;
  while (offset < header_length_) {
    if (!read_item(header_, header_length_, &offset, &item)) return kFormatError;
    if (item.keyword == package::kItemSize) {
      uint32_t total;
      if (!read_word(item, &total)) return kFormatError;
      total_ = total;
      has_size = true;
    } else if (item.keyword == package::kItemLanguage) {
      std::string text;
      if (!read_text(item, &text)) return kFormatError;
      language_ = text.substr(0, package::kLanguageMax);
      has_language = true;
    } else if (item.keyword == package::kItemCrc) {
      uint32_t crc;
      if (!read_word(item, &crc)) return kFormatError;
      if ((crc & 0xFFFF) != package::crc16_update(package::kCrcStart, header_.data(), header_length_ - 4))
        return kFormatError;
      has_crc = true;
    }
  }
  if (!has_crc || !has_size || (kind_ == package::kVoiceMail && !has_language)) return kFormatError;
  return kOk;
}

int PackageReader::parse_file_header() {
  bool has_size = false, has_name = false;
  crc_given_ = false;
  std::string name;
  size_t offset = package::kHeaderIdLength;
  Item item;
  while (offset < header_length_) {
    if (!read_item(header_, header_length_, &offset, &item)) return kFormatError;
    if (item.keyword == package::kItemSize) {
      uint32_t size;
      if (!read_word(item, &size)) return kFormatError;
      file_size_ = size;
      has_size = true;
    } else if (item.keyword == package::kItemName) {
      if (!read_text(item, &name)) return kFormatError;
      has_name = true;
    } else if (item.keyword == package::kItemCrc) {
      uint32_t crc;
      if (!read_word(item, &crc)) return kFormatError;
      crc_given_ = true;
      file_crc_ = static_cast<uint16_t>(crc & 0xFFFF);
    }
  }
  if (!has_name || !has_size) return kFormatError;
  std::string target;
  if (!target_name(kind_, name, &target)) return kFormatError;
  running_crc_ = package::crc16_update(package::kCrcStart, header_.data(), header_length_ - 4);
  if (!output_->open(target)) return kStateError;  // the file could not be created
  file_open_ = true;
  written_ = 0;
  return kOk;
}

bool PackageReader::end_file() {
  file_open_ = false;
  bool good = !crc_given_ || running_crc_ == file_crc_;
  bool kept = output_->close(good);
  if (!good || !kept) return false;
  ++files_written_;
  state_ = kFileHeader;
  return true;
}

int PackageReader::feed(const uint8_t* data, size_t size) {
  if (error_) return error_;
  size_t p = 0;
  while (p < size) {
    if (state_ == kFileData) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(size - p, file_size_ - written_));
      if (n && !output_->write(data + p, n)) return fail(kWriteError);
      running_crc_ = package::crc16_update(running_crc_, data + p, n);
      consumed_ += n;
      written_ += n;
      p += n;
      if (written_ == file_size_ && !end_file()) return fail(kWriteError);
    } else {
      bool global = state_ == kGlobalHeader;
      if (global && complete_) {  // bytes after a complete package start another one
        complete_ = false;
        ident_checked_ = false;
        consumed_ = 0;
      }
      size_t first = global ? package::kIdentLength + package::kHeaderIdLength : package::kHeaderIdLength;
      size_t need = header_length_ ? header_length_ : first;
      size_t take = std::min(size - p, need - header_.size());
      header_.insert(header_.end(), data + p, data + p + take);
      p += take;
      if (global && !ident_checked_ && header_.size() >= package::kIdentLength) {
        ident_checked_ = true;
        package::Kind kind = package::kind_of_ident(header_.data(), header_.size());
        if (kind == package::kNone || (kind_ != package::kNone && kind != kind_)) return fail(kFormatError);
        if (kind_ == package::kNone) {
          kind_ = kind;
          output_ = output_for_(kind);
          if (!output_) return fail(kFormatError);
        }
      }
      if (header_.size() < need) continue;
      if (!header_length_) {
        const uint8_t* id = header_.data() + first - package::kHeaderIdLength;
        uint32_t length = be32(id + 4);
        size_t most = global ? package::kGlobalHeaderMax : package::kFileHeaderMax;
        if (id[0] != package::kHeaderMark || length < first || length > most) return fail(kFormatError);
        header_length_ = length;
        continue;
      }
      int result = global ? parse_global_header() : parse_file_header();
      if (result) return fail(result);
      consumed_ += header_length_;
      header_.clear();
      header_length_ = 0;
      if (global) {
        if (!output_->reserve(total_)) return fail(kWriteError);
        state_ = kFileHeader;
      } else {
        state_ = kFileData;
        if (file_size_ == 0 && !end_file()) return fail(kWriteError);
      }
    }
    if (state_ == kFileHeader && consumed_ >= total_) {
      state_ = kGlobalHeader;
      complete_ = true;
    }
  }
  return kOk;
}

int PackageReader::finish() {
  if (error_) return error_;
  if (state_ == kGlobalHeader && complete_ && header_.empty()) return kOk;
  return fail(kFormatError);
}

}  // namespace web
