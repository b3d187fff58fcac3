// The player's SUV and bike on the baked road at Kathgodam, drawn on software GL:
// the chase view, the driver's view from the cabin, the bike parked on its stand
// and a plate close up. The pictures stay in the build tree (vehicle_views/) for a
// person to look at; their pixels are checked for the things they must show.
// Runs under Xvfb; skips without a display or without the baked data.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "DrivingFixture.h"
#include "engine/core/Files.h"
#include "engine/core/Vfs.h"
#include "engine/render/Camera.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Light.h"
#include "engine/render/Model.h"
#include "engine/ui/Font.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/NamePlate.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/terrain/RoadView.h"
#include "game/terrain/TerrainView.h"

using namespace hv;

namespace {

// Builds a small world from baked terrain, road and vehicles, draws it through one camera and
// judges the pictures by counting pixels. Most checks draw a view twice, with the subject shown
// and hidden, and count the pixels that changed inside a box; the others count pixels of a given
// colour. The views share one world and one camera, so each stage starts from the camera state the
// stage before it left.
constexpr int W = 640, H = 360;

// The box is x, y, width, height and must lie inside both images, as nothing clips it here.
int differing(const Image& a, const Image& b, glm::ivec4 box) {
    int n = 0;
    for (int y = box.y; y < box.y + box.w; ++y)
        for (int x = box.x; x < box.x + box.z; ++x) {
            const glm::u8vec4 p = a.pixel(x, y), q = b.pixel(x, y);
            // The 8-bit channels widen to int, so the differences may go negative before abs. The
            // three are summed and must exceed 24: changes of 10, 9 and 5 do not count, one more
            // does. Alpha is ignored.
            n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24;
        }
    return n;
}

class VehicleScreens : public testing::Test {
protected:
    void SetUp() override {
        HV_NEED_GL();
        _data = Files::join(HV_BUILD_DIR, "data");
        _assets = Files::join(HV_BUILD_DIR, "assets");
        if (!Files::exists(Files::join(_data, "heights.bin")) || !Files::exists(Files::join(_assets, "models/suv.glb")))
            GTEST_SKIP() << "no baked data or assets in the build tree";
        Vfs::main().mount_dir(_data, "data");
        Vfs::main().mount_dir(_assets, "assets");
        // Set only after both mounts; it tells TearDown whether there is anything to undo.
        _mounted = true;
        Font::load_default();
    }
    void TearDown() override {
        // TearDown runs even when SetUp skipped, so without this test it would unmount folders
        // that were never mounted.
        if (!_mounted) return;
        Vfs::main().unmount(_assets);
        Vfs::main().unmount(_data);
    }
    std::string _data, _assets;
    bool _mounted = false;
};

// The world owns the vehicle and the returned pointer only borrows it. The plate is a child of the
// model, so it moves with the body and is hidden along with it.
Vehicle* add_vehicle(Node3D& world, const TerrainData& t, const std::string& id, const std::string& name) {
    const bool bike = VehicleCatalog::spec(id).slot == "bike";
    auto* v = world.add<Vehicle>(bike ? "Bike" : "Car");
    v->kin_wheelbase = VehicleCatalog::kin_wheelbase(bike ? "bike" : "car");
    v->model_id = id;
    v->setup(VehicleCatalog::scene(id)->instantiate(), &t, bike);
    const VehicleCatalog::Plate& fit = VehicleCatalog::spec(id).plate;
    auto* plate = v->model->add<NamePlate>("NamePlate");
    glm::mat4 xf = glm::rotate(glm::mat4(1.0f), fit.tilt, glm::vec3(1, 0, 0));
    // The position is written into the last column after the rotation, so the tilt turns the plate
    // in place and does not swing it about the model's origin.
    xf[3] = glm::vec4(fit.pos, 1.0f);
    plate->set_transform(xf);
    plate->build(fit.size, fit.depth);
    plate->set_text(name);
    return v;
}

} // namespace

TEST_F(VehicleScreens, ChaseDriverParkedAndPlate) {
    // Declared before the world so that it is destroyed after it; the road view keeps a pointer to
    // it.
    TerrainData t;
    ASSERT_TRUE(t.load_heights("data/heights.bin"));
    ASSERT_TRUE(t.load_road_surface("data/road_surface.json", "data/road_surface.bin"));
    Node3D world("World");
    auto* terrain = world.add<TerrainView>();
    terrain->build(t);
    auto* roads = world.add<RoadView>();
    // The pointer has to be in place before build, which takes no terrain argument.
    roads->terrain = &t;
    roads->build();
    auto* sun = world.add<Light>("Sun", Light::Type::DIRECTIONAL);
    sun->look_at({0.3f, -0.7f, -0.5f});
    sun->energy = 2.2f;

    // At the start of the road, facing up it, the bike parked 5 m to the right.
    const int start = int(Json::integer(Json::array(t.road_meta, "roads")[0], "start", 0));
    const float* s = t.section(start + 3);
    const glm::vec3 dir(s[TerrainData::TX], 0.0f, s[TerrainData::TZ]);
    const glm::vec3 spawn(s[TerrainData::CX], 0.0f, s[TerrainData::CZ]);
    // Yaw 0 faces -z, hence both signs: a road running along -z gives atan2(0, 1) = 0, and one
    // along +x gives -pi/2.
    const float yaw = std::atan2(-dir.x, -dir.z);
    Vehicle* car = add_vehicle(world, t, "suv", "Asha Rawat");
    Vehicle* bike = add_vehicle(world, t, "roadster", "Asha Rawat");
    car->place_at(spawn, yaw);
    // Stand and lean are set before the placing and the body update below, so the only pose ever
    // drawn is the parked one.
    bike->stand_down = 1.0f;
    bike->park_lean = -0.17f;
    // (-z, 0, x) is the direction turned a quarter to the right: facing (0, 0, -1) it gives (1, 0,
    // 0).
    bike->place_at(spawn + glm::normalize(glm::vec3(-dir.z, 0, dir.x)) * 5.0f, yaw);
    // No driving step runs in this test, so the body nodes take their pose from this one call.
    for (Vehicle* v : {car, bike})
        v->update_body(0.016f);

    auto* cam = world.add<ChaseCam>();
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    r.main_view().world = &world;
    r.main_view().camera = cam->camera();
    const std::string out = Files::join(HV_BUILD_DIR, "vehicle_views");
    Files::make_dirs(out);
    auto draw = [&]() {
        Image img;
        // The request comes before the frame it is meant to catch. The callback writes to a local
        // by reference, so it must have run by the time draw returns.
        r.request_screenshot([&](const Image& i) { img = i; });
        r.draw_frame();
        return img;
    };
    // Each picture drawn with and without what it must show.
    auto shot = [&](const char* file, Node3D* subject) {
        // The camera moves once, before both pictures, so the subject's visibility is all that
        // changes between them.
        cam->update(1.0f / 60.0f);
        Image with = draw();
        subject->set_visible(false);
        Image without = draw();
        // Shown again at once, because later views need the same vehicle.
        subject->set_visible(true);
        EXPECT_EQ(with.width, W);
        with.save_png(Files::join(out, file));
        return std::make_pair(with, without);
    };

    cam->set_follow(car);
    auto [chase, chase_bare] = shot("chase_suv.png", car);
    // The box is 213 by 180 pixels, and 1920 of its 38340, about 5 percent, must change.
    EXPECT_GT(differing(chase, chase_bare, {W / 3, H / 3, W / 3, H / 2}), W * H / 120) << "the SUV fills the middle";

    cam->set_view(ChaseCam::View::COCKPIT);
    auto [cabin, cabin_bare] = shot("driver_view.png", car);
    // The bottom third holds 76800 pixels and 28800 of them, over a third, must belong to the car.
    EXPECT_GT(differing(cabin, cabin_bare, {0, H * 2 / 3, W, H / 3}), W * H / 8) << "dashboard across the bottom";
    int hills = 0;
    // Rows 108 to 161 of the left half, 17280 pixels; a fifth of them must be clearly greener than
    // red and greener than blue.
    for (int y = H * 3 / 10; y < H * 9 / 20; ++y)
        for (int x = 0; x < W / 2; ++x) {
            const glm::u8vec4 p = cabin.pixel(x, y);
            hills += p.g > p.r + 20 && p.g > p.b;
        }
    EXPECT_GT(hills, (W / 2) * (H * 3 / 20) / 5) << "the hills ahead show through the glass";

    // shot still calls update on the camera, so it has to be in manual mode for the hand-set
    // transforms below to hold.
    cam->mode = ChaseCam::Mode::MANUAL;
    const glm::vec3 bp = bike->position();
    // lookAt gives the world-to-camera matrix, and its inverse is the camera's own placement. The
    // eye sits 3.2 m behind the bike, 1.6 m to its right and 1.2 m up.
    cam->set_global_transform(
        glm::inverse(glm::lookAt(bp + glm::vec3(-dir.z, 0, dir.x) * 1.6f + glm::vec3(0, 1.2f, 0) - dir * 3.2f,
                                 bp + glm::vec3(0, 0.55f, 0), glm::vec3(0, 1, 0))));
    auto [parked, parked_bare] = shot("bike_parked.png", bike);
    EXPECT_GT(differing(parked, parked_bare, {W / 4, H / 4, W / 2, H / 2}), W * H / 100);
    EXPECT_NEAR(bike->fall_roll + bike->park_lean, -0.17f, 0.2f);

    // The SUV's plate from 0.35 m behind it.
    const glm::mat4 cx = car->global_transform();
    const glm::vec3 plate_at = glm::vec3(cx * glm::vec4(VehicleCatalog::spec("suv").plate.pos, 1.0f));
    // The third column is the car's +z axis in the world, which points backwards since the car
    // faces -z.
    const glm::vec3 back = glm::normalize(glm::vec3(cx[2]));
    cam->set_global_transform(glm::inverse(glm::lookAt(plate_at + back * 0.35f, plate_at, glm::vec3(0, 1, 0))));
    auto* plate = car->model->find<NamePlate>("NamePlate", false);
    ASSERT_NE(plate, nullptr);
    // Only the label is hidden here, so the bare picture still shows the plate's face, which the
    // brightness count below relies on.
    auto [close, close_bare] = shot("plate_close.png", plate->label);
    // Letters: dark ink over the light face in the middle of the picture.
    EXPECT_GT(differing(close, close_bare, {W / 4, H / 3, W / 2, H / 3}), W * H / 60) << "the name is written";
    int light = 0;
    for (int y = H / 3; y < 2 * H / 3; ++y)
        for (int x = W / 4; x < 3 * W / 4; ++x)
            light += close_bare.pixel(x, y).r > 150;
    // The middle box has 38400 pixels; more than 11520 of them, 30 percent, must have red above
    // 150.
    EXPECT_GT(light, W * H / 20) << "a light face behind the letters";
}
