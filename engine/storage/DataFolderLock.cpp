#include "engine/storage/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace delve::engine {
namespace {

constexpr const char* kLockFile = "delve.lock";

// The lock files this process holds, by device and inode: a probe of one of them would only
// meet our own lock.
std::mutex g_heldMutex;
std::set<std::pair<dev_t, ino_t>> g_held;

std::optional<std::pair<dev_t, ino_t>> Identity(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return std::make_pair(st.st_dev, st.st_ino);
}

// What the holder wrote into the lock file: its process id.
std::string HolderOf(int fd) {
  char pid[32] = {};
  const ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
  std::string holder = n > 0 ? std::string(pid, static_cast<size_t>(n)) : std::string();
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
  return holder.empty() ? std::string() : "process " + holder;
}

}  // namespace

DataFolderLock::DataFolderLock(const std::filesystem::path& dataDir) {
  const std::string file = (dataDir / kLockFile).string();
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) throw std::runtime_error("cannot open " + file + ": " + std::strerror(errno));
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    const std::string holder = HolderOf(fd_);
    ::close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK) {
      throw DataFolderBusy("another copy of the game" +
                           (holder.empty() ? std::string() : " (" + holder + ")") +
                           " is using the data folder " + dataDir.string() +
                           "; close it first, or pass another --data-dir");
    }
    throw std::runtime_error("cannot lock " + file + ": " + std::strerror(error));
  }
  if (auto id = Identity(fd_)) {
    std::lock_guard<std::mutex> hold(g_heldMutex);
    g_held.insert(*id);
  }
  const std::string self = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd_, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd_, self.data(), self.size(), 0);
  }
}

DataFolderLock::~DataFolderLock() {
  if (fd_ < 0) return;
  if (auto id = Identity(fd_)) {
    std::lock_guard<std::mutex> hold(g_heldMutex);
    g_held.erase(*id);
  }
  ::close(fd_);
}

std::optional<std::string> DataFolderLock::HolderElsewhere(const std::filesystem::path& dataDir) {
  const std::string file = (dataDir / kLockFile).string();
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;  // no lock file: no game has used the folder
  std::optional<std::string> holder;
  const auto id = Identity(fd);
  bool ours = false;
  if (id) {
    std::lock_guard<std::mutex> hold(g_heldMutex);
    ours = g_held.count(*id) > 0;
  }
  // A shared lock is refused only while someone holds the exclusive one; it is dropped at once.
  if (!ours && ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) holder = HolderOf(fd);
  } else if (!ours) {
    ::flock(fd, LOCK_UN);
  }
  ::close(fd);
  return holder;
}

}  // namespace delve::engine
