/*
 * Converts between JSON values and C++ fields. Plain values are stored at once, while object
 * references can be queued with DeferReference and looked up later by ResolveDeferred, when the
 * objects they name exist. Writing replaces objects and assets with "@idx:", "@ext:" and "@asset:"
 * tokens; the last two are indices into lists gathered by WriteContext, so the reading context
 * needs those lists in the same order.
 */
#include "engine/assets/FieldCodec.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"

namespace delve::engine {

ReadContext::ReadContext(std::string file, AssetDatabase* assets)
    : file_(std::move(file)), assets_(assets) {}

// The pieces "components", "1", "mass" give "/components/1/mass"; no pieces give an empty string.
std::string ReadContext::Pointer() const {
  std::string pointer;
  for (const std::string& piece : path_) pointer += "/" + piece;
  return pointer;
}

// Always throws. Callers count on that: they use a pointer or value right after the check that
// would have failed.
void ReadContext::Fail(const std::string& problem) const {
  throw AssetError(file_, Pointer(), problem);
}

void ReadContext::Expected(const std::string& what, const nlohmann::json& got) const {
  Fail("expected " + what + ", got " + codec_detail::TypeName(got));
}

const ComponentRegistry& ReadContext::registry() const {
  return assets_ ? assets_->registry() : ComponentRegistry::Global();
}

// The file, JSON path and both roots are recorded now, because the context will have moved on by
// the time ResolveDeferred runs.
void ReadContext::DeferReference(const std::string& path,
                                 std::function<std::string(GameObject&)> assign) {
  deferred_.push_back({path, file_, Pointer(), templateRoot, instantiationRoot, std::move(assign)});
}

// The prefixes are tested before the plain form, which is a child path below `base`. Null means
// not found; the caller decides whether that is an error.
GameObject* ReadContext::ResolvePath(const std::string& path, GameObject* base) const {
  if (path.empty() || path == ".") return base;
  if (path.rfind("@ext:", 0) == 0) {
    const size_t index = codec_detail::TokenIndex(path, 5);
    if (index >= externalObjects.size()) return nullptr;
    const auto target = externalObjects[index].lock();
    // The list holds weak pointers, so an object that died or was destroyed after writing counts
    // as not found.
    if (!target || target->IsDestroyed()) return nullptr;
    if (auto* object = dynamic_cast<GameObject*>(target.get())) return object;
    // A token may stand for a component; its path then means the object that owns it.
    if (auto* component = dynamic_cast<Component*>(target.get())) return &component->gameObject();
    return nullptr;
  }
  if (path.rfind("@idx:", 0) == 0) {
    // Walks child indices down from the instantiation root, not from `base`: "@idx:2/0" is the
    // first child of the root's third child. A malformed piece becomes SIZE_MAX and fails the
    // range test, which ends the walk with null.
    GameObject* current = instantiationRoot;
    std::string rest = path.substr(5);
    while (current != nullptr && !rest.empty()) {
      const size_t slash = rest.find('/');
      const size_t index = codec_detail::TokenIndex(rest.substr(0, slash), 0);
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
      auto& children = current->transform().children();
      current = index < children.size() ? &children[index]->gameObject() : nullptr;
    }
    return current;
  }
  if (path[0] == '/') {
    const std::string rest = path.substr(1);
    const size_t slash = rest.find('/');
    const std::string first = rest.substr(0, slash);
    const std::string tail = slash == std::string::npos ? "" : rest.substr(slash + 1);
    // For "/Level/Door", `first` is "Level" and `tail` is "Door". Without scene roots, the
    // instantiation root is the only top.
    std::vector<GameObject*> tops = sceneRoots;
    if (tops.empty() && instantiationRoot != nullptr) tops.push_back(instantiationRoot);
    for (GameObject* top : tops) {
      if (top->name() != first) continue;
      if (tail.empty()) return top;
      // Tops may share a name, so when the tail is not found under one, the search goes on to the
      // next.
      if (GameObject* found = top->FindChild(tail)) return found;
    }
    return nullptr;
  }
  return base ? base->FindChild(path) : nullptr;
}

void ReadContext::ResolveDeferred() {
  // The queue is emptied before any lookup, so a throw part way leaves no old entries for a later
  // call.
  std::vector<Deferred> pending = std::move(deferred_);
  deferred_.clear();
  for (Deferred& d : pending) {
    // Each entry is looked up under the instantiation root it was recorded with, while scene roots
    // and external objects are taken from this context as it is now.
    ReadContext lookup(file_, assets_);
    lookup.instantiationRoot = d.top;
    lookup.sceneRoots = sceneRoots;
    lookup.externalObjects = externalObjects;
    GameObject* found = lookup.ResolvePath(d.path, d.base);
    // Only paths starting with "/" may be skipped; a missing object on any other path is still an
    // error.
    if (found == nullptr && skipSceneReferences && !d.path.empty() && d.path[0] == '/') continue;
    if (found == nullptr) throw AssetError(d.file, d.pointer, "no object at path '" + d.path + "'");
    // The callback returns an empty string on success, else the problem, reported at the place
    // where the reference was written.
    const std::string problem = d.assign(*found);
    if (!problem.empty()) throw AssetError(d.file, d.pointer, problem);
  }
}

// Entries keep their own file, JSON path and roots, so later errors still name the nested asset.
// Clearing the nested queue keeps an entry from being resolved twice.
void ReadContext::AdoptDeferred(ReadContext& nested) {
  for (Deferred& d : nested.deferred_) deferred_.push_back(std::move(d));
  nested.deferred_.clear();
}

std::shared_ptr<const Template> ReadContext::LoadTemplate(const std::string& path) {
  if (assets_ == nullptr) Fail("cannot load template '" + path + "' without an asset folder");
  try {
    return assets_->LoadTemplate(path);
  } catch (const AssetError& e) {
    // Errors inside the referenced file already name it; a missing file names the referrer too.
    throw AssetError(std::string(e.what()) + " (referenced from " + file_ + " at " + Pointer() +
                     ")");
  }
}

std::shared_ptr<const void> ReadContext::LoadDataAsset(const std::string& path,
                                                       std::type_index type) {
  if (assets_ == nullptr) Fail("cannot load asset '" + path + "' without an asset folder");
  try {
    return assets_->LoadDataAsset(path, type);
  } catch (const AssetError& e) {
    // The inner message stays whole and the referrer is appended, so a chain of nested assets
    // reads from the innermost problem outwards.
    throw AssetError(std::string(e.what()) + " (referenced from " + file_ + " at " + Pointer() +
                     ")");
  }
}

// Null gives an empty LazyTemplate, a token gives the template already in memory, and a path is
// only checked to name an existing file, without parsing it.
void FieldCodec<LazyTemplate>::Read(const nlohmann::json& value, LazyTemplate& out,
                                    ReadContext& ctx) {
  if (value.is_null()) {
    out = LazyTemplate();
    return;
  }
  if (!value.is_string()) ctx.Expected("a template path", value);
  const std::string path = value.get<std::string>();
  if (path.rfind("@asset:", 0) == 0) {
    const size_t index = codec_detail::TokenIndex(path, 7);
    if (index >= ctx.externalAssets.size()) ctx.Fail("unknown asset token " + path);
    // The cast is unchecked: the index must come from a token written for a template.
    out = LazyTemplate(std::static_pointer_cast<const Template>(ctx.externalAssets[index]));
    return;
  }
  AssetDatabase* assets = ctx.assets();
  if (assets == nullptr) ctx.Fail("cannot find template '" + path + "' without an asset folder");
  std::filesystem::path file;
  try {
    file = assets->Resolve(path);
  } catch (const AssetError& e) {
    ctx.Fail(e.what());
  }
  if (!std::filesystem::is_regular_file(file)) ctx.Fail("no template file " + file.string());
  out = LazyTemplate(*assets, path);
}

// Writes a token for the template object rather than its path, so reading back yields the same
// shared object.
void FieldCodec<LazyTemplate>::Write(nlohmann::json& out, const LazyTemplate& value,
                                     WriteContext& ctx) {
  const std::shared_ptr<const Template> loaded = value.Get();
  out = loaded ? nlohmann::json(ctx.AssetToken(std::static_pointer_cast<const void>(loaded)))
               : nlohmann::json(nullptr);
}

// An object under the source root is named by sibling indices, which stay unique even when names
// repeat: the first child of the third child gives "@idx:2/0", the source root itself ".".
// Anything else goes into externalObjects.
std::string WriteContext::PathOf(GameObject* target) {
  if (target != nullptr && sourceRoot_ != nullptr &&
      target->transform().IsChildOf(sourceRoot_->transform())) {
    std::vector<int> indices;
    // The climb runs from the target upwards, so each index goes in front. The IsChildOf test
    // above guarantees that the loop meets the source root.
    for (Transform* t = &target->transform(); t != &sourceRoot_->transform(); t = t->parent())
      indices.insert(indices.begin(), t->GetSiblingIndex());
    std::string path = "@idx:";
    for (size_t i = 0; i < indices.size(); ++i) {
      if (i > 0) path += "/";
      path += std::to_string(indices[i]);
    }
    return indices.empty() ? "." : path;
  }
  // A null target also takes a slot, with an empty weak pointer that later resolves to nothing.
  externalObjects.push_back(target ? target->weak_from_this() : std::weak_ptr<Object>());
  return "@ext:" + std::to_string(externalObjects.size() - 1);
}

// The list shares ownership, so the asset lives at least as long as the token can be used.
std::string WriteContext::AssetToken(std::shared_ptr<const void> asset) {
  externalAssets.push_back(std::move(asset));
  return "@asset:" + std::to_string(externalAssets.size() - 1);
}

namespace codec_detail {

// Parses the digits after `prefix`: "@ext:12" with prefix 5 gives 12. No digits, a sign, trailing
// text or overflow give SIZE_MAX, which the callers' range tests reject.
size_t TokenIndex(const std::string& token, size_t prefix) {
  size_t index = 0;
  const char* begin = token.data() + std::min(prefix, token.size());
  const char* end = token.data() + token.size();
  const auto [at, ec] = std::from_chars(begin, end, index);
  return ec == std::errc() && at == end && begin != end ? index : SIZE_MAX;
}

std::string TypeName(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "an integer";
    case nlohmann::json::value_t::number_float:
      return "a number";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::array:
      // The length is included so that a wrong count shows, as in "expected an array of 3 numbers,
      // got an array of 2".
      return "an array of " + std::to_string(value.size());
    case nlohmann::json::value_t::object:
      return "an object";
    default:
      return "an unexpected value";
  }
}

float ReadFloat(const nlohmann::json& value, ReadContext& ctx) {
  if (!value.is_number()) ctx.Expected("a number", value);
  const double v = value.get<double>();
  // JSON text cannot hold NaN or infinity, but a value built in code can.
  if (!std::isfinite(v)) ctx.Fail("expected a finite number");
  // Beyond float range the value would become infinity, and then NaN in play.
  if (std::fabs(v) > std::numeric_limits<float>::max()) {
    ctx.Fail("the number " + value.dump() +
             " is out of range for a float field (allowed -3.4e38..3.4e38)");
  }
  return static_cast<float>(v);
}

// `out` needs room for `count` floats. If an element is bad, those before it have already been
// written.
void ReadFloats(const nlohmann::json& value, float* out, int count, ReadContext& ctx) {
  if (!value.is_array() || value.size() != static_cast<size_t>(count))
    ctx.Expected("an array of " + std::to_string(count) + " numbers", value);
  for (int i = 0; i < count; ++i) {
    ReadContext::Scope scope(ctx, std::to_string(i));
    out[i] = ReadFloat(value[i], ctx);
  }
}

// A number must be one of the registered values; for an unregistered type any integer is taken,
// but a name cannot be looked up and fails.
int EnumFromJson(const nlohmann::json& value, std::type_index type, ReadContext& ctx) {
  const auto* info = ctx.registry().FindEnum(type);
  if (value.is_number_integer()) {
    const int v = value.get<int>();
    if (info != nullptr) {
      for (const auto& [name, number] : info->values) {
        if (number == v) return v;
      }
      ctx.Fail("no " + info->name + " has the value " + std::to_string(v));
    }
    return v;
  }
  if (!value.is_string()) ctx.Expected("an enumeration name or number", value);
  if (info == nullptr) ctx.Fail("enumeration type is not registered");
  const std::string name = value.get<std::string>();
  // Case does not matter: "center", "Center" and "CENTER" name the same value.
  auto same = [](const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             // The cast matters: tolower is undefined for negative values, which a plain char may
             // hold.
             return std::tolower(static_cast<unsigned char>(x)) ==
                    std::tolower(static_cast<unsigned char>(y));
           });
  };
  for (const auto& [candidate, number] : info->values) {
    if (same(candidate, name)) return number;
  }
  std::string known;
  for (const auto& [candidate, number] : info->values)
    known += (known.empty() ? "" : ", ") + candidate;
  ctx.Fail("unknown " + info->name + " '" + name + "' (known: " + known + ")");
}

// When two names share a value, the first registered one is written. An unregistered type is
// written as its number.
nlohmann::json EnumToJson(int value, std::type_index type) {
  const auto* info = ComponentRegistry::Global().FindEnum(type);
  if (info != nullptr) {
    for (const auto& [name, number] : info->values) {
      if (number == value) return name;
    }
  }
  return value;
}

// Fields absent from the JSON keep the value `object` already has, so defaults survive. An unknown
// key is an error, which catches misspelt names.
void ReadRecord(const nlohmann::json& value, void* object, std::type_index type, ReadContext& ctx) {
  const TypeInfo* info = ctx.registry().FindRecord(type);
  if (info == nullptr) ctx.Fail("field type is not registered as a record");
  if (!value.is_object()) ctx.Expected("an object (" + info->name + ")", value);
  for (auto it = value.begin(); it != value.end(); ++it) {
    ReadContext::Scope scope(ctx, it.key());
    const FieldInfo* field = info->FindField(it.key());
    if (field == nullptr) ctx.Fail("unknown field of " + info->name);
    field->read(object, it.value(), ctx);
  }
  // Runs after the loop because the rule may compare several fields; the key scopes are closed, so
  // the error names the record itself.
  if (info->problem)
    if (const std::string problem = info->problem(object); !problem.empty()) ctx.Fail(problem);
}

void WriteRecord(nlohmann::json& out, const void* object, std::type_index type, WriteContext& ctx) {
  const TypeInfo* info = ComponentRegistry::Global().FindRecord(type);
  out = nlohmann::json::object();
  if (info == nullptr) return;
  // Indexing by name creates the entry, which the field's codec then fills.
  for (const FieldInfo& field : info->fields) field.write(object, out[field.name], ctx);
}

}  // namespace codec_detail

void FieldCodec<Color>::Read(const nlohmann::json& value, Color& out, ReadContext& ctx) {
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    // All digits are checked first, because stoi would throw its own error on bad ones and would
    // accept a sign or space.
    const bool ok = (text.size() == 7 || text.size() == 9) && text[0] == '#' &&
                    text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!ok) ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + text + "\"");
    // "#ff8000" gives 255/255 = 1, 128/255 = about 0.5 and 0, with alpha 1 as no fourth pair is
    // present.
    auto channel = [&](size_t at) { return std::stoi(text.substr(at, 2), nullptr, 16) / 255.0f; };
    out = {channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 1.0f};
    return;
  }
  if (!value.is_array() || (value.size() != 3 && value.size() != 4))
    ctx.Expected("a colour [r, g, b] or [r, g, b, a]", value);
  // An array of three leaves the fourth value at 1, so the colour is opaque. Array numbers are
  // stored as given, without clamping to 0..1.
  float c[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < value.size(); ++i) {
    ReadContext::Scope scope(ctx, std::to_string(i));
    c[i] = codec_detail::ReadFloat(value[i], ctx);
  }
  out = {c[0], c[1], c[2], c[3]};
}

}  // namespace delve::engine
