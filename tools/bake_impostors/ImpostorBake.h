#pragma once
// The impostor card bake: each tree composite of the forest's card kinds drawn
// from its models into a side picture and a top picture with a transparent
// background (assets/nature/card_<job>.png and card_<job>_top.png).
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Image.h"

namespace hv {

class Model;

class ImpostorBake {
public:
    struct Layer {
        std::string model;
        float turn_deg = 0, scale = 1;
    };
    struct Job {
        std::string name;
        std::vector<Layer> layers;
    };
    static const std::vector<Job>& jobs();

    // The side picture's frame: its size in pixels and in metres. A crown wider
    // than the tree is tall gets a frame as wide as the crown (the picture then
    // shorter than 1024), so nothing of it is cut off.
    struct Frame {
        int px_w = 0, px_h = 0;
        float m_w = 0, m_h = 0;
    };
    static Frame side_frame(float crown_w, float height);

    // The cards are seen from tens of metres off, so a picture is drawn at
    // twice the size it is kept at and each 2 x 2 block averaged into one
    // pixel: alpha the block's mean, colour weighted by alpha so the clear
    // background never darkens a leaf's edge. Odd last rows and columns go.
    static Image halve(const Image& img);

    struct Loaded {
        std::vector<std::shared_ptr<Model>> models; // one per layer
        glm::vec3 lo{0.0f}, hi{0.0f};
    };
    // Loads a job's models from `polyhaven_dir` and measures its bounds; false
    // with a message naming the job and the file on the first one that fails.
    static bool load(const Job& job, const std::string& polyhaven_dir, Loaded& out, std::string& error);
};

} // namespace hv
