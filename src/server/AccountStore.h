#pragma once
#include <cstdint>
#include <string>

struct sqlite3;

namespace hv {

// The account service's storage: users with Argon2id password hashes, sign-in
// tokens kept only as their SHA-256, and one saved record per user and game with
// a version number. Every statement is prepared with bound values.
class AccountStore {
public:
    struct Result {
        int status = 200;  // the HTTP status the answer goes out with
        std::string error; // the player-facing words when refused
        std::string token; // a fresh token (login, register)
        std::string email;
        std::string username;
        std::string save; // JSON text of the saved record, "" when none
        int64_t version = 0;
        int64_t user_id = 0;
    };

    static constexpr size_t EMAIL_MAX = 190;
    static constexpr size_t USER_NAME_MAX = 40;
    static constexpr size_t PASSWORD_MIN = 8;
    static constexpr size_t PASSWORD_MAX = 256;

    AccountStore() = default;
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // Opens (or creates) the database file. `weak_hash` lowers the Argon2id cost to
    // libsodium's minimum, for tests and the load bench only.
    bool open(const std::string& path, bool weak_hash, std::string& error);

    Result register_user(const std::string& email, const std::string& password, const std::string& name);
    Result login(const std::string& email, const std::string& password);
    // The user a token belongs to; status 401 when it belongs to nobody.
    Result who(const std::string& token);
    Result save_get(const std::string& token, const std::string& game);
    Result save_put(const std::string& token, const std::string& game, const std::string& save_json);
    Result logout(const std::string& token);

    static bool token_shape_ok(const std::string& token);
    static std::string token_digest(const std::string& token);

private:
    Result _issue(int64_t user_id, const std::string& email);
    bool _exec(const char* sql);

    sqlite3* _db = nullptr;
    bool _weak = false;
};

} // namespace hv
