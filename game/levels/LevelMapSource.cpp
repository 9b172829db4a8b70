/*
 * Turns a checked LevelMap into the JSON template the engine builds a level from, and hooks that
 * step into the asset database for map files. For a map path, the registered loader reads the
 * pieces, then the map, proves that the named assets exist and that the level passes its checks,
 * and then calls BuildTemplate. That assembles one root node from the helpers: parameters as its
 * component, then blocks, walls, floor, navigation surface, player start and marker containers as
 * its children. Faults surface as engine::AssetError, worded to name the file at fault.
 */
#include "game/levels/LevelMapSource.h"

#include <algorithm>
#include <unordered_set>

#include "engine/assets/AssetError.h"
#include "engine/assets/AssetPath.h"
#include "engine/assets/Template.h"
#include "game/levels/LevelChecks.h"

namespace delve::game {
namespace {

using nlohmann::json;

json Position(engine::Vec3 p) { return json::array({p.x, p.y, p.z}); }

// Starts from json::array() because a default json is null: an empty list must come out as [] and
// not as null.
json Paths(const std::vector<std::string>& paths) {
  json out = json::array();
  for (const std::string& p : paths) out.push_back(p);
  return out;
}

// Through the asset resolver: a map names files of the assets folder only.
std::filesystem::path AssetFile(const LevelMap& level, const std::filesystem::path& root,
                                const std::string& where, const std::string& path) {
  // The resolver's message knows nothing of the map, so it is thrown again with the map file and
  // the property in front.
  try {
    return engine::ResolveAssetPath(root, path);
  } catch (const engine::AssetError& e) {
    throw engine::AssetError(level.file + ": " + where + ": " + e.what());
  }
}

// Stops at the first path that fails. Resolving a path and finding a file there are separate
// tests; a directory fails the second one.
void Check(const LevelMap& level, const std::filesystem::path& root, const std::string& property,
           const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    const std::filesystem::path file =
        AssetFile(level, root, "map property '" + property + "'", path);
    if (!std::filesystem::is_regular_file(file))
      throw engine::AssetError(level.file + ": map property '" + property + "': no asset '" + path +
                               "' under " + root.string());
  }
}

}  // namespace

// The three map properties are checked before the markers, so with faults in both, the property's
// is the one reported.
void LevelMapSource::CheckAssetPaths(const LevelMap& level, const std::filesystem::path& root) {
  Check(level, root, "DroppedMinerals", level.DroppedMinerals);
  Check(level, root, "EnemiesTemplates", level.EnemiesTemplates);
  Check(level, root, "ColorDurabilityList", level.ColorDurabilityList);
  // A marker's template comes from the pieces file: a missing one is that file's fault. Each path
  // is looked up once: thousands of props name the same two templates.
  std::unordered_set<std::string> found;
  for (const LevelMap::Marker& m : level.markers) {
    // insert() gives false in .second for a path seen before, which skips the disk lookup.
    // Recording the path before it is checked does no harm, as a failed check throws and ends the
    // loop.
    if (m.templatePath.empty() || !found.insert(m.templatePath).second) continue;
    // A marker that doesn't say where its template was named is blamed on the map file instead.
    const std::string namedAt = m.templateNamedAt.empty() ? level.file : m.templateNamedAt;
    std::filesystem::path file;
    try {
      file = engine::ResolveAssetPath(root, m.templatePath);
    } catch (const engine::AssetError& e) {
      throw engine::AssetError(namedAt + ": " + e.what() + " (the template of " + level.file +
                               ": " + m.label + ")");
    }
    if (!std::filesystem::is_regular_file(file))
      throw engine::AssetError(namedAt + ": no asset '" + m.templatePath + "' under " +
                               root.string() + " (the template of " + level.file + ": " + m.label +
                               ")");
  }
}

namespace {

// The keys are the field names of the LevelParameters component, so they must match it exactly.
// The mineral count is taken from the blocks themselves, which keeps it equal to the number of
// nodes BuildMinerals writes.
json BuildParameters(const LevelMap& level) {
  json parameters = {
      {"type", "LevelParameters"},
      {"WholeCountOfMineralsObjects", level.blocks.size()},
      {"PercentOfExtraGems", level.PercentOfExtraGems},
      {"minDurability", level.minDurability},
      {"maxDurability", level.maxDurability},
      {"DroppedMinerals", Paths(level.DroppedMinerals)},
      {"MaxCountOfDroppedMinerals", level.MaxCountOfDroppedMinerals},
      {"CountOfMonstersOnLevel", level.CountOfMonstersOnLevel},
      {"EnemiesTemplates", Paths(level.EnemiesTemplates)},
      {"Camera_X_MinMax", json::array({level.Camera_X_MinMax.x, level.Camera_X_MinMax.y})},
      {"Camera_Z_MinMax", json::array({level.Camera_Z_MinMax.x, level.Camera_Z_MinMax.y})}};
  json rows = json::array();
  // A material's place in the list decides its durability, counted from 1 whatever minDurability
  // is: three entries give durabilities 1, 2 and 3. Reordering the map property therefore changes
  // which block gets which material.
  for (size_t i = 0; i < level.ColorDurabilityList.size(); ++i)
    rows.push_back({{"material", level.ColorDurabilityList[i]}, {"durability", i + 1}});
  parameters["ColorDurabilityList"] = rows;
  return parameters;
}

// Each block names the block template and overrides only its durability: the level's JSON stays
// a few values per block, not a copy of the whole template.
json BuildMinerals(const LevelMap& level, const LevelPieces& pieces,
                   engine::AssetDatabase& assets) {
  // Built on its own first, so a fault in it is named in its own file and not at a block of the
  // level.
  const std::shared_ptr<const engine::Template> block = assets.LoadTemplate(pieces.block);
  // A reference into the loaded template: `block` has to stay in scope as long as this and
  // `components` are used.
  const json& blockTemplate = block->json();
  const std::string blockFile = assets.Resolve(pieces.block).string();
  // The order of the tests matters: operator[] on a const json must not be given a missing key, so
  // contains() comes first.
  if (!blockTemplate.is_object() || !blockTemplate.contains("components") ||
      !blockTemplate["components"].is_array())
    throw engine::AssetError(blockFile + ": the block template has no components");
  const json& components = blockTemplate["components"];
  // The override written for each block below is addressed to MineralManager by name, so a
  // template without that component is refused here, once, before any block is written.
  if (std::none_of(components.begin(), components.end(), [](const json& c) {
        return c.is_object() && c.contains("type") && c["type"] == "MineralManager";
      }))
    throw engine::AssetError(blockFile + ": the block template has no MineralManager");
  // The position written for each block replaces the template's own, so the template's height is
  // carried over by hand. Without a well-formed position of three entries with a numeric y, blocks
  // sit at y = 0.
  float blockY = 0.0f;
  if (blockTemplate.contains("position") && blockTemplate["position"].is_array() &&
      blockTemplate["position"].size() == 3 && blockTemplate["position"][1].is_number())
    blockY = blockTemplate["position"][1].get<float>();

  json minerals = json::array();
  // json has no reserve() of its own, hence the reference to the underlying array.
  minerals.get_ref<json::array_t&>().reserve(level.blocks.size());
  for (const LevelMap::Block& b : level.blocks) {
    engine::Vec3 p = level.CellCentre(b.column, b.row);
    p.y = blockY;
    minerals.push_back(
        {{"template", pieces.block},
         {"name", "Block " + std::to_string(b.column) + "," + std::to_string(b.row)},
         {"position", Position(p)},
         {"override", {{"MineralManager", {{"HitCountBeforeDestroy", b.durability}}}}}});
  }
  return minerals;
}

// Copies of one template at the cells' centres, as one node of positions.
json CopiesAt(const LevelMap& level, const std::vector<LevelMap::Cell>& cells,
              const std::string& piece) {
  // A flat list, x, y, z for one cell after another: two cells give six numbers. The order of the
  // cells is kept.
  json positions = json::array();
  positions.get_ref<json::array_t&>().reserve(cells.size() * 3);
  for (const LevelMap::Cell& c : cells) {
    const engine::Vec3 p = level.CellCentre(c.column, c.row);
    positions.push_back(p.x);
    positions.push_back(p.y);
    positions.push_back(p.z);
  }
  return {{"template", piece}, {"positions", std::move(positions)}};
}

json BuildWalls(const LevelMap& level, const LevelPieces& pieces) {
  json walls = json::array();
  // With no walls the container stays an empty array, rather than holding a node without
  // positions.
  if (!level.walls.empty()) walls.push_back(CopiesAt(level, level.walls, pieces.wall));
  return walls;
}

// The collider is one box under the whole map, 1 thick and centred at y = -0.5, so its top lies at
// y = 0, the height CellCentre gives. The grout plane is 0.02 below that, clear of the floor
// level. A map of 40 by 30 tiles gets a box of 40 x 1 x 30 and a grout scale of 4, 1, 3.
json BuildFloor(const LevelMap& level, const LevelPieces& pieces, int floorLayer) {
  const float w = static_cast<float>(level.width);
  const float h = static_cast<float>(level.height);
  json children = json::array();
  // The grout shows between the slightly smaller floor tiles: the faint grid.
  children.push_back({{"name", "Grout"},
                      {"position", json::array({0.0f, -0.02f, 0.0f})},
                      {"scale", json::array({w / 10.0f, 1.0f, h / 10.0f})},
                      {"components", json::array({{{"type", "MeshRenderer"},
                                                   {"mesh", "plane"},
                                                   {"castShadows", false},
                                                   {"sharedMaterial", pieces.grout}}})}});
  if (!level.floors.empty()) children.push_back(CopiesAt(level, level.floors, pieces.floor));
  return {{"name", "Floor"},
          {"layer", floorLayer},
          {"components", json::array({{{"type", "BoxCollider"},
                                       {"size", json::array({w, 1.0f, h})},
                                       {"center", json::array({0.0f, -0.5f, 0.0f})}}})},
          {"children", children}};
}

// One container per kind of map object, in a fixed order; kinds a marker names beyond these
// follow in the order they first appear.
json BuildMarkerContainers(const LevelMap& level) {
  // A vector of pairs rather than a map, to keep the order of insertion. The four fixed containers
  // are written even when no marker goes in them.
  std::vector<std::pair<std::string, json>> containers;
  for (const char* name : {"Pads", "Artifacts", "Doors", "Markers"})
    containers.emplace_back(name, json::array());
  // Finds a container by name or appends a new one. Appending may move the vector's elements, so
  // the returned reference holds only until the next call; the callers below push to it at once
  // and don't keep it.
  const auto containerOf = [&](const std::string& name) -> json& {
    for (auto& [n, children] : containers)
      if (n == name) return children;
    return containers.emplace_back(name, json::array()).second;
  };
  for (const LevelMap::Marker& m : level.markers) {
    // A marker that builds nothing still leaves a bare node, so its place can be found by name; an
    // unnamed one takes its kind as the name. Its yaw is not written.
    if (m.templatePath.empty()) {
      containerOf(m.container.empty() ? "Markers" : m.container)
          .push_back(
              {{"name", m.name.empty() ? m.kind : m.name}, {"position", Position(m.position)}});
      continue;
    }
    json node = {{"template", m.templatePath}, {"position", Position(m.position)}};
    // A yaw of zero is left out, so the node then says nothing about rotation.
    if (m.yaw != 0.0f) node["rotation"] = json::array({0.0f, m.yaw, 0.0f});
    containerOf(m.container.empty() ? "Markers" : m.container).push_back(std::move(node));
  }
  json out = json::array();
  for (auto& [name, children] : containers)
    out.push_back({{"name", name}, {"children", std::move(children)}});
  return out;
}

// A negative index means there is no such layer. It has to be caught here, since BuildTemplate
// shifts 1u by the result and a negative shift is undefined.
int LayerNamed(const engine::AssetDatabase& assets, const char* name) {
  const int layer = assets.settings().LayerByName(name);
  if (layer < 0)
    throw engine::AssetError((assets.root() / "project.json").string() + ": layers: no layer '" +
                             name + "', which the level's navigation surface needs");
  return layer;
}

}  // namespace

// Paths and layers are proved first, so a bad name is reported before any node is built. The path
// check is made here as well as in the loader, so it also holds for a direct call.
json LevelMapSource::BuildTemplate(const LevelMap& level, const LevelPieces& pieces,
                                   engine::AssetDatabase& assets) {
  CheckAssetPaths(level, assets.root());
  const int wallLayer = LayerNamed(assets, "Wall");
  const int mineralLayer = LayerNamed(assets, "Mineral");
  const int floorLayer = LayerNamed(assets, "Floor");

  // The layer mask has one bit per layer: were the three layers 8, 9 and 10, it would be 256 + 512
  // + 1024 = 1792. Blocks are part of it along with walls and floor.
  json children = json::array(
      {{{"name", "Minerals"}, {"children", BuildMinerals(level, pieces, assets)}},
       {{"name", "Walls"}, {"children", BuildWalls(level, pieces)}},
       BuildFloor(level, pieces, floorLayer),
       {{"name", "NavMeshSurface"},
        {"components", json::array({{{"type", "NavMeshSurface"},
                                     {"layerMask", (1u << wallLayer) | (1u << mineralLayer) |
                                                       (1u << floorLayer)}},
                                    {{"type", "NavMeshBakeOnStart"}}})}},
       {{"name", "PlayerStart"},
        {"position", Position(level.playerStart)},
        {"components", json::array({{{"type", "PlayerStartPoint"}}})}}});
  // The loop keeps the returned array alive until it ends, so its elements can be moved out
  // instead of copied.
  for (json& container : BuildMarkerContainers(level)) children.push_back(std::move(container));

  // Folder and extension are dropped: "maps/mine.tmj" gives the node name "Level mine".
  const std::string stem = std::filesystem::path(level.file).stem().string();
  return {{"name", "Level " + stem},
          {"components", json::array({BuildParameters(level)})},
          {"children", std::move(children)}};
}

void RegisterLevelMapSource(engine::AssetDatabase& assets) {
  // Maps saved as JSON (.tmj) or in the editor's own XML (.tmx) build the same level.
  for (const char* extension : {".tmj", ".tmx"}) {
    // The loader captures nothing and works on the database it is handed, so it doesn't depend on
    // the lifetime of `assets` here. Both extensions share it; the path it passes on is what tells
    // the formats apart.
    assets.RegisterTemplateSource(
        extension, [](engine::AssetDatabase& db, const std::string& path) {
          // The pieces come first because reading the map needs them. They are loaded anew for
          // each level built.
          const LevelPieces pieces = LevelPieces::Load(db);
          const LevelMap level = LevelMap::Load(db.Resolve(path).string(), pieces, db.root());
          // The same proof as check-level, in its order and words: a level that cannot be won,
          // or that starts the miner on a pad, is refused.
          LevelMapSource::CheckAssetPaths(level, db.root());
          const std::vector<std::string> problems = LevelChecks::Problems(level);
          if (!problems.empty()) {
            // All problems go into one error, a line each with the map file in front, so they can
            // be mended in one go. The first line gets no newline before it: two problems make two
            // lines.
            std::string text;
            for (const std::string& problem : problems)
              text += (text.empty() ? "" : "\n") + level.file + ": " + problem;
            throw engine::AssetError(text);
          }
          return LevelMapSource::BuildTemplate(level, pieces, db);
        });
  }
}

}  // namespace delve::game
