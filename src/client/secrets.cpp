#include "client/secrets.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include <unicode/utf8.h>

#include "client/exit.hpp"
#include "client/terminal.hpp"
#include "client/text/json.hpp"

namespace {

// --- The hidden prompt -----------------------------------------------------
//
// Echo goes off through a terminal::TerminalMode, which gives the terminal
// back on return, on exit, on the exit the Ctrl+C dispatcher takes and on the
// signals that end or stop the process; after a stop the prompt shows again.

void writePrompt(std::string_view prompt) {
  std::fwrite(prompt.data(), 1, prompt.size(), stdout);
  std::fflush(stdout);
}

// One line of standard input without its line end ("\n" or "\r\n"), read
// straight from the descriptor: no copy of the secret stays in a stdio
// buffer, and a pipe keeps what follows the line for the shell that runs us.
// Grows by copying and wiping, so no stray copy is left in freed memory.
std::string readSecretLine() {
  std::string line;
  line.reserve(256);
  for (int c = terminal::readInputByte(); c >= 0 && c != '\n'; c = terminal::readInputByte()) {
    if (line.size() == line.capacity()) {
      std::string bigger;
      bigger.reserve(line.capacity() * 2);
      bigger.assign(line);
      wipeSecret(line);
      line.swap(bigger);
    }
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') {
    line.back() = '\0';
    line.pop_back();
  }
  return line;
}

// --- Crypto ------------------------------------------------------------------

using Digest = std::array<unsigned char, 32>;

bool sha256(std::string_view bytes, Digest &out) {
  unsigned int length = 0;
  return EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr) == 1 &&
         length == out.size();
}

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};

constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

} // namespace

std::string readPassword(std::string_view prompt) {
  std::string line;
  if (isatty(STDIN_FILENO)) {
    // A signal that ends or stops the process ends the line the Enter never
    // ended; going on after a stop shows the prompt again.
    terminal::ScreenSequences lineEnd("\n", std::string(prompt));
    terminal::TerminalMode echoOff(STDIN_FILENO, terminal::hiddenInput);
    bool hidden = echoOff.applied();
    // Echo is off before the prompt shows, so nothing typed in answer to it
    // is ever echoed.
    writePrompt(prompt);
    if (!hidden)
      exitWithMessage("Unable to disable terminal echo while reading the password.", 1);
    line = readSecretLine();
    if (!echoOff.restore())
      std::fputs("Unable to restore terminal echo after reading the password.\n", stderr);
  } else {
    writePrompt(prompt);
    line = readSecretLine();
  }
  std::fputs("\n", stdout);
  std::fflush(stdout);
  return line;
}

std::optional<std::string> computeUnlockResponse(std::string_view password,
                                                 std::string_view nonce) {
  Digest key{};
  Digest mac{};
  unsigned int macLength = 0;
  bool ok = sha256(password, key) &&
            HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
                 reinterpret_cast<const unsigned char *>(nonce.data()), nonce.size(), mac.data(),
                 &macLength) != nullptr &&
            macLength == mac.size();
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok)
    return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * mac.size());
  for (unsigned char b : mac) {
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 0x0f]);
  }
  return hex;
}

namespace secrets_detail {

std::optional<std::string> encryptSecretWithNonce(std::string_view secret,
                                                  std::string_view installationID,
                                                  std::string_view nonce) {
  if (nonce.size() != kNonceSize)
    return std::nullopt;
  Digest key{};
  if (!sha256(installationID, key))
    return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
  // Ciphertext (as long as the secret) followed by the tag.
  std::string sealed(secret.size() + kTagSize, '\0');
  auto *out = reinterpret_cast<unsigned char *>(sealed.data());
  int written = 0;
  int finalWritten = 0;
  bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(),
                         reinterpret_cast<const unsigned char *>(nonce.data())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), out, &written,
                        reinterpret_cast<const unsigned char *>(secret.data()),
                        static_cast<int>(secret.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), out + written, &finalWritten) == 1 &&
      static_cast<size_t>(written + finalWritten) == secret.size() &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + secret.size()) == 1;
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok)
    return std::nullopt;
  return json::write(json::Value{{"iv", base64Encode(nonce)}, {"data", base64Encode(sealed)}});
}

} // namespace secrets_detail

std::optional<std::string> encryptSecret(std::string_view secret, std::string_view installationID) {
  std::array<unsigned char, kNonceSize> nonce{};
  if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1)
    return std::nullopt;
  return secrets_detail::encryptSecretWithNonce(
      secret, installationID,
      std::string_view(reinterpret_cast<const char *>(nonce.data()), nonce.size()));
}

std::optional<std::string> passwordHash(std::string_view password) {
  Digest digest{};
  if (!sha256(password, digest))
    return std::nullopt;
  return base64Encode(
      std::string_view(reinterpret_cast<const char *>(digest.data()), digest.size()));
}

std::string base64Encode(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                          reinterpret_cast<const unsigned char *>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

namespace {

bool isValidUTF8(std::string_view bytes) {
  const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
  const auto length = static_cast<int32_t>(bytes.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(p, i, length, c);
    if (c < 0)
      return false;
  }
  return true;
}

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

} // namespace

std::optional<std::string> readKeyFile(const std::string &path, std::string &reason) {
  auto fail = [&](std::string why) -> std::optional<std::string> {
    reason = std::move(why);
    return std::nullopt;
  };
  auto failErrno = [&] { return fail(std::error_code(errno, std::generic_category()).message()); };
  // A NUL byte would end the name early: the file opened would be another one.
  if (path.find('\0') != std::string::npos)
    return fail(std::error_code(EINVAL, std::generic_category()).message());
  // A FIFO or a device is refused before it is opened: opening one can wait or act.
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
    return fail("Not a regular file");
  // Non-blocking all the same: the path may have been replaced since.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return failErrno();
  FileCloser closer{fd};
  if (::fstat(fd, &info) != 0)
    return failErrno();
  if (S_ISDIR(info.st_mode))
    return fail(std::error_code(EISDIR, std::generic_category()).message());
  if (!S_ISREG(info.st_mode))
    return fail("Not a regular file");
  if (info.st_size > static_cast<off_t>(kMaxKeyFileBytes))
    return fail("Larger than 1 MiB");
  // Read one byte past the limit: a file that grew since fstat is still refused.
  std::string text(kMaxKeyFileBytes + 1, '\0');
  size_t used = 0;
  while (used < text.size()) {
    ssize_t n = ::read(fd, text.data() + used, text.size() - used);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      int error = errno;
      wipeSecret(text);
      errno = error;
      return failErrno();
    }
    if (n == 0)
      break;
    used += static_cast<size_t>(n);
  }
  std::string_view content(text.data(), used);
  std::optional<std::string> result;
  if (used > kMaxKeyFileBytes)
    fail("Larger than 1 MiB");
  else if (!isValidUTF8(content))
    fail("Not valid UTF-8");
  else
    result = std::string(content);
  wipeSecret(text);
  return result;
}

void wipeSecret(std::string &text) {
  if (!text.empty())
    OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}
