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
#include "engine/net/Sha256.h"
#include "PackManifest.h"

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

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--keygen") == 0) return PackManifest::keygen(argv[2]);
    if (argc < 3) return usage();
    const std::string folder = argv[1], out = argv[2];
    PackManifest::Job job;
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
    if (signing) return PackManifest::sign(job, folder, out, Files::size(out), digest);
    return 0;
}
