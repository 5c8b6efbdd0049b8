// TestCertificates.cpp: key pairs, the two certificates and their extensions, with OpenSSL 3.
#include "TestCertificates.h"
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

EVP_PKEY* MakeKey() {
	return EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
}

// OpenSSL parses the value text and takes from the context what it needs: "hash" digests the
// subject's public key, "keyid" copies the issuer's key identifier. The key must therefore be set
// on the certificate before this is called. X509_add_ext stores a copy, so the extension is freed
// here either way.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
	X509V3_CTX context;
	X509V3_set_ctx_nodb(&context);
	X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
	X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
	if (!extension) return false;
	bool added = X509_add_ext(cert, extension, -1) == 1;
	X509_EXTENSION_free(extension);
	return added;
}

// A null issuer gives a self-signed authority; otherwise the result is a server certificate signed
// with issuerKey. The caller owns what is returned, null on failure.
X509* MakeCert(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey) {
	X509* cert = X509_new();
	// X.509 versions count from zero, so 2 means version 3, the one that allows extensions.
	X509_set_version(cert, 2);
	ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
	X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
	X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
	X509_set_pubkey(cert, key);
	X509_NAME* name = X509_get_subject_name(cert);
	X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, (const unsigned char*)"kova tests", -1, -1, 0);
	X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char*)commonName, -1, -1, 0);
	X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
	X509* signer = issuer ? issuer : cert;
	bool ok = AddExtension(cert, signer, NID_subject_key_identifier, "hash");
	if (issuer) {
		ok = ok && AddExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
		ok = ok && AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
		ok = ok && AddExtension(cert, signer, NID_key_usage, "critical,digitalSignature");
		ok = ok && AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
		// Clients compare the host they connect to with these names, so the numeric address needs
		// an IP entry of its own.
		ok = ok && AddExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
	} else {
		ok = ok && AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
		ok = ok && AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
	}
	// Signing comes last because the signature covers every field and extension set above.
	if (!ok || X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) == 0) {
		X509_free(cert);
		return nullptr;
	}
	return cert;
}

} // namespace

// Each step needs the one before it; the first failure returns early and leaves IsValid false.
TestCertificates::TestCertificates() {
	mCaKey = MakeKey();
	mServerKey = MakeKey();
	if (!mCaKey || !mServerKey) return;
	mCaCert = MakeCert(mCaKey, "kova test authority", 1, nullptr, nullptr);
	if (!mCaCert) return;
	mServerCert = MakeCert(mServerKey, "127.0.0.1", 2, mCaCert, mCaKey);
	if (!mServerCert) return;

	char path[] = "/tmp/kova_test_ca_XXXXXX";
	// mkstemp replaces the X characters in path, so path names the real file from here on.
	int fd = mkstemp(path);
	if (fd < 0) return;
	FILE* file = fdopen(fd, "w");
	bool written = file && PEM_write_X509(file, mCaCert) == 1;
	if (file) fclose(file);
	if (!written) {
		unlink(path);
		return;
	}
	mCaFile = path;

	mServerContext = SSL_CTX_new(TLS_server_method());
	// The context takes its own references to the certificate and key, so the destructor still
	// frees both members.
	if (mServerContext && (SSL_CTX_use_certificate(mServerContext, mServerCert) != 1 ||
	                       SSL_CTX_use_PrivateKey(mServerContext, mServerKey) != 1)) {
		SSL_CTX_free(mServerContext);
		mServerContext = nullptr;
	}
}

TestCertificates::~TestCertificates() {
	if (mServerContext) SSL_CTX_free(mServerContext);
	if (!mCaFile.empty()) unlink(mCaFile.c_str());
	X509_free(mServerCert);
	X509_free(mCaCert);
	EVP_PKEY_free(mServerKey);
	EVP_PKEY_free(mCaKey);
}
