#pragma once
// The TLS client side HTTPS and WSS share. OpenSSL is set up on first use
// only, so a plain-HTTP run never pays for it.
//
// Peers and host names are always verified: against the file / directory
// named by SSL_CERT_FILE / SSL_CERT_DIR when set, else the system's store.

#include <string>

#include <boost/asio/ssl/context.hpp>
#include <boost/system/error_code.hpp>

typedef struct ssl_st SSL;

namespace tls {

// The process-wide client context, made on first use (safe from any thread).
boost::asio::ssl::context &clientContext();

// Asks the peer for `host` (SNI) and accepts only a certificate naming it:
// a host name, or an IP address when `host` is an IP literal (its zone left
// out). An error when the check cannot be set up: the handshake must then not
// start, as it would accept any certificate the trusted authorities issued.
[[nodiscard]] boost::system::error_code expectPeer(SSL *ssl, const std::string &host);

// What went wrong in a failed handshake, for a user: the verification
// failure when there is one, else the library's message.
std::string handshakeFailure(SSL *ssl, const boost::system::error_code &ec);

} // namespace tls
