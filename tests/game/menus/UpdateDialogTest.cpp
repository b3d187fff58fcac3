// The update dialog as the player meets it on the title: the offer for a pack,
// a new app or the web page, the download with its bar, the restart, the
// failure with a retry, and closing at any point.
#include "UpdateDialogFixture.h"
#include "engine/ui/Label.h"
#include "engine/ui/VBoxContainer.h"
#include "support/Rects.h"

using namespace hv;
using hvtest::pack_bytes;

namespace {

// Walks the tree depth first and puts a newline after each label, so a search cannot match words
// that run from one label into the next. A hidden label adds nothing, but its children are still
// visited. A null node gives an empty string.
std::string texts(Node* under) {
    std::string all;
    if (!under) return all;
    if (auto* l = dynamic_cast<Label*>(under))
        if (l->is_visible_in_tree()) all += l->text + "\n";
    for (const auto& c : under->children())
        all += texts(c.get());
    return all;
}

} // namespace

TEST(UpdateDialogSizes, MegabytesRoundToTheNearestWhole) {
    EXPECT_EQ(UpdateDialog::mb(0), "0 MB");
    // One byte under half of 1048576 still rounds down, while the next line's exact half, 1.5
    // times 1048576, rounds up to 2.
    EXPECT_EQ(UpdateDialog::mb(1048576 / 2 - 1), "0 MB");
    EXPECT_EQ(UpdateDialog::mb(1048576 + 1048576 / 2), "2 MB");
    EXPECT_EQ(UpdateDialog::mb(3LL * 1048576), "3 MB");
}

class UpdateDialogFlow : public hvtest::UpdateDialogTest {};

TEST_F(UpdateDialogFlow, PackIsOfferedDownloadedAndReadyForARestart) {
    ASSERT_TRUE(start_world());
    const std::string bytes = pack_bytes(9, app_base(), 3u << 20);
    hvtest::UpdateSite::Reply pack;
    pack.body = bytes;
    // Some 24 pieces with 0.01 seconds between them spread the download over about a quarter of a
    // second, so the frames below can see the bar between empty and full.
    pack.chunk = 128 * 1024;
    pack.chunk_gap_sec = 0.01;
    site.route("game-9.pck", pack);
    site.manifest(manifest(9, app_base(), pack_row(bytes)));

    UpdateDialog* d = offer();
    ASSERT_TRUE(d) << "the world opens the dialog for a pack";
    EXPECT_EQ(d->name(), "UpdateDialog");
    EXPECT_EQ(d->layer(), UpdateDialog::LAYER);
    EXPECT_EQ(d->stage, "offer");
    EXPECT_TRUE(d->button("UpdateNow"));
    EXPECT_TRUE(d->button("Later"));
    EXPECT_EQ(gui->focus_owner(), d->button("UpdateNow")) << "the keys go to the dialog, not the title below";
    const std::string shown = texts(d->column());
    EXPECT_NE(shown.find("Hillvane Drive 0.2.0  (you have " + Updater::read_build().version + ")"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("New road signs by the lake."), std::string::npos);
    EXPECT_NE(shown.find("Download: 3 MB."), std::string::npos);

    press(d->button("UpdateNow"));
    EXPECT_EQ(d->stage, "download");
    EXPECT_TRUE(world->updater->busy());
    ASSERT_TRUE(d->progress_bar());
    // Before any bytes are counted the text is the bare percentage. The sizes after it, as in " /
    // 3 MB", are looked for in seen_text once the download moves.
    EXPECT_EQ(d->progress_text()->text, "0%");
    float seen_value = 0.0f;
    std::string seen_text;
    // The bar and its text are sampled only during the download stage, and the last sample is kept
    // for the checks below. The wait ends on any other stage, so a failed download shows up at
    // once in the check for "done" and does not run into the time limit.
    ASSERT_TRUE(wait([&]() {
        if (d->stage == "download" && d->progress_bar() && d->progress_bar()->value() > 0.0f) {
            seen_value = d->progress_bar()->value();
            seen_text = d->progress_text()->text;
        }
        return d->stage != "download";
    }));
    EXPECT_EQ(d->stage, "done");
    EXPECT_TRUE(d->button("Restart"));
    EXPECT_GT(seen_value, 0.0f);
    EXPECT_NE(seen_text.find("%   "), std::string::npos) << seen_text;
    EXPECT_NE(seen_text.find(" / 3 MB"), std::string::npos) << seen_text;
    EXPECT_NE(texts(d->column()).find("Restart the game to play version 0.2.0."), std::string::npos);
    // The build is already recorded when the dialog reaches "done", before any restart is pressed.
    EXPECT_EQ(Json::integer(Updater::read_state(), "build"), 9);

    // "Later" keeps what was installed; the dialog goes and is not made again.
    press(d->button("Later"));
    frames(2);
    EXPECT_EQ(world->update_dialog, nullptr);
    EXPECT_EQ(Json::integer(Updater::read_state(), "build"), 9);
    // Hands the world the same answer again without asking the site. The dialog was already closed
    // once, so it must stay away.
    world->_on_update_checked("pack");
    frames(1);
    EXPECT_EQ(world->update_dialog, nullptr);
}

TEST_F(UpdateDialogFlow, DamagedPackFailsAndCanBeTriedAgain) {
    ASSERT_TRUE(start_world());
    const std::string bytes = pack_bytes(9, app_base());
    site.serve("game-9.pck", bytes);
    json row = pack_row(bytes);
    // The name and size in the row still fit the served bytes and only the digest is wrong, so the
    // failure has to come from comparing hashes.
    row["sha256"] = std::string(64, '0');
    site.manifest(manifest(9, app_base(), row));
    UpdateDialog* d = offer();
    ASSERT_TRUE(d);
    press(d->button("UpdateNow"));
    ASSERT_TRUE(wait([&]() { return d->stage != "download"; }));
    EXPECT_EQ(d->stage, "failed");
    EXPECT_NE(texts(d->column()).find(Updater::MSG_DAMAGED), std::string::npos);
    ASSERT_TRUE(d->button("Retry"));
    EXPECT_TRUE(d->button("Later"));
    press(d->button("Retry"));
    EXPECT_EQ(d->stage, "download");
    ASSERT_TRUE(wait([&]() { return d->stage != "download"; }));
    EXPECT_EQ(d->stage, "failed");
    // Two hits show that the retry fetched the pack again and did not just check the first bytes
    // once more.
    EXPECT_EQ(site.hits("game-9.pck"), 2);
    EXPECT_TRUE(Updater::read_state().empty());
}

TEST_F(UpdateDialogFlow, ClosingDuringTheDownloadLeavesNoPartialFile) {
    ASSERT_TRUE(start_world());
    const std::string bytes = pack_bytes(9, app_base(), 1u << 20);
    hvtest::UpdateSite::Reply pack;
    pack.body = bytes;
    // 1 MB in pieces of 16 KB is about 64 pieces, and at 0.05 seconds apart they take over 3
    // seconds. Cancel is therefore pressed well before the end.
    pack.chunk = 16 * 1024;
    pack.chunk_gap_sec = 0.05;
    site.route("game-9.pck", pack);
    site.manifest(manifest(9, app_base(), pack_row(bytes)));
    UpdateDialog* d = offer();
    ASSERT_TRUE(d);
    press(d->button("UpdateNow"));
    const std::string part = world->updater->part_path();
    // The partial file must be seen first, or its absence after Cancel would prove nothing.
    ASSERT_TRUE(wait([&]() { return Files::exists(part); }));
    press(d->button("Cancel"));
    frames(2);
    EXPECT_EQ(world->update_dialog, nullptr);
    EXPECT_FALSE(world->updater->busy());
    EXPECT_FALSE(Files::exists(part));
    EXPECT_TRUE(Updater::read_state().empty());
}

// "Download" hands the system only an https address: the row's app, else the page.
TEST_F(UpdateDialogFlow, NewAppOpensOnlyAnHttpsAddress) {
    // An empty page leaves the key out of the manifest, and a null opened means that no address
    // may reach the window.
    struct Case {
        json row;
        const char* page;
        const char* opened;
    };
    // The first row has an https app of its own. The second has only a pack, so the page is used.
    // The last two have an app address that is not https and no page to fall back on, so nothing
    // opens.
    const Case cases[] = {
        {{{"app", "https://example.org/hillvane-0.2.0.tar.gz"}}, "", "https://example.org/hillvane-0.2.0.tar.gz"},
        {{{"pck", "x.pck"}}, "https://example.org/hillvane/", "https://example.org/hillvane/"},
        {{{"app", "http://example.org/hillvane.tar.gz"}}, "", nullptr},
        {{{"app", "javascript:alert(1)"}}, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Json::dump(c.row));
        // Each case gets a new world, but links belongs to the fixture and keeps its list, so it
        // is cleared as well.
        start_world();
        links.opened.clear();
        // The base differs from the app's own, which makes the answer "app" even for the row that
        // names a pack.
        json m = manifest(9, "another-app", c.row);
        if (*c.page) m["page"] = c.page;
        site.manifest(m);
        UpdateDialog* d = offer();
        ASSERT_TRUE(d);
        EXPECT_EQ(world->updater->kind, "app");
        ASSERT_TRUE(d->button("Download"));
        EXPECT_FALSE(d->button("UpdateNow"));
        press(d->button("Download"));
        frames(2);
        EXPECT_EQ(world->update_dialog, nullptr);
        // Comparing whole lists also catches an address that was opened twice.
        if (c.opened)
            EXPECT_EQ(links.opened, std::vector<std::string>{c.opened});
        else
            EXPECT_TRUE(links.opened.empty()) << links.opened.front();
    }
}

TEST_F(UpdateDialogFlow, WebBuildIsAskedToReload) {
    // The null row leaves "linux" out of the manifest, so there is nothing to download. offer()
    // starts the world itself, since none is running yet.
    site.manifest(manifest(9, app_base(), nullptr));
    UpdateDialog* d = offer("web");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->button("Reload"));
    EXPECT_TRUE(d->button("Later"));
}

TEST_F(UpdateDialogFlow, PanelFitsASmallScreenWithTouchSizedButtons) {
    // The one-byte pack has no route on the site and needs none, because the test stops at the
    // offer.
    site.manifest(manifest(9, app_base(), pack_row("x")));
    UpdateDialog* d = offer();
    ASSERT_TRUE(d);
    // The window shrinks after the dialog is up, so the panel has to follow the change of size.
    // The sizes below are in the units of view_size, and r.w is a button's height.
    window_size(800, 450);
    const glm::vec2 view = gui->view_size();
    const glm::vec4 panel = d->panel()->global_rect();
    EXPECT_TRUE(hvtest::inside(panel, view)) << panel.x << "," << panel.y << " " << panel.z << "x" << panel.w;
    for (const char* name : {"Later", "UpdateNow"}) {
        const glm::vec4 r = d->button(name)->global_rect();
        EXPECT_GE(r.w, 44.0f) << name;
        EXPECT_TRUE(hvtest::inside(r, view)) << name;
    }
}

// Without a reachable site (no update server runs beside the game) the check
// fails with its log line and nothing is shown.
TEST_F(UpdateDialogFlow, UnreachableSiteShowsNothing) {
    // Replaces the settings written in SetUp and has to come before the world starts. Nothing is
    // expected to listen on port 1 of the loopback address, so the connection fails and no HTTP
    // status arrives, hence the 0 in the log line.
    settings_file("[game]\ncheck_updates=false\n[update]\nurl=\"http://127.0.0.1:1/hillvane/update/version.json\"\n");
    ASSERT_TRUE(start_world());
    // Called directly because offer() would check a second time with the site's key, while one
    // failed check is enough here.
    world->check_for_updates();
    ASSERT_TRUE(wait([&]() { return !world->updater->busy(); }));
    frames(2);
    EXPECT_EQ(world->updater->kind, "error");
    EXPECT_EQ(world->update_dialog, nullptr);
    EXPECT_TRUE(log.contains("update: could not ask the site (result 3, HTTP 0)"));
}

TEST_F(UpdateDialogFlow, AnswerThatComesDuringARideIsDropped) {
    ASSERT_TRUE(start_world());
    site.manifest(manifest(9, app_base(), pack_row("x")));
    // The ride begins before offer() asks, and offer() keeps this world because one is already
    // running.
    world->begin_drive();
    EXPECT_EQ(offer(), nullptr);
    // The check itself succeeded and found the pack, so the missing dialog is due to the ride and
    // not to a failed request.
    EXPECT_EQ(world->updater->kind, "pack");
}
