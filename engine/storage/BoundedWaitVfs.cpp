#include "engine/storage/BoundedWaitVfs.h"

#include <sqlite3.h>

#include <map>
#include <memory>
#include <mutex>

namespace delve::engine {
namespace {

// The first member, so SQLite's pointer to the VFS is a pointer to the whole.
struct Wrapper {
  sqlite3_vfs vfs;
  sqlite3_vfs* base;
  std::string name;
};

thread_local int t_scopes = 0;

int Sleep(sqlite3_vfs* self, int microseconds) {
  sqlite3_vfs* base = reinterpret_cast<Wrapper*>(self)->base;
  if (t_scopes > 0 && microseconds > BoundedWaitVfs::kMaxSleepMicroseconds) {
    microseconds = BoundedWaitVfs::kMaxSleepMicroseconds;
  }
  return base->xSleep(base, microseconds);
}

std::mutex g_mutex;
// Registered VFSes must outlive every connection: these are never freed.
std::map<std::string, std::unique_ptr<Wrapper>>& Wrappers() {
  static auto* wrappers = new std::map<std::string, std::unique_ptr<Wrapper>>();
  return *wrappers;
}

}  // namespace

const char* BoundedWaitVfs::Over(const std::string& base) {
  std::lock_guard<std::mutex> hold(g_mutex);
  auto& wrappers = Wrappers();
  if (auto it = wrappers.find(base); it != wrappers.end()) return it->second->name.c_str();
  sqlite3_vfs* real = sqlite3_vfs_find(base.empty() ? nullptr : base.c_str());
  if (real == nullptr) return nullptr;
  auto wrapper = std::make_unique<Wrapper>();
  // Everything else is the base's own: its files, locks and names work as they always do.
  wrapper->vfs = *real;
  wrapper->base = real;
  wrapper->name = std::string("delve-bounded-") + real->zName;
  wrapper->vfs.zName = wrapper->name.c_str();
  wrapper->vfs.pNext = nullptr;
  wrapper->vfs.xSleep = Sleep;
  sqlite3_vfs_register(&wrapper->vfs, 0);
  const char* name = wrapper->name.c_str();
  wrappers.emplace(base, std::move(wrapper));
  return name;
}

sqlite3_vfs* BoundedWaitVfs::Base(const char* wrapped) {
  sqlite3_vfs* vfs = sqlite3_vfs_find(wrapped);
  return vfs != nullptr && vfs->xSleep == Sleep ? reinterpret_cast<Wrapper*>(vfs)->base : vfs;
}

BoundedWaitVfs::Scope::Scope() { ++t_scopes; }
BoundedWaitVfs::Scope::~Scope() { --t_scopes; }

bool BoundedWaitVfs::Bounded() { return t_scopes > 0; }

}  // namespace delve::engine
