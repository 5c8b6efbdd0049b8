// TestCertificates.h: a throw-away certificate authority and a server certificate for
// 127.0.0.1 and localhost, made at test time with OpenSSL (test use only: nothing here is
// ever trusted outside a test).
#pragma once
#include <openssl/ssl.h>
#include <string>

class TestCertificates {
	EVP_PKEY* mCaKey = nullptr;
	X509* mCaCert = nullptr;
	EVP_PKEY* mServerKey = nullptr;
	X509* mServerCert = nullptr;
	SSL_CTX* mServerContext = nullptr;
	std::string mCaFile;

public:
	/// Makes the authority, the server certificate it signs (valid from an hour ago for a
	/// day) and a TLS server context using it; writes the authority's PEM into a new file
	/// in the system's temporary folder.
	TestCertificates();
	/// Frees everything and removes the PEM file.
	~TestCertificates();
	TestCertificates(const TestCertificates&) = delete;
	TestCertificates& operator=(const TestCertificates&) = delete;

	bool IsValid() const { return mServerContext != nullptr && !mCaFile.empty(); }
	/// The authority's certificate as a PEM file: the trusted roots a client needs.
	const std::string& CaFile() const { return mCaFile; }
	/// A server context presenting the server certificate; owned here.
	SSL_CTX* ServerContext() const { return mServerContext; }
};
