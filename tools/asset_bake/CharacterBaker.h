#pragma once
// Characters: one skeleton facing +z with the rig's bone names (rest rotations
// all identity, so every character shares them), rigidly skinned low-poly
// meshes named as the rig and the outfits look for them. Other characters come
// from the same generator with another look.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "GlbWriter.h"

namespace hv {

struct CharacterLook {
    std::string id = "arjun";
    float stature = 1.0f;   // uniform scale of the skeleton
    float shoulders = 1.0f; // width of the shoulders and chest
    float girth = 1.0f;     // depth and width of the belly and hips
    float head = 1.0f;      // head size
    glm::vec3 skin{0.62f, 0.42f, 0.3f};
    glm::vec3 hair{0.05f, 0.04f, 0.035f};
    glm::vec3 iris{0.2f, 0.12f, 0.06f};
    glm::vec3 shirt{0.85f, 0.55f, 0.12f};
    glm::vec3 shirt_trim{0.55f, 0.3f, 0.08f};
    glm::vec3 trousers{0.16f, 0.2f, 0.3f};
    glm::vec3 shoes{0.22f, 0.13f, 0.08f};
    int hair_style = 0; // 0 short side parting, 1 long tied back
};

struct CharacterBone {
    std::string name;
    int parent = -1;
    glm::vec3 pos{0.0f}; // rest position in skeleton space
};

class CharacterBaker {
public:
    static CharacterLook arjun();
    // Every character of the game: Arjun, the other playable ones and the two children.
    static std::vector<CharacterLook> cast();
    // The skeleton of a look, parents before children.
    static std::vector<CharacterBone> skeleton(const CharacterLook& look);
    static bool build(const CharacterLook& look, GlbWriter& out);
    // The jacket shells made for one body, skinned to its skeleton by bone name:
    // "Jacket" with sleeves and "Vest" without, each a little outside the shirt.
    static bool build_shells(const CharacterLook& look, GlbWriter& out);
    static constexpr float SHELL_THICK = 0.0125f;
};

} // namespace hv
