/*
 * Moves whole files in and out of memory as raw bytes and runs SQL over a short-lived SQLite
 * connection, throwing std::runtime_error with the file's path when a check fails.
 */
#include "tests/engine/storage/StorageFiles.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace delve::engine::storage_test {

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void ExecSql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open(file.c_str(), &db);
  char* message = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  // Copied before the cleanup below, since both texts belong to SQLite and die with the free and
  // the close.
  std::string error = message ? message : (db ? sqlite3_errmsg(db) : "open failed");
  sqlite3_free(message);
  // A failed open can still leave a handle to release, so this runs before the throw; closing null
  // does nothing.
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("sql on " + file.string() + ": " + error);
}

}  // namespace delve::engine::storage_test
