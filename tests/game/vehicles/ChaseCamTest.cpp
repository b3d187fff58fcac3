// The chase camera behind, inside and around the vehicles, on small worlds at 60 Hz.
#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "DrivingFixture.h"
#include "engine/render/Camera.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/terrain/ViewSolids.h"
#include "engine/core/Vfs.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "support/BakedFolders.h"

using namespace hv;
using namespace hvtest;

namespace {

// One frame. Physics and camera both step by it, so a frame count divided by 60 gives seconds: 90
// frames are 1.5 s.
constexpr float DT = 1.0f / 60.0f;

// Brings an angle or a difference of angles into -pi to pi, so headings either side of the seam
// compare as neighbours: 3.1 - (-3.1) = 6.2 becomes about -0.08.
float wrap(float a) { return std::remainder(a, 6.28318530718f); }

// Flat at 100 m with an open road along +x at z = 1000, and a bank rising behind
// anything parked at z = 6000 facing north.
float cam_world_h(float x, float z) {
    // Both limits matter: the road at z = 1000 stays flat, and the slope begins exactly at z =
    // 6000. At z = 6010 the ground is at 108 m.
    if (x > 2000.0f && z > 6000.0f) return 100.0f + 0.8f * (z - 6000.0f);
    return 100.0f;
}

class ChaseCamTest : public testing::Test {
protected:
    // Building a Ground writes and loads data files, so the two worlds are made once and shared by
    // the whole suite. Vehicles and cameras keep pointers into them, so each test's own objects
    // must be gone before the teardown below.
    static void SetUpTestSuite() {
        _g = new Ground(cam_world_h, {straight(0, 1000, 2000, 100.0f)});
        _flat = new Ground([](float, float) { return 100.0f; }, {straight(0, 1000, 100, 100.0f)});
    }
    static void TearDownTestSuite() {
        delete _g;
        delete _flat;
    }
    // The Ground constructor reports a failed load only through ok. A fatal failure here keeps the
    // test body from running on half-loaded terrain.
    void SetUp() override { ASSERT_TRUE(_g->ok && _flat->ok); }

    // A vehicle with the view markers a real model has: the car has both, the bike no bonnet.
    static std::unique_ptr<Vehicle> vehicle(bool bike, glm::vec3 at = {1100, 0, 1000}, float yaw = EAST) {
        auto model = wheel_model(bike);
        // The view markers must go on before setup(), because the model is moved into the vehicle
        // there and this pointer no longer holds it.
        model->add<Node3D>("CamCockpit")->set_position({-0.35f, 1.25f, 0.1f});
        if (!bike) model->add<Node3D>("CamHood")->set_position({0.0f, 1.2f, -1.4f});
        auto v = std::make_unique<Vehicle>(bike ? "Bike" : "Car");
        v->setup(std::move(model), &_g->t, bike);
        v->active = true;
        v->place_at(at, yaw);
        return v;
    }
    // With a vehicle given, its physics steps before the camera, so the camera follows this
    // frame's pose and not the last one. Without one, the vehicle stays exactly where it is and
    // only the camera moves.
    static void frames(ChaseCam& cam, int n, Vehicle* v = nullptr) {
        for (int i = 0; i < n; ++i) {
            if (v) v->physics_process(DT);
            cam.update(DT);
        }
    }
    static inline Ground* _g = nullptr;
    static inline Ground* _flat = nullptr;
};

} // namespace

TEST_F(ChaseCamTest, ViewCycleSkipsViewsTheModelLacks) {
    struct Case {
        bool bike;
        std::vector<ChaseCam::View> order;
    };
    using V = ChaseCam::View;
    // Each list starts with the first press on a fresh camera and ends by repeating that view,
    // which proves that the cycle closes.
    const Case cases[] = {{false, {V::COCKPIT, V::HOOD, V::CHASE, V::COCKPIT}},
                          {true, {V::COCKPIT, V::CHASE, V::COCKPIT}}};
    for (const Case& c : cases) {
        auto v = vehicle(c.bike);
        ChaseCam cam;
        cam.set_follow(v.get());
        for (V want : c.order) {
            // Turned away before every press, so that the zero checked below can only come from
            // the view change.
            cam.look_yaw = 0.7f;
            EXPECT_EQ(cam.cycle_view(), want) << (c.bike ? "bike" : "car");
            EXPECT_EQ(cam.look_yaw, 0.0f);
            EXPECT_FALSE(cam.snapped());
        }
    }
    ChaseCam none;
    none.set_follow_node(nullptr);
    EXPECT_EQ(none.cycle_view(), ChaseCam::View::COCKPIT) << "without a vehicle nothing is skipped";
}

TEST_F(ChaseCamTest, ZoomStopsAtItsLimitsAndTheDrawnDistanceFollows) {
    struct Case {
        float dir;
        float limit;
        float drawn_after;
        bool drawn_below;
    };
    for (const Case& c : {Case{-1, ChaseCam::ZOOM_MIN, 4.5f, true}, Case{+1, ChaseCam::ZOOM_MAX, 28.0f, false}}) {
        auto v = vehicle(false);
        ChaseCam cam;
        cam.set_follow(v.get());
        // Lets the camera draw at its starting distance first, so the zoom that follows has
        // something to ease away from.
        frames(cam, 2);
        // Fourteen steps are enough to reach either limit from the starting distance; the single
        // step after the check then tests the clamp itself.
        for (int i = 0; i < 14; ++i)
            cam.handle_zoom(c.dir);
        EXPECT_FLOAT_EQ(cam.distance, c.limit);
        cam.handle_zoom(c.dir);
        EXPECT_FLOAT_EQ(cam.distance, c.limit) << "a step past the limit stays there";
        // 96 frames. The drawn distance trails the requested one, so it is only held to a bound
        // near the limit and not to the limit itself.
        frames(cam, int(1.6f * 60));
        if (c.drawn_below)
            EXPECT_LT(cam.chase_distance(), c.drawn_after);
        else
            EXPECT_GT(cam.chase_distance(), c.drawn_after);
    }
    // Photo mode has its own, wider range, from 2 to 80 m. The second loop starts at the near
    // limit, so its 40 steps must cross the whole range.
    ChaseCam photo;
    photo.set_photo({0, 0, 0}, {0, 0, -10}, 6.0f);
    for (int i = 0; i < 40; ++i)
        photo.handle_zoom(-1);
    EXPECT_FLOAT_EQ(photo.distance, 2.0f);
    for (int i = 0; i < 40; ++i)
        photo.handle_zoom(+1);
    EXPECT_FLOAT_EQ(photo.distance, 80.0f);
}

// Zoomed all the way in, behind, lagging round a bend or orbited to a side or a
// corner, the eye of the chase view stays clear of every model's body.
TEST_F(ChaseCamTest, NearestZoomStaysOutsideEveryBody) {
    BakedFolders baked;
    if (!Vfs::main().exists("assets/models/suv.glb")) GTEST_SKIP() << "no baked models";
    // The five models, and the 4x4 stretched to a long wheelbase whose tail
    // reaches past the plain nearest zoom.
    for (const char* id : {"suv", "jeep", "roadster", "scooty", "cruiser", "long"}) {
        // "long" is no catalogue id: it borrows the suv's entry and model, and is stretched after
        // instantiation.
        const bool stretched = std::string(id) == "long";
        const std::string model_id = stretched ? "suv" : id;
        const bool bike = VehicleCatalog::spec(model_id).slot == "bike";
        auto tmpl = VehicleCatalog::scene(model_id);
        ASSERT_TRUE(tmpl) << id;
        auto model = tmpl->instantiate();
        // Local z is the vehicle's length, with the front at -z, so this moves the tail back
        // without widening or raising the body.
        if (stretched) model->set_scale({1.0f, 1.0f, 1.6f});
        auto v = std::make_unique<Vehicle>(id);
        v->setup(std::move(model), &_flat->t, bike);
        v->active = true;
        v->place_at({50, 0, 1000}, EAST);
        // The body's box in the vehicle's frame, straight from its meshes.
        Aabb body;
        // Walks the model tree with an explicit stack. Nodes that are not meshes add no box, but
        // their children are still visited. Each mesh box is carried into the vehicle's frame
        // before merging, so part offsets and the stretch count.
        std::vector<const Node*> todo{v->model};
        while (!todo.empty()) {
            const Node* n = todo.back();
            todo.pop_back();
            if (auto* mi = dynamic_cast<const MeshInstance*>(n))
                body.merge(mi->local_aabb().transformed(VehicleCatalog::node_xf(v.get(), mi)));
            for (const auto& c : n->children())
                todo.push_back(c.get());
        }
        // With no mesh found there would be no body to stay out of, and the checks below would
        // prove nothing.
        ASSERT_FALSE(body.empty()) << id;
        // Radians from straight behind: 1.57 is square to the side and 2.6 is well round toward
        // the front. The lowest pitch, -0.15, is the limit a drag can reach behind a vehicle.
        for (float orbit : {0.0f, 0.5f, 1.2f, 1.57f, 2.6f}) {
            for (float pitch : {-0.15f, 0.22f, 0.6f}) {
                ChaseCam cam;
                cam.set_follow(v.get());
                for (int i = 0; i < 20; ++i)
                    cam.handle_zoom(-1);
                // Makes the single update below place the eye at the nearest zoom at once;
                // otherwise the check would see a distance still easing in.
                cam.snap();
                cam.orbit_yaw = orbit;
                cam.orbit_pitch = pitch;
                cam.update(DT);
                // The eye is taken into the vehicle's frame, where the body box is aligned to the
                // axes and a plain comparison per axis is enough.
                const glm::vec3 eye =
                    glm::vec3(glm::inverse(v->view_transform()) * glm::vec4(cam.global_position(), 1.0f));
                // The box is grown by 0.3 m on every side, so an eye that just grazes the bodywork
                // fails too.
                const glm::vec3 lo = body.min - glm::vec3(0.3f), hi = body.max + glm::vec3(0.3f);
                // Inside means within the box on all three axes; an eye above the roof passes even
                // when it is over the body in plan.
                const bool inside = glm::all(glm::greaterThan(eye, lo)) && glm::all(glm::lessThan(eye, hi));
                EXPECT_FALSE(inside) << id << " orbit " << orbit << " pitch " << pitch << ": eye at " << eye.x << ", "
                                     << eye.y << ", " << eye.z;
            }
        }
    }
}

TEST_F(ChaseCamTest, DragTurnsTheOrbitWithinItsPitchLimits) {
    Node3D walker;
    ChaseCam cam;
    cam.set_follow_node(&walker, 3.2f, true);
    cam.handle_mouse_motion({200, 0});
    // 200 units to the right at 0.0042 rad each, turning the orbit the negative way.
    EXPECT_NEAR(cam.orbit_yaw, -0.84f, 1e-4f);
    // Far more than the whole range, so the result shows the clamp and not the drag's scale.
    cam.handle_mouse_motion({0, 10000});
    EXPECT_FLOAT_EQ(cam.orbit_pitch, 1.1f);
    cam.handle_mouse_motion({0, -10000});
    EXPECT_FLOAT_EQ(cam.orbit_pitch, -0.45f) << "on foot the view may look up from below";

    auto v = vehicle(false);
    cam.set_follow(v.get());
    cam.free_look = false;
    cam.handle_mouse_motion({0, -10000});
    EXPECT_FLOAT_EQ(cam.orbit_pitch, -0.15f) << "behind a vehicle the view stays above it";

    // Inverted, the same upward drag now raises the pitch. At half sensitivity 100 units count as
    // 50, so it goes from -0.15 by 50 * 0.0035 = 0.175 to 0.025.
    cam.invert_y = true;
    cam.look_sens = 0.5f;
    cam.handle_mouse_motion({0, -100});
    EXPECT_NEAR(cam.orbit_pitch, -0.15f + 50 * 0.0035f, 1e-5f);

    cam.set_view(ChaseCam::View::COCKPIT);
    // One oversized drag reaches both limits of the driver's view, which turns the look angles and
    // not the orbit.
    cam.handle_mouse_motion({-100000, 100000});
    EXPECT_FLOAT_EQ(cam.look_yaw, 2.3f);
    EXPECT_FLOAT_EQ(cam.look_pitch, 0.6f) << "inverted: a downward drag looks up";
}

TEST_F(ChaseCamTest, LookAndOrbitEaseBackAfterIdle) {
    // Driver's view: untouched for the first 2 s, then 1.2 rad/s in yaw and 0.8 in pitch.
    auto v = vehicle(false);
    ChaseCam cam;
    cam.set_follow(v.get());
    cam.set_view(ChaseCam::View::COCKPIT);
    cam.handle_mouse_motion({-300, 0});
    // Set directly, so the return in pitch starts from a known value; the drag above moved only
    // the yaw.
    cam.look_pitch = 0.5f;
    const float yaw0 = cam.look_yaw;
    // 118 frames are 1.97 s, just short of the 2 s wait, so the yaw must not have moved at all.
    frames(cam, 118);
    EXPECT_FLOAT_EQ(cam.look_yaw, yaw0);
    // Now 150 frames or 2.5 s in all, which leaves 0.5 s of return: 0.6 rad in yaw and 0.4 in
    // pitch. The tolerance of 0.04 covers about two frames of yaw.
    frames(cam, 32);
    EXPECT_NEAR(cam.look_yaw, yaw0 - 1.2f * 0.5f, 0.04f);
    EXPECT_NEAR(cam.look_pitch, 0.5f - 0.8f * 0.5f, 0.04f);

    // Behind: the orbit swings back after 1.6 s, behind a parked vehicle too, but
    // behind a still object only once it moves.
    struct Case {
        const char* what;
        bool vehicle;
        float node_speed;
        bool swings;
    };
    for (const Case& c : {Case{"parked vehicle", true, 0, true}, Case{"standing boat", false, 0.0f, false},
                          Case{"moving boat", false, 2.0f, true}}) {
        Node3D boat;
        ChaseCam follow;
        if (c.vehicle)
            follow.set_follow(v.get());
        else
            follow.set_follow_node(&boat, 7.5f);
        // The boat's node never moves in this test; the camera learns of its motion only through
        // this value.
        follow.node_speed = c.node_speed;
        follow.handle_mouse_motion({-200, 0});
        // 1.5 s, just inside the 1.6 s wait, so all three cases must still hold the dragged angle.
        // The 60 frames after it bring the total to 2.5 s, leaving about 0.9 s for the swing.
        frames(follow, 90);
        EXPECT_NEAR(follow.orbit_yaw, 0.84f, 1e-4f) << c.what;
        frames(follow, 60);
        if (c.swings)
            EXPECT_LT(follow.orbit_yaw, 0.6f) << c.what;
        else
            EXPECT_NEAR(follow.orbit_yaw, 0.84f, 1e-4f) << c.what;
    }
}

TEST_F(ChaseCamTest, SnapAfterTeleportPlacesTheCameraBehindAtOnce) {
    auto v = vehicle(false);
    ChaseCam cam;
    cam.set_follow(v.get());
    // Settles the camera at the old place first, so that there is an eased state for snap() to
    // discard.
    frames(cam, 30);
    v->place_at({1900, 0, 1000}, EAST);
    cam.snap();
    cam.update(DT);
    const glm::vec3 car = glm::vec3(v->view_transform()[3]);
    const glm::vec3 rel = cam.global_position() - car;
    // East is +x, so behind is negative x. With a distance of 9.5 m at a pitch of 0.22 rad, the
    // level part is about 9.27 m.
    EXPECT_NEAR(rel.x, -9.5f * std::cos(0.22f), 0.3f) << "behind, facing east";
    EXPECT_NEAR(rel.z, 0.0f, 0.3f);
    EXPECT_GT(rel.y, 1.5f);
    // And it looks toward the car.
    const glm::vec3 fwd = -glm::vec3(cam.global_transform()[2]);
    // A cosine of 0.95 allows about 18 degrees, so the camera need not aim exactly at the car's
    // origin.
    EXPECT_GT(glm::dot(fwd, glm::normalize(car - cam.global_position())), 0.95f);
}

TEST_F(ChaseCamTest, ClearsRisingGroundAtOnceAndSinksBackSlowly) {
    // The car stands on the flat 5 m before the foot of the bank. A camera some 9.3 m behind it is
    // over the slope near z = 6004, where the ground is already more than 3 m higher.
    auto v = vehicle(false, {3000, 0, 5995}, 0.0f); // facing north: the bank is behind
    ChaseCam cam;
    cam.set_follow(v.get());
    cam.update(DT);
    const glm::vec3 p = cam.global_position();
    // The eye is to keep 1.6 m above the ground under itself, not under the car.
    const float floor_y = _g->t.height_at(p.x, p.z) + 1.6f;
    EXPECT_GT(p.y, floor_y - 0.15f) << "lifted in the first frame";
    const float lift0 = cam.lift();
    EXPECT_GT(lift0, 3.0f);

    // Only the terrain pointer changes. The frames below step no physics, so the car keeps its
    // pose and any change in lift is the camera's own.
    v->terrain = &_flat->t; // the bank falls away
    frames(cam, 60);
    // The quotient comes to exp(-1.5 * 60 * DT) = exp(-1.5), so after one second about 22% of the
    // lift remains: 4 m would shrink to about 0.9 m.
    EXPECT_NEAR(cam.lift(), lift0 * std::exp(-1.5f * 61 * DT) / std::exp(-1.5f * DT), 0.05f);
}

TEST_F(ChaseCamTest, QuickFlickAndLongBendStayBehindTheCar) {
    auto v = vehicle(false, {200, 0, 1000});
    v->speed = 20.0f; // about 72 km/h
    script(*v, 0.35f);
    ChaseCam cam;
    cam.set_follow(v.get());
    // One frame before recording, so the first differences are taken between two settled readings
    // and not against an unplaced camera.
    frames(cam, 1, v.get());

    struct Phase {
        float steer;
        int frames;
    };
    float max_car_rate = 0.0f, max_cam_rate = 0.0f, max_lag = 0.0f, max_shift = 0.0f;
    float last_car = v->view_yaw(), last_cam = cam.chase_yaw();
    glm::vec3 last_rel(0.0f);
    bool have_rel = false;
    // Full steering one way for 0.6 s, then the other way for 0.6 s, then 2.5 s straight for the
    // camera to catch up.
    for (const Phase& ph : {Phase{1.0f, 36}, Phase{-1.0f, 36}, Phase{0.0f, 150}}) {
        v->debug_steer = ph.steer;
        for (int i = 0; i < ph.frames; ++i) {
            frames(cam, 1, v.get());
            const float car = v->view_yaw(), view = cam.chase_yaw();
            // The change over one frame divided by DT is a rate in rad/s. Without wrap(), a
            // heading crossing pi would read as a turn of nearly a full circle.
            max_car_rate = std::max(max_car_rate, std::fabs(wrap(car - last_car)) / DT);
            max_cam_rate = std::max(max_cam_rate, std::fabs(wrap(view - last_cam)) / DT);
            max_lag = std::max(max_lag, std::fabs(wrap(view - car)));
            // The car's position as seen from the camera. Its change from frame to frame is the
            // jerk a player would notice on screen, even when both move fast through the world.
            const glm::vec3 rel = glm::vec3(glm::inverse(cam.global_transform()) * v->view_transform()[3]);
            // The first frame has no earlier position; comparing it with the zero vector would
            // count the whole following distance as a shift.
            if (have_rel) max_shift = std::max(max_shift, glm::length(rel - last_rel));
            last_rel = rel;
            have_rel = true;
            last_car = car;
            last_cam = view;
        }
    }
    // Proves that the car really swerved; without it the upper bounds below would also hold for a
    // car driving straight.
    EXPECT_GT(max_car_rate, 0.3f);
    EXPECT_LT(max_cam_rate, 0.8f * max_car_rate);
    EXPECT_LT(max_lag, 0.7f);
    // After the straight phase the camera must be back within 0.03 rad, under 2 degrees, of the
    // car's heading.
    EXPECT_LT(std::fabs(wrap(cam.chase_yaw() - v->view_yaw())), 0.03f);
    EXPECT_LT(max_shift, 0.12f);

    // A long steady bend.
    v->debug_steer = 0.6f;
    // The largest lag over 10 s, including the entry to the bend, so it must stay bounded and not
    // build up while the car keeps turning.
    float bend_lag = 0.0f;
    for (int i = 0; i < 600; ++i) {
        frames(cam, 1, v.get());
        bend_lag = std::max(bend_lag, std::fabs(wrap(cam.chase_yaw() - v->view_yaw())));
    }
    EXPECT_LT(bend_lag, 0.64f);
}

TEST_F(ChaseCamTest, InVehicleViewRidesAtTheEyeAndShakeMovesOnlyThePicture) {
    auto v = vehicle(false);
    ChaseCam cam;
    cam.set_follow(v.get());
    cam.set_view(ChaseCam::View::COCKPIT);
    cam.has_eye_override = true;
    // About 0.12 m from the CamCockpit marker, far beyond the tolerance of 1 mm, so the check
    // fails if the marker is used instead.
    cam.eye_override = {-0.3f, 1.3f, 0.0f};
    cam.shake = 0.8f;
    cam.update(DT);
    const glm::vec3 eye = glm::vec3(v->view_transform() * glm::vec4(cam.eye_override, 1.0f));
    EXPECT_LT(glm::length(cam.global_position() - eye), 1e-3f);
    EXPECT_FLOAT_EQ(cam.near_plane, 0.06f);
    EXPECT_FLOAT_EQ(cam.fov, 80.0f);
    // The shake offsets the inner camera relative to the rig. The rig's own position, checked
    // above, stays at the eye.
    EXPECT_GT(glm::length(cam.camera()->position()), 0.0f) << "the picture shakes";
    // Shake fades by 1.6 per second, so one frame takes 0.8 down to about 0.773.
    EXPECT_NEAR(cam.shake, 0.8f - 1.6f * DT, 1e-5f);
    const glm::vec3 fwd = -glm::vec3(cam.global_transform()[2]);
    EXPECT_GT(glm::dot(fwd, v->forward_vec()), 0.99f) << "looking ahead, slightly down";

    cam.set_view(ChaseCam::View::HOOD);
    cam.update(DT);
    // The CamHood marker of the test model, carried into the world. The cockpit's eye override is
    // still set and must not apply here, nor may the remaining shake move the rig.
    EXPECT_LT(glm::length(cam.global_position() - glm::vec3(v->view_transform() * glm::vec4(0, 1.2f, -1.4f, 1))),
              1e-3f);
    EXPECT_FLOAT_EQ(cam.fov, 72.0f);
}

TEST_F(ChaseCamTest, PhotoOrbitStartsBeyondTheAnchorAndEases) {
    ChaseCam cam;
    // The anchor is at x = 10 and the point looked at is at x = 0, so the far side is +x, and the
    // eye belongs 6 m out from the anchor.
    cam.set_photo({10, 5, 0}, {0, 5, 0}, 6.0f);
    cam.update(DT);
    const glm::vec3 p = cam.global_position();
    EXPECT_GT(p.x, 10.0f + 5.0f) << "on the far side of the anchor from what it looks at";
    EXPECT_NEAR(glm::length(p - glm::vec3(10, 5, 0)), 6.0f, 1e-3f);
    cam.handle_mouse_motion({100, 0});
    cam.update(DT);
    const glm::vec3 q = cam.global_position();
    EXPECT_GT(glm::length(q - p), 0.01f);
    EXPECT_LT(glm::length(q - p), 1.0f) << "eases, not jumps";

    // In manual mode update() must leave the position exactly as the caller set it, hence the
    // comparison without tolerance.
    cam.mode = ChaseCam::Mode::MANUAL;
    cam.set_global_position({1, 2, 3});
    cam.update(DT);
    EXPECT_EQ(cam.global_position(), glm::vec3(1, 2, 3));
}

TEST_F(ChaseCamTest, LeavingTheDriversSeatForPhotoOrManualDropsTheCockpitLens) {
    auto v = vehicle(false);
    ChaseCam cam;
    cam.base_fov = 66.0f;
    struct Case {
        const char* what;
        std::function<void(ChaseCam&)> leave;
        float near, fov;
    };
    const Case cases[] = {
        {"photo",
         [](ChaseCam& c) {
             c.set_photo({0, 5, 0}, {0, 5, -10});
         },
         0.3f, 66.0f},
        {"manual, given no lens", [](ChaseCam& c) { c.mode = ChaseCam::Mode::MANUAL; }, 0.3f, 66.0f},
        // A MANUAL user that sets its own lens keeps it.
        {"manual with a lens",
         [](ChaseCam& c) {
             c.mode = ChaseCam::Mode::MANUAL;
             c.fov = 46.0f;
             c.near_plane = 0.2f;
         },
         0.2f, 46.0f},
    };
    // One camera serves every case, so each round must first get back to the cockpit lens; the
    // assertion stops a lens left over from the previous case from passing as a result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cam.set_follow(v.get());
        cam.set_view(ChaseCam::View::COCKPIT);
        cam.update(DT);
        ASSERT_FLOAT_EQ(cam.near_plane, 0.06f);
        c.leave(cam);
        // Two updates: the first drops the cockpit lens, and the second shows that the result
        // holds. The lens set by hand is written before both, so neither may overwrite it.
        cam.update(DT);
        cam.update(DT);
        EXPECT_FLOAT_EQ(cam.near_plane, c.near);
        EXPECT_FLOAT_EQ(cam.fov, c.fov);
        // The inner camera must get the new near plane too, not just the rig's field.
        EXPECT_FLOAT_EQ(cam.camera()->near, c.near);
    }
}

TEST_F(ChaseCamTest, KeepsOutOfAWallAndATreeCrownBehindAndEasesBackOut) {
    // Parked facing east at (1100, 1000), so the camera stands to the west; a
    // walker stands at the same spot with the camera over its shoulder.
    struct Case {
        const char* what;
        bool on_foot;
        bool crown;   // else a wall
        float behind; // metres from the followed point to the solid's near side
    } cases[] = {
        {"wall behind the car", false, false, 3.0f},
        {"crown behind the car", false, true, 4.0f},
        {"wall behind the walker", true, false, 1.2f},
        {"crown behind the walker", true, true, 1.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto v = vehicle(false);
        Node3D walker("Walker");
        walker.set_position({1100.0f, 100.0f, 1000.0f});
        ChaseCam cam;
        ViewSolids solids;
        cam.solids = &solids;
        if (c.on_foot) {
            cam.set_follow_node(&walker, 3.2f, true);
            cam.node_yaw = EAST;
            cam.node_terrain = &_g->t;
        } else {
            cam.set_follow(v.get());
        }
        // With no solids yet, the camera settles at its full distance, and that is the measure for
        // the return at the end.
        frames(cam, 60);
        const glm::vec3 pivot = c.on_foot ? glm::vec3(1100.0f, 101.5f, 1000.0f) : glm::vec3(1100.0f, 101.2f, 1000.0f);
        const float open = glm::length(cam.global_position() - pivot);
        // The x of the solid's near side. For the wall 3 m behind the car it is 1097.
        const float x0 = 1100.0f - c.behind;
        // Is the eye clear of the solid, with room for the near plane?
        std::function<bool(const glm::vec3&)> clear;
        if (c.crown) {
            // The centre lies one horizontal radius, 2 m, beyond the near side, so the crown's
            // edge just touches x0.
            const glm::vec3 centre(x0 - 2.0f, 101.5f, 1000.0f);
            solids.add_crown(centre, 2.0f, 3.0f);
            clear = [centre](const glm::vec3& p) {
                // Scaling by the radii plus 0.3 m turns the grown crown into a unit sphere, so a
                // squared length above 1 is outside. The test on x also rejects an eye that got
                // clear by ending up behind the crown.
                const glm::vec3 q = (p - centre) / glm::vec3(2.3f, 3.3f, 2.3f);
                return glm::dot(q, q) > 1.0f && p.x > centre.x;
            };
        } else {
            // The box is 0.4 m thick and centred 0.2 m past x0, which puts its near face exactly
            // at x0.
            solids.add_box(glm::mat4(1.0f), {0.4f, 8.0f, 10.0f}, {x0 - 0.2f, 100.0f, 1000.0f});
            clear = [x0](const glm::vec3& p) { return p.x > x0 + 0.3f; };
        }
        for (int i = 1; i <= 40; ++i) {
            frames(cam, 1);
            // A wall is never looked through; a crown draws the camera in within a third of a second.
            if (!c.crown || i >= 20) {
                EXPECT_TRUE(clear(cam.global_position())) << "frame " << i << " at x " << cam.global_position().x;
            }
        }
        EXPECT_GT(cam.global_position().x, x0 - 0.5f) << "pulled in, not lifted over";
        // The way clears: the camera goes back out, slower than it came in.
        solids.boxes.clear();
        solids.crowns.clear();
        // A tenth of a second after the way clears, the camera must still be more than 1 m short
        // of its open distance; the 5 s that follow are ample for the rest.
        frames(cam, 6);
        EXPECT_LT(glm::length(cam.global_position() - pivot), open - 1.0f) << "no jump back out";
        frames(cam, 300);
        EXPECT_NEAR(glm::length(cam.global_position() - pivot), open, 0.05f);
    }
}

TEST_F(ChaseCamTest, AWallAtTheWalkersRightShiftsTheLookOverTheShoulderIn) {
    // Facing east the walker's right is +z; a wall runs along it 0.3 m off.
    Node3D walker("Walker");
    walker.set_position({1100.0f, 100.0f, 1000.0f});
    ChaseCam cam;
    ViewSolids solids;
    // 0.4 m thick around z = 1000.5, so the near face is at 1000.3. At 30 m long it also runs
    // beside the camera behind the walker.
    solids.add_box(glm::mat4(1.0f), {30.0f, 8.0f, 0.4f}, {1100.0f, 100.0f, 1000.5f});
    cam.solids = &solids;
    cam.set_follow_node(&walker, 3.2f, true);
    // The walker's node is not turned, so the heading is given by hand; at EAST forward is +x and
    // the camera belongs at smaller x.
    cam.node_yaw = EAST;
    cam.node_terrain = &_g->t;
    // Checked from the very first frame with no time to settle, so the eye may not start inside
    // the wall and ease out of it.
    for (int i = 0; i < 30; ++i) {
        frames(cam, 1);
        const glm::vec3 eye = cam.global_position();
        EXPECT_LT(eye.z, 1000.3f) << "frame " << i << ": out of the wall, on the walker's side";
        EXPECT_LT(eye.x, 1099.0f) << "still behind the walker";
    }
}
