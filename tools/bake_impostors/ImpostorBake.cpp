/*
 * Supplies the data and measurements for drawing tree cards, while the drawing itself is left to
 * the caller. The job table says which models make up each composite, and load reads them and
 * returns their joint bounds. The caller turns those bounds into a crown width and height for
 * side_frame, draws at that size, and passes the picture to halve. Nothing is kept between calls
 * except the constant job table.
 */
#include "ImpostorBake.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Files.h"
#include "engine/render/Mesh.h"
#include "engine/render/Model.h"

namespace hv {

// Order matters: the bake's main pairs entry j here with the j-th loaded result. Each layer is a
// model file, a turn in degrees about the vertical and a uniform scale.
const std::vector<ImpostorBake::Job>& ImpostorBake::jobs() {
    static const std::vector<Job> j = {
        {"conifer_a",
         {{"fir_medium_hero.glb", 0, 1.0f},
          {"fir_medium_hero.glb", 50, 0.97f},
          {"fir_medium_hero.glb", 105, 1.0f},
          {"fir_medium_hero.glb", 160, 0.95f},
          {"fir_medium_hero.glb", 215, 1.0f},
          {"fir_medium_hero.glb", 275, 0.96f},
          {"fir_medium.glb", 20, 0.9f},
          {"fir_medium.glb", 140, 0.86f},
          {"fir_medium.glb", 250, 0.82f}}},
        {"conifer_b",
         {{"fir_medium.glb", 0, 1.0f},
          {"fir_medium.glb", 60, 0.95f},
          {"fir_medium.glb", 125, 1.0f},
          {"fir_medium.glb", 190, 0.93f},
          {"fir_medium.glb", 250, 0.98f},
          {"fir_medium.glb", 310, 0.9f},
          {"fir_medium_hero.glb", 30, 0.8f},
          {"fir_medium_hero.glb", 200, 0.74f}}},
        {"broadleaf_a",
         {{"island_tree.glb", 0, 1.0f},
          {"island_tree.glb", 95, 0.96f},
          {"island_tree.glb", 185, 1.0f},
          {"island_tree.glb", 265, 0.93f}}},
        {"broadleaf_b",
         {{"island_tree.glb", 40, 1.0f}, {"island_tree.glb", 150, 0.9f}, {"island_tree.glb", 230, 0.97f}}},
        {"bush",
         {{"fir_sapling.glb", 0, 1.0f},
          {"fir_sapling.glb", 70, 0.9f},
          {"fir_sapling.glb", 140, 1.0f},
          {"fir_sapling.glb", 215, 0.85f},
          {"fir_sapling.glb", 290, 0.95f}}},
    };
    return j;
}

ImpostorBake::Frame ImpostorBake::side_frame(float crown_w, float height) {
    Frame f;
    // Written as negated comparisons so that NaN is refused too; the frame then stays 0 x 0.
    if (!(height > 0.0f) || !(crown_w > 0.0f)) return f;
    if (crown_w <= height) {
        // Rounds to a multiple of 4, so the halved picture still has even sides. Crown 5 and
        // height 7 give 731.4, hence 732 pixels.
        const int w = int(std::lround(1024.0 * crown_w / height / 4.0)) * 4;
        f.px_w = std::clamp(w, 64, 1024);
        f.px_h = 1024;
        f.m_h = height;
        // Metres are derived again from the final pixels to keep them square: crown 1 and height
        // 20 clamp to 64 pixels, so the frame spans 1.25, not 1.
        f.m_w = height * float(f.px_w) / 1024.0f;
    } else {
        // Broad crown: the frame spans the crown, the picture keeps square pixels.
        f.px_w = 1024;
        const int h = int(std::lround(1024.0 * height / crown_w / 4.0)) * 4;
        f.px_h = std::clamp(h, 64, 1024);
        f.m_w = crown_w;
        f.m_h = crown_w * float(f.px_h) / 1024.0f;
    }
    return f;
}

Image ImpostorBake::halve(const Image& img) {
    Image out;
    if (img.empty() || img.width < 2 || img.height < 2) return out;
    out.create(img.width / 2, img.height / 2, {0, 0, 0, 0});
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            glm::ivec3 rgb(0);
            int alpha = 0;
            for (int k = 0; k < 4; ++k) {
                // k counts through the block: its low bit steps x, its high bit y.
                const glm::ivec4 p(img.pixel(2 * x + (k & 1), 2 * y + (k >> 1)));
                rgb += glm::ivec3(p) * p.a;
                alpha += p.a;
            }
            // A wholly clear block keeps the clear pixel from create, and the division below never
            // sees zero.
            if (alpha == 0) continue;
            // Adding half the divisor rounds to nearest. One opaque pixel of red 200 beside three
            // clear ones stays 200, with alpha 64.
            const glm::ivec3 c = (rgb + alpha / 2) / alpha;
            out.set_pixel(x, y, {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), uint8_t((alpha + 2) / 4)});
        }
    return out;
}

// Models are appended in layer order, which the caller relies on to match each with its turn and
// scale. After a failure, out may hold the models loaded so far.
bool ImpostorBake::load(const Job& job, const std::string& polyhaven_dir, Loaded& out, std::string& error) {
    out = Loaded();
    bool any = false;
    for (const Layer& l : job.layers) {
        const std::string path = Files::join(polyhaven_dir, l.model);
        std::string bytes;
        std::shared_ptr<Model> m;
        if (Files::read(path, bytes)) m = Model::from_glb(bytes, path);
        if (!m) {
            error = "job " + job.name + ": model " + l.model + " does not load";
            return false;
        }
        out.models.push_back(m);
        // Must match the turn and scale the caller gives the instantiated model, or the frame
        // would not fit what is drawn.
        const glm::mat4 layer = glm::rotate(glm::mat4(1.0f), glm::radians(l.turn_deg), glm::vec3(0, 1, 0)) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(l.scale));
        const auto& nodes = m->nodes();
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].mesh < 0 || size_t(nodes[i].mesh) >= m->meshes().size()) continue;
            glm::mat4 g(1.0f);
            std::vector<size_t> chain;
            // Collects the node and its ancestors up to the root; the size limit ends the walk
            // should the parent links form a loop.
            for (int c = int(i); c >= 0 && c < int(nodes.size()) && chain.size() <= nodes.size();
                 c = nodes[size_t(c)].parent)
                chain.push_back(size_t(c));
            // The root was pushed last, so going backwards multiplies parents before children.
            for (auto c = chain.rbegin(); c != chain.rend(); ++c)
                g = g * nodes[*c].local;
            for (const auto& mesh : m->meshes()[size_t(nodes[i].mesh)])
                for (const glm::vec3& p : mesh->positions) {
                    const glm::vec3 q = glm::vec3(layer * g * glm::vec4(p, 1.0f));
                    // The first point replaces the zero bounds; otherwise the origin would always
                    // count as part of the model.
                    out.lo = any ? glm::min(out.lo, q) : q;
                    out.hi = any ? glm::max(out.hi, q) : q;
                    any = true;
                }
        }
    }
    if (!any) {
        error = "job " + job.name + ": its models hold no geometry";
        return false;
    }
    return true;
}

} // namespace hv
