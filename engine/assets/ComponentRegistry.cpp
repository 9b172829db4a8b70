/*
 * Stores components, records and data assets in lists that lookups scan in order, giving null when
 * nothing matches, and holds the checks that field rules run once a value has been read. Type
 * registration goes through Add, and the builder in the header then fills in the entry it returns.
 */
#include "engine/assets/ComponentRegistry.h"

#include <cstdio>
#include <stdexcept>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"

namespace delve::engine {

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
  for (const FieldInfo& f : fields) {
    if (f.name == fieldName) return &f;
  }
  return nullptr;
}

// Built on the first call, so code that runs before main can already use it.
ComponentRegistry& ComponentRegistry::Global() {
  static ComponentRegistry registry;
  return registry;
}

// Each entry has its own heap block, so the reference a TypeBuilder holds and the pointers from
// the Find methods stay valid when the list grows. A name must keep its C++ type within one list.
TypeInfo& ComponentRegistry::Add(std::string name, std::type_index type,
                                 std::vector<std::unique_ptr<TypeInfo>>& into) {
  for (auto& existing : into) {
    if (existing->name == name) {
      if (existing->type != type) throw std::logic_error("type name registered twice: " + name);
      existing->fields.clear();  // registering again replaces the field list
      return *existing;
    }
  }
  auto info = std::make_unique<TypeInfo>();
  info->name = std::move(name);
  info->type = type;
  into.push_back(std::move(info));
  return *into.back();
}

namespace {
const TypeInfo* ByName(const std::vector<std::unique_ptr<TypeInfo>>& list, std::string_view name) {
  for (const auto& t : list) {
    if (t->name == name) return t.get();
  }
  return nullptr;
}
const TypeInfo* ByType(const std::vector<std::unique_ptr<TypeInfo>>& list, std::type_index type) {
  for (const auto& t : list) {
    if (t->type == type) return t.get();
  }
  return nullptr;
}
}  // namespace

const TypeInfo* ComponentRegistry::FindComponent(std::string_view name) const {
  return ByName(components_, name);
}
const TypeInfo* ComponentRegistry::FindComponent(std::type_index type) const {
  return ByType(components_, type);
}
const TypeInfo* ComponentRegistry::FindRecord(std::type_index type) const {
  return ByType(records_, type);
}
const TypeInfo* ComponentRegistry::FindDataAsset(std::string_view name) const {
  return ByName(dataAssets_, name);
}
const TypeInfo* ComponentRegistry::FindDataAsset(std::type_index type) const {
  return ByType(dataAssets_, type);
}
const ComponentRegistry::EnumInfo* ComponentRegistry::FindEnum(std::type_index type) const {
  auto it = enums_.find(type);
  return it == enums_.end() ? nullptr : &it->second;
}

// With Positive(100), 0 fails and 100 passes. NaN fails too, as its comparisons are false.
bool FieldRange::Contains(double value) const {
  return (minExclusive ? value > min : value >= min) && value <= max;
}

// Positive(100) gives "above 0 and at most 100", NonNegative(5) gives "0..5".
std::string FieldRange::Describe() const {
  char text[96];
  if (minExclusive) {
    std::snprintf(text, sizeof text, "above %g and at most %g", min, max);
  } else {
    std::snprintf(text, sizeof text, "%g..%g", min, max);
  }
  return text;
}

namespace codec_detail {

void FailRange(double value, const FieldRange& range, ReadContext& ctx) {
  char text[48];
  std::snprintf(text, sizeof text, "%g", value);
  ctx.Fail(std::string("the value ") + text + " is out of range (allowed " + range.Describe() +
           ")");
}

void CheckAssetFile(const std::string& path, ReadContext& ctx) {
  // With no database there is no folder to check against, so the path is accepted.
  if (ctx.assets() == nullptr) return;
  try {
    ctx.assets()->Resolve(path);
  } catch (const AssetError& e) {
    // Failing through ctx adds the file and JSON path of the field that holds the bad path.
    ctx.Fail(e.what());
  }
}

}  // namespace codec_detail

}  // namespace delve::engine
