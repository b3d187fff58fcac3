// bake_impostors: draws the forest's card composites with the game's renderer
// and writes their side and top pictures.
//   bake_impostors --assets DIR [--out DIR]
// DIR holds polyhaven/ (the models); the pictures go to OUT (default DIR/nature).
// Exit 0 after "IMPOSTOR DONE"; 1 naming the job on a model that does not load,
// a picture that cannot be written or no GL; 2 on bad arguments. Needs a display
// (tests/run_xvfb.sh gives it one).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ImpostorBake.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Node3D.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/Model.h"

using namespace hv;

namespace {

// Far away and narrow, all but orthographic: forty frame heights off (the
// renderer keeps a field of view of at least 0.01 rad).
constexpr float DIST_FRAMES = 40.0f;

Image shot(GlRenderer& r, Node3D& world, int w, int h, const glm::vec3& bg) {
    r.set_screen_size({w, h});
    r.main_view().size = {w, h};
    r.main_view().world = &world;
    r.main_view().environment.background = Environment::Background::COLOR;
    r.main_view().environment.clear_color = bg;
    Image img;
    for (int i = 0; i < 7; ++i) {
        if (i == 6) r.request_screenshot([&](const Image& s) { img = s; });
        r.draw_frame();
    }
    return img;
}

// The picture over black and over white: where the two agree the model covers
// the pixel; where they differ by the whole range nothing does.
Image with_alpha(const Image& black, const Image& white) {
    Image out;
    if (black.empty() || white.empty() || black.width != white.width || black.height != white.height) return out;
    out.create(black.width, black.height, {0, 0, 0, 0});
    for (int y = 0; y < black.height; ++y)
        for (int x = 0; x < black.width; ++x) {
            const glm::ivec4 b(black.pixel(x, y)), wv(white.pixel(x, y));
            const int diff = std::max({wv.r - b.r, wv.g - b.g, wv.b - b.b, 0});
            const int a = 255 - std::min(diff, 255);
            if (a < 8) continue;
            auto un = [&](int c) { return uint8_t(std::min(255, c * 255 / a)); };
            out.set_pixel(x, y, {un(b.r), un(b.g), un(b.b), uint8_t(a)});
        }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::string assets, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--assets"))
            assets = argv[i + 1];
        else if (!std::strcmp(argv[i], "--out"))
            out = argv[i + 1];
    }
    if (assets.empty()) {
        std::fprintf(stderr, "usage: bake_impostors --assets DIR [--out DIR]\n");
        return 2;
    }
    if (out.empty()) out = Files::join(assets, "nature");
    const std::string poly = Files::join(assets, "polyhaven");
    // Every model first, before any window opens: a missing one names its job.
    std::vector<ImpostorBake::Loaded> loaded;
    for (const ImpostorBake::Job& job : ImpostorBake::jobs()) {
        ImpostorBake::Loaded l;
        std::string error;
        if (!ImpostorBake::load(job, poly, l, error)) {
            std::fprintf(stderr, "bake_impostors: %s\n", error.c_str());
            return 1;
        }
        loaded.push_back(l);
    }
    SdlPlatform platform;
    WindowConfig wc;
    wc.width = 1024;
    wc.height = 1024;
    wc.hidden = true;
    wc.vsync = false;
    GlRenderer r;
    if (!platform.init(wc) || !r.init()) {
        std::fprintf(stderr, "bake_impostors: no GL display for job %s\n", ImpostorBake::jobs()[0].name.c_str());
        return 1;
    }
    Files::make_dirs(out);
    for (size_t j = 0; j < loaded.size(); ++j) {
        const ImpostorBake::Job& job = ImpostorBake::jobs()[j];
        const ImpostorBake::Loaded& l = loaded[j];
        const float H = l.hi.y;
        const float W = 2.0f * std::max({std::abs(l.lo.x), std::abs(l.hi.x), std::abs(l.lo.z), std::abs(l.hi.z)});
        const ImpostorBake::Frame f = ImpostorBake::side_frame(W, H);
        Node3D world("Card");
        for (size_t k = 0; k < l.models.size(); ++k) {
            auto n = l.models[k]->instantiate();
            auto* n3 = dynamic_cast<Node3D*>(n.get());
            if (n3) {
                n3->set_rotation_euler({0.0f, glm::radians(job.layers[k].turn_deg), 0.0f});
                n3->set_scale(glm::vec3(job.layers[k].scale));
            }
            world.add_child(std::move(n));
        }
        auto* sun = world.add<Light>("Sun", Light::Type::DIRECTIONAL);
        sun->set_rotation_euler({glm::radians(-55.0f), glm::radians(25.0f), 0.0f});
        sun->energy = 0.25f;
        sun->shadows = false;
        r.main_view().environment.ambient_color = glm::vec3(1.0f);
        r.main_view().environment.ambient_energy = 0.92f;
        r.main_view().environment.tonemap_aces = false;
        r.main_view().environment.fog_enabled = false;
        auto* cam = world.add<Camera>("Cam");
        const float DIST = DIST_FRAMES * std::max(f.m_h, W);
        cam->near = DIST * 0.5f;
        cam->far = DIST * 1.5f;
        cam->fov = 2.0f * std::atan(f.m_h * 0.5f / DIST);
        cam->set_position({0.0f, f.m_h * 0.5f, DIST});
        r.main_view().camera = cam;
        const Image side = ImpostorBake::halve(with_alpha(shot(r, world, f.px_w, f.px_h, glm::vec3(0.0f)),
                                                          shot(r, world, f.px_w, f.px_h, glm::vec3(1.0f))));
        const std::string side_path = Files::join(out, "card_" + job.name + ".png");
        if (side.empty() || !side.save_png(side_path)) {
            std::fprintf(stderr, "bake_impostors: job %s: cannot write %s\n", job.name.c_str(), side_path.c_str());
            return 1;
        }
        std::printf("IMPOSTOR %s size_m %.2f x %.2f px %dx%d\n", job.name.c_str(), f.m_w, f.m_h, side.width,
                    side.height);
        cam->fov = 2.0f * std::atan(W * 0.5f / DIST);
        cam->set_position({0.0f, H + DIST, 0.0f});
        cam->set_rotation_euler({glm::radians(-90.0f), 0.0f, 0.0f});
        sun->set_rotation_euler({glm::radians(-80.0f), glm::radians(25.0f), 0.0f});
        const Image top = ImpostorBake::halve(
            with_alpha(shot(r, world, 512, 512, glm::vec3(0.0f)), shot(r, world, 512, 512, glm::vec3(1.0f))));
        const std::string top_path = Files::join(out, "card_" + job.name + "_top.png");
        if (top.empty() || !top.save_png(top_path)) {
            std::fprintf(stderr, "bake_impostors: job %s: cannot write %s\n", job.name.c_str(), top_path.c_str());
            return 1;
        }
    }
    std::printf("IMPOSTOR DONE\n");
    return 0;
}
