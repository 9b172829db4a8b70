// Counts every heap allocation of this program, so a raise can be shown to allocate nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/World.h"

namespace {
size_t gAllocations = 0;
}

void* operator new(size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace delve::engine {
namespace {

class Counter : public Component {
 public:
  int sum = 0;
  void Add(int v, std::string tag) { sum += v + static_cast<int>(tag.size()); }
};

TEST(CoreEventAllocation, ARaiseAllocatesNothing) {
  World world;
  Event<int, std::string> event;
  SubscriptionSet subs;
  Counter* counters[8];
  for (Counter*& c : counters) {
    c = &world.CreateObject("c").AddComponent<Counter>();
    subs.Add(event.Subscribe(c, &Counter::Add));
  }
  int plain = 0;
  subs.Add(event.Subscribe([&plain](int v, const std::string&) { plain += v; }));
  const std::string tag = "Pickaxe";  // short: fits the string's own buffer when copied
  event.Raise(1, tag);                // warm-up
  const size_t before = gAllocations;
  for (int i = 0; i < 100; ++i) event.Raise(1, tag);
  EXPECT_EQ(gAllocations, before);
  EXPECT_EQ(counters[7]->sum, 101 * 8);
  EXPECT_EQ(plain, 101);
}

}  // namespace
}  // namespace delve::engine
