#pragma once
// A player bot. It plays through the touches a person makes (joystick drags, releases and taps on
// buttons, fed to Input like an input script) and only reads the game: the miner, blocks, gems,
// pads, pick-ups, monsters, doors and panels. It walks by the navigation mesh, chooses which
// blocks to break by a path over the level's cells that may go through blocks, throws at them,
// collects gems, buys upgrades, picks up extra pickaxes, fights monsters, takes the artifact,
// goes through the door and presses the panels' buttons, level after level. Being a function of
// what it sees, it plays the same game for the same seed.
//
// Two profiles: the expert reacts at once and aims true; the human plays as a person would, to
// measure what a person meets: it acts on what it saw 0.3 s ago, aims a few degrees off (drawn
// from its own generator, seeded by the game's seed), touches no faster than a finger can, and
// knows of monsters and gems only what is on screen.
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/core/Subsystem.h"
#include "engine/input/TouchFeed.h"
#include "engine/math/MathUtil.h"

namespace delve::engine {
class GameObject;
}

namespace delve::game {

class LevelManager;
struct CellGrid;

class Autopilot : public engine::Subsystem, public engine::TouchFeed {
 public:
  // What one level took, from its first frame to the win.
  struct LevelRecord {
    int level = 0;  // as the player sees it, from 1
    double startedAt = 0;
    double wonAfter = -1;  // seconds of game time; -1 while not won
    int throws = 0;
    int blocksBroken = 0;
    int gemsCollected = 0;
    int gemsSpent = 0;
    int upgradesBought = 0;
    int heartsLost = 0;
    int monstersMet = 0;  // hatched from the blocks broken, over every attempt
    int retries = 0;
    int gemsAtStart = 0;
    // By upgrade store key: the level owned when the level began, and what the next one cost
    // then (from the level's pads; empty on a level without pads).
    std::map<std::string, int> upgradesAtStart;
    std::map<std::string, int> nextPricesAtStart;
  };

  enum class Profile { kExpert, kHuman };
  static const char* NameOf(Profile profile);

  explicit Autopilot(engine::World& world);
  ~Autopilot() override;

  // Starts playing from the next input step; done() once `levelsToWin` levels were won (0: each
  // level of the scene's list once, counted when the list is first seen).
  void Start(int levelsToWin, Profile profile = Profile::kExpert);
  Profile profile() const { return profile_; }
  bool started() const { return started_; }
  // The levels were won and the last panel's button was pressed (the next level is saved).
  bool done() const { return started_ && levelsToWin_ > 0 && levelsFinished_ >= levelsToWin_; }
  int levelsWon() const { return levelsWon_; }
  int levelsToWin() const { return levelsToWin_; }
  const std::vector<LevelRecord>& records() const { return records_; }
  nlohmann::json Report() const;

  void Feed(engine::Input& input) override;

 private:
  enum class Goal {
    kNone,
    kPanel,
    kEntrance,
    kFight,
    kGem,
    kPad,
    kPickup,
    kArtifact,
    kDoor,
    kBlock,
    kStepOff
  };
  // Monsters and gems as they were seen at one moment.
  struct Sighting {
    double time = 0;
    std::vector<engine::Vec3> monsters;  // living ones
    std::vector<engine::Vec3> gems;      // on the floor, to be collected
  };
  struct Plan {
    Goal goal = Goal::kNone;
    engine::Vec3 target{0, 0, 0};  // where to walk
    engine::Vec3 aim{0, 0, 0};     // what to throw at (kFight, kBlock)
    engine::Vec2 tap{0, 0};        // screen point (kPanel)
    bool throwAtTarget = false;    // stand at `target` and throw toward `aim`
  };

  // Touches: one finger for the stick, one for button taps.
  void StickHold(engine::Input& input, engine::Vec2 direction, float strength);
  void StickRelease(engine::Input& input);
  void Tap(engine::Input& input, engine::Vec2 point);
  engine::Vec2 StickBase(const engine::Input& input) const;

  void Observe();
  Sighting Look() const;
  bool OnScreen(engine::Vec3 p) const;
  // What the bot acts on now: this frame's sighting for the expert, the one 0.3 s old for the
  // human (nothing while the scene is younger than that).
  const Sighting& Seen() const;
  bool MayTouchDown() const;
  void TouchedDown();
  void Account(int unbrokenBlocks);
  void PriceLadder();
  Plan Choose();
  bool Walk(engine::Input& input, engine::Vec3 target);
  void ThrowToward(engine::Input& input, engine::Vec3 point);

  std::optional<engine::Vec2> VisibleButton(engine::GameObject* panel) const;
  bool Reachable(engine::Vec3 from, engine::Vec3 to, float* length = nullptr) const;
  std::optional<Plan> BlockToBreak(engine::Vec3 goal) const;
  bool PickaxeInHand() const;
  engine::Vec3 Facing() const;
  int Wallet() const;
  LevelRecord* Current();

  bool started_ = false;
  Profile profile_ = Profile::kExpert;
  std::vector<Sighting> sightings_;  // oldest first, kept back to the reaction time
  Sighting nothingSeen_;
  double lastTouchDown_ = -1e9;
  float aimError_ = 0;  // radians, drawn for each throw of the human
  engine::Random aimRandom_;
  int levelsToWin_ = 1;
  int levelsWon_ = 0;
  int levelsFinished_ = 0;
  std::vector<LevelRecord> records_;

  // What the bot sees this frame.
  engine::Ref<engine::GameObject> player_;
  engine::Ref<LevelManager> levels_;
  bool attemptPending_ = false;
  bool inWinRoom_ = false;
  bool levelOver_ = false;
  bool failed_ = false;

  // Stick state.
  bool stickDown_ = false;
  int stickFrames_ = 0;
  engine::Vec2 stickAt_{0, 0};
  int64_t frame_ = 0;
  int64_t tapAfterFrame_ = 0;
  int64_t standStillUntil_ = 0;

  // Progress, to notice being stuck.
  Plan plan_;
  int64_t planFrame_ = 0;
  engine::Vec3 lastPosition_{0, 0, 0};
  int64_t lastMovedFrame_ = 0;
  std::vector<engine::Vec3> avoid_;  // targets given up on this level
  // The pad last stood on: it sells again only once the miner has left it.
  std::optional<engine::Vec3> padUsed_;
  int aimFrames_ = 0;

  // Accounting.
  int lastWallet_ = -1;
  int lastBlocks_ = -1;

  std::unique_ptr<CellGrid> grid_;  // the level's cells, as of this frame

  engine::SubscriptionSet hub_;
};

}  // namespace delve::game
