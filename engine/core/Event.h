#pragma once
// A multicast event. Handlers are (receiver, member function) pairs: subscribe appends; unsubscribe
// removes the most recent registration of the same pair; raise calls a snapshot of the list in
// subscription order on the caller's stack. A receiver that is a world object (a component) is
// held weakly: once it is destroyed its handlers can never run, even if it forgot to unsubscribe.
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Object.h"

namespace delve::engine {

template <class... Args>
class Event {
 public:
  template <class C>
  void Subscribe(C* receiver, void (C::*method)(Args...)) {
    Entry entry;
    entry.key = MakeKey(receiver, method);
    if constexpr (std::is_base_of_v<Object, C>) {
      entry.guard = static_cast<Object*>(receiver)->weak_from_this();
      entry.guarded = true;
    }
    entry.call = [receiver, method](Args... args) { (receiver->*method)(args...); };
    entries_.push_back(std::move(entry));
  }

  template <class C>
  void Unsubscribe(C* receiver, void (C::*method)(Args...)) {
    const Key key = MakeKey(receiver, method);
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->key == key) {
        entries_.erase(std::next(it).base());
        return;
      }
    }
  }

  // Plain callbacks (tools and tests); the returned token unsubscribes them.
  using Token = uint64_t;
  Token Subscribe(std::function<void(Args...)> callback) {
    Entry entry;
    const Token token = ++nextToken_;
    entry.key.token = token;
    entry.call = std::move(callback);
    entries_.push_back(std::move(entry));
    return token;
  }
  void Unsubscribe(Token token) {
    std::erase_if(entries_, [token](const Entry& e) { return e.key.token == token; });
  }

  void Raise(Args... args) {
    const std::vector<Entry> snapshot = entries_;
    for (const Entry& entry : snapshot) {
      if (entry.guarded) {
        const auto alive = entry.guard.lock();
        if (!alive || alive->IsDestroyed()) continue;
        entry.call(args...);
      } else {
        entry.call(args...);
      }
    }
  }

  // Live registrations (a destroyed receiver's leftovers do not count).
  bool HasSubscribers() const {
    for (const Entry& e : entries_) {
      if (!e.guarded) return true;
      const auto alive = e.guard.lock();
      if (alive && !alive->IsDestroyed()) return true;
    }
    return false;
  }
  size_t RegistrationCount() const { return entries_.size(); }
  void Clear() { entries_.clear(); }

 private:
  struct Key {
    const void* receiver = nullptr;
    std::type_index methodType = typeid(void);
    std::array<unsigned char, 2 * sizeof(void*)> methodBytes{};
    uint64_t token = 0;
    bool operator==(const Key&) const = default;
  };
  struct Entry {
    Key key;
    std::weak_ptr<Object> guard;
    bool guarded = false;
    std::function<void(Args...)> call;
  };

  template <class C, class M>
  static Key MakeKey(C* receiver, M method) {
    static_assert(sizeof(M) <= 2 * sizeof(void*), "unexpected member pointer size");
    Key key;
    key.receiver = receiver;
    key.methodType = typeid(M);
    std::memcpy(key.methodBytes.data(), &method, sizeof(M));
    return key;
  }

  std::vector<Entry> entries_;
  uint64_t nextToken_ = 0;
};

}  // namespace delve::engine
