#pragma once
#include <string>

namespace hv {

// Ed25519 signatures (libsodium) for the update manifest. A signed manifest is a
// JSON envelope {"manifest": "<the manifest's JSON text>", "signature": "<hex>"}:
// the signature covers the exact bytes of that text, so no JSON re-encoding can
// change what was signed. Keys travel as hexadecimal: a 32-byte seed is the
// secret (kept by the maker, never in the game), a 32-byte public key checks.
class ManifestSigner {
public:
    static constexpr size_t SEED_HEX = 64;
    static constexpr size_t PUBLIC_HEX = 64;
    static constexpr size_t SIGNATURE_HEX = 128;

    // A fresh random key pair; false when libsodium cannot start.
    static bool make_key(std::string& seed_hex, std::string& public_hex);
    // The public key of a seed; "" when the seed is not 64 hex digits.
    static std::string public_of(const std::string& seed_hex);
    // The envelope around `manifest_text`, signed with the seed; "" on a bad seed.
    static std::string sign(const std::string& manifest_text, const std::string& seed_hex);
    // Opens an envelope: true, with the manifest's text, only when the envelope is
    // well formed and its signature is the public key's. `why` says what failed.
    static bool open(const std::string& envelope, const std::string& public_hex, std::string& manifest_text,
                     std::string& why);
    // Whether the text is an envelope at all (to tell "unsigned" from "badly signed").
    static bool is_envelope(const std::string& text);
};

} // namespace hv
