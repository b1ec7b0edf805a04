// Zip archives: packing a folder's files, unpacking an archive or one entry, listing entries,
// reading one entry as a stream, and the temporary files and folders the transfers use.
#pragma once

#include <cstdint>

#include "frvtools/filetime.h"
#include "platform/com/stream.h"
#include "platform/com/unknown.h"


// One archive entry: its path inside the archive ("/" separators; a name ending in "/" or "\"
// is a folder), its unpacked and packed sizes, and its local date and time taken as is
// (seconds 0).
struct FRVZIPENTRY {
  char szName[260];
  uint32_t dwSize;
  uint32_t dwCompressedSize;
  FILETIME ftTime;
};
static_assert(sizeof(FRVZIPENTRY) == 276);

struct IFrvEnumZipEntry : platform::com::IUnknown {
  static constexpr platform::com::IID iid =
      platform::com::make_guid("A3071393-06BD-11D3-AD86-00E02935D8C8");
  // Copies up to `count` entries into `out`; *fetched (may be null) gets how many. S_FALSE when
  // fewer than `count` were left.
  virtual platform::com::HRESULT Next(platform::com::ULONG count, FRVZIPENTRY* out,
                                      platform::com::ULONG* fetched) = 0;
  virtual platform::com::HRESULT Skip(platform::com::ULONG count) = 0;
  virtual platform::com::HRESULT Reset() = 0;
  // A new enumerator over the same entries at the same position.
  virtual platform::com::HRESULT Clone(IFrvEnumZipEntry** out) = 0;
};

// Packs the `count` names (relative to `root`; folders with everything below them) into a new
// archive, compressed at level 9. The archive is written to a temporary file in its own folder,
// flushed to disk and then renamed over `archive`, so an existing file at that path stays as it
// was until the new archive is complete. Absolute names and names with ".." are refused.
// S_OK, or E_FAIL ("The archive file could not be created." as error information).
platform::com::HRESULT FrvZip(const char* archive, const char* root, int count, const char* const* names);
// The same; a failure is thrown as platform::com::ComError with the error information set.
void FrvZip2(const char* archive, const char* root, int count, const char* const* names);

// Unpacks every entry into `folder` (260 bytes, in/out). An empty folder text makes a new
// temporary folder and returns its path there; it is removed again when unpacking fails. An
// archive with an absolute entry name or a ".." component is refused before anything is
// written. S_OK or E_FAIL (the reason traced on "frvtools.unzip").
platform::com::HRESULT FrvUnzip(const char* archive, char* folder);

// Unpacks one entry into `file` (260 bytes, in/out); an empty file text makes a new temporary
// file and returns its name there. Text mode writes the bytes as they are (this platform's line
// ends). The result of the last read, E_FAIL when the file cannot be written.
platform::com::HRESULT FrvUnzipToFile2(const char* archive, const char* entry, char* file, bool binary);
platform::com::HRESULT FrvUnzipToFile(const char* archive, const char* entry, char* file);

// Lists the archive's entries into a new enumerator (*out, owned by the caller). E_FAIL when
// the archive cannot be read or an entry name does not fit FRVZIPENTRY.
platform::com::HRESULT FrvEnumZipEntries(const char* archive, IFrvEnumZipEntry** out);

// One entry as a read-only stream (mode 0; other modes E_NOTIMPL). Only one entry stream may be
// open in the process at a time: a second open while the first is alive answers E_FAIL.
platform::com::HRESULT FrvOpenZipStream(const char* archive, const char* entry, platform::com::DWORD mode,
                                        platform::com::IStream** out);

// The sum of the entries' unpacked sizes.
platform::com::HRESULT FrvCalcZipSize(const char* archive, uint32_t* size);

// Creates a new, empty file with a unique name ("nuv" prefix) in the temporary folder and
// returns its name in `name` (260 bytes). The file stays, so the name cannot be taken by
// another process; the caller removes it.
platform::com::HRESULT FrvGetTempFileName(char* name);
// Creates a new, unique folder in the temporary folder; its path goes to `folder` (260 bytes).
platform::com::HRESULT FrvCreateTempDirectory(char* folder);
// Removes `folder` with everything in it; symbolic links are removed, never followed.
platform::com::HRESULT FrvRemoveDirectory(const char* folder);
