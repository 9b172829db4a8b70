/*
 * Checks how the save status display reacts to the preference store: a mark while writes fail, and
 * a timed notice when opening found damage. The fixture places a store with a ready-made notice
 * behind the world's preferences, and time passes in steps of 0.1 s.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "engine/core/World.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Text.h"
#include "game/presentation/SaveStatusMark.h"
#include "tests/support/LogLines.h"

namespace delve::game {
namespace {

// A store whose opening found a damaged file.
class NoticeStore : public engine::MemoryPreferenceStore {
 public:
  // Returns the member itself, so changing notice alters what a world opened later on this store
  // is told.
  const std::string& OpeningNotice() const override { return notice; }
  std::string notice = "kept as prefs.sqlite.corrupt-1, a new game starts";
};

struct SaveStatusMarkTest : testing::Test {
  test_support::LogLines log;
  std::shared_ptr<NoticeStore> store = std::make_shared<NoticeStore>();
  engine::World world;
  engine::GameObject& hud = world.CreateObject("Save Status");
  engine::GameObject& mark = world.CreateObject("Not Saved", &hud);
  engine::GameObject& notice = world.CreateObject("Notice", &hud);
  engine::Text& noticeText = notice.AddComponent<engine::Text>();

  void SetUp() override {
    // The store must be in place before the status component takes its first step, where the
    // opening notice is shown.
    world.Get<engine::Preferences>().Use(store);
    auto& status = hud.AddComponent<SaveStatusMark>();
    status.notSavedMark = &mark;
    status.notice = &notice;
    status.noticeText = &noticeText;
    status.noticeSeconds = 1;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(0.1f);
  }
};

TEST_F(SaveStatusMarkTest, TheMarkShowsWhileWritesFail) {
  Step();
  EXPECT_FALSE(mark.activeSelf());
  // The first two writes fail and the third succeeds. The mark must stay through both failures and
  // go only after the success.
  store->FailNextWrites(2, "disk full");
  EXPECT_FALSE(store->SetInt("player_gems_collected", 1));
  Step();
  EXPECT_TRUE(mark.activeSelf());
  EXPECT_FALSE(store->SetInt("player_gems_collected", 1));
  Step();
  EXPECT_TRUE(mark.activeSelf());
  ASSERT_TRUE(store->SetInt("player_gems_collected", 1));
  Step();
  EXPECT_FALSE(mark.activeSelf());
}

TEST_F(SaveStatusMarkTest, ADamagedSaveFoundAtStartIsToldForAWhile) {
  Step();
  EXPECT_TRUE(notice.activeSelf());
  EXPECT_EQ(noticeText.text, store->notice);
  // Twelve steps make 1.2 s, past the one second set for the notice.
  Step(12);
  EXPECT_FALSE(notice.activeSelf());

  engine::World quiet;
  // A second world on the same store, now without a notice: its object starts active and must be
  // hidden on the first step.
  store->notice.clear();
  quiet.Get<engine::Preferences>().Use(store);
  engine::GameObject& other = quiet.CreateObject("Notice");
  auto& status = quiet.CreateObject("Save Status").AddComponent<SaveStatusMark>();
  status.notice = &other;
  quiet.Step(0.1f);
  EXPECT_FALSE(other.activeSelf());
}

}  // namespace
}  // namespace delve::game
