#pragma once
// One drawable part of one forest group. The group's plants are kept once, in a
// small record each that all the group's parts share; the batch's instances are
// only the plants each view sees, picked again for every view drawn (a group
// the camera stands in reaches all round it, and a tree behind the camera costs
// its card's vertices as much as one in front). Its bounds stay the whole
// group's, so the distance bands and the detail setting see what they saw when
// every plant drew.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/InstancedBatch.h"

namespace hv {

class ForestBatch : public InstancedBatch {
public:
    // Where one plant stands relative to its batch, its size and turn (a size of
    // 0 for a plant that is not drawn) and its tint at 16 bits a channel.
    struct Plant {
        glm::vec3 at{0.0f};
        float scale = 0.0f, yaw = 0.0f;
        uint16_t tint[3] = {65535, 65535, 65535};
    };
    using Plants = std::vector<Plant>;

    static uint16_t pack_tint(float v);
    static float unpack_tint(uint16_t v) { return float(v) / 65535.0f; }
    // The instance one plant draws as, for a part placed `place` in its model.
    static Instance instance_of(const Plant& p, const glm::mat4& place, bool identity);

    ForestBatch(std::string name, std::shared_ptr<Mesh> mesh, std::shared_ptr<const Plants> plants,
                const glm::mat4& place, bool identity);

    // Every plant as one instance, as the batch stands until a view picks.
    void fill_all();
    // The shared plant `i` changed (taken out): drawn again as it now is.
    void plant_changed(size_t i);
    // Plants in the last view's pick (all of them before any view).
    size_t picked_count() const { return drawn_count(); }

    void prepare_view(const glm::vec3& camera_pos, const glm::mat4& view_proj) override;

    // Far cards thinned with distance: past `from` metres fewer and fewer plants
    // draw, half of them at 1.75 times that and one in four past three times
    // it, each kept or dropped by a hash of the plant alone so the same ones stay
    // from frame to frame; the kept ones grow a little so the hills read as
    // wooded still. Low starts at THIN_FROM; 0 draws every plant.
    static constexpr float THIN_FROM = 200.0f, THIN_HALF = 350.0f, THIN_QUARTER = 600.0f;
    void set_thinning(float from) { _thin_from = from > 0.0f ? from : 0.0f; }
    bool thinning() const { return _thin_from > 0.0f; }
    // The share of plants kept at `distance` when thinning from `from`, and the
    // size the kept ones draw at.
    static float kept_share(float distance, float from);
    static float kept_growth(float share);
    // A plant's fixed place in [0, 1) among its group's: kept while below the share.
    static float rank_of(const Plant& p, size_t i);

private:
    std::shared_ptr<const Plants> _plants;
    glm::mat4 _place{1.0f};
    bool _identity = true;
    // The part's bounds on a plant of size 1: the middle's height and offset
    // and the radius round it.
    glm::vec3 _mid{0.0f};
    float _radius = 0.0f;
    std::vector<uint32_t> _picked, _scratch;
    bool _all = true;
    float _thin_from = 0.0f;
    // Where the camera stood (in the batch's frame) for the last pick that grew
    // any plant; the pick stands while it does not move.
    bool _grown = false;
    glm::vec3 _grown_from{0.0f};
};

} // namespace hv
