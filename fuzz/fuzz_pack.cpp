// A resource pack: opened from a real file (packs are read by descriptor), then
// every file in it read and every folder listed, as the game's file system does.
#include <fcntl.h>
#include <unistd.h>

#include "FuzzSupport.h"
#include "engine/core/Files.h"
#include "engine/core/ResourcePack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hvfuzz::quiet_start();
    static const std::string path = std::string(std::getenv("HILLVANE_USER_DIR")) + "/fuzz.pck";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    std::string why;
    auto pack = hv::ResourcePack::open(path, &why);
    if (!pack) return 0;
    std::string out;
    for (const auto& e : pack->entries()) {
        if (!pack->read(e.path, out) || out.size() != e.size) __builtin_trap();
        (void)pack->size(e.path);
    }
    (void)pack->list("");
    (void)pack->list("data");
    (void)pack->list("assets");
    return 0;
}
