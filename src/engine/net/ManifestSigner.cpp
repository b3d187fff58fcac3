/*
 * Turns a text into a signed JSON envelope and gives the text back only when its Ed25519 signature
 * verifies. Signing expands a hex seed into a key pair and signs the raw bytes of the text;
 * opening decodes the public key, parses the envelope, then checks those same bytes. Nothing is
 * kept between calls except the result of starting libsodium, which each method that uses its
 * cryptography checks first.
 */
#include "engine/net/ManifestSigner.h"

#include <sodium.h>

#include "engine/core/Json.h"

namespace hv {

namespace {

const char* const KEY_MANIFEST = "manifest";
const char* const KEY_SIGNATURE = "signature";

bool ready() {
    // The static runs sodium_init() once and remembers the result, so a failed start is not
    // retried. It returns 1 when the library was already started, hence the test for >= 0.
    static const int state = sodium_init();
    return state >= 0;
}

std::string to_hex(const unsigned char* p, size_t n) {
    // sodium_bin2hex also writes a closing NUL: 32 bytes need 65 characters, cut back to 64 below.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), p, n);
    out.resize(n * 2);
    return out;
}

// Exactly `n` bytes from exactly 2n hex digits, nothing else around them.
bool from_hex(const std::string& hex, unsigned char* out, size_t n) {
    if (hex.size() != n * 2) return false;
    size_t got = 0;
    const char* end = nullptr;
    if (sodium_hex2bin(out, n, hex.data(), hex.size(), nullptr, &got, &end) != 0) return false;
    // Given an end pointer, sodium_hex2bin stops at the first non-hex character and still reports
    // success, so this comparison is what rejects such input.
    return got == n && end == hex.data() + hex.size();
}

} // namespace

bool ManifestSigner::make_key(std::string& seed_hex, std::string& public_hex) {
    if (!ready()) return false;
    unsigned char seed[crypto_sign_SEEDBYTES];
    randombytes_buf(seed, sizeof seed);
    seed_hex = to_hex(seed, sizeof seed);
    sodium_memzero(seed, sizeof seed);
    public_hex = public_of(seed_hex);
    return !public_hex.empty();
}

std::string ManifestSigner::public_of(const std::string& seed_hex) {
    if (!ready()) return "";
    unsigned char seed[crypto_sign_SEEDBYTES], pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    if (!from_hex(seed_hex, seed, sizeof seed)) return "";
    crypto_sign_seed_keypair(pk, sk, seed);
    sodium_memzero(seed, sizeof seed);
    // The expanded secret key contains the seed, so both buffers are wiped.
    sodium_memzero(sk, sizeof sk);
    return to_hex(pk, sizeof pk);
}

std::string ManifestSigner::sign(const std::string& manifest_text, const std::string& seed_hex) {
    if (!ready()) return "";
    unsigned char seed[crypto_sign_SEEDBYTES], pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    if (!from_hex(seed_hex, seed, sizeof seed)) return "";
    crypto_sign_seed_keypair(pk, sk, seed);
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(manifest_text.data()),
                         manifest_text.size(), sk);
    sodium_memzero(seed, sizeof seed);
    sodium_memzero(sk, sizeof sk);
    json env = json::object();
    env[KEY_MANIFEST] = manifest_text;
    env[KEY_SIGNATURE] = to_hex(sig, sizeof sig);
    return Json::dump(env, 2) + "\n";
}

bool ManifestSigner::is_envelope(const std::string& text) {
    json env;
    // Looks only for the two keys, not their types: a numeric signature passes here, yet open()
    // refuses it.
    return Json::parse(text, env) && env.is_object() && env.contains(KEY_MANIFEST) && env.contains(KEY_SIGNATURE);
}

bool ManifestSigner::open(const std::string& envelope, const std::string& public_hex, std::string& manifest_text,
                          std::string& why) {
    // Cleared first, so every failure leaves it empty and unverified text never reaches the
    // caller.
    manifest_text.clear();
    if (!ready()) {
        why = "the signature check could not start";
        return false;
    }
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    if (!from_hex(public_hex, pk, sizeof pk)) {
        why = "this build has no valid public key";
        return false;
    }
    json env;
    if (!Json::parse(envelope, env) || !env.is_object()) {
        why = "it is not JSON";
        return false;
    }
    const auto m = env.find(KEY_MANIFEST);
    const auto s = env.find(KEY_SIGNATURE);
    if (m == env.end() || s == env.end() || !m->is_string() || !s->is_string()) {
        why = "it is not signed";
        return false;
    }
    unsigned char sig[crypto_sign_BYTES];
    if (!from_hex(s->get<std::string>(), sig, sizeof sig)) {
        why = "its signature is not 128 hex digits";
        return false;
    }
    // A reference into `env`; the text is copied out only after the check succeeds.
    const std::string& text = m->get_ref<const std::string&>();
    if (crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(text.data()), text.size(), pk) != 0) {
        why = "its signature does not match this build's key";
        return false;
    }
    manifest_text = text;
    return true;
}

} // namespace hv
