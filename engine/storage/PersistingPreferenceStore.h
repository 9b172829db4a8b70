#pragma once
// A store whose committed writes must still be copied to where they last (the browser keeps its
// files in memory until they are copied to its persistent storage). After every write that
// committed, `persist` is asked to copy; while `persistFailing` says the copies fail, the last
// write counts as failed, so the player sees "not saved". Everything else is the inner store's.
#include <functional>
#include <memory>

#include "engine/storage/PreferenceStore.h"

namespace delve::engine {

class PersistingPreferenceStore : public PreferenceStore {
 public:
  PersistingPreferenceStore(std::shared_ptr<PreferenceStore> inner, std::function<void()> persist,
                            std::function<bool()> persistFailing);

  int GetInt(std::string_view key, int default_value = 0) const override;
  bool HasKey(std::string_view key) const override;
  bool SetInt(std::string_view key, int value) override;
  bool DeleteAll() override;
  Entries List() const override;
  bool Commit(const Entries& sets) override;
  const std::string& LastError() const override;
  bool LastWriteFailed() const override;
  const std::string& OpeningNotice() const override;

 private:
  bool Persisted(bool committed);

  std::shared_ptr<PreferenceStore> inner_;
  std::function<void()> persist_;
  std::function<bool()> persistFailing_;
  std::string persistError_ = "the browser's storage refuses the saved progress";
};

}  // namespace delve::engine
