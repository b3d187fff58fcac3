#pragma once
// Shared helpers of the people tests: the baked assets folder mounted as the
// game sees it, character models by id, and small clip fixtures.
#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Files.h"
#include "engine/core/Vfs.h"
#include "engine/render/Model.h"
#include "game/people/ClipFile.h"

namespace hvtest {

inline std::string people_assets_dir() {
    const char* env = std::getenv("HILLVANE_ASSETS_DIR");
    if (env && *env) return env;
    return hv::Files::join(HV_BUILD_DIR, "assets");
}

inline std::shared_ptr<hv::Model> character_model(const std::string& id) {
    std::string bytes;
    if (!hv::Files::read(hv::Files::join(people_assets_dir(), "characters/" + id + ".glb"), bytes)) return nullptr;
    return hv::Model::from_glb(bytes, id);
}

// The baked assets mounted at "assets" for the life of the object.
class MountedAssets {
public:
    MountedAssets() : _dir(people_assets_dir()) { _ok = hv::Vfs::main().mount_dir(_dir, "assets"); }
    ~MountedAssets() {
        if (_ok) hv::Vfs::main().unmount(_dir);
    }
    bool ok() const { return _ok && hv::Files::exists(hv::Files::join(_dir, "characters/arjun.glb")); }

private:
    std::string _dir;
    bool _ok = false;
};

// A clip of `keys` frames on two bones whose first bone turns about y by
// `step` radians per frame and whose hips rise by 0.1 per frame.
inline hv::ClipData turning_clip(int keys, bool loop, float step = 0.4f) {
    hv::ClipData c;
    c.n = keys;
    c.loop = loop;
    c.bones = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"pelvis", "head"});
    for (int f = 0; f < keys; ++f) {
        glm::quat q = glm::angleAxis(step * float(f), glm::vec3(0, 1, 0));
        c.rot.insert(c.rot.end(), {q.x, q.y, q.z, q.w, 0.0f, 0.0f, 0.0f, 1.0f});
        c.hips.insert(c.hips.end(), {0.0f, 1.0f + 0.1f * float(f), 0.0f});
    }
    return c;
}

} // namespace hvtest
