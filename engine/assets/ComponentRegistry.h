#pragma once
// Every component type, record type, enumeration and data-asset type that assets may name is
// registered once, with its editor fields (name -> member). Templates, scenes and data assets can
// then set any registered field, and an unknown type or field is an error naming the file and path.
//
//   registry.Component<PlayerMovementManager>("PlayerMovementManager")
//       .Field("RotationSpeed", &PlayerMovementManager::RotationSpeed)
//       .Field("modelTransform", &PlayerMovementManager::modelTransform);
//   registry.Record<UpgradesParamaeters>("UpgradesParamaeters").Field(...);
//   registry.Enum<EPlayerUpgrade_Type>("EPlayerUpgrade_Type", {{"PICKAXE_DURABILITY", 0}, ...});
//   registry.DataAsset<DataContainerAsset>("DataContainerAsset").Field(...);
//
// Field types with built-in support: bool, integers, float, double, std::string, Vec2, Vec3, Vec4,
// Quat (Euler degrees), Color ([r,g,b,a] or "#rrggbb[aa]"), registered enumerations, registered
// records, Ref<GameObject> and Ref<SomeComponent> (a path inside the template: "Miner/Hand", "."
// for the root, "/Name" from the top of the scene or instantiation), std::shared_ptr<const
// Template>, LazyTemplate (a template path checked at once, the template built on first use) and
// std::shared_ptr<const SomeDataAsset> (asset paths), and std::vector / std::map<std::string,_> of
// any of these.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/assets/FieldCodec.h"
#include "engine/core/Component.h"

namespace delve::engine {

// A field's natural range, declared once next to its registration:
//   .Field("speed", &Mover::speed, FieldRange::Positive(100))
// A value outside it is refused with the file, the JSON path and the range.
struct FieldRange {
  double min = 0;
  double max = 0;
  bool minExclusive = false;

  static FieldRange Between(double min, double max) { return {min, max, false}; }
  // Above zero (a speed, a size, a duration that must pass), up to `max`.
  static FieldRange Positive(double max) { return {0, max, true}; }
  // Zero or more (a count, a delay), up to `max`.
  static FieldRange NonNegative(double max) { return {0, max, false}; }
  bool Contains(double value) const;
  std::string Describe() const;
};

// A string field that names a file of the assets folder (a picture, a sound): the path is checked
// by the asset resolver when the field is read, so it can never lead out of the folder.
struct AssetFile {};

namespace codec_detail {

void FailRange(double value, const FieldRange& range, ReadContext& ctx);
void CheckAssetFile(const std::string& path, ReadContext& ctx);

template <class M>
void CheckRule(const M& value, const FieldRange& range, ReadContext& ctx) {
  if constexpr (std::is_arithmetic_v<M>) {
    if (!range.Contains(static_cast<double>(value)))
      FailRange(static_cast<double>(value), range, ctx);
  } else if constexpr (IsVector<M>::value) {
    for (size_t i = 0; i < value.size(); ++i) {
      ReadContext::Scope scope(ctx, std::to_string(i));
      CheckRule(value[i], range, ctx);
    }
  } else {
    static_assert(std::is_same_v<M, Vec2> || std::is_same_v<M, Vec3>,
                  "a range applies to numbers, vectors and lists of them");
    for (int i = 0; i < M::length(); ++i) {
      ReadContext::Scope scope(ctx, std::to_string(i));
      CheckRule(value[i], range, ctx);
    }
  }
}

template <class M>
void CheckRule(const M& value, AssetFile, ReadContext& ctx) {
  if constexpr (std::is_same_v<M, std::string>) {
    if (!value.empty()) CheckAssetFile(value, ctx);
  } else {
    static_assert(IsVector<M>::value, "AssetFile applies to strings and lists of them");
    for (size_t i = 0; i < value.size(); ++i) {
      ReadContext::Scope scope(ctx, std::to_string(i));
      CheckRule(value[i], AssetFile{}, ctx);
    }
  }
}

}  // namespace codec_detail

struct FieldInfo {
  std::string name;
  std::function<void(void* object, const nlohmann::json& value, ReadContext& ctx)> read;
  std::function<void(const void* object, nlohmann::json& out, WriteContext& ctx)> write;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::vector<FieldInfo> fields;
  std::function<std::shared_ptr<Component>()> createComponent;  // components only
  std::function<std::shared_ptr<void>()> createObject;          // records and data assets
  // What is wrong with a record or data asset once all its fields are read, or "" (see
  // TypeBuilder::Check): refused there, with the file and the JSON path.
  std::function<std::string(const void* object)> problem;
  const FieldInfo* FindField(std::string_view fieldName) const;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}
  // A check of the whole value, for rules between fields (keys in time order): `check` returns
  // what is wrong, or "". A record or data asset that fails it is refused as it is read, naming
  // its file, instead of when it is first used.
  TypeBuilder& Check(std::string (T::*check)() const) {
    info_.problem = [check](const void* object) {
      return (static_cast<const T*>(object)->*check)();
    };
    return *this;
  }
  // `member` may belong to a base class of T (fields declared on a shared base).
  template <class M, class B>
  TypeBuilder& Field(std::string name, M B::*member) {
    static_assert(std::is_base_of_v<B, T>, "the field must belong to the type or a base of it");
    FieldInfo field;
    field.name = name;
    field.read = [member](void* object, const nlohmann::json& value, ReadContext& ctx) {
      FieldCodec<M>::Read(value, static_cast<B&>(*static_cast<T*>(object)).*member, ctx);
    };
    field.write = [member](const void* object, nlohmann::json& out, WriteContext& ctx) {
      FieldCodec<M>::Write(out, static_cast<const B&>(*static_cast<const T*>(object)).*member, ctx);
    };
    info_.fields.push_back(std::move(field));
    return *this;
  }
  // The same, with a rule every value read must keep: a FieldRange or AssetFile.
  template <class M, class B, class Rule>
  TypeBuilder& Field(std::string name, M B::*member, Rule rule) {
    Field(std::move(name), member);
    auto& read = info_.fields.back().read;
    read = [plain = std::move(read), member, rule](void* object, const nlohmann::json& value,
                                                   ReadContext& ctx) {
      plain(object, value, ctx);
      codec_detail::CheckRule(static_cast<B&>(*static_cast<T*>(object)).*member, rule, ctx);
    };
    return *this;
  }

 private:
  TypeInfo& info_;
};

class ComponentRegistry {
 public:
  // The registry of the program; the app and the test fixtures fill it at start-up.
  static ComponentRegistry& Global();

  template <class T>
  TypeBuilder<T> Component(std::string name) {
    static_assert(std::is_base_of_v<engine::Component, T>);
    TypeInfo& info = Add(std::move(name), typeid(T), components_);
    info.createComponent = [] { return std::make_shared<T>(); };
    return TypeBuilder<T>(info);
  }
  template <class T>
  TypeBuilder<T> Record(std::string name) {
    TypeInfo& info = Add(std::move(name), typeid(T), records_);
    info.createObject = [] { return std::make_shared<T>(); };
    return TypeBuilder<T>(info);
  }
  template <class T>
  TypeBuilder<T> DataAsset(std::string name) {
    TypeInfo& info = Add(std::move(name), typeid(T), dataAssets_);
    info.createObject = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
    return TypeBuilder<T>(info);
  }
  template <class E>
  void Enum(std::string name, std::vector<std::pair<std::string, int>> values) {
    EnumInfo& info = enums_[typeid(E)];
    info.name = std::move(name);
    info.values = std::move(values);
  }

  const TypeInfo* FindComponent(std::string_view name) const;
  const TypeInfo* FindComponent(std::type_index type) const;
  const TypeInfo* FindRecord(std::type_index type) const;
  const TypeInfo* FindDataAsset(std::string_view name) const;
  const TypeInfo* FindDataAsset(std::type_index type) const;

  struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int>> values;
  };
  const EnumInfo* FindEnum(std::type_index type) const;
  // The registered name of an enumeration's value; empty when the type or the value is not
  // registered (tools that print a state, such as the end-of-run report).
  template <class E>
  std::string_view EnumName(E value) const {
    const EnumInfo* info = FindEnum(typeid(E));
    if (info == nullptr) return {};
    for (const auto& [name, number] : info->values)
      if (number == static_cast<int>(value)) return name;
    return {};
  }

  bool HasComponent(std::string_view name) const { return FindComponent(name) != nullptr; }

 private:
  TypeInfo& Add(std::string name, std::type_index type,
                std::vector<std::unique_ptr<TypeInfo>>& into);
  std::vector<std::unique_ptr<TypeInfo>> components_;
  std::vector<std::unique_ptr<TypeInfo>> records_;
  std::vector<std::unique_ptr<TypeInfo>> dataAssets_;
  std::unordered_map<std::type_index, EnumInfo> enums_;
};

}  // namespace delve::engine
