/*
 * Keeps members in an SQLite database. parseMembersText turns the text format into lines,
 * importText adds those whose phone is not stored yet, and the login and password checks read a
 * stored hash through record. Writes go through the single writer_ connection under writerMutex_.
 * Reads borrow a read-only connection from the idleReaders_ pool under readersMutex_, or use the
 * writer itself when the database is in memory. Statement wraps each prepared statement so it is
 * finalised on every exit, and SQLite errors become MemberStoreError.
 */
#include "members.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "core/data_dir.h"
#include "core/gbk.h"
#include "password_hash.h"

namespace rongfan::service {
namespace {

namespace fs = std::filesystem;

// Idle read connections kept for reuse; when more reads than this run at once, the extra
// connections are closed after use instead of being pooled.
constexpr std::size_t kMaxIdleReaders = 8;

// Statements of one connection, finalised when they go out of scope.
class Statement {
 public:
  // Throws with the connection's error message when SQLite cannot prepare the SQL.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      throw MemberStoreError(sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive the call; indexes
  // start at 1, and returning the statement lets binds be chained.
  Statement& bind(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // True while a row is there; throws on an error.
  bool step() {
    // Any other result, such as SQLITE_BUSY after the busy timeout has run out, becomes a
    // MemberStoreError.
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw MemberStoreError(sqlite3_errmsg(db_));
  }
  // sqlite3_column_text is called before sqlite3_column_bytes, the order in which the byte count
  // matches the text returned; a NULL column gives an empty string.
  std::string text(int column) const {
    const auto* bytes = sqlite3_column_text(stmt_, column);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes),
                               static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs one or more statements separated by semicolons; the message SQLite allocates is freed
// before throwing, and the connection's own message is used when none was given.
void exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw MemberStoreError(text);
  }
}

// SQLITE_OPEN_NOMUTEX leaves the connection unserialised, so each connection is used by one thread
// at a time: the writer under writerMutex_, a reader while withReader holds it out of the pool.
sqlite3* openConnection(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // SQLite can hand back a handle even when opening fails, so it is closed here; closing a null
    // handle does nothing.
    sqlite3_close(db);
    throw MemberStoreError(path + ": " + message);
  }
  // A locked database is retried for up to 5000 ms before a step fails with SQLITE_BUSY.
  sqlite3_busy_timeout(db, 5000);
  return db;
}

// Missing folders are made 0700 and the database file 0600 before SQLite
// touches it; SQLite gives its -wal and -shm files the mode of the database.
void preparePrivateFile(const std::string& path) {
  const fs::path file(path);
  // Walks up from the parent folder, collecting each folder that does not exist until an existing
  // one or the root is reached; for a/b/c.db with only a present, it gathers a/b.
  std::vector<fs::path> missing;
  for (fs::path dir = file.parent_path(); !dir.empty() && !fs::exists(dir);
       dir = dir.parent_path()) {
    missing.push_back(dir);
    // The root is its own parent, so stopping here ends the walk even if the root is reported
    // missing.
    if (dir == dir.parent_path()) break;
  }
  // Folders are created from the outermost inward, so each parent exists before its child; EEXIST
  // is accepted when the folder appeared meanwhile.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      throw MemberStoreError(it->string() + ": the folder cannot be created");
    }
  }
  // O_CREAT without O_TRUNC keeps an existing database's contents; O_NOFOLLOW refuses a symbolic
  // link as the last part of the path.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw MemberStoreError(path + ": the database cannot be created");
  struct stat st {};
  // Only the group and other bits are tested: a mode of 0644 gives 044, so fchmod sets 0600, while
  // a mode of 0600 is left untouched.
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                  ((st.st_mode & 077) == 0 || ::fchmod(fd, 0600) == 0);
  ::close(fd);
  if (!ok) throw MemberStoreError(path + ": not a regular file that can be made private");
  // Companions left by an earlier run are tightened too; lstat keeps a symbolic link from being
  // followed, and a failed chmod is not reported.
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string companion = path + suffix;
    struct stat cst {};
    if (::lstat(companion.c_str(), &cst) == 0 && S_ISREG(cst.st_mode) && (cst.st_mode & 077)) {
      ::chmod(companion.c_str(), 0600);
    }
  }
}

// Equal when the lengths match and each byte matches after folding A to Z into a to z; other
// bytes, including those of non-ASCII letters, must match exactly.
bool sameEmail(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// Lines are split on LF. The phone is the text before the first tab, the password runs to the
// second tab or the line end, and the e-mail runs to a third tab if there is one. So a line with
// only phone, tab and password gives an empty e-mail, and fields after the third are dropped.
std::vector<MemberLine> parseMembersText(std::string_view text) {
  std::vector<MemberLine> members;
  // A UTF-8 byte-order mark is skipped only at the very start of the text.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // When no newline remains, the rest of the text is the last line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab1 = line.find('\t');
    if (tab1 == std::string_view::npos) continue;
    MemberLine m;
    m.phone = std::string(line.substr(0, tab1));
    const std::string_view rest = line.substr(tab1 + 1);
    const std::size_t tab2 = rest.find('\t');
    m.password = std::string(rest.substr(0, tab2));
    if (tab2 != std::string_view::npos) {
      const std::string_view email = rest.substr(tab2 + 1);
      m.email = std::string(email.substr(0, email.find('\t')));
    }
    bool seen = false;
    // A line whose phone exactly matches one kept earlier is dropped; each line scans every line
    // kept so far.
    for (const MemberLine& earlier : members) seen = seen || earlier.phone == m.phone;
    if (!seen) members.push_back(std::move(m));
  }
  return members;
}

// After the byte check, the password must come back unchanged from conversion to GBK and back to
// UTF-8, so any character the conversion alters or drops is refused.
bool storablePassword(std::string_view utf8) {
  if (utf8.find_first_of(std::string_view("\0\t\r\n", 4)) != std::string_view::npos) return false;
  return core::gbkToUtf8(core::utf8ToGbk(utf8)) == utf8;
}

// An empty path opens an in-memory database, which needs SQLITE_OPEN_CREATE; a file path is opened
// without it because preparePrivateFile has just created the file with mode 0600.
MemberStore::MemberStore(const std::string& path) : path_(path) {
  if (path_.empty()) {
    writer_ = openConnection(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  } else {
    preparePrivateFile(path_);
    writer_ = openConnection(path_, SQLITE_OPEN_READWRITE);
  }
  try {
    // WAL lets read-only connections run beside the writer; the table is created only when
    // missing, so reopening keeps existing members.
    exec(writer_,
         "PRAGMA journal_mode=WAL;"
         "PRAGMA synchronous=FULL;"
         "PRAGMA temp_store=MEMORY;"
         "CREATE TABLE IF NOT EXISTS members ("
         "  phone TEXT PRIMARY KEY NOT NULL,"
         "  password_hash TEXT NOT NULL,"
         "  email TEXT NOT NULL DEFAULT '');"
         "PRAGMA user_version=1;");
  } catch (const MemberStoreError& e) {
    // The writer is closed and nulled before rethrowing, since a constructor that throws gets no
    // destructor run; the message is prefixed with the path, or with members for an in-memory
    // store.
    sqlite3_close(writer_);
    writer_ = nullptr;
    throw MemberStoreError((path_.empty() ? std::string("members") : path_) + ": " + e.what());
  }
}

// Only connections back in the pool are closed here, so no withReader call may still be running
// when the store is destroyed.
MemberStore::~MemberStore() {
  for (sqlite3* reader : idleReaders_) sqlite3_close(reader);
  sqlite3_close(writer_);
}

// Lends use a connection for the length of one call: the most recently returned idle reader, or a
// new read-only connection when the pool is empty.
void MemberStore::withReader(const std::function<void(sqlite3*)>& use) const {
  // An in-memory database has only the one connection.
  if (path_.empty()) {
    std::lock_guard lock(writerMutex_);
    use(writer_);
    return;
  }
  sqlite3* reader = nullptr;
  {
    std::lock_guard lock(readersMutex_);
    if (!idleReaders_.empty()) {
      reader = idleReaders_.back();
      idleReaders_.pop_back();
    }
  }
  if (!reader) {
    reader = openConnection(path_, SQLITE_OPEN_READONLY);
    sqlite3_exec(reader, "PRAGMA temp_store=MEMORY;", nullptr, nullptr, nullptr);
  }
  try {
    use(reader);
  } catch (...) {
    // A connection whose use threw is closed rather than pooled, so its state cannot carry into a
    // later read.
    sqlite3_close(reader);
    throw;
  }
  // The connection goes back at the end the next call takes from; with eight already idle, it is
  // closed instead.
  std::lock_guard lock(readersMutex_);
  if (idleReaders_.size() < kMaxIdleReaders) {
    idleReaders_.push_back(reader);
  } else {
    sqlite3_close(reader);
  }
}

// Runs the lookup on a borrowed reader; column 0 is the hash and column 1 the e-mail, and found
// stays empty when no row matches.
std::optional<MemberStore::Record> MemberStore::record(const std::string& phone) const {
  std::optional<Record> found;
  withReader([&](sqlite3* db) {
    Statement select(db, "SELECT password_hash, email FROM members WHERE phone = ?");
    select.bind(1, phone);
    if (select.step()) found = Record{select.text(0), select.text(1)};
  });
  return found;
}

bool MemberStore::add(const MemberLine& member) {
  // Hashed before the write lock is taken: hashing is the slow part.
  const std::string hash = hashPassword(member.password);
  // The Statement is declared after the lock, so it is finalised before the lock is released.
  std::lock_guard lock(writerMutex_);
  Statement insert(writer_,
                   "INSERT OR IGNORE INTO members (phone, password_hash, email) VALUES (?, ?, ?)");
  insert.bind(1, member.phone).bind(2, hash).bind(3, member.email).step();
  // INSERT OR IGNORE changes no row when the phone already exists, which yields false, and the
  // hash computed above is discarded.
  return sqlite3_changes(writer_) == 1;
}

std::size_t MemberStore::importText(const std::string& textFile) {
  // A file that cannot be read throws; an error from record or add propagates and ends the import,
  // and members added before it stay in place.
  const std::optional<std::string> text = core::readFile(textFile);
  if (!text) throw MemberStoreError(textFile + ": the members file cannot be read");
  std::size_t added = 0;
  for (const MemberLine& member : parseMembersText(*text)) {
    // Checking first skips the costly hash that add would compute for a phone already stored; add
    // still refuses a phone that appears in between.
    if (record(member.phone)) continue;
    if (add(member)) ++added;
  }
  return added;
}

// Only the phone and e-mail leave the store; the hash stays inside.
std::optional<Member> MemberStore::find(const std::string& phone) const {
  const std::optional<Record> found = record(phone);
  if (!found) return std::nullopt;
  return Member{phone, found->email};
}

// An unknown phone is answered without hashing; a known one costs one password verification.
LoginCheck MemberStore::checkLogin(const std::string& phone, std::string_view password) const {
  const std::optional<Record> found = record(phone);
  if (!found) return LoginCheck::NotRegistered;
  return verifyPassword(found->hash, password) ? LoginCheck::Success : LoginCheck::WrongPassword;
}

PasswordChange MemberStore::changePassword(const std::string& phone, std::string_view oldPassword,
                                           std::string_view email, std::string_view newPassword) {
  // A read error is reported as WriteFailed rather than thrown, so callers get every outcome as
  // the returned value.
  std::optional<Record> found;
  try {
    found = record(phone);
  } catch (const MemberStoreError&) {
    return PasswordChange::WriteFailed;
  }
  if (!found) return PasswordChange::NotRegistered;
  // The e-mail is required only when one was recorded, and a wrong e-mail gets the same answer as
  // a wrong password.
  if (!verifyPassword(found->hash, oldPassword) ||
      (!found->email.empty() && !sameEmail(found->email, email))) {
    return PasswordChange::WrongPassword;
  }
  // These checks come after the old password is verified, so only a caller who passed it learns
  // why nothing changed.
  if (newPassword.empty() || newPassword == oldPassword) return PasswordChange::NothingChanged;
  if (!storablePassword(newPassword)) return PasswordChange::Unstorable;

  // Hashed before the lock and outside the try, so an error from hashing propagates instead of
  // becoming WriteFailed.
  const std::string hash = hashPassword(newPassword);
  try {
    std::lock_guard lock(writerMutex_);
    // Lands only over the hash verified above: a change that came in
    // between has made the old password wrong.
    Statement update(writer_,
                     "UPDATE members SET password_hash = ? WHERE phone = ? AND password_hash = ?");
    update.bind(1, hash).bind(2, phone).bind(3, found->hash).step();
    // Zero changed rows means the stored hash no longer equals the verified one, or the row is
    // gone, and is reported as WrongPassword.
    return sqlite3_changes(writer_) == 1 ? PasswordChange::Changed : PasswordChange::WrongPassword;
  } catch (const MemberStoreError&) {
    return PasswordChange::WriteFailed;
  }
}

}  // namespace rongfan::service
