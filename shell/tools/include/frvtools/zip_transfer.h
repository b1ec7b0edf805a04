// Moving zip archives to and from a folder of the telephone system's file system, the upload
// lock file, and uploads of local files.
//
// Results: S_OK; S_FALSE (1) when the user cancelled through the progress sink, or the folder
// of a clean-up does not exist; otherwise an error HRESULT.
#pragma once

#include <string>
#include <vector>

#include "frvtools/efs.h"
#include "frvtools/transfer.h"
#include "frvtools/zip.h"

// The name of the upload lock file that an upload keeps in its target folder while it runs.
inline constexpr const char* kFrvUploadLockName = "{a30713ba-06bd-11d3-ad86-00e02935d8c8}.lck";

// Downloads the items `descriptors` (cFileName relative to `base`, "/" separators; folders
// marked by FILE_ATTRIBUTE_DIRECTORY) into a temporary folder and packs them into `archive`.
// The archive is replaced only when everything was downloaded and packed; after a cancel or a
// failure an existing archive is left as it was. Names that are absolute or hold ".." are
// refused with E_INVALIDARG before anything is downloaded.
platform::com::HRESULT FrvDownloadToZip(const char* archive, const vs_path_t* base, const FILEDESCRIPTORA* descriptors,
                                        uint32_t count, telvo::ITelvo* server, IFrvProgressNotify* sink,
                                        uint32_t progress_base, uint32_t progress_max);
// The same; every failure (a cancel too, as 1) is thrown as platform::com::ComError.
void FrvDownloadToZip2(const char* archive, const vs_path_t* base, const FILEDESCRIPTORA* descriptors, uint32_t count,
                       telvo::ITelvo* server, IFrvProgressNotify* sink, uint32_t progress_base, uint32_t progress_max);

// Uploads every entry of `archive` into the folder `target`: folders first (those the archive
// lists and the folder of every file, parents before children, whether or not the archive lists
// them), then files, each file with silent retries and the retry box, under the upload lock file.
// Entry names that are absolute or hold ".." are refused with E_INVALIDARG before anything is
// sent. `server` is the caller's (it must be given for archives holding folders). After a
// failure or a cancel what was sent stays, with the lock file: the caller removes it.
platform::com::HRESULT FrvZipUpload(const char* archive, const vs_path_t* target, telvo::ITelvo* server,
                                    IFrvProgressNotify* sink);
// Uploads the given entries by the same road; the folders of the entries are made first.
platform::com::HRESULT FrvZipUpload2(const char* archive, const FRVZIPENTRY* entries, uint32_t count,
                                     const vs_path_t* target, telvo::ITelvo* server, IFrvProgressNotify* sink);
// As FrvZipUpload2; the lock file only when `use_lock` is set.
platform::com::HRESULT FrvZipUpload3(const char* archive, const FRVZIPENTRY* entries, uint32_t count,
                                     const vs_path_t* target, telvo::ITelvo* server, IFrvProgressNotify* sink,
                                     bool use_lock);
// Sends one entry with retries over the service interface.
platform::com::HRESULT FrvSendZipEntry(const char* archive, const FRVZIPENTRY* entry, const vs_path_t* target,
                                       telvo::ITelvo* server, IFrvProgressNotify* sink);

// Removes the upload lock files in `folder` and its sub-folders down to `max_depth` levels
// (1: the folder itself; 3 by default). S_FALSE when the folder does not exist.
platform::com::HRESULT FrvCleanUpRemoteDirectory(const vs_path_t* folder, int max_depth, telvo::ITelvo* server,
                                                 IFrvProgressNotify* sink);
platform::com::HRESULT FrvCleanUpRemoteDirectory(const vs_path_t* folder, telvo::ITelvo* server,
                                                 IFrvProgressNotify* sink);

// Sends the local file `local` to the telephone-system path `target` over the configured
// transfer method (`server` may be null). E_FAIL when the local file cannot be read.
platform::com::HRESULT FrvUpload(const char* local, const vs_path_t* target, platform::ui::Handle owner,
                                 telvo::ITelvo* server, IFrvProgressNotify* sink);
// The same for a worker thread, which shows nothing: a failure of the service is thrown as a
// platform::com::ComError (with the server's error object) instead of being shown.
platform::com::HRESULT FrvUploadUnshown(const char* local, const vs_path_t* target, telvo::ITelvo* server,
                                        IFrvProgressNotify* sink);
// Sends the files `names` of the local folder `folder` over FTP to `host`, each to
// `target_folder` (which ends with "/"; null: "/ide/") followed by its name, "\" turned into "/".
// The first failing or cancelled file ends the list. A failing session open is thrown.
platform::com::HRESULT FrvUpload(const char* folder, const std::vector<std::string>& names, const char* host,
                                 const char* target_folder, IFrvProgressNotify* sink);
