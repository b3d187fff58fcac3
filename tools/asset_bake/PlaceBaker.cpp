/*
 * Assembles the houses, bench and telescope from boxes and a few other solids, and paints the name
 * boards into one tall picture. build() sends an id to one function, which registers its
 * materials, fills a MeshBuilder and attaches it to a new node. A house takes its colours from
 * palette cells chosen with set_uv(), while the other models switch materials. The boards are
 * painted back to front, frame, face, then letters, because fill_rect() overwrites whatever lies
 * beneath.
 */
#include "PlaceBaker.h"

#include <algorithm>
#include <cctype>

#include <stb_easy_font.h>

namespace hv {

namespace {

// build() fills this by position, so a change in the field order must be carried into its three
// house lines.
struct HouseLook {
    glm::vec3 size;   // body width, wall height, depth
    glm::vec4 wall;
    glm::vec4 roof;
    int storeys;
    bool flat_roof;
};

// Three flat colours in the cells of a 2 x 2 palette, so a house is one surface
// (one draw for every copy of it).
std::string palette(const std::vector<glm::vec4>& colours) {
    BakeImage img(8, 8, 3);
    // Each cell is 4 x 4 pixels, numbered row by row. With three colours the fourth cell repeats
    // the last one. The list must not be empty, as size() - 1 would wrap round.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            img.set(x, y, colours[std::min(colours.size() - 1, size_t((y / 4) * 2 + x / 4))]);
    std::string png;
    img.encode_png(png);
    return png;
}

void house(const HouseLook& l, GlbWriter& w) {
    const int tex = w.add_png_texture("HouseTex", palette({l.wall, l.roof, {0.16f, 0.15f, 0.16f, 1.0f}}));
    w.add_material({"House", glm::vec4(1.0f), 0.0f, 0.92f, glm::vec3(0.0f), false, tex});
    // These are the centres of cells 0, 1 and 2, in the order the colours are passed to palette().
    // Sampling at the centre keeps filtering away from the neighbouring colours.
    const glm::vec2 WALL(0.25f, 0.25f), ROOF(0.75f, 0.25f), TRIM(0.25f, 0.75f);
    MeshBuilder m;
    m.set_material("House");
    const float hw = l.size.x * 0.5f, hd = l.size.z * 0.5f, h = l.size.y;
    m.set_uv(WALL);
    // A plinth, the body, and on a two-storey house a band between the floors.
    m.box({0.0f, 0.2f, 0.0f}, {l.size.x + 0.3f, 0.4f, l.size.z + 0.3f});
    // The walls run from 0.2 to h + 0.2, their foot hidden in the plinth, which reaches 0.4.
    m.box({0.0f, h * 0.5f + 0.2f, 0.0f}, {l.size.x, h, l.size.z});
    m.set_uv(ROOF);
    // Either roof starts at the wall top, h + 0.2. The pitched one rises with the depth of the
    // house: 6.5 deep gives 1.6 + 0.65 = 2.25.
    if (l.flat_roof) {
        m.box({0.0f, h + 0.32f, 0.0f}, {l.size.x + 0.5f, 0.24f, l.size.z + 0.5f});
        m.box({0.0f, h + 0.7f, 0.0f}, {l.size.x + 0.5f, 0.5f, 0.2f});
    } else {
        // A tin roof in two slopes: a frustum narrowed to a ridge along x.
        m.frustum({0.0f, h + 0.2f, 0.0f}, {hw + 0.5f, hd + 0.6f}, 1.6f + 0.1f * l.size.z, {hw + 0.5f, 0.08f});
    }
    // The band stands 0.06 proud of the wall on every side, so the two surfaces never share a
    // plane and flicker.
    if (l.storeys > 1) m.box({0.0f, h * 0.5f + 0.2f, 0.0f}, {l.size.x + 0.12f, 0.16f, l.size.z + 0.12f});
    m.set_uv(TRIM);
    // The door reaches from the plinth's base level 0.2 up to 2.3, and is sunk 0.02 into the wall
    // with 0.06 showing. The windows are set in the same way.
    m.box({-hw * 0.45f, 1.25f, hd + 0.02f}, {1.0f, 2.1f, 0.08f});
    for (int s = 0; s < l.storeys; ++s) {
        // Windows repeat once per storey height: walls of 5.6 with two storeys give 1.5 and 4.3.
        const float y = 1.5f + s * (h / l.storeys);
        for (float x : {hw * 0.15f, hw * 0.65f})
            m.box({x, y, hd + 0.02f}, {1.1f, 0.95f, 0.08f});
        for (float z : {-hd * 0.4f, hd * 0.4f}) {
            m.box({hw + 0.02f, y, z}, {0.08f, 0.95f, 1.0f});
            m.box({-hw - 0.02f, y, z}, {0.08f, 0.95f, 1.0f});
        }
        // On a two-storey house the back wall has windows upstairs only; a single storey gets them
        // on its one floor.
        if (s > 0 || l.storeys == 1)
            for (float x : {-hw * 0.4f, hw * 0.4f})
                m.box({x, y, -hd - 0.02f}, {1.1f, 0.95f, 0.08f});
    }
    w.set_mesh(w.add_node("House", -1, glm::vec3(0.0f)), m);
}

void bench(GlbWriter& w) {
    w.add_material({"Wood", {0.33f, 0.2f, 0.1f, 1.0f}, 0.0f, 0.8f});
    w.add_material({"Iron", {0.05f, 0.05f, 0.055f, 1.0f}, 0.5f, 0.5f});
    MeshBuilder m;
    // Origin under the middle of the seat; the sitter faces +z.
    m.set_material("Wood");
    m.box({0.0f, 0.45f, 0.0f}, {1.7f, 0.05f, 0.44f});
    m.box({0.0f, 0.78f, -0.23f}, {1.7f, 0.34f, 0.05f});
    m.set_material("Iron");
    for (float x : {-0.75f, 0.75f}) {
        // The side plates run from the ground to 0.45, ending within the thickness of the seat,
        // and the posts above start at 0.425, so no gap shows.
        m.box({x, 0.225f, 0.0f}, {0.06f, 0.45f, 0.42f});
        m.box({x, 0.7f, -0.23f}, {0.05f, 0.55f, 0.05f});
    }
    w.set_mesh(w.add_node("Bench", -1, glm::vec3(0.0f)), m);
}

void telescope(GlbWriter& w) {
    w.add_material({"Iron", {0.05f, 0.05f, 0.055f, 1.0f}, 0.5f, 0.5f});
    w.add_material({"Brass", {0.62f, 0.48f, 0.18f, 1.0f}, 0.8f, 0.35f});
    MeshBuilder m;
    m.set_material("Iron");
    m.box({0.0f, 0.025f, 0.0f}, {0.2f, 0.05f, 0.2f});
    m.box({0.0f, 0.575f, 0.0f}, {0.09f, 1.15f, 0.09f});
    m.set_material("Brass");
    // The tube tilts up slightly and widens toward +z. The mount below spans 1.14 to 1.22 and so
    // overlaps both post and tube.
    m.cylinder({0.0f, 1.24f, -0.21f}, {0.0f, 1.26f, 0.21f}, 0.07f, 0.08f, 8);
    m.box({0.0f, 1.18f, 0.0f}, {0.12f, 0.08f, 0.12f});
    w.set_mesh(w.add_node("Telescope", -1, glm::vec3(0.0f)), m);
}

void fill_rect(BakeImage& img, float x0, float y0, float x1, float y1, const glm::vec4& col) {
    // The start is cut down and the end rounded, so a stroke at least half a pixel wide keeps at
    // least one pixel. Parts outside the image are clipped.
    for (int y = std::max(0, int(y0)); y < std::min(img.height(), int(y1 + 0.5f)); ++y)
        for (int x = std::max(0, int(x0)); x < std::min(img.width(), int(x1 + 0.5f)); ++x)
            img.set(x, y, col);
}

// The stroke font's letters centred on (cx, cy), as wide as fits.
void text(BakeImage& img, const std::string& t, float cx, float cy, float max_w, float max_h, const glm::vec4& col) {
    std::string up = t;
    // toupper() is undefined for negative values, hence the unsigned cast.
    for (char& c : up)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const float w = float(stb_easy_font_width(const_cast<char*>(up.c_str())));
    // Capitals are 7 units high, so a height of 78 allows a scale of about 11.1 unless the width
    // limit is smaller. The lower bound of 1 keeps empty text from dividing by zero.
    const float scale = std::min(max_w / std::max(w, 1.0f), max_h / 7.0f);
    std::vector<char> quads(up.size() * 300 + 1000);
    const int nq = stb_easy_font_print(0, 0, const_cast<char*>(up.c_str()), nullptr, quads.data(), int(quads.size()));
    const float x0 = cx - w * scale * 0.5f, y0 = cy - 3.5f * scale;
    const float* v = reinterpret_cast<const float*>(quads.data());
    for (int q = 0; q < nq; ++q) {
        // A quad is four vertices of 16 bytes, 16 floats in all; floats 0 and 1 are one corner, 8
        // and 9 the opposite one.
        const float* a = v + q * 16;
        fill_rect(img, x0 + a[0] * scale, y0 + a[1] * scale, x0 + a[8] * scale, y0 + a[9] * scale, col);
    }
}

} // namespace

const std::vector<std::string>& PlaceBaker::board_names() {
    static const std::vector<std::string> v = {"Chai Point", "Hill Store", "Dhaba",    "High Ridge",    "Lake View",
                                               "Mall Road",  "Snow View",  "Lake End", "Hanuman Temple"};
    return v;
}

BakeImage PlaceBaker::name_boards() {
    const auto& names = board_names();
    BakeImage img(TILE_W, TILE_H * int(names.size()), 4);
    for (size_t i = 0; i < names.size(); ++i) {
        const float y = float(TILE_H) * float(i);
        // Shops are recognised by position alone, so the three shop names must stay first in
        // board_names().
        const bool shop = i < 3;
        const glm::vec4 frame = shop ? glm::vec4(0.1f, 0.08f, 0.06f, 1) : glm::vec4(0.35f, 0.24f, 0.14f, 1);
        const glm::vec4 face = shop ? glm::vec4(0.16f, 0.12f, 0.09f, 1) : glm::vec4(0.13f, 0.3f, 0.2f, 1);
        fill_rect(img, 0, y, TILE_W, y + TILE_H, frame);
        fill_rect(img, 8, y + 8, TILE_W - 8, y + TILE_H - 8, face);
        text(img, names[i], TILE_W * 0.5f, y + TILE_H * 0.5f, TILE_W - 60.0f, TILE_H - 50.0f, {0.98f, 0.95f, 0.85f, 1});
    }
    return img;
}

std::vector<BakedTexture> PlaceBaker::bake_all() { return {{NAME_BOARDS, name_boards(), false}}; }

const std::vector<std::string>& PlaceBaker::ids() {
    static const std::vector<std::string> v = {"house_a", "house_b", "house_c", "deck_bench", "deck_telescope"};
    return v;
}

// An unknown id returns false before anything is added to the writer.
bool PlaceBaker::build(const std::string& id, GlbWriter& w) {
    if (id == "house_a") {
        house({{8.0f, 3.0f, 6.5f}, {0.93f, 0.9f, 0.82f, 1}, {0.62f, 0.16f, 0.12f, 1}, 1, false}, w);
    } else if (id == "house_b") {
        house({{7.0f, 5.6f, 6.0f}, {0.95f, 0.85f, 0.55f, 1}, {0.2f, 0.35f, 0.45f, 1}, 2, false}, w);
    } else if (id == "house_c") {
        house({{9.0f, 5.4f, 7.0f}, {0.78f, 0.86f, 0.84f, 1}, {0.55f, 0.55f, 0.55f, 1}, 2, true}, w);
    } else if (id == "deck_bench") {
        bench(w);
    } else if (id == "deck_telescope") {
        telescope(w);
    } else {
        return false;
    }
    return true;
}

} // namespace hv
