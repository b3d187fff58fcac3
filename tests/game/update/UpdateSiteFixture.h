#pragma once
// An update site on a loopback HTTP server: a signed manifest and the packs it
// names, served from a route table the test fills, with a key pair of its own.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/ResourcePackWriter.h"
#include "engine/core/UserDir.h"
#include "engine/core/Vfs.h"
#include "engine/net/ManifestSigner.h"
#include "engine/net/Sha256.h"
#include "game/update/Updater.h"
#include "support/LoopbackHttpServer.h"

namespace hvtest {

class UpdateSite {
public:
    using Reply = LoopbackHttpServer::Reply;

    UpdateSite() : server([this](const LoopbackHttpServer::Request& r) { return answer(r); }) {
        EXPECT_TRUE(hv::ManifestSigner::make_key(seed, public_key));
    }

    void route(const std::string& file, Reply r) {
        std::lock_guard<std::mutex> lock(_mutex);
        _routes[file] = std::move(r);
    }
    void serve(const std::string& file, const std::string& body) {
        Reply r;
        r.body = body;
        route(file, r);
    }
    // The manifest body signed with the site's key (or another seed).
    void manifest(const hv::json& body, const std::string& with_seed = "") {
        serve("version.json", hv::ManifestSigner::sign(hv::Json::dump(body), with_seed.empty() ? seed : with_seed));
    }
    std::string manifest_url() const { return server.url("/hillvane/update/version.json"); }
    int hits(const std::string& file) const {
        int n = 0;
        for (const auto& r : server.requests())
            if (r.target.find("/hillvane/update/" + file) == 0) ++n;
        return n;
    }
    std::string last_target(const std::string& file) const {
        std::string t;
        for (const auto& r : server.requests())
            if (r.target.find("/hillvane/update/" + file) == 0) t = r.target;
        return t;
    }

    std::string seed, public_key;
    LoopbackHttpServer server;

private:
    Reply answer(const LoopbackHttpServer::Request& r) {
        std::string path = r.target.substr(0, r.target.find('?'));
        const std::string prefix = "/hillvane/update/";
        std::lock_guard<std::mutex> lock(_mutex);
        if (path.rfind(prefix, 0) == 0) {
            auto it = _routes.find(path.substr(prefix.size()));
            if (it != _routes.end()) return it->second;
        }
        Reply missing;
        missing.status = 404;
        missing.body = "missing";
        return missing;
    }
    mutable std::mutex _mutex;
    std::map<std::string, Reply> _routes;
};

inline std::string build_json(long long build, const std::string& version, const std::string& base) {
    return hv::strf("{\"build\": %lld, \"version\": \"%s\", \"base\": \"%s\"}", build, version.c_str(), base.c_str());
}

// A pack's bytes: its own build record and one file that only it holds.
inline std::string pack_bytes(long long build, const std::string& base, size_t padding = 0) {
    TempDir dir;
    hv::ResourcePackWriter w;
    EXPECT_TRUE(w.add_bytes("data/build.json", build_json(build, "2.0", base)));
    EXPECT_TRUE(w.add_bytes("data/shared.txt", "pack"));
    EXPECT_TRUE(w.add_bytes("data/only_in_pack.txt", "new"));
    if (padding) {
        std::string noise(padding, '\0');
        uint32_t s = 12345;
        for (char& c : noise) {
            s = s * 1103515245u + 12345u;
            c = static_cast<char>(s >> 24);
        }
        EXPECT_TRUE(w.add_bytes("assets/padding.bin", noise));
    }
    const std::string path = dir.file("p.pck");
    EXPECT_TRUE(w.write(path));
    std::string bytes;
    EXPECT_TRUE(hv::Files::read(path, bytes));
    return bytes;
}

// Moves an updater on in real time (curl runs for real) until `done` holds; false
// on a hang, or when a short `max_sec` given to let time pass runs out.
inline bool pump(hv::Updater& u, const std::function<bool()>& done, double max_sec = HANG_SEC, double dt = 0.02) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_sec);
    while (std::chrono::steady_clock::now() < until) {
        u.process(dt);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

} // namespace hvtest
