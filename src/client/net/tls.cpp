#include "client/net/tls.hpp"

#include <array>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sys/stat.h>

#include <boost/asio/ip/address.hpp>

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace tls {

namespace {

bool exists(const char *path, bool directory) {
  struct stat s;
  return ::stat(path, &s) == 0 && (directory ? S_ISDIR(s.st_mode) : S_ISREG(s.st_mode));
}

const char *environment(const char *name) {
  const char *value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// The system's trusted certificates. The hashed directory is looked up one
// certificate at a time, as a peer needs it, where a bundle file would be
// parsed whole (some 150 certificates, tens of milliseconds) on every run.
// Without that directory (another distribution's layout), the first bundle
// file found, unless SSL_CERT_FILE names the file to use.
void trustSystemStore(X509_STORE *store, bool bundle) {
  const char *dir = X509_get_default_cert_dir();
  if ((exists(dir, true) && X509_STORE_load_path(store, dir) == 1) || !bundle)
    return;
  constexpr std::array kBundles{
      "/etc/ssl/certs/ca-certificates.crt",                // Debian, Ubuntu, Arch
      "/etc/pki/tls/certs/ca-bundle.crt",                  // Fedora, RHEL
      "/etc/ssl/ca-bundle.pem",                            // openSUSE
      "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem", // CentOS
      "/etc/ssl/cert.pem",                                 // Alpine
  };
  std::string ownBundle = X509_get_default_cert_file();
  if (exists(ownBundle.c_str(), false) && X509_STORE_load_file(store, ownBundle.c_str()) == 1)
    return;
  for (const char *bundle : kBundles)
    if (exists(bundle, false) && X509_STORE_load_file(store, bundle) == 1)
      return;
}

class PeerCheckCategory : public boost::system::error_category {
public:
  const char *name() const noexcept override { return "peer check"; }
  std::string message(int) const override {
    return "The server's name or address cannot be checked against its certificate";
  }
};

const boost::system::error_category &peerCheckCategory() {
  static const PeerCheckCategory category;
  return category;
}

} // namespace

boost::asio::ssl::context &clientContext() {
  static std::optional<boost::asio::ssl::context> context;
  static std::once_flag once;
  std::call_once(once, [] {
    context.emplace(boost::asio::ssl::context::tls_client);
    context->set_verify_mode(boost::asio::ssl::verify_peer);
    X509_STORE *store = SSL_CTX_get_cert_store(context->native_handle());
    const char *file = environment("SSL_CERT_FILE");
    const char *dir = environment("SSL_CERT_DIR");
    if (file)
      X509_STORE_load_file(store, file);
    if (dir)
      X509_STORE_load_path(store, dir);
    else
      trustSystemStore(store, !file);
  });
  return *context;
}

boost::system::error_code expectPeer(SSL *ssl, const std::string &host) {
  boost::system::error_code ec;
  boost::asio::ip::make_address(host, ec);
  bool set;
  if (!ec) {
    // An IP literal: no SNI, and the certificate must name the address. A zone
    // ("%eth0") says which interface leads there; it is no part of the address.
    const std::string address = host.substr(0, host.find('%'));
    set = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), address.c_str()) == 1;
  } else {
    set = SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1;
  }
  return set ? boost::system::error_code{} : boost::system::error_code(1, peerCheckCategory());
}

std::string handshakeFailure(SSL *ssl, const boost::system::error_code &ec) {
  long verify = ssl ? SSL_get_verify_result(ssl) : X509_V_OK;
  if (verify != X509_V_OK)
    return std::string("SSL certificate problem: ") + X509_verify_cert_error_string(verify);
  std::string text = ec.message();
  while (!text.empty() && (text.back() == '\n' || text.back() == '.'))
    text.pop_back();
  return text;
}

} // namespace tls
