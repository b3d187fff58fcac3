#include "engine/core/ResourcePack.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/BinaryData.h"
#include "engine/core/Log.h"

namespace hv {

namespace {

// Reads exactly `size` bytes at `offset`, retrying short reads.
bool read_at(int fd, uint64_t offset, uint64_t size, std::string& out) {
    out.assign(static_cast<size_t>(size), '\0');
    uint64_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, &out[static_cast<size_t>(done)], static_cast<size_t>(size - done),
                            static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            out.clear();
            return false;
        }
        done += static_cast<uint64_t>(n);
    }
    return true;
}

// A path from the table fit for a log line: control bytes shown as '?'.
std::string printable(const std::string& s) {
    std::string out = s.substr(0, 200);
    for (auto& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

} // namespace

ResourcePack::~ResourcePack() {
    if (_fd >= 0) ::close(_fd);
}

bool ResourcePack::valid_path(const std::string& path) {
    if (path.empty() || path.size() > MAX_PATH) return false;
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f || c == '\\' || c == ':') return false;
    std::string norm;
    if (!Vfs::normalize(path, norm) || norm != path) return false;
    // Only files inside the two folders a pack may replace; never the folders themselves.
    return (path.rfind("data/", 0) == 0 && path.size() > 5) || (path.rfind("assets/", 0) == 0 && path.size() > 7);
}

std::unique_ptr<ResourcePack> ResourcePack::open(const std::string& real_path, std::string* error) {
    std::unique_ptr<ResourcePack> pack(new ResourcePack());
    std::string why;
    if (!pack->load(real_path, why)) {
        if (error) *error = why;
        return nullptr;
    }
    if (error) error->clear();
    return pack;
}

bool ResourcePack::mount(Vfs& vfs, const std::string& real_path) {
    std::string why;
    auto pack = open(real_path, &why);
    if (!pack) {
        Log::warning("pack: refused " + real_path + ": " + why);
        return false;
    }
    Log::info(strf("pack: mounted %s (%zu files)", real_path.c_str(), pack->entries().size()));
    vfs.mount(std::move(pack), "");
    return true;
}

bool ResourcePack::load(const std::string& real_path, std::string& error) {
    _path = real_path;
    // O_NONBLOCK: a FIFO in the pack's place must be refused, not waited on.
    _fd = ::open(real_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (_fd < 0) {
        error = std::string("cannot open it (") + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    if (::fstat(_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return false;
    }
    const uint64_t file_size = static_cast<uint64_t>(st.st_size);
    std::string head;
    if (file_size < HEADER_SIZE || !read_at(_fd, 0, HEADER_SIZE, head)) {
        error = "too short for a pack header";
        return false;
    }
    BinaryReader hr(head);
    const std::string magic = hr.bytes(8);
    const uint32_t version = hr.u32();
    const uint32_t count = hr.u32();
    const uint64_t table_size = hr.u64();
    const uint64_t pack_size = hr.u64();
    if (magic != std::string(MAGIC, 8)) {
        error = "not a resource pack";
        return false;
    }
    if (version != VERSION) {
        error = strf("unknown pack version %u", version);
        return false;
    }
    if (pack_size != file_size) {
        error = strf("length is %llu bytes but the header says %llu (cut short or padded)",
                     static_cast<unsigned long long>(file_size), static_cast<unsigned long long>(pack_size));
        return false;
    }
    if (count > MAX_FILES || table_size > MAX_TABLE || table_size > pack_size - HEADER_SIZE ||
        uint64_t(count) * 18 > table_size) {
        error = "file table does not fit the pack";
        return false;
    }
    std::string table;
    if (!read_at(_fd, HEADER_SIZE, table_size, table)) {
        error = "cannot read the file table";
        return false;
    }
    const uint64_t data_start = HEADER_SIZE + table_size;
    BinaryReader tr(table);
    _entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Entry e;
        const uint16_t len = tr.u16();
        e.path = tr.bytes(len);
        e.offset = tr.u64();
        e.size = tr.u64();
        if (!tr.ok()) {
            error = strf("file table ends inside entry %u", i);
            return false;
        }
        if (!valid_path(e.path)) {
            error = "refused path in the file table: \"" + printable(e.path) + "\"";
            return false;
        }
        if (e.offset < data_start || e.offset > pack_size || e.size > pack_size - e.offset) {
            error = "file " + e.path + " lies outside the pack";
            return false;
        }
        if (!_index.emplace(e.path, _entries.size()).second) {
            error = "file " + e.path + " appears twice";
            return false;
        }
        _entries.push_back(std::move(e));
    }
    if (tr.remaining() != 0) {
        error = "file table has trailing bytes";
        return false;
    }
    // No two files may share bytes.
    std::vector<const Entry*> by_offset;
    for (auto& e : _entries)
        if (e.size) by_offset.push_back(&e);
    std::sort(by_offset.begin(), by_offset.end(), [](const Entry* a, const Entry* b) { return a->offset < b->offset; });
    for (size_t i = 1; i < by_offset.size(); ++i) {
        if (by_offset[i]->offset < by_offset[i - 1]->offset + by_offset[i - 1]->size) {
            error = "files " + by_offset[i - 1]->path + " and " + by_offset[i]->path + " overlap";
            return false;
        }
    }
    // Folder index; a name may not be a file and a folder at once.
    for (auto& e : _entries) {
        size_t start = 0;
        std::string folder;
        for (;;) {
            size_t slash = e.path.find('/', start);
            if (slash == std::string::npos) {
                _folders[folder].insert(e.path.substr(start));
                break;
            }
            std::string name = e.path.substr(start, slash - start);
            std::string sub = e.path.substr(0, slash);
            if (_index.count(sub)) {
                error = "path " + sub + " is both a file and a folder";
                return false;
            }
            _folders[folder].insert(name + "/");
            folder = sub;
            start = slash + 1;
        }
    }
    return true;
}

bool ResourcePack::read(const std::string& rel, std::string& out) const {
    out.clear();
    auto it = _index.find(rel);
    if (it == _index.end()) return false;
    const Entry& e = _entries[it->second];
    if (!read_at(_fd, e.offset, e.size, out)) {
        Log::error("pack: cannot read " + rel + " from " + _path);
        return false;
    }
    return true;
}

bool ResourcePack::exists(const std::string& rel) const {
    return _index.count(rel) > 0 || (!rel.empty() && _folders.count(rel) > 0);
}

long long ResourcePack::size(const std::string& rel) const {
    auto it = _index.find(rel);
    return it == _index.end() ? -1 : static_cast<long long>(_entries[it->second].size);
}

std::vector<std::string> ResourcePack::list(const std::string& rel) const {
    auto it = _folders.find(rel);
    if (it == _folders.end()) return {};
    return std::vector<std::string>(it->second.begin(), it->second.end());
}

} // namespace hv
