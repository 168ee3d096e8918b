#include "client/output/screenshot.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "client/net/performers.hpp"
#include "client/output/printers.hpp"
#include "client/text/json.hpp"
#include "client/write_all.hpp"

namespace fs = std::filesystem;

namespace {

std::string failure(const fs::path &path, int error) {
  return path.string() + ": " + std::strerror(error);
}

// The mode a new file gets, or the mode of the file being replaced.
mode_t modeFor(const fs::path &target) {
  struct stat existing {};
  if (stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    return existing.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The text of a 2xx JSON error object: its message, else the whole body.
std::optional<std::string> errorObjectText(const http::Reply &reply) {
  auto value = parseBody(reply);
  if (!value || !value->is_object())
    return std::nullopt;
  const json::Value *result = json::member(*value, "result");
  if (!result || !result->is_string() || result->get<std::string>() != "error")
    return std::nullopt;
  const json::Value *message = json::member(*value, "message");
  return message && message->is_string() ? message->get<std::string>() : bodyText(reply);
}

// `path` with every symbolic link at its end followed, also to a target that
// does not exist yet; nothing for a loop of links.
std::optional<fs::path> followLinks(fs::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec)))
      return path;
    fs::path next = fs::read_symlink(path, ec);
    if (ec)
      return path;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return std::nullopt;
}

// A name for the temporary file beside `target`, kept within what the
// directory's file system takes for one name, so that every name it takes
// for `target` works.
std::string temporaryPattern(const fs::path &directory, const fs::path &target) {
  constexpr std::string_view kSuffix = ".XXXXXX";
  long longest = pathconf(directory.c_str(), _PC_NAME_MAX);
  size_t room = longest > 0 ? static_cast<size_t>(longest) : 255;
  room = room > kSuffix.size() + 1 ? room - kSuffix.size() - 1 : 0;
  std::string name = "." + target.filename().string().substr(0, room) + std::string(kSuffix);
  return (directory / name).string();
}

// Writes `bytes` straight into a special file (a FIFO, a device) that must
// stay what it is.
std::optional<std::string> writeInto(const fs::path &path, const fs::path &target,
                                     std::string_view bytes) {
  int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return failure(path, errno);
  bool written = writeAll(fd, bytes);
  int error = errno;
  if (close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  return written ? std::nullopt : std::optional(failure(path, error));
}

} // namespace

std::optional<std::string> replaceFileContents(const fs::path &path, std::string_view bytes) {
  auto followed = followLinks(path);
  if (!followed)
    return failure(path, ELOOP);
  fs::path target = *followed;
  struct stat existing {};
  const bool exists = stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode))
    return writeInto(path, target, bytes);
  // A file its owner made read-only keeps its contents: the file itself
  // would refuse the write, so its replacement is refused the same way.
  if (exists && S_ISREG(existing.st_mode)) {
    int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
      return failure(path, errno);
    close(fd);
  }
  fs::path directory = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::string temporary = temporaryPattern(directory, target);
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0)
    return failure(path, errno);
  bool written = fchmod(fd, modeFor(target)) == 0 && writeAll(fd, bytes) && fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && rename(temporary.c_str(), target.c_str()) == 0)
    return std::nullopt;
  if (written)
    error = errno;
  unlink(temporary.c_str());
  return failure(path, error);
}

void writeScreenshot(const http::Reply &reply, std::string_view path) {
  if (printReplyFailure(reply))
    return;
  if (printFailedStatus(reply))
    return;
  if (auto error = errorObjectText(reply)) {
    printLine("❌ " + *error);
    return;
  }
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(path), ec);
  if (ec) {
    printLine("❌ Failed to save screenshot: " + std::string(path) + ": " + ec.message());
    return;
  }
  if (auto error = replaceFileContents(absolute, *reply.body))
    printLine("❌ Failed to save screenshot: " + *error);
  else
    printLine("✅ Screenshot saved: " + absolute.string());
}

void saveScreenshot(const std::string &url, const std::string &token, const std::string &path) {
  fetchAndPrint(url, token, path,
                [](const http::Reply &reply, std::string_view p) { writeScreenshot(reply, p); });
}
