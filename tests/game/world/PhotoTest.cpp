// Photo mode and the gallery on a world built from the baked data: the ways in
// and out, the lens the photo camera gets, the photos' names and what a failed
// save keeps, and the gallery's paging, deleting and broken files.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BootFixture.h"
#include "engine/core/Files.h"
#include "engine/core/InputEvent.h"
#include "engine/core/UserDir.h"
#include "engine/platform/Platform.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichTextLine.h"
#include "engine/ui/TextureRect.h"
#include "engine/ui/UiLayer.h"
#include "game/menus/GalleryScreen.h"
#include "game/menus/PhotoModeScreen.h"
#include "game/menus/TitleScreen.h"
#include "game/vehicles/ChaseCam.h"
#include "game/core/InputMap.h"
#include "game/world/World.h"

using namespace hv;

namespace {

// Remembers the size the main view's picture was read at.
class ShotRenderer : public NullRenderer {
public:
    // Stays at zero until a capture reads the view, so a size here shows that a picture was really
    // taken.
    glm::ivec2 read_size{0};

protected:
    // Asks for the render size at the moment of the read, so it reports whatever scale the capture
    // has set by then. The image returned has that same size, which lets a test check the saved
    // file's dimensions too.
    Image read_main_view() override {
        read_size = main_view().render_size();
        Image img;
        img.create(read_size.x, read_size.y, {40, 90, 160, 255});
        return img;
    }
};

// A one-colour picture as PNG bytes. Tests compare a file on disk with a second call given the
// same arguments, so the encoding has to come out the same each time.
std::string png_of(glm::u8vec4 c, int w = 64, int h = 36) {
    Image img;
    img.create(w, h, c);
    return img.encode_png();
}

// Each test calls build() itself, then drive() if it needs to leave the title, so it can put
// photos on disk or change state at the right moment. Input goes through the tree, and results are
// read back from the world's public fields, the user folder and `taken`.
class PhotoTest : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        InputMap::install(tree.input());
        renderer.main_view().size = {1280, 720};
        // The renderer is a member of the fixture and is registered by pointer, which is why
        // TearDown has to clear it again.
        Renderer::set_current(&renderer);
    }
    void TearDown() override {
        // Done before the fixture's members are destroyed, or the current renderer would point at
        // a dead object in the next test. It also runs after a skipped SetUp, where nothing was
        // registered and clearing changes nothing.
        Renderer::set_current(nullptr);
        BootTest::TearDown();
    }
    void build() {
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_TRUE(world->car && world->active_vehicle && world->hud && world->cam);
        // Reads the fixture's `clock` at each call, so a test can move time on between two shots
        // just by assigning to it.
        world->photo_clock = [this]() { return clock; };
        world->photo_taken = [this](const std::string& rel) { taken.push_back(rel); };
    }
    void drive() {
        world->begin_drive();
        world->hud->set_visible(true);
        frames(2);
    }
    // A press and its release, sent the way real input arrives. `echo` marks the press as a repeat
    // from a held key; the release is a plain one.
    void key(int32_t code, bool echo = false) {
        tree.route_input(InputEvent::key(code, true, echo));
        tree.route_input(InputEvent::key(code, false));
    }
    // One shot, with the frame it waits for drawn.
    void shoot() {
        // The key only asks for the shot. The picture is read while the next frame is drawn, so
        // without draw_frame() nothing would reach `taken`.
        key(Key::F);
        renderer.draw_frame();
    }
    std::string toast_text() const { return world->toast_label ? world->toast_label->text : ""; }
    // Bare file names, unlike the entries of `taken`, which carry the folder in front.
    std::vector<std::string> photos() const { return UserDir::list(World::PHOTO_DIR); }
    void write_photo(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(UserDir::write(std::string(World::PHOTO_DIR) + "/" + name, bytes));
    }
    // One label serves for the photo's name and place, for load errors and for the empty gallery's
    // hint, so most gallery checks read it.
    std::string caption() const { return world->gallery_name_label->text; }
    int tiles() const { return static_cast<int>(world->gallery_screen->thumbs()->children().size()); }

    ShotRenderer renderer;
    World* world = nullptr;
    long long clock = 1000;
    // One entry for each shot in order: the path within the user folder, or an empty string when
    // the photo was not saved.
    std::vector<std::string> taken;
};

} // namespace

TEST_F(PhotoTest, PEntersAndEscLeavesWhileDriving) {
    build();
    drive();
    key(Key::P);
    EXPECT_EQ(world->state, World::State::PHOTO);
    EXPECT_FALSE(world->hud->visible());
    EXPECT_FALSE(world->car->active);
    ASSERT_TRUE(world->photo_layer);
    EXPECT_TRUE(world->photo_layer->visible());
    EXPECT_EQ(world->cam->mode, ChaseCam::Mode::PHOTO);
    EXPECT_FLOAT_EQ(world->cam->distance, 9.0f);
    // Column 3 of the transform is the car's position. The anchor sits 1.6 above it and the look
    // point lies 40 away from it.
    const glm::vec3 p = glm::vec3(world->car->step_transform()[3]);
    EXPECT_NEAR(world->cam->photo_anchor.y, p.y + 1.6f, 1e-3f);
    EXPECT_NEAR(glm::distance(world->cam->photo_look, p), 40.0f, 0.01f);

    key(Key::ESCAPE);
    EXPECT_EQ(world->state, World::State::DRIVING);
    EXPECT_TRUE(world->hud->visible());
    EXPECT_TRUE(world->car->active);
    EXPECT_FALSE(world->photo_layer->visible());
    EXPECT_EQ(world->cam->mode, ChaseCam::Mode::FOLLOW);
    EXPECT_EQ(world->cam->target, world->car);

    // P again leaves as well; leaving when not in photo mode does nothing.
    key(Key::P);
    key(Key::P);
    EXPECT_EQ(world->state, World::State::DRIVING);
    // Called directly, since P while driving would enter photo mode instead of testing the early
    // way out.
    world->exit_photo();
    EXPECT_EQ(world->state, World::State::DRIVING);
    EXPECT_TRUE(world->car->active);
}

TEST_F(PhotoTest, PEntersAndEscLeavesOnFootBackToTheWalker) {
    build();
    drive();
    auto* walker = world->add<Node3D>("Walker");
    walker->set_position(glm::vec3(world->car->step_transform()[3]) + glm::vec3(3.0f, 0.0f, 0.0f));
    // The on-foot state is set up by hand: car parked, state changed, camera following the walker
    // at 3.2 with free look. These are the values that leaving photo mode has to bring back.
    world->car->active = false;
    world->state = World::State::ONFOOT;
    world->cam->set_follow_node(walker, 3.2f, true);
    frames(1);

    key(Key::P);
    ASSERT_EQ(world->state, World::State::PHOTO);
    EXPECT_NEAR(world->cam->photo_anchor.y, walker->global_position().y + 1.6f, 1e-3f);
    EXPECT_FALSE(world->hud->visible());

    key(Key::ESCAPE);
    EXPECT_EQ(world->state, World::State::ONFOOT);
    EXPECT_EQ(world->cam->node_target, walker);
    EXPECT_FLOAT_EQ(world->cam->distance, 3.2f);
    EXPECT_TRUE(world->cam->free_look);
    // The parked vehicle stays parked.
    EXPECT_FALSE(world->car->active);
}

TEST_F(PhotoTest, EAtAViewpointEntersAtItsCameraSpot) {
    build();
    drive();
    World::Viewpoint vp;
    vp.name = "Test";
    vp.pos = glm::vec3(world->car->step_transform()[3]) + glm::vec3(5.0f, 0.0f, 0.0f);
    vp.anchor = vp.pos + glm::vec3(0.0f, 7.0f, 0.0f);
    vp.look_at = vp.pos + glm::vec3(0.0f, 0.0f, -300.0f);
    // Replaces the baked viewpoints, so the only one in reach is this one, 5 units from the car.
    // The frame after it lets the world notice it and set `current_vp`, which E depends on.
    world->viewpoints = {vp};
    frames(1);
    ASSERT_TRUE(world->current_vp);

    key(Key::E);
    ASSERT_EQ(world->state, World::State::PHOTO);
    // Exact equality, because the viewpoint's own anchor and look point are handed on unchanged: 7
    // above the spot rather than 1.6 above the car. The distance is 5 here, against 9 when P is
    // pressed in the car.
    EXPECT_EQ(world->cam->photo_anchor, vp.anchor);
    EXPECT_EQ(world->cam->photo_look, vp.look_at);
    EXPECT_FLOAT_EQ(world->cam->distance, 5.0f);
    frames(1);
    // Nothing of the HUD is up: no line, no prompt, no hint.
    EXPECT_FALSE(world->hud->visible());
    EXPECT_FALSE(world->photo_hint && world->photo_hint->visible());

    key(Key::ESCAPE);
    EXPECT_EQ(world->state, World::State::DRIVING);
    // Holding Escape: the first repeat is the drive's own Escape, not photo mode's.
    key(Key::ESCAPE, true);
    EXPECT_EQ(world->state, World::State::DRIVING);
}

TEST_F(PhotoTest, NothingOnTheTitle) {
    build();
    ASSERT_EQ(world->state, World::State::TITLE);
    key(Key::P);
    // Goes round the key handling, so enter_photo() itself must refuse to start from the title.
    world->enter_photo({0, 0, 0}, {0, 0, -1});
    EXPECT_EQ(world->state, World::State::TITLE);
    EXPECT_FALSE(world->photo_layer && world->photo_layer->visible());
}

TEST_F(PhotoTest, FromTheDriversSeatThePhotoCameraTakesTheOutsideLens) {
    build();
    drive();
    world->cam->set_view(ChaseCam::View::COCKPIT);
    frames(2);
    // The driver's lens is asserted first; otherwise the checks after P could pass without the
    // lens having changed.
    ASSERT_FLOAT_EQ(world->cam->near_plane, 0.06f);
    ASSERT_FLOAT_EQ(world->cam->fov, 80.0f);
    key(Key::P);
    frames(2);
    EXPECT_FLOAT_EQ(world->cam->near_plane, 0.3f);
    EXPECT_FLOAT_EQ(world->cam->fov, world->cam->base_fov);
    // Back out, the driver's view it had comes back with its own lens.
    key(Key::ESCAPE);
    frames(2);
    EXPECT_EQ(world->cam->view, ChaseCam::View::COCKPIT);
    EXPECT_FLOAT_EQ(world->cam->near_plane, 0.06f);
}

TEST_F(PhotoTest, CaptureTakesTheNextFreeNumberAtFullSize) {
    build();
    drive();
    // A reduced scale makes the full-size check mean something: a capture at the view's own scale
    // would come out smaller than 1280 by 720.
    renderer.main_view().render_scale = 0.6f;
    key(Key::P);
    shoot();
    ASSERT_EQ(taken, (std::vector<std::string>{"photos/photo_1000.png"}));
    // Taken at the window's full size, and the view's own scale given back.
    EXPECT_EQ(renderer.read_size, glm::ivec2(1280, 720));
    EXPECT_FLOAT_EQ(renderer.main_view().render_scale, 0.6f);
    std::string bytes;
    ASSERT_TRUE(UserDir::read("photos/photo_1000.png", bytes));
    const Image img = Image::decode(bytes, "photo");
    EXPECT_EQ(img.width, 1280);
    EXPECT_EQ(img.height, 720);
    EXPECT_EQ(toast_text(), "Photo saved");
    EXPECT_NE(world->photo_layer->message()->text.find("photo_1000.png"), std::string::npos);

    // Within the same second, and with the clock behind the newest photo: never over one.
    shoot();
    // A photo numbered ahead of the clock, which still says 1000. The next shot must go past it,
    // to 1501.
    write_photo("photo_1500.png", png_of({1, 2, 3, 255}));
    shoot();
    // With photos deleted the numbers still run on past the newest one left.
    ASSERT_TRUE(UserDir::remove("photos/photo_1000.png"));
    // Leaves 1001 and 1500. The next number is one past the newest, so 1501 is used again, while
    // the gap at 1000 stays empty although the clock points right at it.
    ASSERT_TRUE(UserDir::remove("photos/photo_1501.png"));
    shoot();
    clock = 5000;
    shoot();
    // The number is the larger of the clock and the newest photo's number plus one: 1000 in an
    // empty folder, 1001 in the same second, 1501 after 1500, 1501 again once deleted, then 5000
    // when the clock is ahead.
    EXPECT_EQ(taken,
              (std::vector<std::string>{"photos/photo_1000.png", "photos/photo_1001.png", "photos/photo_1501.png",
                                        "photos/photo_1501.png", "photos/photo_5000.png"}));
    std::string kept;
    ASSERT_TRUE(UserDir::read("photos/photo_1500.png", kept));
    EXPECT_EQ(kept, png_of({1, 2, 3, 255}));
    // F in photo mode takes a photo and is not the drive's F.
    EXPECT_EQ(world->state, World::State::PHOTO);
}

TEST_F(PhotoTest, AFolderThatCannotBeWrittenSaysSoAndKeepsEveryPhoto) {
    build();
    drive();
    key(Key::P);

    // A full disk: the write fails, nothing new is left and the old photo is whole.
    write_photo("photo_7.png", png_of({9, 9, 9, 255}));
    world->photo_write = [](const std::string&, const std::string&) { return false; };
    shoot();
    // A failed shot is still reported, with an empty path, so whoever listens learns that it
    // ended.
    EXPECT_EQ(taken, (std::vector<std::string>{""}));
    EXPECT_EQ(toast_text(), "Photo not saved: the photos folder cannot be written");
    EXPECT_EQ(world->photo_layer->message()->text, "Photo not saved: the photos folder cannot be written");
    EXPECT_EQ(photos(), (std::vector<std::string>{"photo_7.png"}));
    std::string kept;
    ASSERT_TRUE(UserDir::read("photos/photo_7.png", kept));
    EXPECT_EQ(kept, png_of({9, 9, 9, 255}));

    // No folder can be made where a file stands in its way.
    world->photo_write = nullptr;
    // The folder still holds photo_7.png, so the removal has to take its contents along before a
    // plain file can be written under the same name.
    ASSERT_TRUE(UserDir::remove(World::PHOTO_DIR));
    ASSERT_TRUE(UserDir::write(World::PHOTO_DIR, "not a folder"));
    shoot();
    EXPECT_EQ(taken.back(), "");
    EXPECT_EQ(toast_text(), "Photo not saved: the photos folder cannot be written");
    std::string blocker;
    ASSERT_TRUE(UserDir::read(World::PHOTO_DIR, blocker));
    EXPECT_EQ(blocker, "not a folder");
}

TEST_F(PhotoTest, GalleryListsPagesAndDeletes) {
    build();
    // Folders and other files are no photos; the rest are oldest first by number.
    write_photo("photo_20.png", png_of({0, 200, 0, 255}));
    write_photo("photo_3.png", png_of({200, 0, 0, 255}));
    write_photo("photo_100.png", png_of({0, 0, 200, 255}));
    write_photo("notes.txt", "x");
    // A folder whose name ends like a picture's, so the ending alone is not enough to be listed.
    ASSERT_TRUE(UserDir::ensure("photos/old.png"));

    world->title_layer->find<Button>("PhotosButton")->pressed.emit();
    ASSERT_TRUE(world->gallery_layer->visible());
    EXPECT_FALSE(world->title_layer->visible());
    ASSERT_EQ(world->gallery_files.size(), 3u);
    EXPECT_EQ(Files::basename(world->gallery_files[0]), "photo_3.png");
    EXPECT_EQ(caption(), "photo_3.png   (1 / 3)");
    EXPECT_EQ(tiles(), 3);
    ASSERT_TRUE(world->gallery_image->texture);
    EXPECT_EQ(world->gallery_image->texture->image().pixel(0, 0), glm::u8vec4(200, 0, 0, 255));

    auto* next = world->gallery_layer->find<Button>("Next");
    auto* prev = world->gallery_layer->find<Button>("Prev");
    next->pressed.emit();
    EXPECT_EQ(caption(), "photo_20.png   (2 / 3)");
    next->pressed.emit();
    // From 2 of 3, two steps forward pass the last photo and wrap round to the first; the step
    // back below wraps the other way.
    next->pressed.emit();
    EXPECT_EQ(caption(), "photo_3.png   (1 / 3)");
    prev->pressed.emit();
    EXPECT_EQ(caption(), "photo_100.png   (3 / 3)");
    // A thumbnail opens its photo.
    world->gallery_layer->find<Button>("Thumb1")->pressed.emit();
    EXPECT_EQ(caption(), "photo_20.png   (2 / 3)");

    // Where no picture viewer can be opened, Open puts the photo's place on the clipboard.
    HeadlessPlatform headless;
    Platform::set_current(&headless);
    world->gallery_layer->find<Button>("Open")->pressed.emit();
    // `headless` is local to this test, so it must not stay the current platform. Its clipboard
    // can still be read directly.
    Platform::set_current(nullptr);
    EXPECT_EQ(headless.clipboard(), world->gallery_files[1]);
    EXPECT_EQ(caption(), "Copied where the photo is kept: " + world->gallery_files[1]);

    world->gallery_layer->find<Button>("Delete")->pressed.emit();
    EXPECT_FALSE(UserDir::exists("photos/photo_20.png"));
    ASSERT_EQ(world->gallery_files.size(), 2u);
    // The index stays at 1 after the deletion, which now means photo_100. Deleting that one, the
    // last in the list, moves the index back to photo_3.
    EXPECT_EQ(caption(), "photo_100.png   (2 / 2)");
    world->gallery_layer->find<Button>("Delete")->pressed.emit();
    world->gallery_layer->find<Button>("Delete")->pressed.emit();
    EXPECT_TRUE(world->gallery_files.empty());
    EXPECT_EQ(caption(), "No photos yet. While driving press P for photo mode, then F to take one.");
    EXPECT_TRUE(world->gallery_layer->find<Button>("Delete")->disabled());
    EXPECT_TRUE(UserDir::exists("photos/notes.txt"));

    // Escape closes it, and the title comes back.
    key(Key::ESCAPE);
    EXPECT_FALSE(world->gallery_layer->visible());
    EXPECT_TRUE(world->title_layer->visible());
}

TEST_F(PhotoTest, EmptyGalleryPagesNowhere) {
    build();
    world->open_gallery();
    EXPECT_TRUE(world->gallery_files.empty());
    EXPECT_EQ(caption(), "No photos yet. While driving press P for photo mode, then F to take one.");
    // With no photos there is no count to wrap round by, so a step either way must leave the index
    // at 0.
    world->_gallery_step(1);
    world->_gallery_step(-1);
    EXPECT_EQ(world->gallery_idx, 0);
    EXPECT_EQ(tiles(), 0);
    // Called directly, because a disabled button would not stop other callers; both must cope with
    // an empty list.
    world->_gallery_open();
    world->_gallery_delete();
    EXPECT_EQ(caption(), "No photos yet. While driving press P for photo mode, then F to take one.");
}

TEST_F(PhotoTest, ACorruptPhotoIsABrokenTileNotACrash) {
    build();
    write_photo("photo_1.png", png_of({200, 0, 0, 255}));
    // Three kinds of damage: a PNG beginning followed by filler, an empty file, and a real photo
    // cut off after 60 bytes.
    write_photo("photo_2.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\x07'));
    write_photo("photo_3.png", "");
    write_photo("photo_4.png", png_of({0, 0, 200, 255}).substr(0, 60));
    world->open_gallery();
    // Broken files stay in the list, so they can still be paged to. Their tiles keep the list's
    // numbering, which makes photo_2.png Broken1.
    ASSERT_EQ(world->gallery_files.size(), 4u);
    EXPECT_TRUE(world->gallery_layer->find<Button>("Thumb0"));
    for (const char* broken : {"Broken1", "Broken2", "Broken3"})
        EXPECT_TRUE(world->gallery_layer->find<Button>(broken)) << broken;

    world->_gallery_step(1);
    EXPECT_EQ(caption(), "Could not load photo_2.png");
    // The picture area shows the broken mark, not the photo shown before.
    EXPECT_FALSE(world->gallery_image->texture);
    EXPECT_TRUE(world->gallery_screen->broken_mark()->visible());
    world->_gallery_step(1);
    world->_gallery_step(1);
    EXPECT_EQ(caption(), "Could not load photo_4.png");
    // Wraps from the fourth photo to the first, a good one, which must clear the broken mark
    // again.
    world->_gallery_step(1);
    EXPECT_EQ(caption(), "photo_1.png   (1 / 4)");
    EXPECT_FALSE(world->gallery_screen->broken_mark()->visible());
}

TEST(GalleryScreenShrink, KeepsProportionsAndAveragesBoxes) {
    Image img;
    img.create(4, 2, {0, 0, 0, 255});
    img.set_pixel(0, 0, {200, 100, 0, 255});
    img.set_pixel(1, 0, {0, 100, 200, 255});
    // 4 by 2 fitted into 2 by 2 halves both sides and gives 2 by 1. The left pixel averages a box
    // of four: red (200+0+0+0)/4, green (100+100+0+0)/4 and blue (0+200+0+0)/4 each come to 50.
    const Image s = GalleryScreen::shrink(img, 2, 2);
    ASSERT_EQ(s.width, 2);
    ASSERT_EQ(s.height, 1);
    EXPECT_EQ(s.pixel(0, 0), glm::u8vec4(50, 50, 50, 255));
    // An empty image, as a failed decode might leave, gives an empty one back instead of dividing
    // by its zero size.
    EXPECT_TRUE(GalleryScreen::shrink(Image(), 10, 10).empty());
}
