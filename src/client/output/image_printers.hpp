#pragma once
// The listings of the images group: the images on the server, the untracked
// files of its images folder, the download catalog and the downloads under
// way. Each launcher sends one GET to the URL its caller built and prints the
// answer with its printer; none of them looks at the HTTP status.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/net/http.hpp"

// "/vm/images": the ISO and IPSW file names.
void showImages(const std::string &url, const std::string &token, std::string_view format);
void printImages(const http::Reply &reply, std::string_view format);

// "/vm/images/untracked": files nothing refers to, with their sizes.
void showUntrackedImages(const std::string &url, const std::string &token, std::string_view format);
void printUntrackedImages(const http::Reply &reply, std::string_view format);

// "/vm/images/browse": the catalog table.
void showImageCatalog(const std::string &url, const std::string &token, std::string_view format);
void printImageCatalog(const http::Reply &reply, std::string_view format);

// "/vm/images/status": the downloads that are resolving or downloading.
void showDownloadStatus(const std::string &url, const std::string &token, std::string_view format);
void printDownloadStatus(const http::Reply &reply, std::string_view format);

// Exactly `width` user-perceived characters: padded with spaces, or cut to
// `width` - 1 of them and one space so that columns never touch.
std::string padCatalogCell(std::string_view text, size_t width);

// A byte count in the file-size style of the untracked list: decimal units
// ("Zero KB", "1 byte", "512 bytes", "2 KB", "1.5 MB", "2.25 GB"), KB without
// decimals, MB with at most one, larger units with at most two, trailing zeros
// dropped, the last digit rounded half to even.
std::string formatFileSize(int64_t bytes);
