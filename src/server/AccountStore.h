#pragma once
#include <cstdint>
#include <functional>
#include <string>

struct sqlite3;

namespace hv {

// The account service's storage: users with Argon2id password hashes, sign-in
// tokens kept only as their SHA-256, and one saved record per user and game with
// a version number. Every statement is prepared with bound values, stepped to its
// end and its commit checked: a write that did not reach the disk is never
// answered as done.
//
// The store is used from the service's one I/O thread only. Hashing and checking
// passwords are static and touch no database, so they can run on other threads.
class AccountStore {
public:
    struct Result {
        int status = 200;  // the HTTP status the answer goes out with
        std::string error; // the player-facing words when refused
        std::string token; // a fresh token (login, register)
        std::string email;
        std::string username;
        std::string save;   // JSON text of the saved record, "" when none
        std::string pwhash; // the hash a sign-in is checked against
        int64_t version = 0;
        int64_t user_id = 0;
    };

    static constexpr size_t EMAIL_MAX = 190;
    static constexpr size_t USER_NAME_MAX = 40;
    // Password limits in characters; the byte cap bounds the hashing work.
    static constexpr size_t PASSWORD_MIN = 8;
    static constexpr size_t PASSWORD_MAX = 256;
    static constexpr size_t PASSWORD_BYTES_MAX = 1024;
    // A sign-in token lasts this long, and an account holds at most this many
    // (the oldest goes when a new one would pass the cap).
    static constexpr int64_t TOKEN_DAYS = 90;
    static constexpr int TOKENS_PER_USER = 10;
    // The write-ahead log is folded back into the database and cut to nothing
    // after this many writes, so it never grows past a few megabytes.
    static constexpr int CHECKPOINT_EVERY = 200;

    AccountStore() = default;
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // Opens (or creates, owner-only) the database file. `weak_hash` lowers the
    // Argon2id cost to libsodium's minimum, for tests and the load bench only.
    bool open(const std::string& path, bool weak_hash, std::string& error);

    // Sign-up in two halves around the hashing: the checks, then the insert with
    // the finished hash. A taken address gets the same refusal as any other failed
    // sign-up, after the same work, so neither the words nor the time tell.
    Result register_check(const std::string& email, const std::string& password, const std::string& name);
    Result register_finish(const std::string& email, const std::string& name, const std::string& pwhash);
    // Sign-in in two halves: the hash to check the password against (a dummy one
    // for an unknown address, so the check takes as long), then the token.
    Result login_lookup(const std::string& email, const std::string& password);
    Result login_finish(int64_t user_id, const std::string& email);
    // The user a token belongs to; status 401 when it belongs to nobody or has expired.
    Result who(const std::string& token);
    Result save_get(const std::string& token, const std::string& game);
    // `based_on` is the version the sender's copy was merged with (0: it saw none);
    // an older one is refused with 409 and the current version, so the sender
    // merges and sends again. Below 0 (a sender that does not say): the copy lands.
    Result save_put(const std::string& token, const std::string& game, const std::string& save_json,
                    int64_t based_on = -1);
    Result logout(const std::string& token);
    // Folds the write-ahead log into the database and truncates it.
    bool checkpoint();

    // Argon2id at the store's cost; "" when it could not be made.
    static std::string hash_password(const std::string& password, bool weak);
    static bool verify_password(const std::string& pwhash, const std::string& password);
    bool weak() const { return _weak; }

    static bool token_shape_ok(const std::string& token);
    static std::string token_digest(const std::string& token);
    // Seconds since the epoch; tests move it to see tokens expire.
    std::function<int64_t()> now_fn;

private:
    Result _issue(int64_t user_id, const std::string& email);
    bool _exec(const char* sql);
    void _wrote();
    int64_t _now() const;

    sqlite3* _db = nullptr;
    bool _weak = false;
    std::string _dummy_hash;
    int _writes = 0;
};

} // namespace hv
