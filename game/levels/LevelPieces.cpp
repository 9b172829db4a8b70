/*
 * Reads the JSON pieces asset into a LevelPieces value and validates it on the way. Load parses
 * the asset, checks that the root is an object and hands it to a Reader, whose helpers fetch one
 * top-level entry at a time and throw an AssetError made of the file, the entry's JSON path and
 * the problem. The first bad entry therefore ends the load, and no half-filled LevelPieces reaches
 * the caller. Unknown extra entries are ignored.
 */
#include "game/levels/LevelPieces.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"

namespace delve::game {
namespace {

using nlohmann::json;

// Holds references to the parsed root and the database, so it must not outlive the locals of Load.
struct Reader {
  std::string file;
  const json& root;
  const engine::AssetDatabase& assets;

  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw engine::AssetError(file + ": " + where + ": " + what);
  }
  // An asset path; `mustExist` for the pieces every level uses: one that names a missing file is
  // this file's fault, not that of the map being loaded.
  std::string Path(const json& value, const std::string& where, bool mustExist = true) const {
    if (!value.is_string() || value.get<std::string>().empty())
      Fail(where, "expected an asset path, got " + value.dump());
    const std::string path = value.get<std::string>();
    if (!mustExist) return path;
    std::filesystem::path resolved;
    try {
      resolved = assets.Resolve(path);
    } catch (const engine::AssetError& e) {
      // Caught and thrown again so that the message starts with the pieces file and the entry, not
      // just the bad path.
      Fail(where, e.what());
    }
    // With an error code a failed file query counts as "not a file" and ends in Fail, instead of
    // escaping as a filesystem_error.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(resolved, ec))
      Fail(where, "no asset '" + path + "' under " + assets.root().string());
    return path;
  }
  const json& Member(const char* name, bool (json::*isKind)() const, const char* expected) const {
    // The order matters: operator[] on a const json must not be given an absent key, so contains
    // is asked first.
    if (!root.contains(name) || !(root[name].*isKind)()) Fail(std::string("/") + name, expected);
    return root[name];
  }
  std::string PathMember(const char* name) const {
    return Path(Member(name, &json::is_string, "expected an asset path"), std::string("/") + name);
  }
  // "/name/i", appended piece by piece: GCC 12 at -O3 misreads `"/" + std::string(...)` as an
  // overlapping copy (-Wrestrict).
  static std::string ItemPath(const char* name, size_t i) {
    std::string path = "/";
    path += name;
    path += '/';
    path += std::to_string(i);
    return path;
  }
  std::vector<std::string> PathList(const char* name) const {
    const json& list = Member(name, &json::is_array, "expected a list of asset paths");
    if (list.empty()) Fail(std::string("/") + name, "is empty");
    std::vector<std::string> out;
    for (size_t i = 0; i < list.size(); ++i) out.push_back(Path(list[i], ItemPath(name, i)));
    return out;
  }
  std::vector<LevelPieces::Choice> Choices(const char* name) const {
    const json& list = Member(name, &json::is_array, "expected a list of {kind, template}");
    if (list.empty()) Fail(std::string("/") + name, "is empty");
    std::vector<LevelPieces::Choice> out;
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string where = ItemPath(name, i);
      const json& entry = list[i];
      if (!entry.is_object() || !entry.contains("kind") || !entry["kind"].is_string() ||
          entry["kind"].get<std::string>().empty() || !entry.contains("template"))
        Fail(where, "expected {\"kind\": name, \"template\": asset path}");
      // Checked when a map asks for it (LevelMapSource::CheckAssetPaths), against this file.
      LevelPieces::Choice choice{entry["kind"].get<std::string>(),
                                 Path(entry["template"], where + "/template", false),
                                 file + ": " + where + "/template"};
      // Kinds must be unique within one list, so a lookup by kind has a single answer. If entries
      // 0 and 2 of "pads" share a kind, the error names /pads/2, the later one.
      for (const LevelPieces::Choice& earlier : out)
        if (earlier.kind == choice.kind) Fail(where, "kind '" + choice.kind + "' is listed twice");
      out.push_back(std::move(choice));
    }
    return out;
  }
};

}  // namespace

LevelPieces LevelPieces::Load(const engine::AssetDatabase& assets) {
  const json root = assets.LoadJson(kAsset);
  // The resolved path, not kAsset, becomes the file name, so messages show which file on disk was
  // read.
  const Reader in{assets.Resolve(kAsset).string(), root, assets};
  if (!root.is_object()) in.Fail("/", "expected an object");
  LevelPieces pieces;
  pieces.file = in.file;
  pieces.block = in.PathMember("block");
  pieces.wall = in.PathMember("wall");
  pieces.floor = in.PathMember("floor");
  pieces.grout = in.PathMember("grout");
  pieces.defaultGems = in.PathList("defaultGems");
  pieces.defaultColourRows = in.PathList("defaultColourRows");
  pieces.pads = in.Choices("pads");
  pieces.artifacts = in.Choices("artifacts");
  pieces.doors = in.Choices("doors");
  pieces.pickups = in.Choices("pickups");
  pieces.props = in.Choices("props");
  return pieces;
}

}  // namespace delve::game
