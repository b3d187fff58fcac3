#include "engine/core/ResourcePackWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/BinaryData.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/ResourcePack.h"

namespace hv {

namespace {

bool write_all(int fd, const char* p, size_t n) {
    while (n) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

} // namespace

bool ResourcePackWriter::add(Item item) {
    if (!ResourcePack::valid_path(item.path)) {
        _error = "a pack cannot hold the path \"" + item.path + "\" (only data/... and assets/...)";
        return false;
    }
    for (auto& it : _items)
        if (it.path == item.path) {
            _error = "the path " + item.path + " was added twice";
            return false;
        }
    _items.push_back(std::move(item));
    return true;
}

bool ResourcePackWriter::add_bytes(const std::string& path, const std::string& bytes) {
    Item it;
    it.path = path;
    it.bytes = bytes;
    it.size = bytes.size();
    return add(std::move(it));
}

bool ResourcePackWriter::add_file(const std::string& path, const std::string& real_path) {
    struct stat st {};
    if (::stat(real_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        _error = "cannot read the file " + real_path;
        return false;
    }
    Item it;
    it.path = path;
    it.real_path = real_path;
    it.size = static_cast<uint64_t>(st.st_size);
    return add(std::move(it));
}

bool ResourcePackWriter::walk(const std::string& real_dir, const std::string& rel) {
    for (auto& name : Files::list(real_dir)) {
        std::string full = Files::join(real_dir, name);
        std::string sub = rel.empty() ? name : rel + "/" + name;
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            Log::warning("pack: skipped the link " + full);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!walk(full, sub)) return false;
        } else if (S_ISREG(st.st_mode)) {
            if (!add_file(sub, full)) return false;
        }
    }
    return true;
}

bool ResourcePackWriter::add_folder(const std::string& real_dir) {
    if (!Files::is_dir(real_dir)) {
        _error = "no folder " + real_dir;
        return false;
    }
    return walk(real_dir, "");
}

bool ResourcePackWriter::write(const std::string& out_path) {
    _written = 0;
    // Sorted, so the same folder always gives the same bytes.
    std::sort(_items.begin(), _items.end(), [](const Item& a, const Item& b) { return a.path < b.path; });
    uint64_t table_size = 0;
    for (auto& it : _items)
        table_size += 2 + it.path.size() + 16;
    const uint64_t data_start = ResourcePack::HEADER_SIZE + table_size;
    uint64_t total = data_start;
    BinaryWriter table;
    for (auto& it : _items) {
        table.u16(static_cast<uint16_t>(it.path.size()));
        table.raw(it.path);
        table.put<uint64_t>(total);
        table.put<uint64_t>(it.size);
        total += it.size;
    }
    BinaryWriter head;
    head.raw(std::string(ResourcePack::MAGIC, 8));
    head.u32(ResourcePack::VERSION);
    head.u32(static_cast<uint32_t>(_items.size()));
    head.put<uint64_t>(table_size);
    head.put<uint64_t>(total);

    const std::string tmp = out_path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        _error = "cannot write " + tmp + " (" + std::strerror(errno) + ")";
        return false;
    }
    bool ok = write_all(fd, head.data().data(), head.data().size()) &&
              write_all(fd, table.data().data(), table.data().size());
    std::vector<char> buf(1 << 16);
    for (size_t i = 0; ok && i < _items.size(); ++i) {
        const Item& it = _items[i];
        if (it.real_path.empty()) {
            ok = write_all(fd, it.bytes.data(), it.bytes.size());
            continue;
        }
        int in = ::open(it.real_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            _error = "cannot read the file " + it.real_path;
            ok = false;
            break;
        }
        uint64_t copied = 0;
        ssize_t n;
        while (ok && (n = ::read(in, buf.data(), buf.size())) != 0) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || copied + static_cast<uint64_t>(n) > it.size) break;
            ok = write_all(fd, buf.data(), static_cast<size_t>(n));
            copied += static_cast<uint64_t>(n);
        }
        ::close(in);
        if (ok && copied != it.size) {
            _error = "the file " + it.real_path + " changed while it was packed";
            ok = false;
        }
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmp.c_str(), out_path.c_str()) != 0) ok = false;
    if (!ok) {
        if (_error.empty()) _error = "cannot write " + out_path + " (" + std::strerror(errno) + ")";
        ::unlink(tmp.c_str());
        return false;
    }
    _written = total;
    return true;
}

} // namespace hv
