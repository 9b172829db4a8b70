#pragma once
// Reading and writing editor field values from and to JSON. See ComponentRegistry.h for the list
// of supported field types.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/assets/LazyTemplate.h"
#include "engine/core/Ref.h"
#include "engine/math/MathUtil.h"

namespace delve::engine {

class AssetDatabase;
class ComponentRegistry;
class GameObject;
class Template;
struct TypeInfo;

// Where a value is being read from: file, JSON path, and the objects that relative references
// resolve against. References are resolved after every object of an instantiation exists.
class ReadContext {
 public:
  ReadContext(std::string file, AssetDatabase* assets);

  const std::string& file() const { return file_; }
  AssetDatabase* assets() const { return assets_; }
  std::string Pointer() const;
  // Throws an AssetError naming the file and the current JSON path.
  [[noreturn]] void Fail(const std::string& problem) const;
  [[noreturn]] void Expected(const std::string& what, const nlohmann::json& got) const;

  class Scope {
   public:
    Scope(ReadContext& ctx, std::string key) : ctx_(ctx) { ctx_.path_.push_back(std::move(key)); }
    ~Scope() { ctx_.path_.pop_back(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ReadContext& ctx_;
  };

  // The root that relative paths of the current template resolve against, and the top of the
  // whole instantiation (for paths that start with '/').
  GameObject* templateRoot = nullptr;
  GameObject* instantiationRoot = nullptr;
  std::vector<GameObject*> sceneRoots;  // set while a scene is loaded
  // Checking a template on its own: "/Name" paths name objects of the scene it will be used in,
  // so they are left unresolved instead of failing.
  bool skipSceneReferences = false;
  // Objects and assets outside a copied hierarchy, referenced as "@ext:N" / "@asset:N".
  std::vector<std::weak_ptr<Object>> externalObjects;
  std::vector<std::shared_ptr<const void>> externalAssets;

  // Resolves `path` once every object exists; a path that leads nowhere is an error.
  // `assign` returns an empty string, or what is wrong with the object found.
  void DeferReference(const std::string& path, std::function<std::string(GameObject&)> assign);
  void ResolveDeferred();
  // Takes over the references of a nested template, resolved with this context's scene: a
  // template inside a scene may name scene objects ("/LevelManager").
  void AdoptDeferred(ReadContext& nested);
  GameObject* ResolvePath(const std::string& path, GameObject* base) const;

  std::shared_ptr<const Template> LoadTemplate(const std::string& path);
  std::shared_ptr<const void> LoadDataAsset(const std::string& path, std::type_index type);
  const ComponentRegistry& registry() const;

 private:
  struct Deferred {
    std::string path;
    std::string file;
    std::string pointer;
    GameObject* base;
    GameObject* top;
    std::function<std::string(GameObject&)> assign;
  };
  std::string file_;
  AssetDatabase* assets_;
  std::vector<std::string> path_;
  std::vector<Deferred> deferred_;
};

// Writing a live object's fields, for copying it.
class WriteContext {
 public:
  explicit WriteContext(GameObject* sourceRoot) : sourceRoot_(sourceRoot) {}
  std::string PathOf(GameObject* target);  // "@idx:0/2" inside the source, "@ext:N" outside
  std::string AssetToken(std::shared_ptr<const void> asset);
  std::vector<std::weak_ptr<Object>> externalObjects;
  std::vector<std::shared_ptr<const void>> externalAssets;

 private:
  GameObject* sourceRoot_;
};

namespace codec_detail {

std::string TypeName(const nlohmann::json& value);
// The number after a token's prefix ("@asset:3"); SIZE_MAX when there is none.
size_t TokenIndex(const std::string& token, size_t prefix);
int EnumFromJson(const nlohmann::json& value, std::type_index type, ReadContext& ctx);
nlohmann::json EnumToJson(int value, std::type_index type);
void ReadRecord(const nlohmann::json& value, void* object, std::type_index type, ReadContext& ctx);
void WriteRecord(nlohmann::json& out, const void* object, std::type_index type, WriteContext& ctx);

float ReadFloat(const nlohmann::json& value, ReadContext& ctx);
void ReadFloats(const nlohmann::json& value, float* out, int count, ReadContext& ctx);

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T>
struct IsStringMap<std::map<std::string, T>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsSharedConst : std::false_type {};
template <class T>
struct IsSharedConst<std::shared_ptr<const T>> : std::true_type {};

}  // namespace codec_detail

template <class T, class Enable = void>
struct FieldCodec {
  static void Read(const nlohmann::json& value, T& out, ReadContext& ctx) {
    using namespace codec_detail;
    if constexpr (std::is_same_v<T, bool>) {
      if (!value.is_boolean()) ctx.Expected("true or false", value);
      out = value.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
      if (!value.is_number_integer()) ctx.Expected("an integer", value);
      const bool huge =
          value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX);
      const auto v = huge ? INT64_MAX : value.get<int64_t>();
      if (huge || v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
          v > static_cast<int64_t>(std::numeric_limits<T>::max())) {
        ctx.Fail("integer " + value.dump() + " is out of range (allowed " +
                 std::to_string(std::numeric_limits<T>::min()) + ".." +
                 std::to_string(std::numeric_limits<T>::max()) + ")");
      }
      out = static_cast<T>(v);
    } else if constexpr (std::is_floating_point_v<T>) {
      out = static_cast<T>(ReadFloat(value, ctx));
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!value.is_string()) ctx.Expected("a string", value);
      out = value.get<std::string>();
    } else if constexpr (std::is_enum_v<T>) {
      out = static_cast<T>(EnumFromJson(value, typeid(T), ctx));
    } else if constexpr (IsVector<T>::value) {
      if (!value.is_array()) ctx.Expected("an array", value);
      out.clear();
      out.resize(value.size());
      for (size_t i = 0; i < value.size(); ++i) {
        ReadContext::Scope scope(ctx, std::to_string(i));
        FieldCodec<typename T::value_type>::Read(value[i], out[i], ctx);
      }
    } else if constexpr (IsStringMap<T>::value) {
      if (!value.is_object()) ctx.Expected("an object", value);
      out.clear();
      for (auto it = value.begin(); it != value.end(); ++it) {
        ReadContext::Scope scope(ctx, it.key());
        FieldCodec<typename T::mapped_type>::Read(it.value(), out[it.key()], ctx);
      }
    } else if constexpr (IsRef<T>::value) {
      ReadReference(value, out, ctx);
    } else if constexpr (IsSharedConst<T>::value) {
      using Asset = typename T::element_type;
      if (value.is_null()) {
        out.reset();
        return;
      }
      if (!value.is_string()) ctx.Expected("an asset path", value);
      const std::string path = value.get<std::string>();
      if constexpr (std::is_same_v<std::remove_const_t<Asset>, Template>) {
        if (path.rfind("@asset:", 0) == 0) {
          out = std::static_pointer_cast<const Template>(ExternalAsset(path, ctx));
        } else {
          out = ctx.LoadTemplate(path);
        }
      } else {
        const std::shared_ptr<const void> asset = path.rfind("@asset:", 0) == 0
                                                      ? ExternalAsset(path, ctx)
                                                      : ctx.LoadDataAsset(path, typeid(Asset));
        out = std::static_pointer_cast<const Asset>(asset);
      }
    } else {
      ReadRecord(value, &out, typeid(T), ctx);
    }
  }

  static void Write(nlohmann::json& out, const T& value, WriteContext& ctx) {
    using namespace codec_detail;
    if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> ||
                  std::is_same_v<T, std::string>) {
      out = value;
    } else if constexpr (std::is_enum_v<T>) {
      out = EnumToJson(static_cast<int>(value), typeid(T));
    } else if constexpr (IsVector<T>::value) {
      out = nlohmann::json::array();
      for (const auto& item : value) {
        nlohmann::json element;
        FieldCodec<typename T::value_type>::Write(element, item, ctx);
        out.push_back(std::move(element));
      }
    } else if constexpr (IsStringMap<T>::value) {
      out = nlohmann::json::object();
      for (const auto& [key, item] : value)
        FieldCodec<typename T::mapped_type>::Write(out[key], item, ctx);
    } else if constexpr (IsRef<T>::value) {
      auto* target = value.get();
      if (target == nullptr) {
        out = nullptr;
        return;
      }
      GameObject* object = OwnerOf(target);
      out = ctx.PathOf(object);
      if constexpr (!std::is_same_v<typename RefTarget<T>::type, GameObject>) {
        out = nlohmann::json::array({out, ComponentIndex(*object, target)});
      }
    } else if constexpr (IsSharedConst<T>::value) {
      if (!value) {
        out = nullptr;
        return;
      }
      out = ctx.AssetToken(std::static_pointer_cast<const void>(value));
    } else {
      WriteRecord(out, &value, typeid(T), ctx);
    }
  }

 private:
  template <class R>
  struct RefTarget;
  template <class U>
  struct RefTarget<Ref<U>> {
    using type = U;
  };

  static std::shared_ptr<const void> ExternalAsset(const std::string& token, ReadContext& ctx) {
    const size_t index = codec_detail::TokenIndex(token, 7);
    if (index >= ctx.externalAssets.size()) ctx.Fail("unknown asset token " + token);
    return ctx.externalAssets[index];
  }

  template <class U>
  static GameObject* OwnerOf(U* target);
  template <class U>
  static int ComponentIndex(GameObject& object, U* target);

  template <class R>
  static void ReadReference(const nlohmann::json& value, R& out, ReadContext& ctx);
};

template <int N, class V>
struct FloatArrayCodec {
  static void Read(const nlohmann::json& value, V& out, ReadContext& ctx) {
    float v[N];
    codec_detail::ReadFloats(value, v, N, ctx);
    for (int i = 0; i < N; ++i) out[i] = v[i];
  }
  static void Write(nlohmann::json& out, const V& value, WriteContext&) {
    out = nlohmann::json::array();
    for (int i = 0; i < N; ++i) out.push_back(value[i]);
  }
};
template <>
struct FieldCodec<Vec2> : FloatArrayCodec<2, Vec2> {};
template <>
struct FieldCodec<Vec3> : FloatArrayCodec<3, Vec3> {};
template <>
struct FieldCodec<Vec4> : FloatArrayCodec<4, Vec4> {};

// A template path, checked to name a file when read and loaded on first use.
template <>
struct FieldCodec<LazyTemplate> {
  static void Read(const nlohmann::json& value, LazyTemplate& out, ReadContext& ctx);
  static void Write(nlohmann::json& out, const LazyTemplate& value, WriteContext& ctx);
};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<Quat> {
  static void Read(const nlohmann::json& value, Quat& out, ReadContext& ctx) {
    Vec3 euler;
    FieldCodec<Vec3>::Read(value, euler, ctx);
    out = EulerToQuat(euler);
  }
  static void Write(nlohmann::json& out, const Quat& value, WriteContext& ctx) {
    FieldCodec<Vec3>::Write(out, QuatToEuler(value), ctx);
  }
};

// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
  static void Read(const nlohmann::json& value, Color& out, ReadContext& ctx);
  static void Write(nlohmann::json& out, const Color& value, WriteContext&) {
    out = nlohmann::json::array({value.r, value.g, value.b, value.a});
  }
};

}  // namespace delve::engine

#include "engine/assets/FieldCodecRefs.h"
