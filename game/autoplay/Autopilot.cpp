/*
 * Plays the game through injected touches. Start registers the bot as an input feed; each Feed
 * call then refreshes the level state, books gems and broken blocks, stores a sighting, rebuilds
 * the cell grid, picks a plan with Choose and acts on it through Walk, ThrowToward or Tap. Event
 * handlers set up in the constructor fill the current level's record and set the flags levelOver_,
 * failed_ and inWinRoom_, which steer Choose and Account. Path queries read grid_, so they may run
 * only after Feed has built it.
 */
#include "game/autoplay/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <queue>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/combat/EnemyManager.h"
#include "game/core/GameAction.h"
#include "game/economy/DroppedMaterialManager.h"
#include "game/economy/PlayerDroppedMaterialCollecting.h"
#include "game/economy/PlayerUpgradeIndicator.h"
#include "game/levels/LevelManager.h"
#include "game/mine/MineralManager.h"
#include "game/pickaxes/PickaxesPlayerManager.h"
#include "game/pickaxes/PlayerThrowingPickaxeManager.h"
#include "game/player/PlayerMovementManager.h"
#include "game/winroom/DoorToWinInteraction.h"
#include "game/winroom/WinRoomEntranceManager.h"

namespace delve::game {
namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

// Two different ids keep the stick and the tap apart as touches, so lifting one leaves the other
// alone.
constexpr int64_t kStickFinger = 9001;
constexpr int64_t kTapFinger = 9002;
constexpr float kStickReach = 50.0f;  // screen pixels for a full push (the joystick's range)
constexpr float kArrived = 0.35f;     // world units
// Both limits count Feed calls, not seconds: a plan is reconsidered after 30, and a target is
// given up when more than 180 pass without the miner getting 0.3 units further.
constexpr int kReplanFrames = 30;
constexpr int kStuckFrames = 180;
// The corner of a 2.2 square lies about 1.56 from its centre, so a point 1.7 away is outside it in
// every direction.
constexpr float kOffPad = 1.7f;  // clear of a pad's trigger (2.2 square) from its centre

// The human profile: a person's reaction time, spread of aim and fastest touches.
constexpr double kReactionSeconds = 0.3;
constexpr float kAimSpreadDegrees = 4.0f;
constexpr double kTouchGapSeconds = 0.25;  // between two fingers going down
constexpr int kHumanHoldFrames = 8;        // the shortest drag before a release throws

// Distance on the floor plane; height is ignored.
float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool Alive(const GameObject& o) { return !o.IsDestroyRequested() && o.activeInHierarchy(); }

// A block stops counting as soon as its hits reach the limit, even while its object still exists.
bool Unbroken(const MineralManager& m) {
  return Alive(m.gameObject()) && m.HitCount < m.HitCountBeforeDestroy;
}

}  // namespace

// The level's cells, from its walls (one object a cell, the border included) and blocks.
struct CellGrid {
  // The centre of cell (0, 0). Cells are one unit wide; columns grow with x, but rows grow as z
  // falls.
  float minX = 0, maxZ = 0;
  int columns = 0, rows = 0;
  std::vector<int> cost;  // 0: a wall; otherwise what crossing the cell costs

  static constexpr int kWall = 0;

  bool Valid() const { return columns > 0 && rows > 0; }
  // Rounds to the nearest cell centre: with minX -5 and maxZ 8, the point x -2.6, z 6.2 gives
  // column 2, row 2. The result may lie outside the grid, so test it with Inside before calling
  // At.
  std::pair<int, int> CellOf(Vec3 p) const {
    return {static_cast<int>(std::lround(p.x - minX)), static_cast<int>(std::lround(maxZ - p.z))};
  }
  Vec3 Centre(int c, int r) const {
    return {minX + static_cast<float>(c), 0.0f, maxZ - static_cast<float>(r)};
  }
  bool Inside(int c, int r) const { return c >= 0 && r >= 0 && c < columns && r < rows; }
  // Row by row, with no bounds check: on a grid 10 columns wide, column 3 of row 2 is index 23.
  int& At(int c, int r) { return cost[static_cast<size_t>(r * columns + c)]; }
  int At(int c, int r) const { return cost[static_cast<size_t>(r * columns + c)]; }
};

namespace {

// Without walls the grid stays at 0 columns and 0 rows; Inside then refuses every cell, so path
// searches find nothing instead of reading an empty vector.
CellGrid BuildGrid(const GameObject& level, const std::vector<MineralManager*>& blocks) {
  CellGrid grid;
  const GameObject* walls = level.FindChild("Walls");
  if (walls == nullptr || walls->transform().childCount() == 0) return grid;
  // The maxima start at the lowest finite float and the minima at the highest, so the first wall
  // sets all four.
  float minX = std::numeric_limits<float>::max(), maxX = -minX, minZ = minX, maxZ = -minX;
  for (const engine::Transform* w : walls->transform().children()) {
    const Vec3 p = w->position();
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
  }
  grid.minX = minX;
  grid.maxZ = maxZ;
  // One more than the difference, because both border cells count: walls from x 0 to x 9 make 10
  // columns.
  grid.columns = static_cast<int>(std::lround(maxX - minX)) + 1;
  grid.rows = static_cast<int>(std::lround(maxZ - minZ)) + 1;
  grid.cost.assign(static_cast<size_t>(grid.columns * grid.rows), 1);
  for (const engine::Transform* w : walls->transform().children()) {
    const auto [c, r] = grid.CellOf(w->position());
    if (grid.Inside(c, r)) grid.At(c, r) = CellGrid::kWall;
  }
  // Blocks are written after the walls, so a cell that holds both counts as a block.
  for (const MineralManager* b : blocks) {
    const auto [c, r] = grid.CellOf(b->transform().position());
    if (!grid.Inside(c, r)) continue;
    // A block costs its remaining hits: the bot breaks through the weakest way.
    grid.At(c, r) = 2 + 4 * std::max(1, b->HitCountBeforeDestroy - b->HitCount);
  }
  return grid;
}

// Cells from `from` to `to` over open cells (4-neighbour), both included; empty when there is no
// way. `to` may be a door cell in the wall row.
std::vector<std::pair<int, int>> OpenPath(const CellGrid& grid, std::pair<int, int> from,
                                          std::pair<int, int> to) {
  if (!grid.Inside(from.first, from.second) || !grid.Inside(to.first, to.second)) return {};
  const int start = from.second * grid.columns + from.first;
  const int target = to.second * grid.columns + to.first;
  // -2 marks a cell not reached yet and -1 the start, where the walk back ends; other cells hold
  // the index of the cell they were entered from.
  std::vector<int> previous(grid.cost.size(), -2);
  std::queue<int> open;
  open.push(start);
  previous[static_cast<size_t>(start)] = -1;
  // Breadth first with equal steps, so the first arrival at the target is a shortest way. If start
  // and target are the same cell, the loop is skipped and the way is that one cell.
  while (!open.empty() && previous[static_cast<size_t>(target)] == -2) {
    const int cell = open.front();
    open.pop();
    const int c = cell % grid.columns, r = cell / grid.columns;
    constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& s : kSteps) {
      const int nc = c + s[0], nr = r + s[1];
      if (!grid.Inside(nc, nr)) continue;
      const int next = nr * grid.columns + nc;
      if (previous[static_cast<size_t>(next)] != -2) continue;
      // Walls (0) and blocks (6 or more) both bar the way. Only the target is exempt, so it can be
      // a door in the wall or a cell with a block in it.
      if (grid.At(nc, nr) != 1 && next != target) continue;
      previous[static_cast<size_t>(next)] = cell;
      open.push(next);
    }
  }
  if (previous[static_cast<size_t>(target)] == -2) return {};
  std::vector<std::pair<int, int>> way;
  for (int cell = target; cell >= 0; cell = previous[static_cast<size_t>(cell)])
    way.emplace_back(cell % grid.columns, cell / grid.columns);
  std::reverse(way.begin(), way.end());
  return way;
}

}  // namespace

const char* Autopilot::NameOf(Profile profile) {
  return profile == Profile::kHuman ? "human" : "expert";
}

// Each handler asks for Current() when its event arrives, because records_ may have grown and
// moved since. Before the first level is seen there is no record and the counts are dropped.
Autopilot::Autopilot(engine::World& world) : Subsystem(world) {
  // Letting go of the stick is what throws, so releases are counted as throws, except in the win
  // room.
  hub_.Add(GameAction::JoystickReleased.Subscribe([this](Vec2) {
    if (LevelRecord* r = Current(); r != nullptr && !inWinRoom_) ++r->throws;
  }));
  hub_.Add(GameAction::UpgradeBought.Subscribe([this] {
    if (LevelRecord* r = Current()) ++r->upgradesBought;
  }));
  hub_.Add(GameAction::PlayerHitByEnemy.Subscribe([this](Vec3) {
    if (LevelRecord* r = Current()) ++r->heartsLost;
  }));
  hub_.Add(GameAction::EnemyCreated.Subscribe([this](engine::GameObject*) {
    if (LevelRecord* r = Current()) ++r->monstersMet;
  }));
  // From this event on, Choose heads for the entrance of the win room and Account stops counting
  // blocks.
  hub_.Add(GameAction::TelportPlayerWhenFaded.Subscribe([this](Vec3) { inWinRoom_ = true; }));
  hub_.Add(GameAction::LevelWon.Subscribe([this] {
    // A negative wonAfter means not won yet, so a repeated event neither moves the time nor counts
    // the level twice.
    if (LevelRecord* r = Current(); r != nullptr && r->wonAfter < 0) {
      r->wonAfter = this->world().time().time - r->startedAt;
      ++levelsWon_;
    }
    levelOver_ = true;
  }));
  // Kept apart from levelOver_, because Observe needs it to tell a retry from a new record.
  hub_.Add(GameAction::LevelFailed.Subscribe([this] {
    levelOver_ = true;
    failed_ = true;
  }));
}

Autopilot::~Autopilot() {
  // Only Start adds the feed, so a bot that was never started has nothing to remove.
  if (!started_) return;
  // The input may have gone first when the world is torn down.
  if (engine::Input* input = world().Find<engine::Input>()) input->RemoveFeed(this);
}

// A target of zero or less means as many wins as the manager lists levels, but at least one. With
// no manager in the world yet it stays 0, and Observe fills it in later. A second call changes the
// profile and target and reseeds the aim, without adding the feed twice.
void Autopilot::Start(int levelsToWin, Profile profile) {
  profile_ = profile;
  // Its own draws, so the human's aim leaves the game's generator (and with it the level) alone.
  aimRandom_.Seed(world().options().seed ^ 0x6875'6d61'6e00'0000ULL);
  levelsToWin_ = std::max(0, levelsToWin);
  if (levelsToWin_ == 0) {
    if (const auto* levels = world().FindObjectOfType<LevelManager>())
      levelsToWin_ = std::max(1, static_cast<int>(levels->levelRefsList.size()));
  }
  if (!started_) world().Get<engine::Input>().AddFeed(this);
  started_ = true;
}

// The pointer goes stale when Observe adds a record, so take it afresh and do not store it.
Autopilot::LevelRecord* Autopilot::Current() {
  return records_.empty() ? nullptr : &records_.back();
}

// A level that was not won is written with "won" false and its negative wonAfter as
// "secondsToWin".
nlohmann::json Autopilot::Report() const {
  nlohmann::json levels = nlohmann::json::array();
  for (const LevelRecord& r : records_) {
    levels.push_back({{"level", r.level},
                      {"won", r.wonAfter >= 0},
                      {"secondsToWin", r.wonAfter},
                      {"throws", r.throws},
                      {"blocksBroken", r.blocksBroken},
                      {"gemsCollected", r.gemsCollected},
                      {"gemsSpent", r.gemsSpent},
                      {"upgradesBought", r.upgradesBought},
                      {"heartsLost", r.heartsLost},
                      {"monstersMet", r.monstersMet},
                      {"retries", r.retries},
                      {"gemsAtStart", r.gemsAtStart},
                      {"upgradesAtStart", r.upgradesAtStart},
                      {"nextPricesAtStart", r.nextPricesAtStart}});
  }
  return {{"profile", NameOf(profile_)}, {"levelsWon", levelsWon_}, {"levels", levels}};
}

// ---- touches

Vec2 Autopilot::StickBase(const engine::Input& input) const {
  const Vec2 screen = input.screenSize();
  return {screen.x * 0.5f, screen.y * 0.25f};  // inside the joystick's zone, clear of buttons
}

// Works over several frames: the first call presses at the base, later ones lean the stick. The
// direction need not be of unit length; strength is the share of the full reach, so 0.2 moves the
// finger 10 pixels.
void Autopilot::StickHold(engine::Input& input, Vec2 direction, float strength) {
  const Vec2 base = StickBase(input);
  if (!stickDown_) {
    // A refused press leaves stickDown_ false, so a later call simply tries again.
    if (!MayTouchDown()) return;
    TouchedDown();
    // The stick appears under the finger: it must go down before it can lean.
    input.InjectTouch(kStickFinger, engine::TouchAction::kDown, base);
    stickDown_ = true;
    stickFrames_ = 0;
    stickAt_ = base;
    return;
  }
  ++stickFrames_;
  const float length = std::hypot(direction.x, direction.y);
  // A direction of almost no length leaves the finger at the base instead of dividing by zero.
  const Vec2 unit = length > 1e-6f ? direction / length : Vec2(0, 0);
  stickAt_ = base + unit * (kStickReach * std::clamp(strength, 0.0f, 1.0f));
  input.InjectTouch(kStickFinger, engine::TouchAction::kMove, stickAt_);
}

void Autopilot::StickRelease(engine::Input& input) {
  if (!stickDown_) return;
  // The finger lifts where it last leaned, not at the base, so the aim holds up to the release.
  input.InjectTouch(kStickFinger, engine::TouchAction::kUp, stickAt_);
  stickDown_ = false;
}

// Presses and lifts within one frame, then refuses further taps for 45 frames, so a button that is
// still showing is not pressed every frame.
void Autopilot::Tap(engine::Input& input, Vec2 point) {
  if (frame_ < tapAfterFrame_ || !MayTouchDown()) return;
  TouchedDown();
  input.InjectTouch(kTapFinger, engine::TouchAction::kDown, point);
  input.InjectTouch(kTapFinger, engine::TouchAction::kUp, point);
  tapAfterFrame_ = frame_ + 45;
}

// Stick and tap share lastTouchDown_: for the human, a tap 0.1 seconds after a stick press is
// refused, and one after 0.25 seconds goes through. The expert never waits.
bool Autopilot::MayTouchDown() const {
  return profile_ == Profile::kExpert || world().time().time - lastTouchDown_ >= kTouchGapSeconds;
}

void Autopilot::TouchedDown() { lastTouchDown_ = world().time().time; }

// ---- what the bot sees

bool Autopilot::OnScreen(Vec3 p) const {
  // Without a renderer or a main camera everything counts as visible, so the human profile can
  // still play.
  const auto* render = world().Find<engine::RenderSystem>();
  if (render == nullptr || render->MainCamera() == nullptr) return true;
  const Vec3 s = render->WorldToScreenPoint(p);
  const Vec2 size = render->ScreenSize();
  // The test on z drops points behind the camera, which could otherwise project into the screen.
  return s.z > 0 && s.x >= 0 && s.y >= 0 && s.x <= size.x && s.y <= size.y;
}

// Stores positions, not objects, so an older sighting still tells where things were after they
// have moved or gone. The expert's view is not limited to the screen.
Autopilot::Sighting Autopilot::Look() const {
  Sighting seen;
  seen.time = world().time().time;
  const bool human = profile_ == Profile::kHuman;
  for (EnemyManager* enemy : world().FindObjectsOfType<EnemyManager>()) {
    if (!Alive(enemy->gameObject()) || enemy->enemyState == EnemyManager::EEnemyState::DEAD)
      continue;
    const Vec3 p = enemy->transform().position();
    if (!human || OnScreen(p)) seen.monsters.push_back(p);
  }
  for (DroppedMaterialManager* gem : world().FindObjectsOfType<DroppedMaterialManager>()) {
    if (!Alive(gem->gameObject()) || !gem->enabled()) continue;
    const Vec3 p = gem->transform().position();
    // Gems at a height of 1 or more are passed over; the others are set down to floor level for
    // the path search.
    if (p.y < 1.0f && (!human || OnScreen(p))) seen.gems.push_back({p.x, 0.0f, p.z});
  }
  return seen;
}

const Autopilot::Sighting& Autopilot::Seen() const {
  if (profile_ == Profile::kExpert) return sightings_.back();
  const double due = world().time().time - kReactionSeconds;
  const Sighting* seen = &nothingSeen_;
  for (const Sighting& s : sightings_)
    if (s.time <= due + 1e-6) seen = &s;
  return *seen;
}

void Autopilot::Observe() {
  if (levels_.get() == nullptr) {
    levels_ = world().FindObjectOfType<LevelManager>();
    // A scene was loaded: a new attempt begins once its level is built.
    attemptPending_ = levels_.get() != nullptr;
    if (levels_.get() != nullptr && levelsToWin_ == 0)
      levelsToWin_ = std::max(1, static_cast<int>(levels_.get()->levelRefsList.size()));
  }
  player_ = world().FindWithTag("Player");
  LevelManager* levels = levels_.get();
  // attemptPending_ stays set until the level object exists, so this is tried again on each frame.
  if (!attemptPending_ || levels == nullptr || levels->levelObject() == nullptr) return;
  attemptPending_ = false;
  // Records count from one: index 0 is reported as level 1.
  const int level = levels->currentLevelIndex + 1;
  LevelRecord* current = Current();
  // Counted when the following attempt begins, whereas levelsWon_ grows at the moment of the win.
  if (current != nullptr && current->wonAfter >= 0) ++levelsFinished_;
  // A retry goes on in the same record, so throws, gems and lost hearts add up over all attempts
  // at the level.
  if (failed_ && current != nullptr && current->level == level)
    ++current->retries;
  else {
    records_.push_back({level, world().time().time});
    records_.back().gemsAtStart = Wallet();
  }
  levelOver_ = failed_ = inWinRoom_ = false;
  sightings_.clear();
  avoid_.clear();
  padUsed_.reset();
  // -1 means there is no earlier reading, so Account does not compare the new level with the old
  // one.
  lastWallet_ = lastBlocks_ = -1;
  plan_ = {};
  lastMovedFrame_ = frame_;
}

// Books the differences from the previous frame. Changes within one frame cancel out: 5 gems
// gained and 3 spent are booked as 2 collected.
void Autopilot::Account(int unbrokenBlocks) {
  LevelRecord* r = Current();
  if (r == nullptr) return;
  const int wallet = Wallet();
  if (lastWallet_ >= 0) {
    if (wallet > lastWallet_) r->gemsCollected += wallet - lastWallet_;
    if (wallet < lastWallet_) r->gemsSpent += lastWallet_ - wallet;
  }
  lastWallet_ = wallet;
  // Blocks vanish with their scene at the end of a level: count breaks only while mining.
  if (levelOver_ || inWinRoom_) {
    lastBlocks_ = -1;
    return;
  }
  if (lastBlocks_ > unbrokenBlocks) r->blocksBroken += lastBlocks_ - unbrokenBlocks;
  lastBlocks_ = unbrokenBlocks;
}

// What the next level of each upgrade sold for when the level began. The pads may start a frame
// after the level is seen, so the ladder is read from the stored levels and their price rows,
// once the pads are there and before anything is bought.
void Autopilot::PriceLadder() {
  LevelRecord* r = Current();
  // Once prices are stored, or something has been bought, this test ends the work for the level;
  // until then the pads are looked for on every frame.
  if (r == nullptr || !r->nextPricesAtStart.empty() || r->upgradesBought > 0 || levelOver_ ||
      inWinRoom_)
    return;
  const auto& prefs = engine::Preferences::Of(world());
  for (PlayerUpgradeIndicator* pad : world().FindObjectsOfType<PlayerUpgradeIndicator>()) {
    const char* key = PlayerUpgradeIndicator::StoreKey(pad->playerUpgrade_Type);
    if (!Alive(pad->gameObject()) || key == nullptr || !pad->dataContainerAsset) continue;
    const int owned = prefs.GetInt(key, 0);
    r->upgradesAtStart[key] = owned;
    r->nextPricesAtStart[key] = PlayerUpgradeIndicator::PriceAfterLevel(
        pad->dataContainerAsset->FindUpgradeRow(pad->playerUpgrade_Type), owned);
  }
}

int Autopilot::Wallet() const {
  return engine::Preferences::Of(world()).GetInt(
      PlayerDroppedMaterialCollecting::gems_count_collected, 0);
}

bool Autopilot::PickaxeInHand() const {
  GameObject* player = player_.get();
  auto* thrower = player ? player->GetComponent<PlayerThrowingPickaxeManager>() : nullptr;
  return thrower != nullptr &&
         thrower->PickaxeState == PlayerThrowingPickaxeManager::EPickaxeState::IN_HAND;
}

// Takes the direction of the model rather than of the player object, and falls back to +Z when
// there is no model.
Vec3 Autopilot::Facing() const {
  GameObject* player = player_.get();
  auto* movement = player ? player->GetComponent<PlayerMovementManager>() : nullptr;
  GameObject* model = movement ? movement->modelTransform.get() : nullptr;
  return model ? model->transform().forward() : Vec3(0, 0, 1);
}

// Gives the screen centre of the button, or nothing if the panel is null, hidden or has no button
// with a RectTransform; Choose then tries the next panel.
std::optional<Vec2> Autopilot::VisibleButton(GameObject* panel) const {
  if (panel == nullptr || !panel->activeInHierarchy()) return std::nullopt;
  auto* button = panel->GetComponentInChildren<engine::Button>();
  if (button == nullptr) return std::nullopt;
  auto* rect = button->GetComponent<engine::RectTransform>();
  if (rect == nullptr) return std::nullopt;
  return rect->ScreenRect().Center();
}

bool Autopilot::Reachable(Vec3 from, Vec3 to, float* length) const {
  const auto way = OpenPath(*grid_, grid_->CellOf(from), grid_->CellOf(to));
  if (way.empty()) return false;
  if (length != nullptr)
    *length = static_cast<float>(way.size()) +
              Flat(grid_->Centre(way.back().first, way.back().second), to);
  return true;
}

// Runs Dijkstra's algorithm over the cell costs, then plans to stand in the cell before the first
// block on the cheapest way and throw at it. Gives nothing when there is no way at all or no block
// on it.
std::optional<Autopilot::Plan> Autopilot::BlockToBreak(Vec3 goal) const {
  const LevelManager* levels = levels_.get();
  GameObject* level = levels ? levels->levelObject() : nullptr;
  GameObject* player = player_.get();
  if (level == nullptr || player == nullptr) return std::nullopt;
  const CellGrid& grid = *grid_;
  if (!grid.Valid()) return std::nullopt;
  const auto [sc, sr] = grid.CellOf(player->transform().position());
  const auto [gc, gr] = grid.CellOf(goal);
  if (!grid.Inside(sc, sr) || !grid.Inside(gc, gr)) return std::nullopt;

  // Cheapest way from the miner to the goal, through blocks where it must.
  const size_t n = grid.cost.size();
  // from stays -1 both for cells never reached and for the start, which is why a target equal to
  // the start is excused further down.
  std::vector<int> best(n, std::numeric_limits<int>::max()), from(n, -1);
  using Item = std::pair<int, int>;  // cost, cell
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  const int start = sr * grid.columns + sc, target = gr * grid.columns + gc;
  best[static_cast<size_t>(start)] = 0;
  open.push({0, start});
  while (!open.empty()) {
    const auto [d, cell] = open.top();
    open.pop();
    // A cell is queued again whenever a cheaper way to it turns up; its older, dearer entries are
    // skipped here.
    if (d != best[static_cast<size_t>(cell)]) continue;
    if (cell == target) break;
    const int c = cell % grid.columns, r = cell / grid.columns;
    constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& s : kSteps) {
      const int nc = c + s[0], nr = r + s[1];
      if (!grid.Inside(nc, nr)) continue;
      const int step = grid.At(nc, nr);
      // The goal cell may be a door in the wall: it ends the way rather than being crossed.
      if (step == CellGrid::kWall && nr * grid.columns + nc != target) continue;
      const int next = nr * grid.columns + nc;
      // A door in the wall has cost 0 and is counted as 1, like floor. A one-hit block (6) and the
      // floor cell behind it (1) cost 7, so that way beats a detour of 8 open cells.
      const int nd = d + std::max(step, 1);
      if (nd < best[static_cast<size_t>(next)]) {
        best[static_cast<size_t>(next)] = nd;
        from[static_cast<size_t>(next)] = cell;
        open.push({nd, next});
      }
    }
  }
  if (from[static_cast<size_t>(target)] < 0 && target != start) return std::nullopt;
  std::vector<int> way;
  for (int cell = target; cell != -1; cell = from[static_cast<size_t>(cell)]) way.push_back(cell);
  std::reverse(way.begin(), way.end());
  // Starts behind the miner's own cell, so way[i - 1] exists and is a cell he can stand in.
  for (size_t i = 1; i < way.size(); ++i) {
    const int c = way[i] % grid.columns, r = way[i] / grid.columns;
    // Floor and a door are passed over, and the first block ends the search; blocks behind it wait
    // for a later plan on a newer grid.
    if (grid.At(c, r) <= 1) continue;
    const int pc = way[i - 1] % grid.columns, pr = way[i - 1] / grid.columns;
    Plan plan;
    plan.goal = Goal::kBlock;
    plan.target = grid.Centre(pc, pr);
    plan.aim = grid.Centre(c, r);
    plan.throwAtTarget = true;
    return plan;
  }
  return std::nullopt;
}

// ---- deciding

Autopilot::Plan Autopilot::Choose() {
  // Goals are tried in a fixed order and the first that fits wins: the panel or win room if the
  // level has come that far, then monster, gem, affordable pad, pick-up, artifact, door, and last
  // the block that bars the way. A plan returned unchanged means there is nothing to do now.
  Plan plan;
  LevelManager* levels = levels_.get();
  if (levels == nullptr) return plan;
  if (levelOver_) {
    for (GameObject* panel : {levels->LevelCompletedGO.get(), levels->LevelFailedGO.get()}) {
      if (const auto button = VisibleButton(panel)) {
        plan.goal = Goal::kPanel;
        plan.tap = *button;
        return plan;
      }
    }
    return plan;
  }
  GameObject* player = player_.get();
  if (player == nullptr) return plan;
  const Vec3 at = player->transform().position();
  if (inWinRoom_) {
    if (auto* entrance = world().FindObjectOfType<WinRoomEntranceManager>()) {
      plan.goal = Goal::kEntrance;
      plan.target = entrance->transform().position();
    }
    return plan;
  }
  const auto avoided = [&](Vec3 p) {
    return std::any_of(avoid_.begin(), avoid_.end(), [&](Vec3 a) { return Flat(a, p) < 0.5f; });
  };
  // The nearest of some places that can be walked to now.
  const auto nearest = [&](const std::vector<Vec3>& places, float within) -> std::optional<Vec3> {
    std::optional<Vec3> best;
    float bestLength = within;
    for (const Vec3& p : places) {
      // The length from Reachable counts the miner's own cell, so it is never below the straight
      // distance; places too far away are dropped here without a path search.
      if (avoided(p) || Flat(p, at) > bestLength) continue;
      float length = 0;
      if (Reachable(at, p, &length) && length < bestLength) {
        bestLength = length;
        best = p;
      }
    }
    return best;
  };

  // A living monster comes first: the miner turns to it by himself; aim and let go.
  const Sighting& seen = Seen();
  std::optional<Vec3> monster;
  // Measured in a straight line, whatever stands between, since a fight is fought from where the
  // miner stands.
  for (const Vec3& p : seen.monsters)
    if (Flat(p, at) < 14.0f && (!monster || Flat(p, at) < Flat(*monster, at))) monster = p;
  if (monster) {
    plan.goal = Goal::kFight;
    plan.aim = *monster;
    plan.target = at;
    return plan;
  }

  const std::vector<Vec3>& gems = seen.gems;
  if (const auto gem = nearest(gems, 14.0f)) {
    plan.goal = Goal::kGem;
    plan.target = *gem;
    return plan;
  }

  const int wallet = Wallet();
  std::vector<Vec3> pads;
  for (PlayerUpgradeIndicator* pad : world().FindObjectsOfType<PlayerUpgradeIndicator>())
    if (Alive(pad->gameObject()) && pad->GetPriceForNextLevel() <= wallet)
      pads.push_back(pad->transform().position());
  // Once the miner is clear of the pad it can be walked onto as a new visit.
  if (padUsed_ && Flat(*padUsed_, at) > kOffPad) padUsed_.reset();
  if (const auto pad = nearest(pads, 40.0f)) {
    if (padUsed_ && Flat(*padUsed_, *pad) < 0.5f) {
      // Still on the pad that just sold: step off beside it first, then come back.
      constexpr float kSteps[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
      for (const auto& s : kSteps) {
        // A spot 2.0 units from the pad's centre; the first of the four sides that can be walked
        // to is taken.
        const Vec3 off = *pad + Vec3(s[0], 0.0f, s[1]) * (kOffPad + 0.3f);
        if (Reachable(at, off)) {
          plan.goal = Goal::kStepOff;
          plan.target = off;
          return plan;
        }
      }
    }
    plan.goal = Goal::kPad;
    plan.target = *pad;
    return plan;
  }

  GameObject* level = levels->levelObject();
  // Extra and explosive pickaxes lying in the level (the one in the miner's hand has the same
  // tag, but not under the level).
  std::vector<Vec3> pickups;
  auto* holder = player->GetComponent<PickaxesPlayerManager>();
  const bool holding = holder != nullptr && holder->IsAdditionalPickaxeGetted;
  for (const char* tag : {"Pickaxe_Extra", "Pickaxe_TNT"}) {
    if (holding) break;  // one at a time: another is ignored while one is in hand
    for (GameObject* p : world().FindObjectsWithTag(tag)) {
      bool inLevel = false;
      for (const engine::Transform* t = &p->transform(); t != nullptr; t = t->parent())
        inLevel = inLevel || &t->gameObject() == level;
      if (inLevel && Alive(*p)) pickups.push_back(p->transform().position());
    }
  }
  if (const auto pickup = nearest(pickups, 30.0f)) {
    plan.goal = Goal::kPickup;
    plan.target = *pickup;
    return plan;
  }
  // If several are alive, the last child is taken. While one is left the door is no goal, even
  // when the way to it is open.
  std::optional<Vec3> artifact;
  if (GameObject* artifacts = level ? level->FindChild("Artifacts") : nullptr) {
    for (const engine::Transform* a : artifacts->transform().children())
      if (Alive(a->gameObject())) artifact = a->position();
  }
  if (artifact && !avoided(*artifact) && Reachable(at, *artifact)) {
    plan.goal = Goal::kArtifact;
    plan.target = *artifact;
    return plan;
  }
  std::optional<Vec3> door, doorFront;
  if (auto* win = world().FindObjectOfType<DoorToWinInteraction>()) {
    // The door's front looks along its -Z.
    GameObject* root = &win->gameObject();
    // Climbs to the object directly under "Doors", or to the topmost parent if there is none, so
    // position and direction come from the whole door and not from a part inside it.
    while (root->transform().parent() != nullptr &&
           root->transform().parent()->gameObject().name() != "Doors")
      root = &root->transform().parent()->gameObject();
    door = root->transform().position();
    doorFront = *door - root->transform().forward() * 1.2f;
  }
  // The way is tested to the point in front of the door, but the walk goes on to the door itself,
  // whose wall cell OpenPath accepts as the last one.
  if (!artifact && doorFront && Reachable(at, *doorFront)) {
    plan.goal = Goal::kDoor;
    plan.target = *door;
    return plan;
  }
  // Reached when neither can be walked to: the artifact comes first here too, and the way to it is
  // broken open.
  const std::optional<Vec3> goal = artifact ? artifact : door;
  if (goal) {
    if (auto block = BlockToBreak(*goal)) return *block;
  }
  return plan;
}

// ---- acting

bool Autopilot::Walk(engine::Input& input, Vec3 target) {
  GameObject* player = player_.get();
  if (player == nullptr) return false;
  const Vec3 at = player->transform().position();
  // The stick is left as it is on arrival. Letting go would throw, so the caller decides.
  if (Flat(at, target) < kArrived) return true;
  // Cell by cell over open floor; the last stretch inside the target's cell goes straight.
  Vec3 next = target;
  const auto way = OpenPath(*grid_, grid_->CellOf(at), grid_->CellOf(target));
  // way[0] is the miner's own cell, so way[1] is the next to enter. With one cell, or no way at
  // all, he heads straight for the target.
  if (way.size() >= 2) {
    next = grid_->Centre(way[1].first, way[1].second);
    if (way.size() >= 3 && Flat(at, next) < 0.2f) next = grid_->Centre(way[2].first, way[2].second);
    if (way.size() == 2 && Flat(at, next) < 0.2f) next = target;
  }
  const Vec2 direction(next.x - at.x, next.z - at.z);
  // Half a push over the last unit slows him down, so he is less likely to run past the small
  // arrival circle.
  StickHold(input, direction, Flat(at, target) < 1.0f ? 0.5f : 1.0f);
  return false;
}

// Called once a frame until the stick is up again: press, lean lightly towards the point, and let
// go once the miner faces it. Without a pickaxe in hand it only lifts the stick.
void Autopilot::ThrowToward(engine::Input& input, Vec3 point) {
  GameObject* player = player_.get();
  if (player == nullptr) return;
  if (!PickaxeInHand()) {
    StickRelease(input);
    return;
  }
  const Vec3 at = player->transform().position();
  // Drawn only while the stick is up, so one error of at most 4 degrees (about 0.07 radians) to
  // either side holds for the whole drag.
  if (!stickDown_ && profile_ == Profile::kHuman) {
    // A new aim for each throw.
    const float spread = kAimSpreadDegrees * 3.14159265f / 180.0f;
    aimError_ = aimRandom_.Range(-spread, spread);
  }
  const float turn = profile_ == Profile::kHuman ? aimError_ : 0.0f;
  const Vec2 exact(point.x - at.x, point.z - at.z);
  // Rotates the exact direction by turn, with y standing for the world's z; a turn of 0 leaves it
  // unchanged.
  const Vec2 direction(exact.x * std::cos(turn) - exact.y * std::sin(turn),
                       exact.x * std::sin(turn) + exact.y * std::cos(turn));
  const Vec3 facing = Facing();
  const float want = std::atan2(direction.y, direction.x);
  const float have = std::atan2(facing.z, facing.x);
  float error = std::abs(want - have);
  // Angles wrap round: 3.0 and -3.0 differ by 6.0, which becomes the true gap of about 0.28.
  if (error > 3.14159265f) error = 2 * 3.14159265f - error;
  // A light push turns the miner without walking him far; let go once he faces the mark.
  const int hold = profile_ == Profile::kHuman ? kHumanHoldFrames : 3;
  // 0.12 radians is about 7 degrees. The frame count keeps a miner who already faces the mark from
  // letting go before the stick has leaned.
  if (stickDown_ && stickFrames_ >= hold && error < 0.12f) {
    StickRelease(input);
    // Feed neither plans nor touches for the next 20 frames, which gives the throw time to play
    // out.
    standStillUntil_ = frame_ + 20;
    return;
  }
  StickHold(input, direction, 0.2f);
}

void Autopilot::Feed(engine::Input& input) {
  if (!started_) return;
  ++frame_;
  // Must run before the accounts: on a new level it clears the old readings, which would otherwise
  // be booked as broken blocks or spent gems.
  Observe();
  PriceLadder();
  // One search of the scene for the blocks still standing serves the accounts and the grid.
  std::vector<MineralManager*> blocks;
  for (MineralManager* m : world().FindObjectsOfType<MineralManager>())
    if (Unbroken(*m)) blocks.push_back(m);
  Account(static_cast<int>(blocks.size()));
  sightings_.push_back(Look());
  // Keep back to the newest sighting at least the reaction time old.
  const double keep = world().time().time - kReactionSeconds;
  // Drops the oldest while the one after it is old enough too, so Seen finds at most one that old,
  // followed by the newer ones.
  while (sightings_.size() > 1 && sightings_[1].time <= keep + 1e-6)
    sightings_.erase(sightings_.begin());
  // The expert needs only the entry just added; the push above guarantees there is one to keep.
  if (profile_ == Profile::kExpert) sightings_.erase(sightings_.begin(), sightings_.end() - 1);
  {
    const LevelManager* levels = levels_.get();
    const GameObject* level = levels ? levels->levelObject() : nullptr;
    // Built anew each frame, so a block broken since the last one is open floor now. Without a
    // level the grid is empty and the path queries find no way.
    grid_ = std::make_unique<CellGrid>(level ? BuildGrid(*level, blocks) : CellGrid{});
  }
  // The accounts above go on after the target is met; only the playing stops.
  if (done()) {
    StickRelease(input);
    return;
  }
  if (frame_ < standStillUntil_) return;

  // An empty plan is replaced at once, so the bot does not idle out the 30 frames after finishing
  // an action.
  const bool due = frame_ - planFrame_ >= kReplanFrames || plan_.goal == Goal::kNone;
  if (due) {
    // The tracing and the frame count below apply even when the new plan is not taken over.
    const Plan next = Choose();
    // A throw in progress keeps its mark until it is thrown.
    if (!(plan_.goal == Goal::kBlock && stickDown_ && aimFrames_ > 0 && next.goal == Goal::kBlock))
      plan_ = next;
    // Setting this variable to any value logs the plan in force at each replanning; snprintf cuts
    // a line that is too long.
    if (std::getenv("DELVE_AUTOPILOT_TRACE") != nullptr && player_.get() != nullptr) {
      const Vec3 p = player_.get()->transform().position();
      char line[160];
      std::snprintf(line, sizeof line,
                    "%6.2f at (%.2f,%.2f) goal %d target (%.2f,%.2f) aim (%.2f,%.2f) hand %d",
                    world().time().time, p.x, p.z, static_cast<int>(plan_.goal), plan_.target.x,
                    plan_.target.z, plan_.aim.x, plan_.aim.z, PickaxeInHand());
      engine::Log(engine::LogLevel::kInfo, "autopilot", line);
    }
    planFrame_ = frame_;
  }

  GameObject* player = player_.get();
  if (player != nullptr) {
    const Vec3 at = player->transform().position();
    // The count also starts again while the stick is up, so standing still on purpose is not taken
    // for being stuck.
    if (Flat(at, lastPosition_) > 0.3f || !stickDown_) {
      lastPosition_ = at;
      lastMovedFrame_ = frame_;
    } else if (frame_ - lastMovedFrame_ > kStuckFrames) {
      // Pushing without getting anywhere: give this target up for the level and think again.
      avoid_.push_back(plan_.target);
      StickRelease(input);
      plan_ = {};
      lastMovedFrame_ = frame_;
      return;
    }
  }

  switch (plan_.goal) {
    case Goal::kNone:
      StickRelease(input);
      return;
    case Goal::kPanel:
      StickRelease(input);
      Tap(input, plan_.tap);
      return;
    case Goal::kPad:
      if (Walk(input, plan_.target)) {
        // Stand still on the pad: letting go throws, then the pad counts the stay.
        StickRelease(input);
        standStillUntil_ = frame_ + 90;
        // Lets Choose see that the miner is still on this pad and send him off before he buys here
        // again.
        padUsed_ = plan_.target;
        plan_ = {};
      }
      return;
    case Goal::kBlock:
    case Goal::kFight:
      // A fight is fought on the spot; for a block the miner first walks to the cell in front of
      // it.
      if (plan_.goal == Goal::kFight || Walk(input, plan_.target)) {
        ++aimFrames_;
        ThrowToward(input, plan_.aim);
        // The stick is up after a throw, with no pickaxe in hand, or when a press was refused. In
        // each case the mark is dropped and chosen afresh on the next planning.
        if (!stickDown_) {
          aimFrames_ = 0;
          plan_ = {};
        }
      }
      return;
    default:
      // Gems, pick-ups, the artifact, the door, the win room's entrance: walk into them. What is
      // still there once the miner stands on it is not to be had: leave it for this level.
      if (Walk(input, plan_.target)) {
        // The entrance, the door and the spot beside a pad stay off the list, so the bot can head
        // for them again.
        if (plan_.goal != Goal::kEntrance && plan_.goal != Goal::kDoor &&
            plan_.goal != Goal::kStepOff)
          avoid_.push_back(plan_.target);
        plan_ = {};
      }
      return;
  }
}

}  // namespace delve::game
