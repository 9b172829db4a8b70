/*
 * Builds object hierarchies from JSON nodes, for templates, whole scenes and copies of live
 * objects. A copy is first serialized to the same node format, so all three share one builder. The
 * builder creates dormant objects and expands nested templates recursively, while references to
 * other objects are queued. Once the hierarchy is complete the queue is resolved, and only then
 * are objects awakened. If anything throws before that, everything the builder made is destroyed
 * and the error passes on.
 */
#include "engine/assets/Template.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldCodec.h"
#include "engine/core/World.h"

namespace delve::engine {
namespace {

// A key's place here is also its slot in NodeKeys::values. Adding a key means raising the array
// size too, and a key missing from this list is refused by Build.
constexpr std::array<std::string_view, 13> kNodeKeys = {
    "name",       "tag",      "layer",    "active",  "position", "rotation", "scale",
    "components", "children", "template", "comment", "override", "positions"};

// The values of a node's keys, found in one pass over the node: a level's tens of thousands of
// nodes are each looked at once, not once per key.
struct NodeKeys {
  // Points into the node being read, which must outlive this. A null pointer means the key is
  // absent; a key whose value is JSON null still has a pointer, and its reader decides what to do
  // with it.
  std::array<const nlohmann::json*, kNodeKeys.size()> values{};
  const nlohmann::json* get(std::string_view key) const {
    for (size_t i = 0; i < kNodeKeys.size(); ++i) {
      if (kNodeKeys[i] == key) return values[i];
    }
    return nullptr;
  }
};

// Deeper than this is a mistake in the assets, and would exhaust the stack before it ended.
constexpr size_t kMaxTemplateNesting = 24;
// Counted across template boundaries: the root of a nested template is one level deeper than the
// node that names it. Depth 64 still builds and 65 fails.
constexpr int kMaxObjectDepth = 64;

// Holds the state of one build. A caller makes one or more Build calls, resolves the queued
// references itself, and calls DestroyAll if either step throws. After a failure the builder must
// not be used for another build, as its chain of templates may be left unbalanced.
class Builder {
 public:
  // `file` is the template being built, if it is one: including it again is a cycle.
  Builder(World& world, AssetDatabase* assets, std::string file = "")
      : world_(world), assets_(assets) {
    // Starting from the templates the database is already loading lets a cycle that runs through
    // such a load be seen here.
    if (assets != nullptr) chain_ = assets->loadingChain();
    // The file may already be last in that chain. Adding it twice would count it twice towards the
    // nesting limit and repeat it in the error's list of names.
    if (!file.empty() && (chain_.empty() || chain_.back() != file)) chain_.push_back(file);
  }

  // Builds a dormant hierarchy for `node`; `ctx` is the context of the file the node is in.
  GameObject& Build(const nlohmann::json& node, GameObject* parent, ReadContext& ctx,
                    bool isFileRoot, int depth = 0) {
    if (!node.is_object()) ctx.Expected("an object node", node);
    if (depth > kMaxObjectDepth) {
      ctx.Fail("objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    }
    NodeKeys keys;
    for (auto it = node.begin(); it != node.end(); ++it) {
      const std::string& name = it.key();
      size_t k = 0;
      while (k < kNodeKeys.size() && kNodeKeys[k] != name) ++k;
      // Unknown keys fail instead of being ignored, so a misspelt key is reported with its path.
      if (k == kNodeKeys.size()) {
        ReadContext::Scope scope(ctx, name);
        ctx.Fail("unknown key of an object node");
      }
      keys.values[k] = &it.value();
    }

    // The key is in the table so that a misplaced one gets this message and not the one for
    // unknown keys. Valid uses are sent to BuildCopies by the children loop and do not get here.
    if (keys.get("positions")) {
      ReadContext::Scope scope(ctx, "positions");
      ctx.Fail("copies at several positions can only be among an object's children");
    }
    GameObject* object = nullptr;
    if (const nlohmann::json* path = keys.get("template")) {
      // The nested template is built in full first, with its own name, components and children.
      // The rest of this method then applies the current node's keys on top of it.
      object = &BuildNested(*path, parent, ctx, depth);
    } else if (keys.get("override")) {
      ReadContext::Scope scope(ctx, "override");
      ctx.Fail("only a node that names a template can override its fields");
    } else {
      std::string name = "GameObject";
      if (const nlohmann::json* value = keys.get("name")) {
        ReadContext::Scope scope(ctx, "name");
        FieldCodec<std::string>::Read(*value, name, ctx);
      }
      object = &world_.CreateObject(name, parent, true);
      // Only this branch records a top object. A root that names a template reaches it through the
      // nested Build call, which has the same null parent, so the object is recorded once.
      if (parent == nullptr) tops_.push_back(object);
    }
    // Set before any fields are read, since those may queue references that resolve against these
    // roots. The instantiation root is kept if it is already set, so a caller that builds several
    // roots with one context has to clear it between them.
    if (isFileRoot) {
      ctx.templateRoot = object;
      if (ctx.instantiationRoot == nullptr) ctx.instantiationRoot = object;
    }
    ApplyObjectFields(keys, *object, ctx);
    // Overrides come before this node's own components are attached, so they match what the
    // template brought and not a component of the same type added here.
    ApplyOverrides(keys, *object, ctx);
    ApplyComponents(keys, *object, ctx);
    if (const nlohmann::json* childrenValue = keys.get("children")) {
      ReadContext::Scope scope(ctx, "children");
      const nlohmann::json& children = *childrenValue;
      if (!children.is_array()) ctx.Expected("an array of object nodes", children);
      for (size_t i = 0; i < children.size(); ++i) {
        ReadContext::Scope item(ctx, std::to_string(i));
        if (children[i].is_object() && children[i].contains("positions")) {
          BuildCopies(children[i], object, ctx, depth + 1);
        } else {
          Build(children[i], object, ctx, false, depth + 1);
        }
      }
    }
    return *object;
  }

  // {"template": "templates/floor.json", "positions": [x0, y0, z0, x1, y1, z1, ...]}: one copy
  // of the template at each local position, each a child of `parent` in that order. A level's
  // thousands of floor tiles are then three numbers each, not a node each.
  void BuildCopies(const nlohmann::json& node, GameObject* parent, ReadContext& ctx, int depth) {
    for (auto it = node.begin(); it != node.end(); ++it) {
      if (it.key() == "template" || it.key() == "positions" || it.key() == "comment") continue;
      ReadContext::Scope scope(ctx, it.key());
      ctx.Fail("a node with \"positions\" takes only \"template\" besides");
    }
    // Must precede the lookups below: operator[] on a const JSON object requires the key to exist.
    if (!node.contains("template")) {
      ReadContext::Scope scope(ctx, "positions");
      ctx.Fail("copies at several positions need a \"template\" to copy");
    }
    const nlohmann::json& positions = node["positions"];
    {
      ReadContext::Scope scope(ctx, "positions");
      // An empty array passes and makes no copies. Seven numbers are refused, as 7 % 3 is 1.
      if (!positions.is_array() || positions.size() % 3 != 0)
        ctx.Expected("an array of x, y, z numbers, three per copy", positions);
    }
    for (size_t i = 0; i < positions.size(); i += 3) {
      Vec3 p;
      {
        // This scope closes before the copy is built; otherwise an error inside the template would
        // be reported under "positions".
        ReadContext::Scope scope(ctx, "positions");
        for (size_t axis = 0; axis < 3; ++axis) {
          // The path names the number itself: for the second copy's y, i is 3 and axis is 1,
          // giving "positions/4".
          ReadContext::Scope number(ctx, std::to_string(i + axis));
          float& value = p[static_cast<int>(axis)];
          FieldCodec<float>::Read(positions[i + axis], value, ctx);
          codec_detail::CheckRule(value, FieldRange::Between(-kWorldLimit, kWorldLimit), ctx);
        }
      }
      GameObject& copy = BuildNested(node["template"], parent, ctx, depth);
      // Replaces the position the template gives its root. Its rotation and scale stay.
      copy.transform().SetLocalPosition(p);
    }
  }

  // A copy of the template named by `pathValue` (a node's "template"), under `parent`.
  GameObject& BuildNested(const nlohmann::json& pathValue, GameObject* parent, ReadContext& ctx,
                          int depth) {
    ReadContext::Scope scope(ctx, "template");
    if (!pathValue.is_string()) ctx.Expected("a template path", pathValue);
    const std::string& path = pathValue.get_ref<const std::string&>();
    // Runs before the template is loaded, so a cycle is reported without loading the file again.
    // The matching pop is at the end of this method; if Build throws, it is skipped, and the
    // callers then discard the builder.
    EnterTemplate(path, ctx);
    // A level names the same few templates thousands of times: each is looked up and its file
    // name made once.
    auto known = nested_.find(path);
    if (known == nested_.end()) {
      std::shared_ptr<const Template> loaded = ctx.LoadTemplate(path);
      std::string file = FileName(loaded->path());
      known = nested_.emplace(path, Nested{std::move(loaded), std::move(file)}).first;
    }
    // Taken before the recursion. Building the nested template may add to nested_, and a rehash
    // invalidates the iterator, while the template itself stays where it is.
    const Template& nested = *known->second.loaded;
    // A context of its own makes errors name the nested file and relative paths start at the
    // nested root.
    ReadContext nestedCtx(known->second.file, nested.database());
    GameObject& object = Build(nested.json(), parent, nestedCtx, true, depth + 1);
    // The queue belongs to nestedCtx and would be lost with it. Moving it outwards at every level
    // brings all references to the outermost context, which resolves them once.
    ctx.AdoptDeferred(nestedCtx);
    chain_.pop_back();
    return object;
  }

  // Removes everything this builder made, after a failure. Each top object is destroyed once,
  // children with it: none of them may be touched afterwards.
  void DestroyAll() {
    for (GameObject* top : tops_) world_.DestroyImmediate(*top);
    tops_.clear();
  }

 private:
  void EnterTemplate(const std::string& path, ReadContext& ctx) {
    const bool cycle = std::find(chain_.begin(), chain_.end(), path) != chain_.end();
    // Pushed before the test, so the message shows the closing step, as in "a -> b -> a". The pop
    // before Fail restores the chain.
    chain_.push_back(path);
    // Paths are compared as text. A cycle that spells one file in two ways can escape the first
    // test, but the limit still ends it at the 25th entry.
    if (cycle || chain_.size() > kMaxTemplateNesting) {
      std::string names;
      for (const std::string& file : chain_) names += (names.empty() ? "" : " -> ") + file;
      chain_.pop_back();
      ctx.Fail(cycle ? "templates include each other: " + names
                     : "templates nested deeper than " + std::to_string(kMaxTemplateNesting) +
                           ": " + names);
    }
  }

  std::string FileName(const std::string& assetPath) const {
    return assets_ ? (assets_->root() / assetPath).string() : assetPath;
  }

  void ApplyObjectFields(const NodeKeys& keys, GameObject& object, ReadContext& ctx) {
    // A plain node got its name when it was created; this renames a template's copy.
    if (keys.get("name") && keys.get("template")) {
      ReadContext::Scope scope(ctx, "name");
      std::string name;
      FieldCodec<std::string>::Read(*keys.get("name"), name, ctx);
      object.SetName(name);
    }
    if (const nlohmann::json* value = keys.get("tag")) {
      ReadContext::Scope scope(ctx, "tag");
      std::string tag;
      FieldCodec<std::string>::Read(*value, tag, ctx);
      // Tags are checked only when the project declares some. Without a database, as when a live
      // object is copied, any tag is accepted.
      if (assets_ != nullptr && !assets_->settings().tags.empty() && tag != kUntagged) {
        const auto& tags = assets_->settings().tags;
        if (std::find(tags.begin(), tags.end(), tag) == tags.end())
          ctx.Fail("tag '" + tag + "' is not declared in project.json");
      }
      object.SetTag(tag);
    }
    if (const nlohmann::json* value = keys.get("layer")) {
      ReadContext::Scope scope(ctx, "layer");
      const nlohmann::json& layer = *value;
      int number = -1;
      if (layer.is_number_integer()) {
        number = layer.get<int>();
      } else if (layer.is_string() && assets_ != nullptr) {
        number = assets_->settings().LayerByName(layer.get<std::string>());
        if (number < 0) ctx.Fail("unknown layer '" + layer.get<std::string>() + "'");
      } else {
        ctx.Expected("a layer name or number", layer);
      }
      if (number < 0 || number >= kLayerCount) ctx.Fail("layer must be 0..31");
      object.SetLayer(number);
    }
    if (const nlohmann::json* value = keys.get("active")) {
      ReadContext::Scope scope(ctx, "active");
      bool active = true;
      FieldCodec<bool>::Read(*value, active, ctx);
      object.SetActive(active);
    }
    Transform& t = object.transform();
    if (const nlohmann::json* value = keys.get("position")) {
      ReadContext::Scope scope(ctx, "position");
      Vec3 p;
      FieldCodec<Vec3>::Read(*value, p, ctx);
      // Checked before it is applied, while the scope still names "position", so the error points
      // at the key.
      codec_detail::CheckRule(p, FieldRange::Between(-kWorldLimit, kWorldLimit), ctx);
      t.SetLocalPosition(p);
    }
    if (const nlohmann::json* value = keys.get("rotation")) {
      ReadContext::Scope scope(ctx, "rotation");
      Quat q;
      FieldCodec<Quat>::Read(*value, q, ctx);
      t.SetLocalRotation(q);
    }
    if (const nlohmann::json* value = keys.get("scale")) {
      ReadContext::Scope scope(ctx, "scale");
      Vec3 s;
      FieldCodec<Vec3>::Read(*value, s, ctx);
      codec_detail::CheckRule(s, FieldRange::Between(-kWorldLimit, kWorldLimit), ctx);
      t.SetLocalScale(s);
    }
  }

  // {"override": {"MineralManager": {"HitCountBeforeDestroy": 4}}}: fields of the components
  // the named template's root already has, changed for this copy only. A level of thousands of
  // copies of one template then names it instead of carrying thousands of copies of its JSON.
  void ApplyOverrides(const NodeKeys& keys, GameObject& object, ReadContext& ctx) {
    if (!keys.get("override")) return;
    ReadContext::Scope scope(ctx, "override");
    const nlohmann::json& overrides = *keys.get("override");
    if (!overrides.is_object()) ctx.Expected("an object of component types", overrides);
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
      ReadContext::Scope type(ctx, it.key());
      const TypeInfo* info = ctx.registry().FindComponent(it.key());
      if (info == nullptr) ctx.Fail("unknown component type '" + it.key() + "'");
      Component* target = nullptr;
      for (const auto& component : object.components()) {
        const Component& c = *component;
        // Compares the exact dynamic type, so a component derived from the named type does not
        // match. With several of the same type, the first one takes the override.
        if (std::type_index(typeid(c)) == info->type) {
          target = component.get();
          break;
        }
      }
      // Build refuses "override" without "template", and BuildNested has checked that the path is
      // a string, so the message can read it directly.
      if (target == nullptr)
        ctx.Fail("the template '" + keys.get("template")->get<std::string>() + "' has no " +
                 it.key() + " on its root to override");
      if (!it.value().is_object()) ctx.Expected("an object of field values", it.value());
      // With false, "type" and "enabled" get no special treatment: they are looked up as fields
      // and fail if the component has none of that name.
      ReadFields(*info, it.key(), it.value(), *target, ctx, false);
    }
  }

  // The field values of `fields` into `component` (of type `typeName`). In a component entry,
  // "type" and "enabled" are the entry's own keys, not fields.
  static void ReadFields(const TypeInfo& info, const std::string& typeName,
                         const nlohmann::json& fields, Component& component, ReadContext& ctx,
                         bool inEntry) {
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      if (inEntry && (it.key() == "type" || it.key() == "enabled")) continue;
      ReadContext::Scope field(ctx, it.key());
      const FieldInfo* fieldInfo = info.FindField(it.key());
      if (fieldInfo == nullptr) ctx.Fail("unknown field of " + typeName);
      // A reference field queues its own address here, so the component must stay alive until the
      // references are resolved.
      fieldInfo->read(&component, it.value(), ctx);
    }
  }

  void ApplyComponents(const NodeKeys& keys, GameObject& object, ReadContext& ctx) {
    if (!keys.get("components")) return;
    ReadContext::Scope scope(ctx, "components");
    const nlohmann::json& components = *keys.get("components");
    if (!components.is_array()) ctx.Expected("an array of components", components);
    for (size_t i = 0; i < components.size(); ++i) {
      ReadContext::Scope item(ctx, std::to_string(i));
      const nlohmann::json& entry = components[i];
      if (!entry.is_object()) ctx.Expected("a component object", entry);
      if (!entry.contains("type") || !entry["type"].is_string())
        ctx.Fail("expected a \"type\" naming the component");
      const std::string typeName = entry["type"].get<std::string>();
      const TypeInfo* info = ctx.registry().FindComponent(typeName);
      if (info == nullptr) {
        ReadContext::Scope typeScope(ctx, "type");
        ctx.Fail("unknown component type '" + typeName + "'");
      }
      std::shared_ptr<Component> component = info->createComponent();
      ReadFields(*info, typeName, entry, *component, ctx, true);
      // Without the key, the component keeps the state it was created with.
      if (entry.contains("enabled")) {
        ReadContext::Scope field(ctx, "enabled");
        bool enabled = true;
        FieldCodec<bool>::Read(entry["enabled"], enabled, ctx);
        component->SetEnabled(enabled);
      }
      // Attached only after every field has been read. Moving the shared_ptr does not move the
      // component, so addresses queued by its reference fields stay valid.
      object.AttachComponent(std::move(component));
    }
  }

  World& world_;
  // Null when a live object is copied, since its node comes from no file.
  AssetDatabase* assets_;
  struct Nested {
    std::shared_ptr<const Template> loaded;  // kept alive while the build reads its JSON
    std::string file;
  };
  // Keyed by the path as written in the node, and kept for the whole build, so the cached JSON
  // outlives the recursion that reads it.
  std::unordered_map<std::string, Nested> nested_;
  // The templates being expanded, outermost first.
  std::vector<std::string> chain_;
  // Objects made without a parent: the roots of what this builder made.
  std::vector<GameObject*> tops_;
};

GameObject& BuildAndAwaken(World& world, const nlohmann::json& node, ReadContext& ctx,
                           AssetDatabase* assets, GameObject* parent,
                           const std::optional<std::pair<Vec3, Quat>>& placement,
                           bool awaken = true, std::string templateFile = "") {
  Builder builder(world, assets, std::move(templateFile));
  GameObject* root = nullptr;
  try {
    // Built without a parent even if one is given, so a failure leaves the caller's parent
    // untouched and DestroyAll finds the root among its top objects.
    root = &builder.Build(node, nullptr, ctx, true);
    // Comes before awakening, so components start with their references in place. A path that
    // leads nowhere fails while the whole build can still be undone.
    ctx.ResolveDeferred();
  } catch (...) {
    builder.DestroyAll();
    throw;
  }
  if (parent != nullptr) root->transform().SetParent(&parent->transform(), false);
  // Applied after parenting and after the node's own keys, so it replaces the position and
  // rotation from the JSON.
  if (placement) root->transform().SetPositionAndRotation(placement->first, placement->second);
  if (awaken) world.Awaken(*root);
  return *root;
}

GameObject& InstantiateTemplate(World& world, const Template& original, GameObject* parent,
                                const std::optional<std::pair<Vec3, Quat>>& placement) {
  AssetDatabase* db = original.database();
  // Without a database the template's own path serves as the file name in errors.
  ReadContext ctx(db ? (db->root() / original.path()).string() : original.path(), db);
  return BuildAndAwaken(world, original.json(), ctx, db, parent, placement, true, original.path());
}

GameObject& InstantiateCopy(World& world, GameObject& original, GameObject* parent,
                            const std::optional<std::pair<Vec3, Quat>>& placement) {
  // The writer collects objects and assets outside the hierarchy in lists and writes tokens in
  // their place. Assets are therefore shared between original and copy, not duplicated.
  WriteContext writer(&original);
  const nlohmann::json node = SerializeObject(original, writer);
  ReadContext ctx("copy of '" + original.name() + "'", nullptr);
  // Tokens are indexes into these lists, so both must be handed over in the same order before
  // building: "@asset:3" reads externalAssets[3].
  ctx.externalObjects = writer.externalObjects;
  ctx.externalAssets = writer.externalAssets;
  return BuildAndAwaken(world, node, ctx, nullptr, parent, placement);
}

}  // namespace

std::vector<GameObject*> BuildSceneObjects(World& world, AssetDatabase& assets,
                                           const std::string& file, const nlohmann::json& objects) {
  ReadContext ctx(file, &assets);
  ReadContext::Scope scope(ctx, "objects");
  if (!objects.is_array()) ctx.Expected("an array of object nodes", objects);
  Builder builder(world, &assets);
  std::vector<GameObject*> roots;
  try {
    for (size_t i = 0; i < objects.size(); ++i) {
      ReadContext::Scope item(ctx, std::to_string(i));
      ctx.templateRoot = nullptr;
      // Build sets this root only when it is null. Without the reset, every later object would
      // keep the first one as its instantiation root.
      ctx.instantiationRoot = nullptr;
      roots.push_back(&builder.Build(objects[i], nullptr, ctx, true));
    }
    // Set once all roots exist and before resolving, so an object can refer to one that comes
    // later in the file. The roots are returned dormant, and the caller awakens them.
    ctx.sceneRoots = roots;
    ctx.ResolveDeferred();
  } catch (...) {
    builder.DestroyAll();
    throw;
  }
  return roots;
}

void ValidateTemplate(const Template& original) {
  // A world of its own keeps the trial objects away from the running game. They are not awakened;
  // the build alone shows whether keys, fields and nested templates can be read.
  World scratch;
  AssetDatabase* db = original.database();
  ReadContext ctx(db ? (db->root() / original.path()).string() : original.path(), db);
  ctx.skipSceneReferences = true;
  GameObject& trial = BuildAndAwaken(scratch, original.json(), ctx, db, nullptr, std::nullopt,
                                     /*awaken=*/false, original.path());
  scratch.DestroyImmediate(trial);
}

nlohmann::json SerializeObject(GameObject& object, WriteContext& ctx) {
  nlohmann::json node;
  node["name"] = object.name();
  node["tag"] = object.tag();
  node["layer"] = object.layer();
  node["active"] = object.activeSelf();
  const Transform& t = object.transform();
  // The braced list becomes a JSON array of three numbers, the form the Vec3 codec reads back.
  node["position"] = {t.localPosition().x, t.localPosition().y, t.localPosition().z};
  // Goes through Euler angles in degrees, as in files, so a copied rotation can differ from the
  // original by rounding.
  FieldCodec<Quat>::Write(node["rotation"], t.localRotation(), ctx);
  node["scale"] = {t.localScale().x, t.localScale().y, t.localScale().z};
  node["components"] = nlohmann::json::array();
  for (const auto& component : object.components()) {
    if (component->IsDestroyed()) continue;
    const Component& c = *component;
    // typeid of the reference gives the component's real type, not Component. An unregistered type
    // stops the copy instead of being dropped from it.
    const TypeInfo* info = ComponentRegistry::Global().FindComponent(typeid(c));
    if (info == nullptr)
      throw std::logic_error("cannot copy '" + object.name() +
                             "': a component type is not registered");
    nlohmann::json entry;
    entry["type"] = info->name;
    // Written only when off, because ApplyComponents leaves the flag alone when the key is absent.
    if (!c.enabled()) entry["enabled"] = false;
    // Registered fields are all that is carried over; any other state of the component starts
    // afresh in the copy.
    for (const FieldInfo& field : info->fields)
      field.write(component.get(), entry[field.name], ctx);
    node["components"].push_back(std::move(entry));
  }
  node["children"] = nlohmann::json::array();
  for (Transform* child : t.children()) {
    if (child->gameObject().IsDestroyed()) continue;
    node["children"].push_back(SerializeObject(child->gameObject(), ctx));
  }
  return node;
}

// Without a placement, the root keeps the position and rotation its JSON gives it.
GameObject& Instantiate(World& world, const Template& original, GameObject* parent) {
  return InstantiateTemplate(world, original, parent, std::nullopt);
}
GameObject& Instantiate(World& world, const Template& original, Vec3 position, Quat rotation,
                        GameObject* parent) {
  return InstantiateTemplate(world, original, parent, std::make_pair(position, rotation));
}
// Copies a live object as it is now, so changes made since it was created are included where a
// node key or registered field holds them.
GameObject& Instantiate(World& world, GameObject& original, GameObject* parent) {
  return InstantiateCopy(world, original, parent, std::nullopt);
}
GameObject& Instantiate(World& world, GameObject& original, Vec3 position, Quat rotation,
                        GameObject* parent) {
  return InstantiateCopy(world, original, parent, std::make_pair(position, rotation));
}

}  // namespace delve::engine
