/*
 * The constructor does all the work: it makes a P-256 key, fills in an X509 whose issuer is its
 * own subject, signs it with that key and keeps both as PEM text. to_pem lends each PEM writer a
 * memory buffer. The OpenSSL objects are freed before the constructor returns, so only the two
 * strings live on.
 */
#pragma once
// A throw-away self-signed certificate for one host name (not for its
// address), made with OpenSSL at test time, so TLS tests need no files from
// anywhere.
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace hvtest {

struct TestCertificate {
    std::string cert_pem;
    std::string key_pem;

    explicit TestCertificate(const std::string& host = "localhost") {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* x = X509_new();
        // X.509 versions count from zero: 2 means v3, which the extensions below need.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Valid from an hour ago, so a clock slightly behind still accepts it.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
        X509_set_pubkey(x, key);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(host.c_str()), -1,
                                   -1, 0);
        X509_set_issuer_name(x, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        const std::string san = "DNS:" + host;
        for (auto* ext : {X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, san.c_str()),
                          X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE")}) {
            X509_add_ext(x, ext, -1);
            X509_EXTENSION_free(ext);
        }
        // The signature covers every field and extension, so signing must follow them all.
        X509_sign(x, key, EVP_sha256());
        cert_pem = to_pem([&](BIO* b) { PEM_write_bio_X509(b, x); });
        key_pem = to_pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr); });
        X509_free(x);
        EVP_PKEY_free(key);
    }

private:
    template <typename F> static std::string to_pem(F write) {
        BIO* b = BIO_new(BIO_s_mem());
        write(b);
        char* p = nullptr;
        long n = BIO_get_mem_data(b, &p);
        // The bytes at p belong to the BIO, so they are copied out before it is freed.
        std::string out(p, static_cast<size_t>(n));
        BIO_free(b);
        return out;
    }
};

} // namespace hvtest
