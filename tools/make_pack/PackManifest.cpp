/*
 * Makes the signing key file and keeps the manifest that is signed with it. Signing reads the key
 * back, derives its public half, and uses that to check a manifest already on disk before building
 * on it. The new text is assembled in memory and written as the last step, so a failure before
 * then leaves the old manifest as it was.
 */
#include "PackManifest.h"

#include <cstdio>

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/net/ManifestSigner.h"

namespace hv {

namespace {

// Needed because keygen ends the key file with a newline. Line breaks are cut from the end only,
// so " ab\r\n" gives "ab"; text of nothing but blanks gives an empty string.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return s.substr(i);
}

} // namespace

int PackManifest::keygen(const std::string& keyfile) {
    if (Files::exists(keyfile)) {
        std::fprintf(stderr, "make_pack: %s exists; a key is never overwritten\n", keyfile.c_str());
        return 1;
    }
    std::string seed, pub;
    // Mode 0600 lets only the file's owner read or write the secret.
    if (!ManifestSigner::make_key(seed, pub) || !Files::write_atomic(keyfile, seed + "\n", 0600)) {
        std::fprintf(stderr, "make_pack: could not make the key %s\n", keyfile.c_str());
        return 1;
    }
    std::printf("make_pack: secret key in %s\npublic key: %s\n", keyfile.c_str(), pub.c_str());
    return 0;
}

// Lays this pack's row into the manifest (keeping the other platforms' rows of
// an existing one, which must carry this key's signature) and signs it again.
int PackManifest::sign(const Job& job, const std::string& folder, const std::string& pack, long long size,
                       const std::string& digest) {
    std::string seed;
    if (!Files::read(job.keyfile, seed, 4096)) {
        std::fprintf(stderr, "make_pack: cannot read the key %s\n", job.keyfile.c_str());
        return 1;
    }
    seed = trimmed(seed);
    const std::string pub = ManifestSigner::public_of(seed);
    if (pub.empty()) {
        std::fprintf(stderr, "make_pack: %s does not hold a key (64 hex digits)\n", job.keyfile.c_str());
        return 1;
    }
    json build;
    // A missing build number falls back to 0 and is refused along with negative ones.
    if (!Json::load_file(Files::join(folder, "data/build.json"), build, "make_pack") || !build.is_object() ||
        Json::integer(build, "build", 0) <= 0) {
        std::fprintf(stderr, "make_pack: %s/data/build.json must give the pack's build number\n", folder.c_str());
        return 1;
    }
    json body = json::object();
    if (Files::exists(job.manifest)) {
        std::string env, text, why;
        json old;
        // The signature is checked before the text is parsed; `why` may still be empty when
        // reading or parsing fails, hence the fallback wording below.
        if (!Files::read(job.manifest, env) || !ManifestSigner::open(env, pub, text, why) || !Json::parse(text, old) ||
            !old.is_object()) {
            std::fprintf(stderr, "make_pack: the manifest %s cannot be taken up (%s); move it away first\n",
                         job.manifest.c_str(), why.empty() ? "not a manifest" : why.c_str());
            return 1;
        }
        body = old;
    }
    body["build"] = Json::integer(build, "build", 0);
    body["version"] = Json::str(build, "version");
    body["base"] = Json::str(build, "base");
    // Without new notes or page, those of the manifest taken up stay.
    if (job.notes_set) body["notes"] = job.notes;
    if (job.page_set) body["page"] = job.page;
    // Starting from the platform's old row keeps any further fields it has.
    json row = body.contains(job.platform) && body[job.platform].is_object() ? body[job.platform] : json::object();
    row["pck"] = Files::basename(pack);
    row["size"] = size;
    row["sha256"] = digest;
    body[job.platform] = row;
    const std::string env = ManifestSigner::sign(Json::dump(body, 2), seed);
    if (env.empty() || !Files::write_atomic(job.manifest, env)) {
        std::fprintf(stderr, "make_pack: could not write %s\n", job.manifest.c_str());
        return 1;
    }
    std::printf("manifest: %s (build %lld, %s row signed by %s)\n", job.manifest.c_str(),
                static_cast<long long>(body["build"]), job.platform.c_str(), pub.c_str());
    return 0;
}

} // namespace hv
