#pragma once
// A world whose analytics clients write to the in-memory outbox; the outbox rows, in the order
// they were logged, are what the services would receive.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "engine/analytics/AnalyticsService.h"
#include "engine/core/World.h"

namespace delve::game::testing {

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override { app::RegisterAllTypes(); }

  engine::AnalyticsService& Service() { return world.Get<engine::AnalyticsService>(); }

  // "progression Start:level_3", "app_events level_start LevelId=3", "progression user".
  std::vector<std::string> Rows() {
    struct Row {
      int64_t id;
      std::string text;
    };
    std::vector<Row> rows;
    for (const char* service : {"progression", "app_events"}) {
      for (const auto& e : Service().outbox().Peek(service, 1000)) {
        const auto body = nlohmann::json::parse(e.body);
        std::string text = std::string(service) + " ";
        if (body.contains("_eventName")) {
          text += body["_eventName"].get<std::string>();
          if (body.contains("LevelId")) text += " LevelId=" + body["LevelId"].dump();
        } else {
          text += body.value("event_id", body.value("category", "?"));
          if (body.contains("score")) text += " score=" + body["score"].dump();
        }
        rows.push_back({e.id, text});
      }
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.text);
    return out;
  }
  int Count(const std::string& row) {
    const auto rows = Rows();
    return static_cast<int>(std::count(rows.begin(), rows.end(), row));
  }

  engine::World world;
};

}  // namespace delve::game::testing
