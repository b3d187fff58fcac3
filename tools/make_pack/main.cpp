// Builds an update pack from a folder that holds "data/..." and "assets/...",
// and prints what the update manifest needs of it: its length and SHA-256.
// With --sign it also writes the signed manifest row for one platform, and
// --keygen makes the key pair the manifest is signed with.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/ResourcePack.h"
#include "engine/core/ResourcePackWriter.h"
#include "engine/net/ManifestSigner.h"
#include "engine/net/Sha256.h"

using namespace hv;

namespace {

int usage() {
    std::fprintf(stderr, "usage: make_pack <folder> <pack file> [--sign KEYFILE --manifest FILE --platform KEY\n"
                         "                 [--notes TEXT] [--page URL]]\n"
                         "       make_pack --keygen KEYFILE\n"
                         "  the folder holds data/... and assets/..., laid over the game's own; its data/build.json\n"
                         "  gives the manifest's build, version and base. The manifest names the pack by its file\n"
                         "  name, so the pack is published beside it. --keygen writes a new secret key (keep it off\n"
                         "  the site) and prints the public key a build is configured with (-DHV_UPDATE_PUBKEY).\n");
    return 2;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return s.substr(i);
}

int keygen(const std::string& keyfile) {
    if (Files::exists(keyfile)) {
        std::fprintf(stderr, "make_pack: %s exists; a key is never overwritten\n", keyfile.c_str());
        return 1;
    }
    std::string seed, pub;
    if (!ManifestSigner::make_key(seed, pub) || !Files::write_atomic(keyfile, seed + "\n", 0600)) {
        std::fprintf(stderr, "make_pack: could not make the key %s\n", keyfile.c_str());
        return 1;
    }
    std::printf("make_pack: secret key in %s\npublic key: %s\n", keyfile.c_str(), pub.c_str());
    return 0;
}

struct SignJob {
    std::string keyfile, manifest, platform, notes, page;
    bool notes_set = false, page_set = false;
};

// Lays this pack's row into the manifest (keeping the other platforms' rows of
// an existing one, which must carry this key's signature) and signs it again.
int sign_manifest(const SignJob& job, const std::string& folder, const std::string& pack, long long size,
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
    if (!Json::load_file(Files::join(folder, "data/build.json"), build, "make_pack") || !build.is_object() ||
        Json::integer(build, "build", 0) <= 0) {
        std::fprintf(stderr, "make_pack: %s/data/build.json must give the pack's build number\n", folder.c_str());
        return 1;
    }
    json body = json::object();
    if (Files::exists(job.manifest)) {
        std::string env, text, why;
        json old;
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
    if (job.notes_set) body["notes"] = job.notes;
    if (job.page_set) body["page"] = job.page;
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

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--keygen") == 0) return keygen(argv[2]);
    if (argc < 3) return usage();
    const std::string folder = argv[1], out = argv[2];
    SignJob job;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string v = argv[++i];
        if (a == "--sign")
            job.keyfile = v;
        else if (a == "--manifest")
            job.manifest = v;
        else if (a == "--platform")
            job.platform = v;
        else if (a == "--notes")
            job.notes = v, job.notes_set = true;
        else if (a == "--page")
            job.page = v, job.page_set = true;
        else
            return usage();
    }
    const bool signing = !job.keyfile.empty();
    if (signing && (job.manifest.empty() || job.platform.empty())) return usage();
    if (!signing && (!job.manifest.empty() || !job.platform.empty() || job.notes_set || job.page_set)) return usage();

    ResourcePackWriter writer;
    if (!writer.add_folder(folder) || !writer.write(out)) {
        std::fprintf(stderr, "make_pack: %s\n", writer.error().c_str());
        return 1;
    }
    // Read it back the way the game will, so a pack that would be refused never ships.
    std::string why;
    if (!ResourcePack::open(out, &why)) {
        std::fprintf(stderr, "make_pack: the written pack does not read back: %s\n", why.c_str());
        Files::remove(out);
        return 1;
    }
    std::string digest;
    if (!Sha256::file_hex(out, digest)) {
        std::fprintf(stderr, "make_pack: cannot read %s back\n", out.c_str());
        return 1;
    }
    std::printf("make_pack: %zu files into %s\nsize: %llu\nsha256: %s\n", writer.file_count(), out.c_str(),
                static_cast<unsigned long long>(writer.written_size()), digest.c_str());
    if (signing) return sign_manifest(job, folder, out, static_cast<long long>(writer.written_size()), digest);
    return 0;
}
