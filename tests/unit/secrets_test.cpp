#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "client/secrets.hpp"

namespace {

// Reference values computed with Python's hmac, hashlib and base64 modules and
// the `cryptography` package's AESGCM.

struct UnlockVector {
  std::string password, nonce, response;
};

TEST(Secrets, UnlockResponseMatchesReferenceHMAC) {
  const UnlockVector rows[] = {
      {"secret", "abc123", "9d5473ca446b001105fd6fc6a5f716d20158a6a1c64f2125c996e0c677235183"},
      // The empty password is keyed with the SHA-256 of zero bytes.
      {"", "", "bfe4527091e7291c5b9a9359c579a97302ba3a7d969994f80a562db7bad4315c"},
      {"p\xC3\xA4ssw\xC3\xB6rd",
       "n0nce/+=", "97e5e7f780be3568619ce5fd510f340c1d7a55bbb8e264a53725191a4898c123"},
      {"correct horse battery staple", std::string(100, 'x'),
       "e75c18d6514033d267614f6448da9153ea4993bc3e76550916bfc6765c5622d8"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.password + " / " + r.nonce);
    EXPECT_EQ(computeUnlockResponse(r.password, r.nonce), r.response);
  }
}

struct SealVector {
  std::string secret, installationID, nonce, iv, data;
};

TEST(Secrets, SealingWithAGivenNonceMatchesReferenceAESGCM) {
  const SealVector rows[] = {
      {"hunter2", "0F3A-INSTALL-42",
       std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b", 12), "AAECAwQFBgcICQoL",
       "3Eht39z89H3VF7vE6ZsqAKOWMkGumu0="},
      // An empty secret seals to the tag alone.
      {"", "id", std::string(12, '\xff'), "////////////////", "qKC4gYzENDXJVQO1dzyciQ=="},
      {"-----BEGIN KEY-----\nabc\n", "B5E1C2D0-1111-2222-3333-444455556666", "abcdefghijkl",
       "YWJjZGVmZ2hpamts", "+bkgwenu1eN1soJ0WWOerpZCkht4Uy8uGa1GIgMNOgO6P4jteuPngw=="},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.secret);
    auto text = secrets_detail::encryptSecretWithNonce(r.secret, r.installationID, r.nonce);
    ASSERT_TRUE(text);
    // Compact, exactly the two members, slashes left as they are.
    EXPECT_EQ(*text, R"({"data":")" + r.data + R"(","iv":")" + r.iv + R"("})");
  }
  EXPECT_FALSE(secrets_detail::encryptSecretWithNonce("x", "id", "short"));
}

std::string base64Decode(const std::string &text) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=')
      break;
    auto v = alphabet.find(c);
    if (v == std::string::npos)
      throw std::runtime_error("not base64");
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xff));
    }
  }
  return out;
}

// AES-256-GCM opening with the tag checked; nothing when authentication fails.
std::optional<std::string> open(const std::string &sealed, const std::string &iv,
                                const std::string &installationID) {
  unsigned char key[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char *>(installationID.data()), installationID.size(),
         key);
  if (sealed.size() < 16)
    return std::nullopt;
  std::string cipher = sealed.substr(0, sealed.size() - 16);
  std::string tag = sealed.substr(sealed.size() - 16);
  std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX *)> ctx(EVP_CIPHER_CTX_new(),
                                                                  EVP_CIPHER_CTX_free);
  std::string plain(cipher.size() + 16, '\0');
  int n = 0, m = 0;
  auto *out = reinterpret_cast<unsigned char *>(plain.data());
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()),
                          nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key,
                         reinterpret_cast<const unsigned char *>(iv.data())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), out, &n, reinterpret_cast<const unsigned char *>(cipher.data()),
                        static_cast<int>(cipher.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out + n, &m) != 1)
    return std::nullopt;
  plain.resize(static_cast<size_t>(n + m));
  return plain;
}

TEST(Secrets, EncryptedSecretOpensWithTheInstallationKeyAndFreshNonces) {
  const std::string id = "C0FFEE00-1234-5678-9ABC-DEF012345678";
  for (const std::string &secret :
       {std::string(), std::string("pa$$ w\xC3\xB6rd"), std::string(5000, 'k')}) {
    SCOPED_TRACE(secret.size());
    auto first = encryptSecret(secret, id);
    auto second = encryptSecret(secret, id);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const auto &text : {*first, *second}) {
      EXPECT_EQ(text.find(' '), std::string::npos);
      auto object = nlohmann::json::parse(text);
      ASSERT_TRUE(object.is_object());
      EXPECT_EQ(object.size(), 2u);
      std::string ivText = object.at("iv");
      EXPECT_EQ(ivText.size(), 16u);
      std::string iv = base64Decode(ivText);
      std::string sealed = base64Decode(object.at("data"));
      EXPECT_EQ(iv.size(), 12u);
      EXPECT_EQ(sealed.size(), secret.size() + 16);
      EXPECT_EQ(open(sealed, iv, id), secret);
      // The tag binds the key: another installation cannot open it.
      EXPECT_EQ(open(sealed, iv, id + "x"), std::nullopt);
    }
    EXPECT_NE(nlohmann::json::parse(*first).at("iv"), nlohmann::json::parse(*second).at("iv"));
  }
}

TEST(Secrets, PasswordHashAndBase64) {
  EXPECT_EQ(passwordHash("secret"), "K7gNU3sdo+OL0wNhqoVWhr3g6s1xYv72ol/pe/Unols=");
  EXPECT_EQ(passwordHash(""), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
  EXPECT_NE(passwordHash("Secret"), passwordHash("secret"));
  // Hashed over the UTF-8 bytes.
  EXPECT_EQ(passwordHash("p\xC3\xA4ssw\xC3\xB6rd"), "RpcL73Cs7YEj8NXQlHF+KlzUEgQeA7JjdgSf5lsoNKQ=");
  const std::pair<std::string, std::string> rows[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xfb\xff", "+/8="}};
  for (const auto &[in, out] : rows)
    EXPECT_EQ(base64Encode(in), out);
}

TEST(Secrets, KeyFilesAreSmallRegularFilesOfUTF8) {
  std::string dir = testing::TempDir() + "zemk-key-files-" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  auto write = [&](const std::string &name, const std::string &bytes) {
    std::string path = dir + "/" + name;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  };
  std::string fifo = dir + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string pem = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3Blbn\xC3\xA9\n-----END-----\n";
  const struct {
    std::string path;
    std::optional<std::string> text;
    std::string reason;
  } rows[] = {
      {write("key.pem", pem), pem, ""},
      {write("empty", ""), "", ""},
      {write("limit", std::string(kMaxKeyFileBytes, 'k')), std::string(kMaxKeyFileBytes, 'k'), ""},
      {write("large", std::string(kMaxKeyFileBytes + 1, 'k')), std::nullopt, "Larger than 1 MiB"},
      {write("latin1", "caf\xE9\n"), std::nullopt, "Not valid UTF-8"},
      {write("surrogate", "\xED\xA0\x80"), std::nullopt, "Not valid UTF-8"},
      {dir + "/missing", std::nullopt, "No such file or directory"},
      {dir, std::nullopt, "Is a directory"},
      {fifo, std::nullopt, "Not a regular file"},
      {"/dev/zero", std::nullopt, "Not a regular file"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.path);
    std::string reason;
    EXPECT_EQ(readKeyFile(row.path, reason), row.text);
    EXPECT_EQ(reason, row.reason);
  }
  std::filesystem::remove_all(dir);
}

TEST(Secrets, WipeEmptiesTheText) {
  std::string s = "top secret";
  wipeSecret(s);
  EXPECT_TRUE(s.empty());
}

} // namespace
