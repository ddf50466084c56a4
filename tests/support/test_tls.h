#pragma once

#include <string>

namespace rongfan::test {

// A certificate authority made for one test run, and server certificates it
// signs, as PEM files in a folder of the caller's.
struct TestCertificates {
  std::string caFile;    // the CA's certificate
  std::string certFile;  // the server's certificate, valid for 127.0.0.1 and localhost
  std::string keyFile;   // the server's private key
};

// Makes a fresh CA and a server certificate signed by it in `dir`, the file
// names prefixed with `name`. Throws std::runtime_error on failure.
TestCertificates makeTestCertificates(const std::string& dir, const std::string& name);

}  // namespace rongfan::test
