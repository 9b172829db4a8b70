// The main pickaxe always comes back: the autopilot plays the real game while a second, seeded
// hand taps and drags anywhere on the screen, and every frame the pickaxe's time out of the hand
// is held against what its flight and return can take. DELVE_SOAK_SECONDS (game seconds per seed)
// and DELVE_SOAK_SEEDS make longer runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <glm/geometric.hpp>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "app/Session.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/TouchFeed.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "game/autoplay/Autopilot.h"
#include "game/pickaxes/PickAxeReflection.h"
#include "game/pickaxes/PlayerThrowingPickaxeManager.h"

namespace delve::app {
namespace {

using engine::Vec2;
using engine::Vec3;
using State = game::PlayerThrowingPickaxeManager::EPickaxeState;

constexpr float kDt = 1.0f / 60;

int EnvInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// Taps and short drags anywhere, at a person's pace, from its own seeded generator.
class RandomHand : public engine::TouchFeed {
 public:
  explicit RandomHand(uint32_t seed) : random_(seed) {}
  void Feed(engine::Input& input) override {
    const Vec2 screen = input.screenSize();
    if (held_ > 0) {
      at_ += Vec2(Uniform(-6, 6), Uniform(-6, 6));
      input.InjectTouch(kFinger,
                        --held_ == 0 ? engine::TouchAction::kUp : engine::TouchAction::kMove, at_);
      return;
    }
    if (--wait_ > 0) return;
    wait_ = static_cast<int>(Uniform(20, 120));
    at_ = Vec2(Uniform(0, screen.x), Uniform(0, screen.y));
    input.InjectTouch(kFinger, engine::TouchAction::kDown, at_);
    // Mostly quick taps (which recall a flying pickaxe), sometimes a longer press or drag.
    held_ =
        Uniform(0, 1) < 0.7f ? static_cast<int>(Uniform(1, 20)) : static_cast<int>(Uniform(30, 90));
  }

 private:
  static constexpr int64_t kFinger = 7001;
  float Uniform(float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random_);
  }
  std::mt19937 random_;
  int wait_ = 60;
  int held_ = 0;
  Vec2 at_{0, 0};
};

// Follows the main pickaxe through one play and reports the first time it stays out of the hand
// longer than its rules allow.
class PickaxeWatch {
 public:
  // Empty while all is well.
  std::string Check(engine::World& world) {
    auto* thrower = world.FindObjectOfType<game::PlayerThrowingPickaxeManager>();
    if (thrower != watched_.get()) {
      watched_ = thrower;
      Reset(State::IN_HAND, 0);
    }
    if (thrower == nullptr || !thrower->ShouldBeThrownNow) {
      // Between levels, and once the win room has put the pickaxe away.
      Reset(State::IN_HAND, 0);
      return {};
    }
    const double now = world.time().time;
    const State state = thrower->PickaxeState;
    if (state != state_) Reset(state, now);
    engine::GameObject* pickaxe = thrower->ShootingPickaxeTransform.get();
    if (state == State::THROWING && thrower->TimeToHitTimer < lastTimer_) bounceSince_ = now;
    lastTimer_ = thrower->TimeToHitTimer;
    if (state == State::BACK_TO_HAND && pickaxe != nullptr && returnFrom_ < 0)
      returnFrom_ = glm::distance(pickaxe->transform().position(), thrower->transform().position());

    const double in = now - since_;
    std::ostringstream why;
    switch (state) {
      case State::ANIMATION:
        // The throw clip reaches its release frame well inside a second.
        if (in > kAnimationLimit) why << "waits " << in << " s for the throw's release frame";
        break;
      case State::THROWING: {
        // Each bounce restarts the no-bounce budget; the bounces themselves are limited.
        const game::PickAxeReflection* reflection = thrower->pickAxeReflection.get();
        const int limit =
            reflection != nullptr ? std::max(1, reflection->HitCountBeforeDestroy) : 1;
        const double budget = thrower->TimeToHitSomething + kSlack;
        if (now - bounceSince_ > budget)
          why << "flies " << now - bounceSince_ << " s since its last bounce";
        else if (in > limit * budget)
          why << "flies " << in << " s with a limit of " << limit << " bounces";
        break;
      }
      case State::BACK_TO_HAND: {
        const float speed = thrower->dataContainerAsset
                                ? thrower->dataContainerAsset->Pickaxe_BackSpeed
                                : game::DataContainerAsset{}.Pickaxe_BackSpeed;
        // The miner walks while it returns: allow for him running away at full speed.
        const double limit = returnFrom_ / (speed * 0.5) + kSlack;
        if (in > limit) why << "returns for " << in << " s from " << returnFrom_ << " units away";
        break;
      }
      default:
        break;
    }
    if (why.str().empty()) return {};
    std::ostringstream out;
    out << "at " << now << " s the pickaxe " << why.str();
    if (pickaxe != nullptr) {
      const Vec3 p = pickaxe->transform().position();
      const Vec3 m = thrower->transform().position();
      out << "; pickaxe at (" << p.x << ", " << p.y << ", " << p.z << "), miner at (" << m.x << ", "
          << m.y << ", " << m.z << "), pickaxe "
          << (pickaxe->activeInHierarchy() ? "active" : "inactive") << ", thrower "
          << (thrower->IsActiveAndEnabled() ? "running" : "stopped") << ", parent "
          << (pickaxe->transform().parent() != nullptr
                  ? pickaxe->transform().parent()->gameObject().name()
                  : std::string("none"));
    }
    return out.str();
  }

 private:
  static constexpr double kAnimationLimit = 2.0;
  static constexpr double kSlack = 0.5;
  void Reset(State state, double now) {
    state_ = state;
    since_ = now;
    bounceSince_ = now;
    lastTimer_ = 0;
    returnFrom_ = -1;
  }
  engine::Ref<game::PlayerThrowingPickaxeManager> watched_;
  State state_ = State::IN_HAND;
  double since_ = 0;
  double bounceSince_ = 0;
  float lastTimer_ = 0;
  float returnFrom_ = -1;
};

TEST(PickaxeSoak, ThePickaxeAlwaysComesBackUnderTheAutopilotAndRandomTouches) {
  const int seconds = EnvInt("DELVE_SOAK_SECONDS", 150);
  const int seeds = EnvInt("DELVE_SOAK_SEEDS", 2);
  for (int seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Options options;
    options.mode = Options::Mode::kHeadless;
    options.assetsDir = DELVE_ASSETS_DIR;
    options.seed = static_cast<uint32_t>(seed);
    options.autoplay = true;
    options.seconds = seconds;  // a timed run plays level after level
    auto session =
        std::make_unique<Session>(options, std::make_shared<engine::MemoryPreferenceStore>());
    engine::World& world = session->world();
    const Vec2 screen{540, 960};
    world.Get<engine::RenderSystem>().SetScreenSizeWithoutWindow(screen);
    world.Get<engine::Input>().SetScreenSize(screen);
    RandomHand hand(static_cast<uint32_t>(seed) * 7919u);
    world.Get<engine::Input>().AddFeed(&hand);
    session->Start();
    PickaxeWatch watch;
    std::string fault;
    // Now and then a hitch, as a phone has them: the window caps a frame's step at 0.1 s.
    std::mt19937 hitches(static_cast<uint32_t>(seed));
    int throws = 0;
    State last = State::IN_HAND;
    for (double t = 0; t < seconds && fault.empty();) {
      const float dt = std::uniform_int_distribution<int>(0, 29)(hitches) == 0 ? 0.1f : kDt;
      world.Step(dt);
      t += dt;
      fault = watch.Check(world);
      if (auto* thrower = world.FindObjectOfType<game::PlayerThrowingPickaxeManager>()) {
        if (thrower->PickaxeState == State::THROWING && last != State::THROWING) ++throws;
        last = thrower->PickaxeState;
      }
    }
    // The watch saw the pickaxe at work.
    EXPECT_GT(throws, 5) << world.Get<game::Autopilot>().levelsWon() << " levels won";
    world.Get<engine::Input>().RemoveFeed(&hand);
    EXPECT_EQ(fault, "");
  }
}

}  // namespace
}  // namespace delve::app
