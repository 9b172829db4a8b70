/*
 * Forwards reads to the inner store and passes each write's result through Persisted, which asks
 * for a copy only after a commit. The outcome of that copy is not part of the write's return
 * value: SetInt or Commit can return true while LastWriteFailed also returns true, because
 * persistFailing_ is asked separately.
 */
#include "engine/storage/PersistingPreferenceStore.h"

#include <utility>

namespace delve::engine {

PersistingPreferenceStore::PersistingPreferenceStore(std::shared_ptr<PreferenceStore> inner,
                                                     std::function<void()> persist,
                                                     std::function<bool()> persistFailing)
    : inner_(std::move(inner)),
      persist_(std::move(persist)),
      persistFailing_(std::move(persistFailing)) {}

int PersistingPreferenceStore::GetInt(std::string_view key, int default_value) const {
  return inner_->GetInt(key, default_value);
}

bool PersistingPreferenceStore::HasKey(std::string_view key) const { return inner_->HasKey(key); }

bool PersistingPreferenceStore::SetInt(std::string_view key, int value) {
  return Persisted(inner_->SetInt(key, value));
}

bool PersistingPreferenceStore::DeleteAll() { return Persisted(inner_->DeleteAll()); }

PreferenceStore::Entries PersistingPreferenceStore::List() const { return inner_->List(); }

bool PersistingPreferenceStore::Commit(const Entries& sets) {
  return Persisted(inner_->Commit(sets));
}

const std::string& PersistingPreferenceStore::LastError() const {
  // The inner store's own failure comes first, since that write never committed. Once copies work
  // again the inner store's text is returned, which may be empty or tell of an earlier failure.
  return !inner_->LastWriteFailed() && persistFailing_() ? persistError_ : inner_->LastError();
}

bool PersistingPreferenceStore::LastWriteFailed() const {
  return inner_->LastWriteFailed() || persistFailing_();
}

const std::string& PersistingPreferenceStore::OpeningNotice() const {
  return inner_->OpeningNotice();
}

bool PersistingPreferenceStore::Persisted(bool committed) {
  // A write that did not commit changed nothing: there is nothing new to copy.
  if (!committed) return false;
  persist_();
  return true;
}

}  // namespace delve::engine
