// The account service's storage and text rules in-process, on a database in a
// temporary folder: what a token is worth over time, how many an account keeps,
// and what the service takes as an address, a password or a name.
#if defined(HV_HAVE_SERVER)
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "server/AccountStore.h"
#include "server/CleanText.h"

using namespace hv;

namespace {

struct Store {
    hvtest::TempDir dir;
    hvtest::LogCapture quiet;
    AccountStore store;
    int64_t now = 1800000000;
    Store() {
        store.now_fn = [this]() { return now; };
        std::string error;
        EXPECT_TRUE(store.open(dir.file("a.db"), true, error)) << error;
    }
    AccountStore::Result sign_up(const std::string& email) {
        AccountStore::Result c = store.register_check(email, "12345678", "Name");
        if (c.status != 200) return c;
        return store.register_finish(email, c.username, AccountStore::hash_password("12345678", true));
    }
    AccountStore::Result sign_in(const std::string& email, const std::string& password) {
        AccountStore::Result look = store.login_lookup(email, password);
        if (!AccountStore::verify_password(look.pwhash, password)) {
            AccountStore::Result no;
            no.status = 401;
            return no;
        }
        return store.login_finish(look.user_id, email);
    }
};

} // namespace

TEST(AccountStore, TokensExpireAndAnAccountKeepsOnlyItsNewestFew) {
    Store s;
    const AccountStore::Result first = s.sign_up("tok@example.com");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(s.store.who(first.token).status, 200);
    // Sign-ins past the cap push the oldest out, one by one.
    std::vector<std::string> later;
    for (int i = 0; i < AccountStore::TOKENS_PER_USER; ++i) {
        s.now += 1;
        later.push_back(s.sign_in("tok@example.com", "12345678").token);
    }
    EXPECT_EQ(s.store.who(first.token).status, 401);
    for (const std::string& t : later)
        EXPECT_EQ(s.store.who(t).status, 200);
    // Time passes: the tokens end with their days, the saves with them.
    s.now += AccountStore::TOKEN_DAYS * 86400 - 5;
    EXPECT_EQ(s.store.who(later.back()).status, 200);
    s.now += 10;
    EXPECT_EQ(s.store.who(later.back()).status, 401);
    EXPECT_EQ(s.store.save_put(later.back(), "hillvane", "{}").status, 401);
    // The account itself stays: signing in again gives a working token.
    EXPECT_EQ(s.store.who(s.sign_in("tok@example.com", "12345678").token).status, 200);
}

TEST(AccountStore, AnUnknownAddressIsCheckedAgainstARealHashAndATakenOneIsNotNamed) {
    Store s;
    ASSERT_EQ(s.sign_up("known@example.com").status, 200);
    const AccountStore::Result unknown = s.store.login_lookup("nobody@example.com", "12345678");
    EXPECT_EQ(unknown.user_id, 0);
    // The same kind of Argon2id string a real account has, so the check costs the same.
    const AccountStore::Result known = s.store.login_lookup("known@example.com", "12345678");
    EXPECT_EQ(unknown.pwhash.substr(0, 10), known.pwhash.substr(0, 10));
    EXPECT_FALSE(AccountStore::verify_password(unknown.pwhash, "12345678"));
    EXPECT_EQ(s.store.login_finish(unknown.user_id, "nobody@example.com").status, 401);
    // Signing up with a taken address: refused in words that could mean anything.
    const AccountStore::Result taken = s.sign_up("known@example.com");
    EXPECT_EQ(taken.status, 400);
    EXPECT_EQ(taken.error.find("already has"), std::string::npos);
}

TEST(AccountStore, AddressesPasswordsAndNamesAreCheckedAsCharacters) {
    Store s;
    struct Case {
        std::string email, password;
        int status;
    };
    const Case cases[] = {
        {"asha@example.com", "12345678", 200},
        {"@@@@@", "12345678", 400},
        {"a@b", "12345678", 400},
        {"a@@b.cd", "12345678", 400},
        {"a b@c.de", "12345678", 400},
        {"a\x01@c.de", "12345678", 400},
        {"a@c..de", "12345678", 400},
        {".a@c.de", "12345678", 400},
        {"ravi@example.com", "\xe0\xa4\x95\xe0\xa4\x96\xe0\xa4\x97\xe0\xa4\x98",
         400}, // four Devanagari letters, 12 bytes
        {"ravi@example.com",
         "\xe0\xa4\x95\xe0\xa4\x96\xe0\xa4\x97\xe0\xa4\x98\xe0\xa4\x99\xe0\xa4\x9a\xe0\xa4\x9b"
         "\xe0\xa4\x9c",
         200},                                            // eight of them
        {"meera@example.com", "1234567\xff", 400},        // not UTF-8
        {"sita@example.com", std::string(257, 'p'), 400}, // over the cap
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.store.register_check(c.email, c.password, "x").status, c.status) << c.email;

    // A 41-letter Devanagari name is cut at 40 letters, never inside one.
    std::string long_name;
    for (int i = 0; i < 41; ++i)
        long_name += "\xe0\xa4\x95";
    const std::string cut = s.store.register_check("dev@example.com", "12345678", long_name).username;
    EXPECT_TRUE(CleanText::valid_utf8(cut));
    EXPECT_EQ(CleanText::characters(cut), 40u);
}

TEST(CleanText, HiddenAndControlCharactersNeverPass) {
    struct Case {
        std::string in;
        size_t n;
        std::string out;
    };
    const Case cases[] = {
        {"Asha", 24, "Asha"},
        {"  Asha  ", 24, "Asha"},
        {"As\x07ha\x7f", 24, "Asha"},
        {"Ash\xc2\x85"
         "a",
         24, "Asha"}, // C1 next line
        {"\xe2\x80\xae"
         "ahsA",
         24, "ahsA"}, // right-to-left override
        {"A\xe2\x80\x8b"
         "sha\xef\xbb\xbf",
         24, "Asha"}, // zero-width space, BOM
        {"A\xe2\x81\xa6"
         "sha\xe2\x81\xa9",
         24, "Asha"}, // isolates
        {"line\xe2\x80\xa8"
         "two",
         24, "linetwo"},                                                         // line separator
        {"\xe0\xa4\x86\xe0\xa4\xb6\xe0\xa4\xbe", 2, "\xe0\xa4\x86\xe0\xa4\xb6"}, // cut at characters
        {"ok\xc0\xaf"
         "rest",
         24, "ok"}, // an overlong form ends it
        {"\xed\xa0\x80"
         "x",
         24, ""}, // a surrogate ends it
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanText::clean(c.in, c.n), c.out) << c.in;
}
#endif
