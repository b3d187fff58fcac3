#pragma once
// Small worlds written to a scratch data folder and mounted where the game looks
// for its data, so the loaders run exactly as they do on the baked files.
#include <functional>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "engine/core/BinaryData.h"
#include "engine/core/Json.h"
#include "engine/core/Vfs.h"
#include "game/terrain/TerrainData.h"

namespace hvtest {

class DataFolder {
public:
    DataFolder() { hv::Vfs::main().mount_dir(_dir.path(), "data"); }
    ~DataFolder() { hv::Vfs::main().unmount(_dir.path()); }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;
    bool write(const std::string& name, const std::string& bytes) const { return _dir.write(name, bytes); }
    bool remove(const std::string& name) const { return hv::Files::remove(_dir.file(name)); }

private:
    TempDir _dir;
};

// Grid bytes with sample (c, r) = h(c, r).
inline std::string grid_bytes(const std::function<float(int, int)>& h, size_t samples = 901u * 901u) {
    hv::BinaryWriter w;
    for (size_t i = 0; i < samples; ++i)
        w.f32(h(static_cast<int>(i % 901), static_cast<int>(i / 901)));
    return w.data();
}

struct Sec {
    float cx, cz, tx, tz, hwl, hwr, cy, el, er, dist, radius;
};

inline std::string sections_bytes(const std::vector<Sec>& secs) {
    hv::BinaryWriter w;
    for (const Sec& s : secs)
        for (float v : {s.cx, s.cz, s.tx, s.tz, s.hwl, s.hwr, s.cy, s.el, s.er, s.dist, s.radius})
            w.f32(v);
    return w.data();
}

// A straight road along +x from (x0, z): n sections every `step` metres, rising by `grade`.
inline std::vector<Sec> straight(float x0, float z, int n, float y0, float grade = 0.0f, float step = 4.0f) {
    std::vector<Sec> out;
    for (int i = 0; i < n; ++i)
        out.push_back({x0 + step * i, z, 1, 0, 3.5f, 3.5f, y0 + grade * step * i, 0, 0, step * i, 10000});
    return out;
}

inline hv::json surface_meta(const std::vector<std::pair<int, int>>& ranges) {
    hv::json roads = hv::json::array();
    const char* names[] = {"main", "mall"};
    for (size_t i = 0; i < ranges.size(); ++i)
        roads.push_back({{"name", i < 2 ? names[i] : "other"},
                         {"start", ranges[i].first},
                         {"count", ranges[i].second},
                         {"width", 7.0}});
    return {{"cut", 8.5}, {"shoulder", 1.6}, {"step", 4.0}, {"roads", roads}};
}

// Writes and loads a flat grid at `ground` and the given road bake.
inline bool load_world(hv::TerrainData& t, const DataFolder& data, float ground, const std::vector<Sec>& secs,
                       const hv::json& meta) {
    data.write("heights.bin", grid_bytes([ground](int, int) { return ground; }));
    data.write("road_surface.json", hv::Json::dump(meta));
    data.write("road_surface.bin", sections_bytes(secs));
    return t.load_heights("data/heights.bin") && t.load_road_surface("data/road_surface.json", "data/road_surface.bin");
}

} // namespace hvtest
