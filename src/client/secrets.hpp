#pragma once
// Secrets: the hidden password prompt, the unlock response, and the
// encryption of passwords and keys before they travel to the server.
//
// Texts are taken as their UTF-8 bytes. None of these functions prints,
// logs or keeps a secret; callers wipe the texts they hold with `wipeSecret`
// once they are done with them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Writes `prompt` to stdout and reads one line from stdin without its line
// end ("" at end of input). On a terminal the typed text is not echoed; echo
// comes back on every way out, Ctrl+C included. Ends the process with status
// 1 when echo cannot be switched off.
std::string readPassword(std::string_view prompt);

// The answer to an unlock challenge: HMAC-SHA256 of `nonce` keyed with the
// SHA-256 of `password`, as 64 lower-case hex digits. Nothing when the
// digest cannot be computed.
std::optional<std::string> computeUnlockResponse(std::string_view password, std::string_view nonce);

// `secret` sealed with AES-256-GCM under SHA-256(`installationID`) and a fresh
// random 12-byte nonce, as the compact JSON text {"data":…,"iv":…}: both
// members standard Base64, `data` holding the ciphertext followed by the
// 16-byte tag. Nothing when a step fails.
std::optional<std::string> encryptSecret(std::string_view secret, std::string_view installationID);

// The form in which a VM or template password is sent: the standard Base64 of
// the SHA-256 digest of its bytes (44 characters). Nothing when the digest
// cannot be computed: never send an empty hash in its place, which would
// remove the password.
std::optional<std::string> passwordHash(std::string_view password);

// The most a private-key file may hold.
constexpr std::size_t kMaxKeyFileBytes = 1024 * 1024;

// The whole text of a private-key file: a regular file of at most
// kMaxKeyFileBytes that holds valid UTF-8. Nothing when it cannot be read, and
// `reason` says why ("No such file or directory", "Is a directory", "Not a
// regular file", "Larger than 1 MiB", "Not valid UTF-8"). A FIFO or a device
// is refused without being read, so it never blocks.
std::optional<std::string> readKeyFile(const std::string &path, std::string &reason);

// Standard Base64 (with `+`, `/` and `=` padding, no line breaks).
std::string base64Encode(std::string_view bytes);

// Overwrites the text's bytes and empties it.
void wipeSecret(std::string &text);

namespace secrets_detail {
// `encryptSecret` with a given 12-byte nonce, for fixed test vectors.
std::optional<std::string> encryptSecretWithNonce(std::string_view secret,
                                                  std::string_view installationID,
                                                  std::string_view nonce);
} // namespace secrets_detail
