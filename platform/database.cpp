/*
 * Wraps SQLite's C interface in a connection and move-only statements that report failure through
 * return values. Database opens the host file behind a DOS path, and prepare() fills a Statement
 * that keeps a plain pointer back to its Database. A failed step() reports through that pointer,
 * so the connection's fault and error text cover its statements too. The Database must therefore
 * outlive the stepping of its statements. A statement is bound, stepped, read while it stands on a
 * row, and reset before its next run.
 */
#include "platform/database.h"

#include <sqlite3.h>

#include <cstdio>
#include <utility>

#include "platform/dosfs.h"

namespace kestrune::platform {

namespace {

// How long a statement waits for another reader of the same home to let go
// of the file before it gives up.
constexpr int kBusyWaitMs = 2000;

// The low byte of an extended code is its primary code: SQLITE_READONLY_DIRECTORY, 1544, masks to
// 8, SQLITE_READONLY, and becomes CannotOpen. A lock that outlasts the busy wait ends as Other.
DatabaseFault faultOf(int code) {
  switch (code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return DatabaseFault::None;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return DatabaseFault::Damaged;
    case SQLITE_FULL:
      return DatabaseFault::Full;
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return DatabaseFault::CannotOpen;
    default:
      return DatabaseFault::Other;
  }
}

}  // namespace

// ---- Statement ---------------------------------------------------------------

Statement::~Statement() { sqlite3_finalize(statement_); }

// The source is left empty, so its destructor finalizes a null pointer, which SQLite ignores.
Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)), owner_(std::exchange(other.owner_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(statement_);
    statement_ = std::exchange(other.statement_, nullptr);
    owner_ = std::exchange(other.owner_, nullptr);
  }
  return *this;
}

bool Statement::bind(int index, std::int64_t value) {
  return statement_ && sqlite3_bind_int64(statement_, index, value) == SQLITE_OK;
}

bool Statement::bindText(int index, std::string_view text) {
  return statement_ &&
         sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

bool Statement::bindBytes(int index, std::string_view bytes) {
  // An empty blob, not NULL: a pointer is needed even for no bytes.
  static const char none = 0;
  return statement_ && sqlite3_bind_blob64(statement_, index, bytes.empty() ? &none : bytes.data(), bytes.size(),
                                           SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Statement::bindNull(int index) { return statement_ && sqlite3_bind_null(statement_, index) == SQLITE_OK; }

StepResult Statement::step() {
  if (!statement_) return StepResult::Failed;
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return StepResult::Row;
  if (code == SQLITE_DONE) return StepResult::Done;
  // Noted at once, because SQLite's message describes the connection's latest call and a later one
  // could replace it.
  if (owner_) owner_->noteFailure(code);
  return StepResult::Failed;
}

void Statement::reset() {
  if (!statement_) return;
  sqlite3_reset(statement_);
  // sqlite3_reset keeps bound values; without this, a parameter not bound again would carry the
  // previous run's value.
  sqlite3_clear_bindings(statement_);
}

std::int64_t Statement::columnInt(int index) const {
  return statement_ ? sqlite3_column_int64(statement_, index) : 0;
}

std::string Statement::columnBytes(int index) const {
  if (!statement_) return {};
  // The pointer is fetched before the size, since fetching it may convert the value. SQL NULL and
  // an empty blob both come back as an empty string; columnIsNull() tells them apart.
  const void* data = sqlite3_column_blob(statement_, index);
  const int size = sqlite3_column_bytes(statement_, index);
  if (!data || size <= 0) return {};
  return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

bool Statement::columnIsNull(int index) const {
  return !statement_ || sqlite3_column_type(statement_, index) == SQLITE_NULL;
}

// ---- Database ----------------------------------------------------------------

Database::~Database() { close(); }

void Database::noteFailure(int code) {
  fault_ = faultOf(code);
  if (fault_ == DatabaseFault::None) fault_ = DatabaseFault::Other;
  error_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
}

bool Database::open(const std::string& dosPath) {
  close();
  fault_ = DatabaseFault::None;
  error_.clear();
  const std::string host = hostPathOf(dosPath);
  if (host.empty()) {
    fault_ = DatabaseFault::CannotOpen;
    error_ = "its directory cannot be reached";
    return false;
  }
  // NOMUTEX leaves out SQLite's own locking, so two threads must not use this connection or its
  // statements at once.
  const int code = sqlite3_open_v2(host.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
  if (code != SQLITE_OK) {
    // Before close(), which clears the handle the message is read from. SQLite usually hands out a
    // handle even when opening fails, and it must still be closed.
    noteFailure(code);
    close();
    return false;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyWaitMs);
  return true;
}

void Database::close() {
  // Statements are finalized by their owners first; close_v2 waits for any
  // left rather than failing.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Success does not clear an earlier fault; open() does.
bool Database::execute(const char* sql) {
  if (!db_) return false;
  const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (code == SQLITE_OK) return true;
  noteFailure(code);
  return false;
}

bool Database::prepare(const char* sql, Statement& out) {
  // Finalizes whatever the caller's statement held, so after a failure it is not ready instead of
  // still running the old SQL.
  out = Statement{};
  if (!db_) return false;
  const int code = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &out.statement_, nullptr);
  if (code != SQLITE_OK) {
    noteFailure(code);
    out = Statement{};
    return false;
  }
  out.owner_ = this;
  return true;
}

std::int64_t Database::lastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

int Database::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

bool setDatabaseAside(const std::string& dosPath, const std::string& asideDosPath) {
  const std::string from = hostPathOf(dosPath), to = hostPathOf(asideDosPath);
  if (from.empty() || to.empty()) return false;
  // The log first: a log left beside a new, empty file would be replayed
  // into it.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    // SQLite finds these files by the database's name plus the suffix, so each keeps its suffix
    // under the new name. Missing ones are skipped.
    const std::string part = from + suffix;
    if (std::FILE* f = std::fopen(part.c_str(), "rb")) {
      std::fclose(f);
      if (std::rename(part.c_str(), (to + suffix).c_str()) != 0) return false;
    }
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace kestrune::platform
