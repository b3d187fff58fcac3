// Pictures drawn by the GL renderer on a real (software) context, checked by
// their pixels. Run under Xvfb by the render smoke test; skipped without a display.
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "GlTestContext.h"
#include "GlbFixture.h"
#include "TestUtil.h"
#include "engine/core/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Light.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/Primitives.h"
#include "engine/render/Skeleton.h"

using namespace hv;

namespace {

constexpr int W = 320, H = 240;

Image draw_and_grab(Renderer& r) {
    Image shot;
    r.request_screenshot([&](const Image& img) { shot = img; });
    r.draw_frame();
    return shot;
}

// One frame of a 16 x 16 view of `world` without tone mapping (empty without GL).
Image draw_untoned(Node3D& world) {
    GlRenderer r;
    if (!r.init()) return {};
    r.set_screen_size({16, 16});
    r.main_view().world = &world;
    r.main_view().environment.tonemap_aces = false;
    return draw_and_grab(r);
}

::testing::AssertionResult near_color(glm::u8vec4 got, glm::ivec3 want, int tol) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(int(got[k]) - want[k]) > tol)
            return ::testing::AssertionFailure()
                   << "pixel (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ") is not near (" << want.r
                   << "," << want.g << "," << want.b << ")";
    return ::testing::AssertionSuccess();
}

// A vertical w x w quad facing +Z at depth z (in its node's space).
std::shared_ptr<Mesh> quad_at(float w, float z) {
    auto m = Primitives::plane({w, w});
    for (auto& p : m->positions)
        p = glm::vec3(p.x, -p.z, z);
    for (auto& n : m->normals)
        n = glm::vec3(0, 0, 1);
    m->finalize();
    return m;
}

std::shared_ptr<Material> flat(glm::vec4 c) {
    auto m = Material::standard(c);
    m->unshaded = true;
    return m;
}

// The showcase: a lit box, an instanced batch, a fogged far wall and a textured glTF model.
struct Showcase {
    Node3D world{"World"};
    std::shared_ptr<Model> model;
    Showcase() {
        auto* cam = world.add<Camera>("Cam");
        cam->fov = 1.0f;
        cam->set_position({0, 0, 10});
        auto* sun = world.add<Light>("Sun", Light::Type::DIRECTIONAL);
        sun->set_position({0, 0, 0});
        sun->look_at({0.2f, -0.3f, -1.0f});
        sun->energy = 2.5f;
        sun->shadows = true;
        sun->shadow_distance = 40;

        auto* box = world.add<MeshInstance>("Box", Primitives::box({2, 2, 2}));
        box->set_material_override(Material::standard({0.9f, 0.05f, 0.05f, 1}));

        auto* batch = world.add<InstancedBatch>("Crates", Primitives::box({1.5f, 1.5f, 1.5f}));
        batch->set_position({-4, 0, 0});
        batch->set_material(Material::standard());
        batch->set_instance_count(3);
        for (size_t i = 0; i < 3; ++i) {
            batch->set_instance_transform(i, glm::translate(glm::mat4(1.0f), glm::vec3(0, -1.7f + 1.7f * float(i), 0)));
            batch->set_instance_color(i, {0.05f, 0.9f, 0.05f, 1});
        }

        auto* wall = world.add<MeshInstance>("FarWall", quad_at(20000, 0));
        wall->set_position({0, 0, -3000});
        wall->set_material_override(Material::standard({0.5f, 0.5f, 0.5f, 1}));

        model = Model::from_glb(hvtest::make_test_glb({10, 10, 250, 255}), "test_car.glb");
        if (model) {
            auto inst = model->instantiate();
            inst->set_position({4, 0, 0});
            auto paint = Model::find_material(inst.get(), "Paint");
            paint->unshaded = true;
            world.add_child(std::move(inst));
        }
    }
    void setup(Renderer& r) {
        Environment& e = r.main_view().environment;
        e.fog_enabled = true;
        e.fog_density = 0.002f;
        e.fog_color = {0.9f, 0.2f, 0.9f};
        r.main_view().world = &world;
        r.main_view().size = {W, H};
    }
};

TEST(GlRender, ShowcaseSceneScreenshotPixels) {
    HV_NEED_GL();
    Showcase s;
    ASSERT_NE(s.model, nullptr);
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    s.setup(r);
    hvtest::TempDir dir;
    std::string path = dir.file("showcase.png");
    bool saved = false;
    r.request_screenshot_png(path, [&](bool ok) { saved = ok; });
    r.draw_frame();
    ASSERT_TRUE(saved);
    std::string bytes;
    ASSERT_TRUE(Files::read(path, bytes));
    Image img = Image::decode(bytes, "showcase.png");
    ASSERT_EQ(img.width, W);
    ASSERT_EQ(img.height, H);

    glm::u8vec4 box = img.pixel(W / 2, H / 2);
    EXPECT_GT(box.r, 120) << "lit red box";
    EXPECT_LT(box.g, 60);
    EXPECT_LT(box.b, 60);
    glm::u8vec4 crate = img.pixel(72, H / 2);
    EXPECT_GT(crate.g, 120) << "instanced crates";
    EXPECT_LT(crate.r, 60);
    glm::u8vec4 body = img.pixel(248, H / 2 + 10);
    EXPECT_GT(body.b, 180) << "textured glTF body";
    EXPECT_LT(body.r, 80);
    EXPECT_LT(body.g, 80);
    // The far wall at 3 km is all fog: near the tone-mapped fog colour.
    EXPECT_TRUE(near_color(img.pixel(8, 8), {224, 42, 224}, 24));
}

// Both depth paths: reversed depth where the context has clip control, and the
// two depth ranges (far, clear, near) that WebGL 2 and older ES get.
const GlRenderer::DepthMode DEPTH_MODES[] = {GlRenderer::DepthMode::REVERSED_Z, GlRenderer::DepthMode::TWO_RANGES};

const char* mode_name(GlRenderer::DepthMode m) {
    return m == GlRenderer::DepthMode::REVERSED_Z ? "reversed depth" : "two depth ranges";
}

TEST(GlRender, DepthOrdersCloseSurfacesNearAndFar) {
    HV_NEED_GL();
    struct Case {
        const char* name;
        float near_z, far_z, size;
        bool far_first;
    };
    const Case cases[] = {
        {"2 km, 5 cm apart", -2000.0f, -2000.05f, 6000.0f, false},
        {"2 km, 5 cm apart, far drawn first", -2000.0f, -2000.05f, 6000.0f, true},
        {"0.5 m, 1 cm apart", -0.5f, -0.51f, 1.0f, false},
        {"0.5 m, 1 cm apart, far drawn first", -0.5f, -0.51f, 1.0f, true},
        {"30 km, 10 m apart", -30000.0f, -30010.0f, 90000.0f, false},
        {"30 km, 10 m apart, far drawn first", -30000.0f, -30010.0f, 90000.0f, true},
    };
    for (GlRenderer::DepthMode mode : DEPTH_MODES)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(mode_name(mode)) + ", " + c.name);
            Node3D world("World");
            auto* cam = world.add<Camera>("Cam");
            cam->near = 0.06f;
            cam->far = 40000.0f;
            auto add = [&](float z, glm::vec4 col) {
                auto* q = world.add<MeshInstance>("Q", quad_at(c.size, z));
                q->set_material_override(flat(col));
            };
            if (c.far_first) add(c.far_z, {0, 1, 0, 1});
            add(c.near_z, {1, 0, 0, 1});
            if (!c.far_first) add(c.far_z, {0, 1, 0, 1});
            GlRenderer r;
            ASSERT_TRUE(r.init());
            r.force_two_ranges(mode == GlRenderer::DepthMode::TWO_RANGES);
            r.set_screen_size({64, 64});
            r.main_view().world = &world;
            Image img = draw_and_grab(r);
            ASSERT_FALSE(img.empty());
            for (glm::ivec2 p : {glm::ivec2(32, 32), glm::ivec2(10, 50), glm::ivec2(55, 12)}) {
                glm::u8vec4 px = img.pixel(p.x, p.y);
                EXPECT_GT(px.r, 150) << p.x << "," << p.y;
                EXPECT_LT(px.g, 40) << p.x << "," << p.y;
            }
        }
}

// The driver's view: the dashboard 6.5 cm in front of the eye with a panel 5 mm
// behind it fills the lower half, and a ridge 30 km away with the range 10 m
// behind it fills the upper half. Each pair is drawn in both orders; the nearer
// surface must win everywhere, in both depth paths.
TEST(GlRender, CockpitAtTheNearPlaneAndARidgeAt30KmBothDraw) {
    HV_NEED_GL();
    for (GlRenderer::DepthMode mode : DEPTH_MODES)
        for (bool far_first : {false, true}) {
            SCOPED_TRACE(std::string(mode_name(mode)) + (far_first ? ", far drawn first" : ", near drawn first"));
            Node3D world("World");
            auto* cam = world.add<Camera>("Cam");
            cam->near = 0.06f;
            cam->far = 40000.0f;
            cam->fov = 1.2f;
            auto add = [&](float size, glm::vec3 at, glm::vec4 col) {
                auto* q = world.add<MeshInstance>("Q", quad_at(size, 0.0f));
                q->set_position(at);
                q->set_material_override(flat(col));
            };
            const glm::vec4 dash(1, 0, 0, 1), panel(0, 1, 0, 1), ridge(0, 0, 1, 1), range(1, 1, 0, 1);
            // Lower half: a quad whose top edge lies on the view's centre line.
            if (far_first) add(0.4f, {0, -0.2f, -0.07f}, panel);
            add(0.2f, {0, -0.1f, -0.065f}, dash);
            if (!far_first) add(0.4f, {0, -0.2f, -0.07f}, panel);
            // Upper half: the ridge's lower edge on the centre line.
            if (far_first) add(120000.0f, {0, 60000.0f, -30010.0f}, range);
            add(100000.0f, {0, 50000.0f, -30000.0f}, ridge);
            if (!far_first) add(120000.0f, {0, 60000.0f, -30010.0f}, range);
            GlRenderer r;
            ASSERT_TRUE(r.init());
            r.force_two_ranges(mode == GlRenderer::DepthMode::TWO_RANGES);
            // A context without clip control only has the two ranges to test.
            if (r.depth_mode() != mode) continue;
            r.set_screen_size({64, 64});
            r.main_view().world = &world;
            Image img = draw_and_grab(r);
            ASSERT_FALSE(img.empty());
            for (int x : {2, 20, 32, 45, 61}) {
                for (int y : {40, 50, 62})
                    EXPECT_TRUE(near_color(img.pixel(x, y), {255, 0, 0}, 30)) << x << "," << y;
                for (int y : {2, 12, 24})
                    EXPECT_TRUE(near_color(img.pixel(x, y), {0, 0, 255}, 30)) << x << "," << y;
            }
        }
}

TEST(GlRender, CountsTheSameDrawsAsTheNullRenderer) {
    HV_NEED_GL();
    Showcase s;
    ASSERT_NE(s.model, nullptr);
    Node3D garage_world("Garage");
    garage_world.add<MeshInstance>("Ball", Primitives::sphere(1))->set_position({0, 0, -4});
    RenderView garage;
    garage.world = &garage_world;
    garage.make_offscreen(32, 32);

    GlRenderer gl;
    ASSERT_TRUE(gl.init());
    gl.set_screen_size({W, H});
    s.setup(gl);
    gl.add_view(&garage);
    gl.draw_frame();
    FrameStats a = gl.stats();
    gl.remove_view(&garage);

    NullRenderer null;
    s.setup(null);
    null.add_view(&garage);
    null.draw_frame();
    FrameStats b = null.stats();
    EXPECT_EQ(a.draw_calls, b.draw_calls);
    EXPECT_EQ(a.triangles, b.triangles);
    EXPECT_EQ(a.instances, b.instances);
    EXPECT_EQ(a.texture_bytes, b.texture_bytes);
    // Two skies; box, crates, wall, body, arm; the garage ball; shadow casters: box,
    // crates, arm (the wall is out of reach, the unshaded body casts none).
    EXPECT_EQ(b.draw_calls, 2u + 5u + 1u + 3u);
    EXPECT_EQ(b.instances, 1u + 3u + 1u + 1u + 1u + 1u);
}

TEST(GlRender, OffscreenViewShowsOnAQuad) {
    HV_NEED_GL();
    Node3D garage_world("Garage");
    garage_world.add<MeshInstance>("Ball", Primitives::sphere(3))->set_material_override(flat({1, 0, 0, 1}));
    garage_world.find<MeshInstance>("Ball")->set_position({0, 0, -4});
    RenderView garage;
    garage.world = &garage_world;
    garage.environment.background = Environment::Background::COLOR;
    garage.environment.clear_color = {0, 1, 0};
    garage.make_offscreen(32, 32);

    Node3D world("World");
    world.add<Camera>("Cam")->set_position({0, 0, 1});
    auto* screen = world.add<MeshInstance>("Screen", quad_at(4, 0));
    auto mat = flat({1, 1, 1, 1});
    mat->albedo_texture = garage.target;
    mat->double_sided = true;
    screen->set_material_override(mat);

    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({64, 64});
    r.main_view().world = &world;
    r.add_view(&garage);
    Image img = draw_and_grab(r);
    r.remove_view(&garage);
    ASSERT_FALSE(img.empty());
    glm::u8vec4 c = img.pixel(32, 32);
    EXPECT_GT(c.r, 150);
    EXPECT_LT(c.g, 60);
}

// A picture decoded from a file gives its pixels up once uploaded, keeping its
// size and GL handle: it must still draw on later frames. One the CPU samples
// keeps its pixels; one read on the CPU by its red alone keeps just that.
TEST(GlRender, PictureWhosePixelsWentToTheGpuStillDraws) {
    HV_NEED_GL();
    Image red;
    red.create(8, 4, {255, 0, 0, 255});
    red.set_pixel(3, 2, {90, 60, 30, 255});
    auto tex = Texture::from_bytes(red.encode_png(), "red.png");
    ASSERT_NE(tex, nullptr);
    tex->keep_cpu_channels(1);
    Image blue;
    blue.create(8, 4, {0, 0, 255, 255});
    auto kept = Texture::from_bytes(blue.encode_png(), "blue.png");
    ASSERT_NE(kept, nullptr);
    kept->set_drops_pixels(false);

    Node3D world("World");
    world.add<Camera>("Cam")->set_position({0, 0, 1});
    auto* left = world.add<MeshInstance>("Left", quad_at(1, 0));
    left->set_position({-0.5f, 0, 0});
    auto lm = flat({1, 1, 1, 1});
    lm->albedo_texture = tex;
    left->set_material_override(lm);
    auto* right = world.add<MeshInstance>("Right", quad_at(1, 0));
    right->set_position({0.5f, 0, 0});
    auto rm = flat({1, 1, 1, 1});
    rm->albedo_texture = kept;
    right->set_material_override(rm);

    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({64, 64});
    r.main_view().world = &world;
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        Image img = draw_and_grab(r);
        ASSERT_FALSE(img.empty());
        EXPECT_TRUE(near_color(img.pixel(20, 32), {255, 0, 0}, 40)) << "the dropped picture";
        EXPECT_TRUE(near_color(img.pixel(44, 32), {0, 0, 255}, 40)) << "the kept picture";
        EXPECT_TRUE(tex->pixels_dropped());
        EXPECT_TRUE(tex->image().empty());
        EXPECT_EQ(tex->width(), 8);
        EXPECT_EQ(tex->height(), 4);
        EXPECT_NE(tex->gpu_id, 0u);
        EXPECT_EQ(tex->texel(3, 2), glm::u8vec4(90, 0, 0, 255));
        EXPECT_EQ(tex->texel(0, 0), glm::u8vec4(255, 0, 0, 255));
        EXPECT_FALSE(kept->pixels_dropped());
        EXPECT_EQ(kept->image().pixel(3, 2), glm::u8vec4(0, 0, 255, 255));
    }
}

// A picture kept as R8 or RG8 on the GPU samples the same .r (and .g) as its
// RGBA upload: odd row lengths (no row padding) and the mip chain included.
TEST(GlRender, OneAndTwoChannelPicturesSampleAsTheirRgbaUpload) {
    HV_NEED_GL();
    const int tw = 61, th = 37;
    Image pic;
    pic.create(tw, th);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            uint8_t* px = pic.pixels.data() + (size_t(y) * tw + x) * 4;
            px[0] = uint8_t(((x / 4 + y / 4) % 2) ? 230 - 2 * x : 20 + 3 * x);
            px[1] = uint8_t(y * 6);
            px[2] = 77;
            px[3] = 200;
        }
    // 0: RGBA; 1, 2: the RGBA picture kept as R8 and RG8 on the GPU; 3, 4: the
    // same channels made as one and two bytes a texel, never RGBA on the CPU.
    std::shared_ptr<Texture> tex[5];
    for (int i = 0; i < 3; ++i) {
        tex[i] = std::make_shared<Texture>(pic, true);
        tex[i]->set_gpu_channels(i == 0 ? 4 : i);
    }
    for (int n = 1; n <= 2; ++n) {
        std::vector<uint8_t> bytes;
        for (size_t t = 0; t < size_t(tw * th); ++t)
            for (int c = 0; c < n; ++c) bytes.push_back(pic.pixels[t * 4 + size_t(c)]);
        tex[2 + n] = Texture::from_channels(tw, th, n, bytes, true);
        ASSERT_NE(tex[2 + n], nullptr);
        EXPECT_EQ(tex[2 + n]->texel(5, 3), glm::u8vec4(pic.pixel(5, 3).r, n > 1 ? pic.pixel(5, 3).g : 0, 0, 255));
    }
    tex[4]->keep_cpu_channels(1);
    EXPECT_EQ(Texture::from_channels(tw, th, 1, std::vector<uint8_t>(5), true), nullptr) << "bytes short of the size";
    EXPECT_EQ(Texture::from_channels(tw, th, 3, std::vector<uint8_t>(size_t(tw * th * 3)), true), nullptr);
    EXPECT_EQ(tex[0]->byte_size(), uint64_t(tw * th * 4) + uint64_t(tw * th * 4) / 3);
    EXPECT_EQ(tex[1]->byte_size(), uint64_t(tw * th) + uint64_t(tw * th) / 3);
    EXPECT_EQ(tex[2]->byte_size(), uint64_t(tw * th * 2) + uint64_t(tw * th * 2) / 3);

    Node3D world("World");
    world.add<Camera>("Cam")->set_position({0, 0, 1});
    auto* quad = world.add<MeshInstance>("Quad", quad_at(1.2f, 0));
    auto m = Material::shader("channels", R"(
void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    vec4 s = texture(pic, v_uv);
    albedo = to_linear(vec3(s.r, s.g, 0.0));
})");
    m->unshaded = true;
    quad->set_material_override(m);
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({64, 64});
    r.main_view().world = &world;
    r.main_view().environment.background = Environment::Background::COLOR;
    r.main_view().environment.clear_color = {0, 0, 1};
    Image shot[5];
    for (int i = 0; i < 5; ++i) {
        m->set_texture("pic", tex[i]);
        shot[i] = draw_and_grab(r);
        ASSERT_FALSE(shot[i].empty());
        if (i < 3) EXPECT_EQ(tex[i]->image().pixel(5, 3), pic.pixel(5, 3)) << "the CPU picture stays RGBA";
    }
    // The two made small let their bytes go once up, the one asked keeping its red.
    EXPECT_TRUE(tex[3]->pixels_dropped());
    EXPECT_TRUE(tex[3]->packed_bytes().empty());
    EXPECT_EQ(tex[4]->texel(5, 3), glm::u8vec4(pic.pixel(5, 3).r, 0, 0, 255));
    EXPECT_EQ(tex[4]->width(), tw);
    int seen = 0, worst_r = 0, worst_g = 0;
    for (int y = 24; y < 40; ++y)
        for (int x = 24; x < 40; ++x) {
            const glm::u8vec4 a = shot[0].pixel(x, y);
            seen += a.r > 40 && a.g > 40;
            for (int i = 1; i < 5; ++i) worst_r = std::max(worst_r, std::abs(shot[i].pixel(x, y).r - a.r));
            for (int i : {2, 4}) worst_g = std::max(worst_g, std::abs(shot[i].pixel(x, y).g - a.g));
            EXPECT_LT(shot[1].pixel(x, y).g, 4) << "an R8 picture reads no green";
            EXPECT_LT(shot[3].pixel(x, y).g, 4) << "an R8 picture reads no green";
        }
    EXPECT_GT(seen, 200) << "the RGBA picture itself is drawn";
    EXPECT_LE(worst_r, 1);
    EXPECT_LE(worst_g, 1);
}

TEST(GlRender, BrokenShaderDrawsNothingAndSaysSo) {
    HV_NEED_GL();
    Node3D world("World");
    world.add<Camera>("Cam")->set_position({0, 0, 5});
    auto* box = world.add<MeshInstance>("Box", Primitives::box({4, 4, 4}));
    box->set_material_override(Material::shader("broken", "this is not glsl"));
    auto* ok = world.add<MeshInstance>("Side", Primitives::box({1, 1, 1}));
    ok->set_position({2.5f, 0, 0});
    auto tint = Material::shader("tint", R"(
void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    albedo = vec3(0.0);
    emission = to_linear(colour.rgb) * strength[1];
})");
    tint->set_color("colour", {0, 0, 1, 1});
    tint->set_float_array("strength", {0.0f, 1.0f});
    ok->set_material_override(tint);
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({64, 64});
    r.main_view().world = &world;
    r.main_view().environment.background = Environment::Background::COLOR;
    hvtest::LogCapture log;
    Image img = draw_and_grab(r);
    ASSERT_FALSE(img.empty());
    EXPECT_TRUE(log.contains("render: shader material 'broken' failed to build"));
    EXPECT_TRUE(near_color(img.pixel(32, 32), {0, 0, 0}, 4));
    // The shader material next to it draws with its named uniforms.
    glm::u8vec4 side = img.pixel(55, 32);
    EXPECT_GT(side.b, 150);
    EXPECT_LT(side.r, 40);
}

TEST(GlRender, AShaderMaterialBuildsOnceForAllItsDrawsAndAgainOnlyWhenItChanges) {
    HV_NEED_GL();
    Node3D world("World");
    world.add<Camera>("Cam")->set_position({0, 0, 5});
    const char* code = R"(
void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    albedo = vec3(0.0);
    emission = to_linear(colour.rgb);
})";
    auto tint = Material::shader("tint", code);
    tint->set_color("colour", {0, 0, 1, 1});
    // A copy shares the program but draws with its own values.
    auto red = tint->duplicate();
    red->set_color("colour", {1, 0, 0, 1});
    const float xs[3] = {-2.5f, 0.0f, 2.5f};
    const std::shared_ptr<Material> mats[3] = {tint, tint, red};
    for (int i = 0; i < 3; ++i) {
        auto* box = world.add<MeshInstance>("Box" + std::to_string(i), Primitives::box({1, 1, 1}));
        box->set_position({xs[i], 0, 0});
        box->set_material_override(mats[i]);
    }
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({64, 64});
    r.main_view().world = &world;
    r.main_view().environment.background = Environment::Background::COLOR;
    const int px[3] = {9, 32, 55};
    auto colours = [&](glm::ivec3 a, glm::ivec3 b, glm::ivec3 c, const char* when) {
        Image img = draw_and_grab(r);
        ASSERT_FALSE(img.empty());
        const glm::ivec3 want[3] = {a, b, c};
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(near_color(img.pixel(px[i], 32), want[i], 40)) << when << ", box " << i;
    };
    colours({0, 0, 255}, {0, 0, 255}, {255, 0, 0}, "first frame");
    const uint64_t built = r.programs_built();
    EXPECT_GE(built, 1u);
    colours({0, 0, 255}, {0, 0, 255}, {255, 0, 0}, "second frame");
    EXPECT_EQ(r.programs_built(), built);

    // New code on the shared material: one more program, for it alone.
    tint->fragment_code = R"(
void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    albedo = vec3(0.0);
    emission = vec3(0.0, 1.0, 0.0) + colour.rgb * 0.0;
})";
    colours({0, 255, 0}, {0, 255, 0}, {255, 0, 0}, "after new code");
    EXPECT_EQ(r.programs_built(), built + 1);
    // A new parameter changes the copy's uniforms: it builds its own.
    red->set_float("strength", 0.5f);
    red->fragment_code = R"(
void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    albedo = vec3(0.0);
    emission = to_linear(colour.rgb) * strength * 2.0;
})";
    colours({0, 255, 0}, {0, 255, 0}, {255, 0, 0}, "after a new parameter");
    EXPECT_EQ(r.programs_built(), built + 2);
    // Going back to the first code finds the program built for it.
    tint->fragment_code = code;
    colours({0, 0, 255}, {0, 0, 255}, {255, 0, 0}, "back to the first code");
    EXPECT_EQ(r.programs_built(), built + 2);
}

TEST(GlRender, AShaderMaterialGivenATextureOrVertexColoursLaterDrawsWithThem) {
    // Its program leaves out what the material does not have; once it has it,
    // the next frame's program must take it in.
    HV_NEED_GL();
    Node3D world("World");
    world.add<Camera>("Cam")->set_position({0, 0, 1});
    auto mat = Material::shader("plain", R"(
void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {})");
    mat->albedo = {1, 1, 1, 1};
    mat->unshaded = true;
    auto mesh = quad_at(4, 0);
    mesh->colors.assign(mesh->positions.size(), glm::vec4(0.0f, 1.0f, 1.0f, 1.0f));
    ASSERT_TRUE(mesh->finalize());
    world.add<MeshInstance>("Q", mesh)->set_material_override(mat);
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({16, 16});
    r.main_view().world = &world;
    r.main_view().environment.tonemap_aces = false;
    EXPECT_TRUE(near_color(draw_and_grab(r).pixel(8, 8), {255, 255, 255}, 2)) << "plain";
    Image red;
    red.create(2, 2, {255, 64, 0, 255});
    mat->albedo_texture = std::make_shared<Texture>(std::move(red), false);
    EXPECT_TRUE(near_color(draw_and_grab(r).pixel(8, 8), {255, 64, 0}, 3)) << "textured";
    mat->vertex_color = true;
    EXPECT_TRUE(near_color(draw_and_grab(r).pixel(8, 8), {0, 64, 0}, 3)) << "textured, vertex coloured";
}

TEST(GlRender, ScaledAndMultisampledViewsStillDraw) {
    HV_NEED_GL();
    Node3D world("World");
    world.add<Camera>("Cam")->set_position({0, 0, 5});
    world.add<MeshInstance>("Box", Primitives::box({2, 2, 2}))->set_material_override(flat({1, 1, 0, 1}));
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({128, 96});
    r.main_view().world = &world;
    r.main_view().render_scale = 0.5f;
    r.main_view().msaa = 4;
    Image img = draw_and_grab(r);
    ASSERT_EQ(img.width, 64);
    ASSERT_EQ(img.height, 48);
    glm::u8vec4 c = img.pixel(32, 24);
    EXPECT_GT(c.r, 150);
    EXPECT_GT(c.g, 150);
    EXPECT_LT(c.b, 40);
}

TEST(GlRender, PosedSkinMovesItsVertices) {
    HV_NEED_GL();
    auto model = Model::from_glb(hvtest::make_test_glb(), "rig.glb");
    ASSERT_NE(model, nullptr);
    Node3D world("World");
    world.add<Camera>("Cam")->set_position({0, 0, 3});
    auto inst = model->instantiate();
    inst->find<MeshInstance>("Body")->set_visible(false);
    auto* sk = inst->find<Skeleton>("Rig");
    auto* arm = inst->find<MeshInstance>("Arm");
    Model::find_material(inst.get(), "Chrome")->unshaded = true;
    world.add_child(std::move(inst));
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({64, 64});
    r.main_view().world = &world;
    r.main_view().environment.background = Environment::Background::COLOR;
    // Upright, the strip's top half is above the centre; laid down it is left of it.
    Image up = draw_and_grab(r);
    sk->set_bone_pose(sk->find_bone("root"), glm::rotate(glm::mat4(1.0f), 1.5707963f, glm::vec3(0, 0, 1)));
    Image down = draw_and_grab(r);
    ASSERT_FALSE(up.empty());
    ASSERT_NE(arm, nullptr);
    glm::ivec2 above(32, 20), left(20, 32);
    EXPECT_GT(up.pixel(above.x, above.y).r, 100);
    EXPECT_LT(up.pixel(left.x, left.y).r, 20);
    EXPECT_LT(down.pixel(above.x, above.y).r, 20);
    EXPECT_GT(down.pixel(left.x, left.y).r, 100);
}

// A flat-shaded box goes up with its corners shared and draws as it does with a
// normal on every corner (as it goes up again once changed): close to the camera
// and far from the world's origin, where a normal worked out from the world's
// own coordinates would come out speckled.
TEST(GlRender, AFlatShadedBoxWithSharedCornersLightsAsBefore) {
    HV_NEED_GL();
    const glm::vec3 at(10000.0f, 1950.0f, 6900.0f);
    Node3D world("World");
    auto* cam = world.add<Camera>("Cam");
    cam->set_position(at + glm::vec3(0.9f, 0.7f, 1.2f));
    cam->look_at(at);
    auto* sun = world.add<Light>("Sun", Light::Type::DIRECTIONAL);
    sun->look_at({-0.4f, -0.8f, -0.45f});
    sun->energy = 2.0f;
    auto mesh = Primitives::box({1, 1, 1});
    mesh->uvs.clear();
    auto* box = world.add<MeshInstance>("Box", mesh);
    box->set_position(at);
    box->set_material_override(Material::standard({0.8f, 0.6f, 0.4f, 1}));
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({96, 96});
    r.main_view().world = &world;
    r.main_view().environment.background = Environment::Background::COLOR;
    const Image shared = draw_and_grab(r);
    EXPECT_TRUE(mesh->gpu_flat);
    EXPECT_EQ(mesh->gpu_vertices, 8u);
    EXPECT_EQ(mesh->positions.size(), 24u); // the mesh itself is as it was built
    mesh->mark_dirty();
    const Image each = draw_and_grab(r);
    EXPECT_FALSE(mesh->gpu_flat);
    EXPECT_EQ(mesh->gpu_vertices, 24u);
    ASSERT_FALSE(each.empty());
    ASSERT_FALSE(shared.empty());
    int worst = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int(each.pixel(x, y)[k]) - int(shared.pixel(x, y)[k])));
    EXPECT_LE(worst, 3);
    // The three faces in view are lit differently, so the normals are not all one.
    const glm::u8vec4 top = shared.pixel(48, 30), left = shared.pixel(30, 62), right = shared.pixel(66, 62);
    EXPECT_NE(top, left);
    EXPECT_NE(left, right);
}

// A mesh that gives its arrays up once uploaded keeps drawing from the GPU copy,
// alone and as the shape of an instanced batch, as the same meshes keeping theirs
// do; its bounds and counts stay, and marked changed with nothing new in it, it
// draws as before. Sent up ahead, it is on the GPU with its arrays gone before
// it is first drawn, and draws the same when it comes into view; one that goes
// while it waits is never sent.
TEST(GlRender, AMeshThatDropsItsArraysDrawsOnFromItsGpuCopy) {
    HV_NEED_GL();
    struct Frames {
        Image first, again, dirtied;
    };
    enum class Mode { KEEPS, DROPS, AHEAD };
    auto draw = [](Mode mode) {
        const bool drops = mode != Mode::KEEPS;
        Frames f;
        Node3D world("World");
        auto* cam = world.add<Camera>("Cam");
        cam->set_position({0.3f, 0.8f, 3.0f});
        cam->look_at({0.3f, 0, 0});
        auto* sun = world.add<Light>("Sun", Light::Type::DIRECTIONAL);
        sun->look_at({-0.4f, -0.8f, -0.45f});
        sun->energy = 2.0f;
        auto single = Primitives::box({1, 1, 1});
        auto shape = Primitives::box({0.6f, 0.6f, 0.6f});
        for (const auto& m : {single, shape})
            m->set_drops_arrays(drops);
        const Aabb box_before = single->aabb();
        const size_t tris = single->triangle_count();
        auto* box = world.add<MeshInstance>("Box", single);
        box->set_position({-1.2f, 0, 0});
        box->set_material_override(Material::standard({0.8f, 0.6f, 0.4f, 1}));
        auto* row = world.add<InstancedBatch>("Row", shape);
        row->set_material(Material::standard());
        row->set_instance_count(2);
        for (size_t i = 0; i < 2; ++i) {
            row->set_instance_transform(i, glm::translate(glm::mat4(1.0f), glm::vec3(0.8f + 1.0f * float(i), 0, 0)));
            row->set_instance_color(i, {0.1f, 0.7f, 0.2f, 1});
        }
        GlRenderer r;
        EXPECT_TRUE(r.init());
        r.set_screen_size({96, 64});
        r.main_view().world = &world;
        r.main_view().environment.background = Environment::Background::COLOR;
        if (mode == Mode::AHEAD) {
            auto gone = Primitives::box({1, 1, 1});
            gone->set_drops_arrays(true);
            gone.reset();
            r.set_uploads_ahead(true);
            box->set_visible(false);
            row->set_visible(false);
            draw_and_grab(r);
            for (const auto& m : {single, shape}) {
                EXPECT_NE(m->gpu_vao, 0u);
                EXPECT_TRUE(m->arrays_dropped());
            }
            EXPECT_EQ(Mesh::next_waiting_for_gpu(), nullptr);
            box->set_visible(true);
            row->set_visible(true);
        }
        f.first = draw_and_grab(r);
        for (const auto& m : {single, shape}) {
            EXPECT_EQ(m->arrays_dropped(), drops);
            EXPECT_EQ(m->positions.empty(), drops);
            EXPECT_EQ(m->normals.empty(), drops);
            EXPECT_FALSE(m->empty());
        }
        EXPECT_EQ(single->triangle_count(), tris);
        EXPECT_EQ(single->aabb().min, box_before.min);
        EXPECT_EQ(single->aabb().max, box_before.max);
        f.again = draw_and_grab(r);
        single->mark_dirty();
        shape->mark_dirty();
        f.dirtied = draw_and_grab(r);
        return f;
    };
    const Frames kept = draw(Mode::KEEPS);
    ASSERT_FALSE(kept.first.empty());
    for (Mode mode : {Mode::DROPS, Mode::AHEAD}) {
        const Frames dropped = draw(mode);
        ASSERT_FALSE(dropped.first.empty());
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) {
                const glm::u8vec4 want = kept.first.pixel(x, y);
                ASSERT_EQ(dropped.first.pixel(x, y), want) << x << "," << y;
                ASSERT_EQ(dropped.again.pixel(x, y), want) << x << "," << y;
                ASSERT_EQ(dropped.dirtied.pixel(x, y), want) << x << "," << y;
            }
    }
    // The box and both of the batch's copies are in the picture, lit apart.
    const Image& img = kept.first;
    const glm::u8vec4 back = img.pixel(0, 0), lone = img.pixel(23, 32);
    EXPECT_NE(lone, back);
    EXPECT_NE(img.pixel(56, 32), back);
    EXPECT_NE(img.pixel(72, 32), back);
    EXPECT_NE(lone, img.pixel(56, 32));
}

// A colour goes to linear light and back to the screen's gamma without a pow:
// an unlit surface shows its own colour to within a level, from near black up.
TEST(GlRender, AnUnlitColourComesBackAsItWent) {
    HV_NEED_GL();
    const float values[] = {0.02f, 0.06f, 0.15f, 0.3f, 0.5f, 0.73f, 0.9f, 1.0f};
    for (float c : values) {
        SCOPED_TRACE(c);
        Node3D world("World");
        world.add<Camera>("Cam")->set_position({0, 0, 1});
        auto* q = world.add<MeshInstance>("Q", quad_at(4, 0));
        q->set_material_override(flat({c, c * 0.5f, 1.0f - c, 1}));
        const Image img = draw_untoned(world);
        ASSERT_FALSE(img.empty());
        EXPECT_TRUE(near_color(img.pixel(8, 8), glm::ivec3(glm::round(glm::vec3(c, c * 0.5f, 1.0f - c) * 255.0f)), 1));
    }
}

// Vertex colours go up in a byte a channel while they lie within 0..1 and as
// half floats beyond it, and indices in 16 bits while the mesh is small enough:
// each way, an unlit surface shows its material's colour times its vertices'.
TEST(GlRender, VertexColoursAndIndicesReadAsBuiltHoweverTheyArePacked) {
    HV_NEED_GL();
    struct Case {
        const char* what;
        glm::vec4 vertex;
        size_t spare_vertices; // unused vertices that push the indices past 16 bits
        bool shown = true;     // the material asks for the mesh's colours
    };
    const Case cases[] = {
        {"within 0..1", {0.5f, 0.25f, 1.0f, 1.0f}, 0},
        {"beyond 1", {2.0f, 0.25f, 0.5f, 1.0f}, 0},
        {"within 0..1, many vertices", {0.5f, 0.25f, 1.0f, 1.0f}, 70000},
        {"beyond 1, many vertices", {2.0f, 0.25f, 0.5f, 1.0f}, 70000},
        {"left out by the material", {0.5f, 0.25f, 1.0f, 1.0f}, 0, false},
    };
    const glm::vec3 albedo(0.4f, 1.0f, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node3D world("World");
        world.add<Camera>("Cam")->set_position({0, 0, 1});
        auto mesh = quad_at(4, 0);
        mesh->colors.assign(mesh->positions.size(), c.vertex);
        for (size_t k = 0; k < c.spare_vertices; ++k) {
            mesh->positions.push_back(glm::vec3(0.0f, 0.0f, -float(k)));
            mesh->normals.push_back(glm::vec3(0, 0, 1));
            mesh->uvs.push_back(glm::vec2(0.0f));
            mesh->colors.push_back(glm::vec4(0.0f));
        }
        ASSERT_TRUE(mesh->finalize());
        auto mat = flat(glm::vec4(albedo, 1.0f));
        mat->vertex_color = c.shown;
        auto* q = world.add<MeshInstance>("Q", mesh);
        q->set_material_override(mat);
        const Image img = draw_untoned(world);
        ASSERT_FALSE(img.empty());
        EXPECT_EQ((mesh->gpu_attributes & Mesh::GPU_INDEX16) != 0, c.spare_vertices == 0);
        const glm::vec3 tint = c.shown ? glm::vec3(c.vertex) : glm::vec3(1.0f);
        const glm::vec3 want = glm::min(albedo * tint, glm::vec3(1.0f)) * 255.0f;
        EXPECT_TRUE(near_color(img.pixel(8, 8), glm::ivec3(glm::round(want)), 2));
    }
}

TEST(GlRender, ACoverageTextureDrawsAsWhiteWithItsByteForAlpha) {
    // Sign letters sample a glyph page that keeps one byte of coverage a texel:
    // drawn over black it must give the vertex colour at that share, not the
    // byte as a red channel on an opaque quad.
    HV_NEED_GL();
    Node3D world("World");
    world.add<Camera>("Cam")->set_position({0, 0, 1});
    world.add<MeshInstance>("Back", quad_at(8, -1))->set_material_override(flat({0, 0, 0, 1}));
    auto page = Texture::coverage(4, 4);
    ASSERT_TRUE(page);
    std::vector<uint8_t>& bytes = page->edit_packed_bytes();
    std::fill(bytes.begin(), bytes.end(), uint8_t(128));
    auto mat = flat({1, 1, 1, 1});
    mat->albedo_texture = page;
    mat->vertex_color = true;
    mat->blend = Material::Blend::ALPHA;
    auto mesh = quad_at(4, 0);
    mesh->colors.assign(mesh->positions.size(), glm::vec4(1.0f, 0.5f, 0.25f, 1.0f));
    ASSERT_TRUE(mesh->finalize());
    world.add<MeshInstance>("Letters", mesh)->set_material_override(mat);
    const Image img = draw_untoned(world);
    ASSERT_FALSE(img.empty());
    EXPECT_TRUE(near_color(img.pixel(8, 8), {128, 64, 32}, 4));
}

TEST(GlRender, PointAndSpotLightsReachOnlyTheirRange) {
    HV_NEED_GL();
    struct Case {
        const char* name;
        Light::Type type;
    };
    for (const Case c : {Case{"point", Light::Type::POINT}, Case{"spot", Light::Type::SPOT}}) {
        SCOPED_TRACE(c.name);
        Node3D world("World");
        auto* cam = world.add<Camera>("Cam");
        cam->set_position({0, 0, 10});
        auto* floor = world.add<MeshInstance>("Wall", quad_at(40, 0));
        floor->set_material_override(Material::standard({1, 1, 1, 1}));
        auto* lamp = world.add<Light>("Lamp", c.type);
        lamp->set_position({-3, 0, 1.5f});
        lamp->look_at({-3, 0, 0});
        lamp->range = 4;
        lamp->energy = 3;
        lamp->spot_angle = 0.5f;
        GlRenderer r;
        ASSERT_TRUE(r.init());
        r.set_screen_size({64, 64});
        r.main_view().world = &world;
        r.main_view().environment.ambient_energy = 0;
        Image img = draw_and_grab(r);
        ASSERT_FALSE(img.empty());
        // Under the lamp (x = -3 m is 17 px left of centre at this distance) it is bright;
        // 6 m away, beyond its range, it is dark.
        glm::u8vec4 lit = img.pixel(32 - 17, 32), dark = img.pixel(32 + 17, 32);
        EXPECT_GT(lit.r, 100);
        EXPECT_LT(dark.r, 10);
        if (c.type == Light::Type::SPOT) {
            // Within range but outside the cone (about 0.8 m from its axis here): dark.
            EXPECT_LT(img.pixel(32 - 17, 32 - 10).r, 10);
        }
    }
}

} // namespace

TEST(GlRender, BatchRefilledEveryFrameDrawsJustItsCurrentInstances) {
    HV_NEED_GL();
    // A row of red boxes across a black background, refilled between frames
    // with fewer and then more boxes than the batch has ever held: each frame
    // shows exactly the boxes it holds, none left over from a larger frame.
    Node3D world("World");
    world.add<Camera>("Cam")->set_position({0, 0, 10});
    auto* row = world.add<InstancedBatch>("Row", Primitives::box({0.8f, 0.8f, 0.8f}));
    row->set_material(flat({1, 0, 0, 1}));
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    r.main_view().world = &world;
    r.main_view().environment.background = Environment::Background::COLOR;
    r.main_view().environment.clear_color = {0, 0, 0};
    const float xs[5] = {-4.0f, -2.0f, 0.0f, 2.0f, 4.0f};
    for (size_t n : {3u, 1u, 5u, 2u}) {
        SCOPED_TRACE(testing::Message() << n << " boxes");
        auto& list = row->edit_instances();
        list.assign(n, InstancedBatch::Instance());
        for (size_t i = 0; i < n; ++i)
            list[i].transform = glm::translate(glm::mat4(1.0f), glm::vec3(xs[i], 0.0f, 0.0f));
        const Image img = draw_and_grab(r);
        ASSERT_FALSE(img.empty());
        for (size_t i = 0; i < 5; ++i) {
            // The box's centre on screen: the camera sees 2 tan(fov / 2) * 10 m across the height.
            const float half_h = std::tan(1.2f * 0.5f) * 10.0f;
            const int px = int(W * 0.5f + xs[i] / half_h * H * 0.5f);
            const glm::u8vec4 c = img.pixel(px, H / 2);
            if (i < n)
                EXPECT_GT(c.r, 200) << "box " << i << " drawn";
            else
                EXPECT_LT(c.r, 40) << "box " << i << " gone";
        }
    }
}
