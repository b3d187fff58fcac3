/*
 * Builds skinned low-poly people from a CharacterLook, plus a jacket and a vest that fit over
 * them. make_skeleton() turns the look into named bones at absolute rest positions, and build(),
 * build_shells() and skeleton() all start from it, so bone order agrees between them for any look.
 * Geometry is modelled in place around the resting skeleton, arms straight out to the sides, and
 * each piece follows one joint. The mesh builders carry the current joint, material and palette
 * cell as state, so these must be set before the shapes they apply to.
 */
#include "CharacterBaker.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "BakeImage.h"
#include "engine/core/Rng.h"

namespace hv {

namespace {

using glm::vec3;
constexpr float TAU = 6.28318530718f;

// Bones in parent-first order with a name lookup beside them. Positions are absolute in model
// space, not relative to the parent.
struct Skel {
    std::vector<CharacterBone> bones;
    std::map<std::string, int> index;
    // The parent must have been added already, or index.at throws; an empty parent makes a root
    // with -1. Repeating a name would append a second bone and point the lookup at the newer one.
    int add(const std::string& name, const std::string& parent, const vec3& pos) {
        int p = parent.empty() ? -1 : index.at(parent);
        bones.push_back({name, p, pos});
        index[name] = int(bones.size() - 1);
        return int(bones.size() - 1);
    }
    // The reference points into the vector, so a later add() may invalidate it. An unknown name
    // throws.
    const vec3& at(const std::string& n) const { return bones[size_t(index.at(n))].pos; }
    int id(const std::string& n) const { return index.at(n); }
};

// Gives 60 bones: six along the middle and 27 on each side. The numbers are for a stature of 1,
// with the soles on y = 0.
Skel make_skeleton(const CharacterLook& l) {
    Skel s;
    const float k = l.stature;
    // Every position goes through here, so stature scales the whole skeleton evenly about the
    // origin on the ground.
    auto P = [&](float x, float y, float z) { return vec3(x, y, z) * k; };
    s.add("pelvis", "", P(0, 0.95f, 0));
    s.add("spine_01", "pelvis", P(0, 1.04f, -0.005f));
    s.add("spine_02", "spine_01", P(0, 1.14f, -0.01f));
    s.add("spine_03", "spine_02", P(0, 1.225f, -0.01f));
    s.add("neck_01", "spine_03", P(0, 1.545f, -0.015f));
    s.add("head", "neck_01", P(0, 1.62f, 0.0f));
    // Shoulder width moves the arm outward as a whole and leaves its length alone.
    const float sw = l.shoulders;
    for (int side = 0; side < 2; ++side) {
        // The person faces +z, so the left side is +x.
        const float sx = side == 0 ? 1.0f : -1.0f;
        const std::string sfx = side == 0 ? "_l" : "_r";
        auto X = [&](float x, float y, float z) { return P(sx * x, y, z); };
        s.add("clavicle" + sfx, "spine_03", X(0.035f * sw, 1.48f, 0.0f));
        s.add("upperarm" + sfx, "clavicle" + sfx, X(0.185f * sw, 1.47f, -0.02f));
        // Elbow and wrist are measured from the shoulder: with shoulders at 1.15, ux is 0.213, the
        // elbow lies at 0.503 and the wrist at 0.773, before stature.
        float ux = 0.185f * sw;
        s.add("lowerarm" + sfx, "upperarm" + sfx, X(ux + 0.29f, 1.47f, -0.03f));
        s.add("hand" + sfx, "lowerarm" + sfx, X(ux + 0.56f, 1.47f, -0.02f));
        float hx = ux + 0.56f;
        struct Finger {
            const char* name;
            float z, base, len;
        };
        const Finger fingers[] = {{"index", 0.024f, 0.09f, 0.038f},
                                  {"middle", 0.002f, 0.094f, 0.042f},
                                  {"ring", -0.02f, 0.09f, 0.038f},
                                  {"pinky", -0.04f, 0.082f, 0.03f}};
        for (const auto& f : fingers) {
            std::string parent = "hand" + sfx;
            for (int j = 1; j <= 4; ++j) {
                std::string n = std::string(f.name) + "_0" + std::to_string(j) + sfx;
                // The 0.8 shortens the whole offset of the fourth joint, not just its last step.
                // For the index finger the offsets past the base are 0, 0.038, 0.076 and 0.0912,
                // so the end segment is 0.0152 long.
                float x = hx + f.base + f.len * float(j - 1) * (j == 4 ? 0.8f : 1.0f);
                // Finger z values are relative to the wrist, which lies at z = -0.02.
                s.add(n, parent, X(x, 1.47f, f.z - 0.02f));
                parent = n;
            }
        }
        std::string parent = "hand" + sfx;
        // Unlike the fingers' z, these are full coordinates for the +x side; X mirrors them for
        // the other hand.
        const vec3 thumb[3] = {vec3(hx + 0.025f, 1.455f, 0.015f), vec3(hx + 0.055f, 1.45f, 0.045f),
                               vec3(hx + 0.08f, 1.45f, 0.06f)};
        for (int j = 1; j <= 3; ++j) {
            std::string n = "thumb_0" + std::to_string(j) + sfx;
            s.add(n, parent, X(thumb[j - 1].x, thumb[j - 1].y, thumb[j - 1].z));
            parent = n;
        }
        // Girth sets the legs further apart as well as widening the waist: 1.2 puts the hips at
        // 0.114 instead of 0.095.
        const float lx = 0.095f * l.girth;
        s.add("thigh" + sfx, "pelvis", X(lx, 0.91f, 0.0f));
        s.add("calf" + sfx, "thigh" + sfx, X(lx + 0.005f, 0.5f, 0.012f));
        s.add("foot" + sfx, "calf" + sfx, X(lx + 0.005f, 0.085f, -0.02f));
        s.add("ball" + sfx, "foot" + sfx, X(lx + 0.005f, 0.025f, 0.11f));
    }
    return s;
}

// A rounded-box ring around the vertical through (0, y, cz), counter-clockwise
// seen from above as lofts expect for rings stacked upward. `r` holds the half
// width, the depth in front and the depth behind.
LoftRing ring_y(float y, const vec3& r, float cz, int n = 16) {
    LoftRing ring;
    for (int i = 0; i < n; ++i) {
        float t = TAU * float(i) / float(n);
        // Negating the sine gives the winding the lofts need. It also means s starts out negative,
        // so the ring passes the back before the front.
        float c = std::cos(t), s = -std::sin(t);
        // The power 0.7 squares the ellipse off: at 45 degrees 0.707 becomes about 0.785, nearer
        // the corner. The sign is taken off first and put back by copysign, since a negative base
        // with a fractional power gives NaN.
        float x = std::copysign(std::pow(std::fabs(c), 0.7f), c) * r.x;
        float z = std::copysign(std::pow(std::fabs(s), 0.7f), s) * (s > 0 ? r.y : r.z);
        ring.points.push_back(vec3(x, y, cz + z));
    }
    return ring;
}

// One cross-section of the torso in stature-1 units: height, then half width, front depth and back
// depth, then the centre's z.
struct TorsoRing {
    float y;
    vec3 r;
    float cz;
};

// Lofts a stack of rings, listed bottom to top, bound rigidly to one joint. Neighbouring pieces
// therefore overlap a little in height so that bending the spine opens no gap. With closed false
// neither end is capped.
void torso_piece(MeshBuilder& b, int joint, const std::vector<TorsoRing>& rings, float k, bool closed = true) {
    b.set_joint(joint);
    std::vector<LoftRing> loft;
    for (const auto& r : rings)
        loft.push_back(ring_y(r.y * k, r.r * k, r.cz * k));
    b.loft(loft, closed, closed);
}

// Strands running down the texture with darker partings between them.
std::string hair_texture(const glm::vec3& colour, uint64_t seed) {
    const int N = 64;
    BakeImage img(N, N, 3);
    Rng rng;
    rng.seed(seed);
    std::vector<float> strand(N);
    for (auto& s : strand)
        s = float(rng.randf());
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            // Each column is averaged with its right neighbour, wrapping from column 63 to column
            // 0, so the strands meet across the side edges.
            float s = strand[size_t(x)] * 0.5f + strand[size_t((x + 1) % N)] * 0.5f;
            // The strand value shifts the phase, so neighbouring columns do not brighten at the
            // same height.
            float wave = 0.5f + 0.5f * std::sin(float(y) * 0.35f + s * 6.0f);
            // Middling values stay near the given colour: s and wave both at 0.5 give 0.75 + 0.175
            // + 0.06 = 0.985.
            float v = 0.75f + 0.35f * s + 0.12f * wave;
            img.set(x, y, glm::vec4(colour * v + vec3(0.02f), 1.0f));
        }
    std::string png;
    img.encode_png(png);
    return png;
}

// Flat colours in cells of 4 x 4 pixels, four cells to a row.
constexpr int PALETTE_CELLS = 4;
constexpr int PALETTE_CELL_PX = 4;

// Colour i goes to column i % 4, row i / 4, the same layout palette_uv() reads. Colours past the
// sixteenth are dropped.
std::string palette_texture(const std::vector<vec3>& colours) {
    const int n = PALETTE_CELLS * PALETTE_CELL_PX;
    BakeImage img(n, n, 3);
    for (size_t i = 0; i < colours.size() && i < size_t(PALETTE_CELLS * PALETTE_CELLS); ++i) {
        int cx = int(i) % PALETTE_CELLS, cy = int(i) / PALETTE_CELLS;
        for (int y = 0; y < PALETTE_CELL_PX; ++y)
            for (int x = 0; x < PALETTE_CELL_PX; ++x)
                img.set(cx * PALETTE_CELL_PX + x, cy * PALETTE_CELL_PX + y, glm::vec4(colours[i], 1.0f));
    }
    std::string png;
    img.encode_png(png);
    return png;
}

// Aims at the middle of the cell, two pixels from its edges, so filtering does not pull in the
// neighbouring colour. Cell 5 is column 1, row 1 and gives (0.375, 0.375).
glm::vec2 palette_uv(int cell) {
    return glm::vec2((float(cell % PALETTE_CELLS) + 0.5f) / float(PALETTE_CELLS),
                     (float(cell / PALETTE_CELLS) + 0.5f) / float(PALETTE_CELLS));
}

} // namespace

// The default look is whatever the CharacterLook member initialisers say, so changing those
// changes this person.
CharacterLook CharacterBaker::arjun() { return CharacterLook{}; }

std::vector<CharacterLook> CharacterBaker::cast() {
    // The iris colour is not among the arguments, so everyone made here keeps the default one.
    auto look = [](const char* id, float stature, float shoulders, float girth, float head_size, vec3 skin, vec3 hair,
                   vec3 shirt, vec3 trim, vec3 trousers, vec3 shoes, int style) {
        CharacterLook l;
        l.id = id;
        l.stature = stature;
        l.shoulders = shoulders;
        l.girth = girth;
        l.head = head_size;
        l.skin = skin;
        l.hair = hair;
        l.shirt = shirt;
        l.shirt_trim = trim;
        l.trousers = trousers;
        l.shoes = shoes;
        l.hair_style = style;
        return l;
    };
    const vec3 black(0.04f, 0.035f, 0.03f), brown(0.22f, 0.12f, 0.06f), blond(0.75f, 0.6f, 0.32f),
        grey(0.55f, 0.55f, 0.53f), red(0.45f, 0.14f, 0.06f);
    return {
        arjun(),
        look("meera", 0.95f, 0.88f, 0.95f, 0.98f, {0.66f, 0.46f, 0.34f}, black, {0.72f, 0.12f, 0.32f},
             {0.95f, 0.75f, 0.2f}, {0.3f, 0.1f, 0.3f}, {0.5f, 0.2f, 0.1f}, 1),
        look("kabir", 1.03f, 1.08f, 1.0f, 1.0f, {0.56f, 0.38f, 0.26f}, black, {0.15f, 0.4f, 0.3f}, {0.9f, 0.9f, 0.85f},
             {0.12f, 0.12f, 0.14f}, {0.1f, 0.08f, 0.07f}, 0),
        look("tara", 0.97f, 0.9f, 0.92f, 0.98f, {0.72f, 0.52f, 0.4f}, brown, {0.2f, 0.55f, 0.75f},
             {0.95f, 0.95f, 0.95f}, {0.75f, 0.7f, 0.6f}, {0.9f, 0.9f, 0.88f}, 1),
        look("rocky", 1.05f, 1.15f, 1.12f, 1.02f, {0.6f, 0.4f, 0.28f}, black, {0.1f, 0.1f, 0.1f}, {0.8f, 0.15f, 0.1f},
             {0.2f, 0.25f, 0.45f}, {0.05f, 0.05f, 0.05f}, 0),
        look("gopal", 0.98f, 1.0f, 1.2f, 1.03f, {0.5f, 0.33f, 0.22f}, grey, {0.95f, 0.93f, 0.86f}, {0.6f, 0.45f, 0.2f},
             {0.85f, 0.82f, 0.74f}, {0.35f, 0.2f, 0.1f}, 0),
        look("emma", 0.96f, 0.9f, 0.9f, 0.97f, {0.9f, 0.75f, 0.66f}, blond, {0.55f, 0.75f, 0.35f}, {0.3f, 0.45f, 0.2f},
             {0.2f, 0.25f, 0.4f}, {0.7f, 0.7f, 0.72f}, 1),
        look("jack", 1.04f, 1.05f, 1.02f, 1.0f, {0.88f, 0.7f, 0.6f}, red, {0.25f, 0.3f, 0.55f}, {0.8f, 0.8f, 0.85f},
             {0.35f, 0.3f, 0.22f}, {0.3f, 0.18f, 0.1f}, 0),
        look("wei", 0.99f, 0.98f, 0.95f, 1.0f, {0.85f, 0.7f, 0.55f}, black, {0.85f, 0.85f, 0.8f}, {0.2f, 0.2f, 0.6f},
             {0.1f, 0.1f, 0.12f}, {0.95f, 0.95f, 0.95f}, 0),
        look("lin", 0.94f, 0.86f, 0.88f, 0.97f, {0.86f, 0.72f, 0.58f}, black, {0.95f, 0.55f, 0.6f}, {0.98f, 0.9f, 0.9f},
             {0.9f, 0.88f, 0.82f}, {0.6f, 0.3f, 0.35f}, 1),
        look("kofi", 1.06f, 1.1f, 1.0f, 1.0f, {0.3f, 0.19f, 0.12f}, black, {0.95f, 0.6f, 0.1f}, {0.1f, 0.45f, 0.2f},
             {0.15f, 0.15f, 0.2f}, {0.6f, 0.6f, 0.6f}, 0),
        look("amara", 1.0f, 0.92f, 0.9f, 0.98f, {0.36f, 0.22f, 0.14f}, black, {0.16f, 0.16f, 0.2f},
             {0.85f, 0.85f, 0.9f}, {0.16f, 0.16f, 0.2f}, {0.08f, 0.06f, 0.06f}, 1),
        // The two children: small, with a big head for their size.
        look("chintu", 0.62f, 0.9f, 0.95f, 1.25f, {0.6f, 0.4f, 0.28f}, black, {0.95f, 0.8f, 0.15f}, {0.2f, 0.4f, 0.8f},
             {0.25f, 0.3f, 0.5f}, {0.8f, 0.2f, 0.15f}, 0),
        look("pinky", 0.6f, 0.88f, 0.9f, 1.25f, {0.68f, 0.48f, 0.36f}, brown, {0.95f, 0.45f, 0.7f},
             {0.98f, 0.95f, 0.6f}, {0.55f, 0.3f, 0.6f}, {0.9f, 0.9f, 0.9f}, 1),
    };
}


// Positions are absolute, and an index here is also the joint index used in the baked skins.
std::vector<CharacterBone> CharacterBaker::skeleton(const CharacterLook& look) { return make_skeleton(look).bones; }

// Writes textures and materials first, then the skeleton and skin, then the meshes bound to it.
bool CharacterBaker::build(const CharacterLook& l, GlbWriter& w) {
    Skel s = make_skeleton(l);
    const float k = l.stature;

    // Each mesh the rig, the outfits or the hair look up by name keeps a single
    // material (a loader may split extra surfaces into objects of other names),
    // so its flat colours come from the cells of a small palette texture.
    // The rig tints "Body" with a fixed base colour, so the body's palette is
    // brightened by the inverse of that tint.
    const vec3 rig_tint(0.78f, 0.76f, 0.74f);
    const vec3 lips = l.skin * vec3(0.78f, 0.55f, 0.55f);
    // Dividing by the tint cancels it in the shaded result: a skin red of 0.66 is stored as 0.846,
    // and 0.846 x 0.78 is 0.66 again.
    int skin_tex = w.add_png_texture("SkinTex", palette_texture({l.skin / rig_tint, lips / rig_tint}));
    int cloth_tex =
        w.add_png_texture("ClothesTex", palette_texture({l.shirt, l.shirt_trim, l.trousers, vec3(0.1f, 0.07f, 0.05f),
                                                         l.shoes, vec3(0.9f, 0.88f, 0.84f)}));
    int eye_tex = w.add_png_texture("EyesTex", palette_texture({vec3(0.95f, 0.94f, 0.92f), l.iris}));
    int hair_tex = w.add_png_texture("HairTex", hair_texture(l.hair, 12));
    w.add_material({"Skin", glm::vec4(rig_tint, 1.0f), 0.0f, 0.72f, vec3(0.0f), false, skin_tex});
    w.add_material({"Clothes", glm::vec4(1.0f), 0.0f, 0.9f, vec3(0.0f), false, cloth_tex});
    w.add_material({"Eyes", glm::vec4(1.0f), 0.0f, 0.35f, vec3(0.0f), false, eye_tex});
    w.add_material({"Brow", glm::vec4(l.hair * 0.9f, 1.0f), 0.0f, 0.9f});
    w.add_material({"Lash", glm::vec4(0.03f, 0.02f, 0.02f, 1.0f), 0.0f, 0.9f});
    w.add_material({"Teeth", glm::vec4(0.96f, 0.95f, 0.9f, 1.0f), 0.0f, 0.4f});
    w.add_material({"Hair", glm::vec4(1.0f), 0.0f, 0.9f, vec3(0.0f), false, hair_tex});
    // These name the cells by position in the colour lists passed to palette_texture() above;
    // reordering one list without its enum recolours the parts.
    enum { SKIN = 0, LIPS = 1 };
    enum { SHIRT = 0, TRIM = 1, TROUSERS = 2, BELT = 3, SHOES = 4, SOLES = 5 };
    enum { WHITE = 0, IRIS = 1 };

    // Skeleton nodes under one armature root; rest rotations stay identity.
    int armature = w.add_node("Armature", -1, vec3(0));
    // Maps a bone index to the node made for it.
    std::vector<int> joint_nodes;
    std::vector<glm::mat4> inverse_binds;
    for (const auto& b : s.bones) {
        // Relies on parents coming before children: the parent's node must already be in
        // joint_nodes.
        int parent = b.parent < 0 ? armature : joint_nodes[size_t(b.parent)];
        // With no rest rotations a local offset is a plain difference: spine_01 at 1.04 under the
        // pelvis at 0.95 becomes 0.09 up.
        vec3 local = b.parent < 0 ? b.pos : b.pos - s.bones[size_t(b.parent)].pos;
        joint_nodes.push_back(w.add_node(b.name, parent, local));
        // A bone's rest transform is a pure translation, so its inverse is just the negated
        // position.
        inverse_binds.push_back(glm::translate(glm::mat4(1.0f), -b.pos));
    }
    w.set_skin(joint_nodes, inverse_binds, joint_nodes[0]);

    // J gives the index into the joint list, not the node number in w.
    auto J = [&](const std::string& n) { return s.id(n); };
    auto A = [&](const std::string& n) { return s.at(n); };
    // Head size multiplies stature, so a child of stature 0.62 with head 1.25 gets a head scaled
    // by 0.775.
    const float hs = l.head * k;
    // The centre scales with stature alone, so a larger head grows around this point in all
    // directions.
    const vec3 head_c = vec3(0, 1.715f, 0.012f) * k;

    // --- Body: head, neck, forearms, hands --------------------------------
    MeshBuilder body;
    body.set_material("Skin");
    body.set_uv(palette_uv(SKIN));
    body.set_joint(J("head"));
    body.ellipsoid(head_c, vec3(0.088f, 0.112f, 0.1f) * hs, 10, 8);
    body.frustum(head_c + vec3(0, -0.1f, 0.03f) * hs, glm::vec2(0.04f, 0.035f) * hs, 0.06f * hs,
                 glm::vec2(0.07f, 0.06f) * hs, glm::vec2(0, -0.01f) * hs); // jaw and chin
    body.frustum(head_c + vec3(0, -0.035f, 0.085f) * hs, glm::vec2(0.014f, 0.012f) * hs, 0.045f * hs,
                 glm::vec2(0.008f, 0.006f) * hs, glm::vec2(0, -0.008f) * hs); // nose
    for (float sx : {-1.0f, 1.0f})
        body.box(head_c + vec3(sx * 0.088f, -0.01f, -0.005f) * hs, vec3(0.016f, 0.05f, 0.03f) * hs); // ears
    body.set_joint(J("neck_01"));
    // Both ends run past their joints, down into the collar and up into the head, so neither shows
    // when the neck bends.
    body.cylinder(A("neck_01") + vec3(0, -0.05f, 0) * k, A("head") + vec3(0, 0.03f, 0.005f) * k, 0.052f * k, 0.048f * k,
                  8);
    for (const char* sfx : {"_l", "_r"}) {
        std::string S = sfx;
        float sx = S == "_l" ? 1.0f : -1.0f;
        body.set_joint(J("lowerarm" + S));
        // The forearm begins 0.07 before the elbow, inside the shirt sleeve, so its open end is
        // hidden by the cuff.
        body.cylinder(A("lowerarm" + S) - vec3(sx * 0.07f, 0, 0) * k, A("hand" + S), 0.043f * k, 0.032f * k, 8);
        body.set_joint(J("hand" + S));
        body.box(A("hand" + S) + vec3(sx * 0.045f, 0, 0.002f) * k, vec3(0.09f, 0.028f, 0.082f) * k);
        for (const char* f : {"index", "middle", "ring", "pinky"}) {
            // Three segments span four joints, each following the joint at its near end. The
            // fourth joint just marks the fingertip and moves no geometry.
            for (int j = 1; j <= 3; ++j) {
                std::string a = std::string(f) + "_0" + std::to_string(j) + S;
                std::string b = std::string(f) + "_0" + std::to_string(j + 1) + S;
                body.set_joint(J(a));
                // Small overshoots at both ends keep the segments overlapping when the finger
                // curls.
                body.beam(A(a) - vec3(sx * 0.006f, 0, 0) * k, A(b) + vec3(sx * 0.004f, 0, 0) * k, 0.018f * k,
                          0.017f * k);
            }
        }
        for (int j = 1; j <= 2; ++j) {
            std::string a = "thumb_0" + std::to_string(j) + S, b = "thumb_0" + std::to_string(j + 1) + S;
            body.set_joint(J(a));
            // Each beam runs 40 percent past the next joint, which gives the thumb a tip beyond
            // thumb_03.
            body.beam(A(a), A(b) + (A(b) - A(a)) * 0.4f, 0.02f * k, 0.019f * k);
        }
    }
    body.set_uv(palette_uv(LIPS));
    // The loop above leaves a thumb joint current, so the head has to be chosen again before the
    // lips.
    body.set_joint(J("head"));
    body.box(head_c + vec3(0, -0.07f, 0.092f) * hs, vec3(0.044f, 0.012f, 0.012f) * hs);
    // The vertices already lie in model space at rest, so the mesh nodes stay at the origin
    // outside the armature.
    int body_node = w.add_node("Body", -1, vec3(0));
    w.set_mesh(body_node, body, true);

    // --- Clothes: shirt, sleeves, trousers, belt, shoes -----------------------
    MeshBuilder cl;
    cl.set_material("Clothes");
    const float sw = l.shoulders, g = l.girth;
    cl.set_uv(palette_uv(TROUSERS));
    torso_piece(
        cl, J("pelvis"),
        {{0.84f, vec3(0.165f * g, 0.1f * g, 0.115f * g), 0.0f}, {1.0f, vec3(0.155f * g, 0.1f * g, 0.105f * g), 0.005f}},
        k);
    cl.set_uv(palette_uv(BELT));
    // The belt stands 0.004 x girth wider than the trouser top and reaches up to 1.02, covering
    // the shirt's lower edge at 1.0.
    torso_piece(cl, J("pelvis"),
                {{0.985f, vec3(0.159f * g, 0.104f * g, 0.109f * g), 0.005f},
                 {1.02f, vec3(0.159f * g, 0.104f * g, 0.109f * g), 0.005f}},
                k);
    cl.set_uv(palette_uv(SHIRT));
    torso_piece(cl, J("spine_01"),
                {{1.0f, vec3(0.152f * g, 0.102f * g, 0.104f * g), 0.006f},
                 {1.13f, vec3(0.15f * g, 0.1f * g, 0.104f * g), 0.008f}},
                k);
    // The hand-over from waist to chest: the lower ring follows girth and the upper one shoulders.
    // Girth 1.2 with shoulders 1.0 tapers from 0.18 to 0.16.
    torso_piece(
        cl, J("spine_02"),
        {{1.12f, vec3(0.15f * g, 0.1f * g, 0.104f * g), 0.008f}, {1.24f, vec3(0.16f * sw, 0.105f, 0.108f), 0.0f}}, k);
    // The first ring repeats the last profile of the piece below, and the last one draws in
    // sharply to close the shoulders toward the neck.
    torso_piece(cl, J("spine_03"),
                {{1.23f, vec3(0.16f * sw, 0.105f, 0.108f), 0.0f},
                 {1.3f, vec3(0.17f * sw, 0.112f, 0.11f), 0.0f},
                 {1.38f, vec3(0.18f * sw, 0.112f, 0.11f), 0.0f},
                 {1.46f, vec3(0.19f * sw, 0.1f, 0.1f), -0.005f},
                 {1.53f, vec3(0.09f * sw, 0.06f, 0.07f), -0.01f}},
                k);
    cl.set_uv(palette_uv(TRIM));
    torso_piece(cl, J("spine_03"),
                {{1.5f, vec3(0.07f, 0.06f, 0.065f), -0.008f}, {1.545f, vec3(0.06f, 0.055f, 0.06f), -0.012f}},
                k); // collar
    cl.set_joint(J("spine_03"));
    // Spans 1.12 to 1.48 and is centred on the chest's front surface at 0.112, so half its
    // thickness stands out as a strip.
    cl.box(vec3(0, 1.3f, 0.112f) * k, vec3(0.018f, 0.36f, 0.008f) * k); // button placket
    for (const char* sfx : {"_l", "_r"}) {
        std::string S = sfx;
        float sx = S == "_l" ? 1.0f : -1.0f;
        cl.set_uv(palette_uv(SHIRT));
        cl.set_joint(J("upperarm" + S));
        // A ball over the shoulder joint hides the seam between sleeve and torso as the arm
        // swings.
        cl.ellipsoid(A("upperarm" + S) + vec3(-sx * 0.01f, -0.01f, 0) * k, vec3(0.075f, 0.07f, 0.07f) * k, 8, 5);
        vec3 elbow = A("lowerarm" + S);
        cl.cylinder(A("upperarm" + S), elbow - vec3(sx * 0.06f, 0, 0) * k, 0.062f * k, 0.052f * k, 8);
        cl.set_uv(palette_uv(TRIM));
        cl.cylinder(elbow - vec3(sx * 0.075f, 0, 0) * k, elbow - vec3(sx * 0.055f, 0, 0) * k, 0.054f * k, 0.054f * k,
                    8); // cuff
        cl.set_uv(palette_uv(TROUSERS));
        cl.set_joint(J("thigh" + S));
        cl.cylinder(A("thigh" + S) + vec3(0, 0.04f, 0) * k, A("calf" + S), 0.088f * g * k, 0.062f * k, 8);
        cl.set_joint(J("calf" + S));
        // The knee ball moves with the calf and fills the wedge that would open between the two
        // cylinders.
        cl.ellipsoid(A("calf" + S), vec3(0.064f, 0.06f, 0.066f) * k, 8, 4);
        cl.cylinder(A("calf" + S), A("foot" + S) + vec3(0, 0.03f, 0) * k, 0.06f * k, 0.05f * k, 8);
        cl.set_uv(palette_uv(SHOES));
        cl.set_joint(J("foot" + S));
        vec3 f = A("foot" + S), b = A("ball" + S);
        // Shoe heights are measured from the ground rather than from the ankle. Heel and toe parts
        // follow different joints so the shoe can bend at the ball.
        cl.frustum(vec3(f.x, 0.012f * k, (f.z + b.z) * 0.5f - 0.045f * k), glm::vec2(0.05f, 0.1f) * k, 0.1f * k,
                   glm::vec2(0.045f, 0.06f) * k, glm::vec2(0, -0.03f) * k);
        cl.set_joint(J("ball" + S));
        cl.frustum(vec3(b.x, 0.012f * k, b.z + 0.035f * k), glm::vec2(0.05f, 0.045f) * k, 0.06f * k,
                   glm::vec2(0.04f, 0.03f) * k, glm::vec2(0, -0.01f) * k);
        cl.set_uv(palette_uv(SOLES));
        cl.set_joint(J("foot" + S));
        // The sole is 0.014 thick and centred at 0.007, so it rests on y = 0; the upper starts at
        // 0.012, slightly sunk into it.
        cl.box(vec3(f.x, 0.007f * k, f.z + 0.02f * k), vec3(0.1f, 0.014f, 0.2f) * k);
        cl.set_joint(J("ball" + S));
        cl.box(vec3(b.x, 0.007f * k, b.z + 0.04f * k), vec3(0.1f, 0.014f, 0.07f) * k);
    }
    int clothes_node = w.add_node("Clothes", -1, vec3(0));
    w.set_mesh(clothes_node, cl, true);

    // --- Face parts ----------------------------------------------------------
    const float eye_y = -0.015f, eye_z = 0.079f, eye_x = 0.032f;
    // Separate builders, because each of these must end up as a mesh with a single material.
    MeshBuilder eyes, brows, lashes, teeth;
    for (float sx : {-1.0f, 1.0f}) {
        vec3 e = head_c + vec3(sx * eye_x, eye_y, eye_z) * hs;
        eyes.set_joint(J("head"));
        eyes.set_material("Eyes");
        eyes.set_uv(palette_uv(WHITE));
        eyes.ellipsoid(e, vec3(0.014f, 0.0105f, 0.012f) * hs, 8, 4);
        eyes.set_uv(palette_uv(IRIS));
        // The iris plate reaches 0.013 forward against the eyeball's 0.012, just enough to show in
        // front of the white.
        eyes.box(e + vec3(0, 0.0f, 0.0115f) * hs, vec3(0.0085f, 0.0085f, 0.003f) * hs);
        brows.set_joint(J("head"));
        brows.set_material("Brow");
        // -sx points toward the nose and sx toward the ear, so the outer end is higher and set
        // further back on both sides.
        brows.beam(e + vec3(-sx * 0.014f, 0.018f, 0.008f) * hs, e + vec3(sx * 0.016f, 0.021f, 0.004f) * hs, 0.008f * hs,
                   0.006f * hs);
        lashes.set_joint(J("head"));
        lashes.set_material("Lash");
        lashes.beam(e + vec3(-sx * 0.013f, 0.009f, 0.009f) * hs, e + vec3(sx * 0.014f, 0.008f, 0.008f) * hs,
                    0.004f * hs, 0.003f * hs);
    }
    teeth.set_joint(J("head"));
    teeth.set_material("Teeth");
    // Reaches 0.002 in front of the lips and 0.002 below them, so a thin line of teeth shows.
    teeth.box(head_c + vec3(0, -0.0755f, 0.097f) * hs, vec3(0.03f, 0.005f, 0.006f) * hs);
    w.set_mesh(w.add_node("Eyes", -1, vec3(0)), eyes, true);
    w.set_mesh(w.add_node("Brows", -1, vec3(0)), brows, true);
    w.set_mesh(w.add_node("Lashes", -1, vec3(0)), lashes, true);
    w.set_mesh(w.add_node("Teeth", -1, vec3(0)), teeth, true);

    // --- Hair: a dome tipped back off the forehead, a nape and a swept fringe --
    MeshBuilder hair;
    hair.set_material("Hair");
    hair.set_joint(J("head"));
    // Read right to left: move the head centre to the origin, turn about x by -0.35 radians (about
    // 20 degrees, top toward the back), move it back.
    glm::mat4 tip = glm::translate(glm::mat4(1.0f), head_c) * glm::rotate(glm::mat4(1.0f), -0.35f, vec3(1, 0, 0)) *
                    glm::translate(glm::mat4(1.0f), -head_c);
    hair.set_transform(tip);
    hair.ellipsoid(head_c + vec3(0, 0.012f, -0.004f) * hs, vec3(0.096f, 0.11f, 0.108f) * hs, 12, 8, 4);
    // Without this the nape, sideburns and fringe would be tipped as well.
    hair.reset_transform();
    hair.frustum(head_c + vec3(0, -0.07f, -0.06f) * hs, glm::vec2(0.07f, 0.035f) * hs, 0.1f * hs,
                 glm::vec2(0.084f, 0.045f) * hs);
    for (float sx : {-1.0f, 1.0f})
        hair.box(head_c + vec3(sx * 0.088f, 0.012f, 0.035f) * hs, vec3(0.016f, 0.05f, 0.03f) * hs); // sideburns
    for (int i = 0; i < 4; ++i) {
        float x = (-0.05f + 0.034f * float(i)) * hs;
        // x already carries the head scale, so the other components are scaled one by one instead
        // of the whole vector. Each lock ends 0.03 further toward +x, which makes the sweep.
        hair.beam(head_c + vec3(x, 0.085f * hs, 0.07f * hs), head_c + vec3(x + 0.03f * hs, 0.06f * hs, 0.094f * hs),
                  0.035f * hs, 0.02f * hs);
    }
    // Style 1 adds a knot behind the head and a fall of hair below it. Both follow the head joint
    // and swing rigidly with it.
    if (l.hair_style == 1) {
        hair.ellipsoid(head_c + vec3(0, 0.0f, -0.115f) * hs, vec3(0.035f, 0.035f, 0.03f) * hs, 8, 5);
        hair.frustum(head_c + vec3(0, -0.2f, -0.1f) * hs, glm::vec2(0.03f, 0.02f) * hs, 0.2f * hs,
                     glm::vec2(0.05f, 0.03f) * hs);
    }
    w.set_mesh(w.add_node("Hair", -1, vec3(0)), hair, true);
    return true;
}

// Writes both garments over the same skeleton that build() makes for this look, so their joint
// indices match the person's.
bool CharacterBaker::build_shells(const CharacterLook& l, GlbWriter& w) {
    Skel s = make_skeleton(l);
    const float k = l.stature;
    w.add_material({"Cloth", glm::vec4(0.5f, 0.5f, 0.52f, 1.0f), 0.0f, 0.8f});
    int armature = w.add_node("Armature", -1, vec3(0));
    std::vector<int> joint_nodes;
    std::vector<glm::mat4> inverse_binds;
    // The same walk as in build(); the two must stay alike for the skins to agree.
    for (const auto& b : s.bones) {
        int parent = b.parent < 0 ? armature : joint_nodes[size_t(b.parent)];
        vec3 local = b.parent < 0 ? b.pos : b.pos - s.bones[size_t(b.parent)].pos;
        joint_nodes.push_back(w.add_node(b.name, parent, local));
        inverse_binds.push_back(glm::translate(glm::mat4(1.0f), -b.pos));
    }
    w.set_skin(joint_nodes, inverse_binds, joint_nodes[0]);
    auto J = [&](const std::string& n) { return s.id(n); };
    auto A = [&](const std::string& n) { return s.at(n); };
    const float sw = l.shoulders, g = l.girth;
    // The shirt's own rings grown by the shell's thickness (in body units, so it scales with k).
    const float t = SHELL_THICK / std::max(k, 0.3f);
    // Since every ring is later multiplied by k, the division cancels it: at stature 0.62 the
    // shell still stands off by SHELL_THICK. Below 0.3 the divisor is held, so the shell thins
    // with the body.
    const vec3 grow(t, t, t);
    // The first pass makes the Jacket with sleeves, the second the Vest without; both land in w.
    for (int sleeves = 1; sleeves >= 0; --sleeves) {
        MeshBuilder m;
        m.set_material("Cloth");
        // The hem hangs to 0.9, below the belt.
        torso_piece(m, J("pelvis"),
                    {{0.9f, vec3(0.162f * g, 0.104f * g, 0.11f * g) + grow, 0.004f},
                     {1.0f, vec3(0.155f * g, 0.102f * g, 0.106f * g) + grow, 0.006f}},
                    k);
        torso_piece(m, J("spine_01"),
                    {{1.0f, vec3(0.155f * g, 0.102f * g, 0.106f * g) + grow, 0.006f},
                     {1.13f, vec3(0.15f * g, 0.1f * g, 0.104f * g) + grow, 0.008f}},
                    k);
        torso_piece(m, J("spine_02"),
                    {{1.12f, vec3(0.15f * g, 0.1f * g, 0.104f * g) + grow, 0.008f},
                     {1.24f, vec3(0.16f * sw, 0.105f, 0.108f) + grow, 0.0f}},
                    k);
        // One ring more than the shirt, at 1.56, carries the shell past the collar's top at 1.545.
        // The false at the end leaves the ends uncapped, so the neck can pass through.
        torso_piece(m, J("spine_03"),
                    {{1.23f, vec3(0.16f * sw, 0.105f, 0.108f) + grow, 0.0f},
                     {1.3f, vec3(0.17f * sw, 0.112f, 0.11f) + grow, 0.0f},
                     {1.38f, vec3(0.18f * sw, 0.112f, 0.11f) + grow, 0.0f},
                     {1.46f, vec3(0.19f * sw, 0.1f, 0.1f) + grow, -0.005f},
                     {1.53f, vec3(0.09f * sw, 0.06f, 0.07f) + grow, -0.01f},
                     {1.56f, vec3(0.075f, 0.065f, 0.07f) + grow, -0.012f}},
                    k, false);
        if (sleeves) {
            for (const char* sfx : {"_l", "_r"}) {
                std::string S = sfx;
                float sx = S == "_l" ? 1.0f : -1.0f;
                m.set_joint(J("upperarm" + S));
                // The thickness is added before scaling by k, as with the rings, so the sleeve
                // stands off by the same amount as the torso.
                m.ellipsoid(A("upperarm" + S) + vec3(-sx * 0.01f, -0.01f, 0) * k, (vec3(0.075f, 0.07f, 0.07f) + grow) * k,
                            8, 5);
                vec3 elbow = A("lowerarm" + S);
                // This sleeve runs all the way to the elbow, unlike the shirt's, because a lower
                // half continues from it.
                m.cylinder(A("upperarm" + S), elbow, (0.062f + t) * k, (0.054f + t) * k, 8);
                m.set_joint(J("lowerarm" + S));
                // Starts 0.01 before the elbow at the radius the upper half ends with, and stops
                // 0.05 short of the wrist to leave the hand free.
                m.cylinder(elbow - vec3(sx * 0.01f, 0, 0) * k, A("hand" + S) - vec3(sx * 0.05f, 0, 0) * k,
                           (0.054f + t) * k, (0.044f + t) * k, 8);
            }
        }
        int node = w.add_node(sleeves ? "Jacket" : "Vest", -1, vec3(0));
        w.set_mesh(node, m, true);
    }
    return true;
}

} // namespace hv
