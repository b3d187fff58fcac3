// Builds an update pack from a folder that holds "data/..." and "assets/...",
// and prints what the update manifest needs of it: its length and SHA-256.
#include <cstdio>
#include <string>

#include "engine/core/Files.h"
#include "engine/core/ResourcePack.h"
#include "engine/core/ResourcePackWriter.h"
#include "engine/net/Sha256.h"

using namespace hv;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_pack <folder> <pack file>\n"
                             "  the folder holds data/... and assets/..., laid over the game's own\n");
        return 2;
    }
    const std::string folder = argv[1], out = argv[2];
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
    return 0;
}
