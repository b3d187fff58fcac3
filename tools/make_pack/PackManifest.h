#pragma once
#include <string>

namespace hv {

// The signed side of make_pack: the key pair the update manifest is signed with,
// and this pack's row laid into the manifest and signed again. Each returns the
// tool's exit code and says on stdout / stderr what it did.
class PackManifest {
public:
    struct Job {
        std::string keyfile, manifest, platform, notes, page;
        bool notes_set = false, page_set = false;
    };

    // Writes a new secret key (never over an existing file) and prints its public key.
    static int keygen(const std::string& keyfile);
    // Lays the pack's row (its file name, length and digest) into the manifest for
    // `job.platform`, with build, version and base from the folder's data/build.json,
    // keeping the other rows of an existing manifest, which must carry this key's
    // signature; then signs the whole manifest.
    static int sign(const Job& job, const std::string& folder, const std::string& pack, long long size,
                    const std::string& digest);
};

} // namespace hv
