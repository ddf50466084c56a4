#pragma once

#include <string>

namespace rongfan::test {

// A certificate authority made for one test run, and server certificates it
// signs, as PEM files in a folder of the caller's.
struct TestCertificates {
  std::string caFile;    // the CA's certificate
  std::string certFile;  // the server's certificate (by default for 127.0.0.1 and localhost)
  std::string keyFile;   // the server's private key
};

// What the server certificate says of itself.
struct ServerCertificate {
  std::string commonName = "127.0.0.1";
  std::string altNames = "IP:127.0.0.1,DNS:localhost";  // OpenSSL's subjectAltName syntax
  long validFromHours = -1;                             // from now
  long validUntilHours = 7 * 24;
};

// Makes a fresh CA and a server certificate signed by it in `dir`, the file
// names prefixed with `name`. Throws std::runtime_error on failure.
TestCertificates makeTestCertificates(const std::string& dir, const std::string& name,
                                      const ServerCertificate& server = {});

}  // namespace rongfan::test
