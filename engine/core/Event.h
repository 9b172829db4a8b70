#pragma once
// A multicast event. Subscribe appends a handler and returns the Subscription that owns it: the
// handler stays registered until that object is reset or destroyed, so a component that keeps its
// subscriptions as members is unsubscribed when it dies. Unsubscribe(receiver, method) removes the
// most recent registration of that pair (a no-op when there is none).
//
// Raise calls the handlers at once, in subscription order, on the caller's stack, and allocates
// nothing. Changes made by a handler during a raise:
//  - a handler subscribed during a raise is first called by the next raise that starts after the
//    outermost raise in progress has returned;
//  - a handler unsubscribed during a raise is not called by it if it has not run yet (its receiver
//    may be on its way out), and never again.
// A receiver that is a world object is also held weakly: once it is destroyed its handlers are
// skipped even while its Subscription still exists. A receiver the world does not own (a plain
// struct, or a component made outside a world) is called for as long as its Subscription lives.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace delve::engine {

namespace detail {
class HandlerRegistry {
 public:
  virtual ~HandlerRegistry() = default;
  virtual void Remove(uint64_t id) = 0;
};
}  // namespace detail

// Owns one registration; move-only. Destroying or resetting it unsubscribes the handler. Safe to
// outlive the event it came from.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&& other) noexcept
      : registry_(std::move(other.registry_)), id_(std::exchange(other.id_, 0)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      registry_ = std::move(other.registry_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  ~Subscription() { Reset(); }

  void Reset() {
    if (id_ == 0) return;
    if (const auto registry = registry_.lock()) registry->Remove(id_);
    registry_.reset();
    id_ = 0;
  }
  // True while it holds a registration (the event may still have dropped it through Unsubscribe
  // or Clear).
  bool Holds() const { return id_ != 0; }

 private:
  template <class...>
  friend class Event;
  Subscription(std::weak_ptr<detail::HandlerRegistry> registry, uint64_t id)
      : registry_(std::move(registry)), id_(id) {}

  std::weak_ptr<detail::HandlerRegistry> registry_;
  uint64_t id_ = 0;
};

// The subscriptions of one component, released together when it is destroyed.
class SubscriptionSet {
 public:
  void Add(Subscription subscription) { items_.push_back(std::move(subscription)); }
  void Clear() { items_.clear(); }
  size_t size() const { return items_.size(); }

 private:
  std::vector<Subscription> items_;
};

template <class... Args>
class Event {
 public:
  Event() : list_(std::make_shared<List>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  template <class C>
  Subscription Subscribe(C* receiver, void (C::*method)(Args...)) {
    Entry entry;
    entry.receiver = receiver;
    entry.method = MethodKey::Of(method);
    if constexpr (std::is_base_of_v<Object, C>) {
      entry.guard = static_cast<Object*>(receiver)->weak_from_this();
      // Not owned by a shared_ptr (made outside a world): its Subscription alone bounds it.
      entry.guarded = !entry.guard.expired();
    }
    entry.call = [receiver, method](Args... args) { (receiver->*method)(args...); };
    return Add(std::move(entry));
  }

  // Plain callbacks (tools and tests).
  Subscription Subscribe(std::function<void(Args...)> callback) {
    Entry entry;
    entry.call = std::move(callback);
    return Add(std::move(entry));
  }

  template <class C>
  void Unsubscribe(C* receiver, void (C::*method)(Args...)) {
    list_->RemoveLatest(receiver, MethodKey::Of(method));
  }

  void Raise(Args... args) {
    List& list = *list_;
    // Handlers added during this raise wait in `pending`, so `entries` keeps its addresses.
    const size_t count = list.entries.size();
    ++list.raising;
    struct Done {
      List& list;
      ~Done() {
        if (--list.raising == 0) list.Settle();
      }
    } done{list};
    for (size_t i = 0; i < count; ++i) {
      Entry& entry = list.entries[i];
      if (entry.id == 0) continue;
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
    for (const auto* entries : {&list_->entries, &list_->pending}) {
      for (const Entry& e : *entries) {
        if (e.id == 0) continue;
        if (!e.guarded) return true;
        const auto alive = e.guard.lock();
        if (alive && !alive->IsDestroyed()) return true;
      }
    }
    return false;
  }
  size_t RegistrationCount() const {
    size_t n = 0;
    for (const auto* entries : {&list_->entries, &list_->pending})
      n +=
          std::count_if(entries->begin(), entries->end(), [](const Entry& e) { return e.id != 0; });
    return n;
  }
  // Drops every registration; their Subscriptions become empty shells.
  void Clear() { list_->RemoveAll(); }

 private:
  // A member pointer's bytes, so that (receiver, method) pairs can be compared.
  struct MethodKey {
    unsigned char bytes[2 * sizeof(void*)] = {};
    bool set = false;
    template <class M>
    static MethodKey Of(M method) {
      static_assert(sizeof(M) <= sizeof(bytes), "unexpected member pointer size");
      MethodKey key;
      std::memcpy(key.bytes, &method, sizeof(M));
      key.set = true;
      return key;
    }
    bool operator==(const MethodKey& o) const {
      return set == o.set && std::memcmp(bytes, o.bytes, sizeof(bytes)) == 0;
    }
  };
  struct Entry {
    uint64_t id = 0;  // 0: removed (a tombstone until the list settles)
    const void* receiver = nullptr;
    MethodKey method;
    std::weak_ptr<Object> guard;
    bool guarded = false;
    std::function<void(Args...)> call;
  };

  struct List final : detail::HandlerRegistry {
    std::vector<Entry> entries;  // ids ascending
    std::vector<Entry> pending;  // added during a raise
    uint64_t nextId = 0;
    int raising = 0;
    bool tombstones = false;

    void Remove(uint64_t id) override {
      for (auto* list : {&entries, &pending}) {
        const auto it = std::lower_bound(list->begin(), list->end(), id,
                                         [](const Entry& e, uint64_t v) { return e.id < v; });
        if (it != list->end() && it->id == id) {
          Drop(*it);
          return;
        }
      }
    }
    void RemoveLatest(const void* receiver, const MethodKey& method) {
      for (auto* list : {&pending, &entries}) {
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
          if (it->id != 0 && it->receiver == receiver && it->method == method) {
            Drop(*it);
            return;
          }
        }
      }
    }
    void RemoveAll() {
      for (auto* list : {&entries, &pending})
        for (Entry& e : *list) e.id = 0;
      tombstones = true;
      if (raising == 0) Settle();
    }
    // Erasing during a raise would move the handler being called: mark now, compact later.
    void Drop(Entry& e) {
      e.id = 0;
      tombstones = true;
      if (raising == 0) Settle();
    }
    void Settle() {
      if (tombstones) {
        std::erase_if(entries, [](const Entry& e) { return e.id == 0; });
        std::erase_if(pending, [](const Entry& e) { return e.id == 0; });
        tombstones = false;
      }
      for (Entry& e : pending) entries.push_back(std::move(e));
      pending.clear();
    }
  };

  Subscription Add(Entry entry) {
    List& list = *list_;
    const uint64_t id = ++list.nextId;
    entry.id = id;
    (list.raising > 0 ? list.pending : list.entries).push_back(std::move(entry));
    return Subscription(std::weak_ptr<detail::HandlerRegistry>(list_), id);
  }

  std::shared_ptr<List> list_;
};

}  // namespace delve::engine
