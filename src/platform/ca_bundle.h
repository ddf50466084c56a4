#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <string>

namespace rongfan::platform {

// HTTPS trusts the system's certificate authorities and, when the
// configuration names one (CaBundle), the authorities of one PEM file
// besides: for a service whose certificate comes from an authority of its
// own (a company's, a test's). Nothing else is ever trusted, and a
// certificate that does not verify is refused, never passed over.

// Sets the bundle for every transfer and every browser page of the process;
// "" trusts the system's authorities only. False, with the reason, when the
// file holds no certificate (the system's authorities only, then).
bool trustCaBundle(const std::string& pemFile, std::string* error = nullptr);

// For a browser page whose certificate the engine could not verify: true
// when the chain (leaf first) verifies for `host` against the bundle.
bool verifiedByCaBundle(const QList<QSslCertificate>& chain, const QString& host);

}  // namespace rongfan::platform
