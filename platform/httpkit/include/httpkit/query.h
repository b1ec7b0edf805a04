// Request targets and request variables: decoding, path normalisation and the splitting of
// query and form text into the variable table. Pure functions over bytes, shared by the server
// and by the fuzz target.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace httpkit {

// Decodes "%hh" escapes and, when `plus_is_blank`, '+' as a blank; a '%' not followed by two
// hexadecimal digits is copied as it stands. Returns false (and leaves *out unspecified) when the
// result would hold a NUL byte: such a text is refused, never cut.
bool url_decode(std::string_view text, bool plus_is_blank, std::string* out);

// Splits a request target ("/a/b?x=1") into its raw path and raw query (without the '?').
void split_target(std::string_view target, std::string* path, std::string* query);

// Decodes a raw path and collapses every run of '/' into one. False for a NUL byte, or for a
// path that does not start with '/'.
bool normalise_path(std::string_view raw_path, std::string* out);

// The request-variable table: name -> value. Setting a name that is already set through `add`
// joins the old and the new value with one blank; an empty name is skipped.
class Variables {
 public:
  // Adds a variable by the joining rule above.
  void add(const std::string& name, std::string_view value);
  // Sets or replaces a variable.
  void set(const std::string& name, std::string_view value) { map_[name] = std::string(value); }
  // Appends to the value of `name` (sets it when unset): a value that arrives in pieces.
  void append(const std::string& name, std::string_view piece) { map_[name].append(piece); }
  // The value, or null when the name is not set.
  const std::string* find(const std::string& name) const;
  const std::map<std::string, std::string>& all() const { return map_; }

 private:
  std::map<std::string, std::string> map_;
};

// Splits query or url-encoded form text at '&'; each piece at its first '=' (a piece without
// one gives the empty value); name and value are decoded ('+' is a blank) and added to `vars`.
// Returns false when a decoded name or value would hold a NUL byte; pieces before it stay added,
// and the caller refuses the request.
bool add_query_variables(std::string_view query, Variables* vars);

}  // namespace httpkit
