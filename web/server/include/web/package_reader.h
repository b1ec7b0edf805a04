// The package reader: a streaming state machine that takes a package block by block as the
// upload is read, checks its headers and CRCs, and writes every packaged file through an output
// chosen by the package kind. Only headers are buffered (at most 3,072 or 1,024 bytes); file
// data goes from the block to the file with the CRC computed on the way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "web/package_format.h"

namespace web {

// Where the files of one package go. Names are relative, with '/' between folders, and already
// checked (no absolute name, no empty, "." or ".." component).
class PackageOutput {
 public:
  virtual ~PackageOutput() = default;
  // May a package of `total` bytes be written (size cap, free space)?
  virtual bool reserve(uint64_t total) = 0;
  // Starts the file `name`; false when it cannot be created.
  virtual bool open(const std::string& name) = 0;
  // Appends to the current file; false on a short or failed write.
  virtual bool write(const uint8_t* data, size_t size) = 0;
  // Ends the current file: `keep` puts it in place (replacing a file of that name), otherwise
  // it is dropped and a file of that name stays as it was. False when keeping failed.
  virtual bool close(bool keep) = 0;
};

class PackageReader {
 public:
  // Reader results.
  enum Result { kOk = 0, kStateError = 1, kFormatError = 4, kWriteError = 6 };
  enum State { kGlobalHeader = 1, kFileHeader = 2, kFileData = 3 };
  // Chooses the output for a package kind; null refuses the kind (format error).
  using OutputFor = std::function<PackageOutput*(package::Kind)>;

  explicit PackageReader(OutputFor output_for) : output_for_(std::move(output_for)) {}
  ~PackageReader();
  PackageReader(const PackageReader&) = delete;
  PackageReader& operator=(const PackageReader&) = delete;

  // Consumes the next block. Returns kOk (the package may be complete or want more), or the
  // first error; after an error the caller stops feeding (further calls repeat the error).
  int feed(const uint8_t* data, size_t size);
  // The upload has ended: kOk when every file of the package was complete, kFormatError for a
  // package cut short (a file being written is dropped).
  int finish();

  package::Kind kind() const { return kind_; }
  // The LAN text of the global header (at most 7 characters), "" when none.
  const std::string& language() const { return language_; }
  State state() const { return state_; }
  // Files written and kept so far.
  int files_written() const { return files_written_; }

  // The name a packaged file is written under for `kind`: announcement files ending ".726" get
  // an escaped base name. False for a name that could leave its folder, or longer than 99 bytes.
  static bool target_name(package::Kind kind, const std::string& name, std::string* out);

 private:
  int fail(int result);
  int parse_global_header();
  int parse_file_header();
  bool end_file();

  OutputFor output_for_;
  PackageOutput* output_ = nullptr;
  State state_ = kGlobalHeader;
  package::Kind kind_ = package::kNone;
  std::string language_;
  int error_ = kOk;
  bool complete_ = false;
  bool ident_checked_ = false;
  bool file_open_ = false;
  std::vector<uint8_t> header_;
  size_t header_length_ = 0;  // of the header being collected, once known
  uint64_t consumed_ = 0;
  uint64_t total_ = 0;
  uint64_t file_size_ = 0;
  uint64_t written_ = 0;
  bool crc_given_ = false;
  uint16_t file_crc_ = 0;
  uint16_t running_crc_ = 0;
  int files_written_ = 0;
};

// Escapes a name for the file system: letters, digits, '_' and '-' stay, every other byte
// becomes '%' and two upper-case hexadecimal digits; no character is started once 252 have been
// written (so at most 254).
std::string escape_file_name(const std::string& name);

}  // namespace web
