// An embedded SQLite database: the connection, statements with bound
// parameters, and the text of what went wrong.
//
// Values only ever reach SQL through bind(); the statement texts are the
// program's own constants. Nothing here throws: every call says whether it
// worked, and fault() tells a damaged or full database from one that cannot
// be opened. The file is named by a DOS path and opened at its host path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrune::platform {

// What the last failure of a connection (or its statements) was.
enum class DatabaseFault {
  None,
  CannotOpen,  // missing directory, no permission, a read-only file
  Damaged,     // not a database, or its pages do not hold together
  Full,        // the disk (or the quota) is full
  Other,
};

enum class StepResult { Row, Done, Failed };

class Database;

class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool isReady() const { return statement_ != nullptr; }
  // Parameters count from 1. Text and bytes are copied at the call.
  bool bind(int index, std::int64_t value);
  bool bindText(int index, std::string_view text);
  bool bindBytes(int index, std::string_view bytes);
  bool bindNull(int index);
  StepResult step();
  // Ready to run again, its parameters cleared.
  void reset();
  std::int64_t columnInt(int index) const;
  // Text and bytes alike, as stored.
  std::string columnBytes(int index) const;
  bool columnIsNull(int index) const;

 private:
  friend class Database;
  sqlite3_stmt* statement_ = nullptr;
  Database* owner_ = nullptr;
};

class Database {
 public:
  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens the file, creating it when missing. False (fault and text set)
  // when it cannot be opened or its directory is not mapped.
  bool open(const std::string& dosPath);
  void close();
  bool isOpen() const { return db_ != nullptr; }
  // Runs fixed statements that take no values.
  bool execute(const char* sql);
  bool prepare(const char* sql, Statement& out);
  std::int64_t lastInsertId() const;
  int changes() const;

  DatabaseFault fault() const { return fault_; }
  // SQLite's words for the last failure ("database disk image is malformed").
  const std::string& errorText() const { return error_; }
  void noteFailure(int code);

 private:
  sqlite3* db_ = nullptr;
  DatabaseFault fault_ = DatabaseFault::None;
  std::string error_;
};

// Moves a database file aside under another DOS name, with its write-ahead
// log and shared-memory files, so that a new one can start in its place;
// an older file of the new name is replaced. False when it could not be moved.
bool setDatabaseAside(const std::string& dosPath, const std::string& asideDosPath);

}  // namespace kestrune::platform
