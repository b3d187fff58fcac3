#include "server/AccountStore.h"

#include <sodium.h>
#include <sqlite3.h>

#include <ctime>

namespace hv {

namespace {

// One prepared statement, finalised when it goes out of scope.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &_s, nullptr); }
    ~Stmt() { sqlite3_finalize(_s); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool ok() const { return _s != nullptr; }
    Stmt& bind(int i, const std::string& v) {
        sqlite3_bind_text(_s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& bind(int i, int64_t v) {
        sqlite3_bind_int64(_s, i, v);
        return *this;
    }
    int step() { return _s ? sqlite3_step(_s) : SQLITE_ERROR; }
    std::string text(int col) const {
        const unsigned char* p = sqlite3_column_text(_s, col);
        return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(_s, col)) : std::string();
    }
    int64_t integer(int col) const { return sqlite3_column_int64(_s, col); }

private:
    sqlite3_stmt* _s = nullptr;
};

AccountStore::Result refuse(int status, const std::string& words) {
    AccountStore::Result r;
    r.status = status;
    r.error = words;
    return r;
}

const char* const NOT_SIGNED_IN = "Not signed in.";

} // namespace

AccountStore::~AccountStore() {
    if (_db) sqlite3_close(_db);
}

bool AccountStore::_exec(const char* sql) { return sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool AccountStore::open(const std::string& path, bool weak_hash, std::string& error) {
    if (sodium_init() < 0) {
        error = "libsodium could not start";
        return false;
    }
    _weak = weak_hash;
    if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = std::string("cannot open the database: ") + (_db ? sqlite3_errmsg(_db) : "out of memory");
        return false;
    }
    sqlite3_busy_timeout(_db, 2000);
    if (!_exec("PRAGMA journal_mode=WAL;") || !_exec("PRAGMA synchronous=NORMAL;") ||
        !_exec("CREATE TABLE IF NOT EXISTS users (id INTEGER PRIMARY KEY, email TEXT NOT NULL UNIQUE, "
               "name TEXT NOT NULL, pwhash TEXT NOT NULL, created INTEGER NOT NULL);") ||
        !_exec("CREATE TABLE IF NOT EXISTS tokens (digest TEXT PRIMARY KEY, user_id INTEGER NOT NULL, "
               "created INTEGER NOT NULL);") ||
        !_exec("CREATE TABLE IF NOT EXISTS saves (user_id INTEGER NOT NULL, game TEXT NOT NULL, data TEXT NOT NULL, "
               "version INTEGER NOT NULL, updated INTEGER NOT NULL, PRIMARY KEY (user_id, game));")) {
        error = std::string("cannot prepare the database: ") + sqlite3_errmsg(_db);
        return false;
    }
    return true;
}

bool AccountStore::token_shape_ok(const std::string& token) {
    if (token.size() != 64) return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string AccountStore::token_digest(const std::string& token) {
    unsigned char out[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(out, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, out, sizeof out);
    return hex;
}

AccountStore::Result AccountStore::_issue(int64_t user_id, const std::string& email) {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
    Result r;
    r.token = hex;
    Stmt s(_db, "INSERT INTO tokens (digest, user_id, created) VALUES (?1, ?2, ?3);");
    if (s.bind(1, token_digest(r.token)).bind(2, user_id).bind(3, static_cast<int64_t>(std::time(nullptr))).step() !=
        SQLITE_DONE)
        return refuse(500, "The account service could not sign you in. Try again.");
    r.email = email;
    r.user_id = user_id;
    return r;
}

AccountStore::Result AccountStore::register_user(const std::string& email, const std::string& password,
                                                 const std::string& name) {
    if (email.size() < 5 || email.size() > EMAIL_MAX || email.find('@') == std::string::npos)
        return refuse(400, "Enter your email address.");
    if (password.size() < PASSWORD_MIN || password.size() > PASSWORD_MAX)
        return refuse(400, "The password must be 8 characters or more.");
    {
        Stmt s(_db, "SELECT id FROM users WHERE email = ?1;");
        if (s.bind(1, email).step() == SQLITE_ROW) return refuse(409, "That email already has an account. Sign in.");
    }
    char hash[crypto_pwhash_STRBYTES];
    const unsigned long long ops = _weak ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = _weak ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return refuse(500, "The account service is busy. Try again.");
    Stmt s(_db, "INSERT INTO users (email, name, pwhash, created) VALUES (?1, ?2, ?3, ?4);");
    std::string nm = name.substr(0, USER_NAME_MAX);
    if (s.bind(1, email)
            .bind(2, nm)
            .bind(3, std::string(hash))
            .bind(4, static_cast<int64_t>(std::time(nullptr)))
            .step() != SQLITE_DONE)
        return refuse(409, "That email already has an account. Sign in.");
    return _issue(sqlite3_last_insert_rowid(_db), email);
}

AccountStore::Result AccountStore::login(const std::string& email, const std::string& password) {
    Stmt s(_db, "SELECT id, pwhash FROM users WHERE email = ?1;");
    const bool found = s.bind(1, email).step() == SQLITE_ROW;
    const std::string stored = found ? s.text(1) : std::string();
    if (!found || password.size() > PASSWORD_MAX ||
        crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) != 0)
        return refuse(401, "Wrong email or password.");
    return _issue(s.integer(0), email);
}

AccountStore::Result AccountStore::who(const std::string& token) {
    if (!token_shape_ok(token)) return refuse(401, NOT_SIGNED_IN);
    Stmt s(_db, "SELECT users.id, users.email, users.name FROM tokens JOIN users ON users.id = tokens.user_id "
                "WHERE tokens.digest = ?1;");
    if (s.bind(1, token_digest(token)).step() != SQLITE_ROW) return refuse(401, NOT_SIGNED_IN);
    Result r;
    r.user_id = s.integer(0);
    r.email = s.text(1);
    r.username = s.text(2);
    return r;
}

AccountStore::Result AccountStore::save_get(const std::string& token, const std::string& game) {
    Result r = who(token);
    if (r.status != 200) return r;
    Stmt s(_db, "SELECT data, version FROM saves WHERE user_id = ?1 AND game = ?2;");
    if (s.bind(1, r.user_id).bind(2, game).step() == SQLITE_ROW) {
        r.save = s.text(0);
        r.version = s.integer(1);
    }
    return r;
}

AccountStore::Result AccountStore::save_put(const std::string& token, const std::string& game,
                                            const std::string& save_json) {
    Result r = who(token);
    if (r.status != 200) return r;
    Stmt s(_db, "INSERT INTO saves (user_id, game, data, version, updated) VALUES (?1, ?2, ?3, 1, ?4) "
                "ON CONFLICT (user_id, game) DO UPDATE SET data = excluded.data, version = saves.version + 1, "
                "updated = excluded.updated RETURNING version;");
    if (s.bind(1, r.user_id)
            .bind(2, game)
            .bind(3, save_json)
            .bind(4, static_cast<int64_t>(std::time(nullptr)))
            .step() != SQLITE_ROW)
        return refuse(500, "The account service could not save. Try again.");
    r.version = s.integer(0);
    return r;
}

AccountStore::Result AccountStore::logout(const std::string& token) {
    Result r;
    if (!token_shape_ok(token)) return r;
    Stmt s(_db, "DELETE FROM tokens WHERE digest = ?1;");
    s.bind(1, token_digest(token)).step();
    return r;
}

} // namespace hv
