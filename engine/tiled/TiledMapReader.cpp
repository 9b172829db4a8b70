/*
 * Builds a TiledMap from Tiled's JSON or XML and throws a TiledError at the first problem, so a
 * caller does not get half a map. XML is first turned into JSON of the same shape, and both
 * formats then meet in FromJson. That reads the map's sizes, then its tilesets, sorts them, and
 * reads the layers last, because layer data is checked against both. A Where is handed down the
 * calls and gathers the path to the value being read, which starts each message. Size, nesting and
 * count limits are tested ahead of the costly work they bound.
 */
#include "engine/tiled/TiledMapReader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>

#include "engine/assets/AssetError.h"
#include "engine/assets/AssetPath.h"
#include "engine/assets/JsonParse.h"
#include "engine/tiled/TiledXml.h"

namespace delve::engine {
namespace {

using nlohmann::json;

// is_number is also true for integers, so the integer test has to come before it.
std::string TypeName(const json& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "a boolean";
  if (v.is_number_integer()) return "an integer";
  if (v.is_number()) return "a number";
  if (v.is_string()) return "a string";
  if (v.is_array()) return "an array";
  return "an object";
}

// What is being read, for messages: "file: layer 'ground': ".
class Where {
 public:
  explicit Where(std::string file) : prefix_(std::move(file) + ": ") {}
  // Returns an extended copy and leaves this one as it was, so one Where can serve many siblings,
  // such as the layers of a map.
  Where In(const std::string& what) const {
    Where inner = *this;
    inner.prefix_ += what + ": ";
    return inner;
  }
  // Does not return, so the code after a failed check may rely on what was checked, such as
  // dereferencing an iterator that was just compared with end().
  [[noreturn]] void Fail(const std::string& problem) const {
    std::string text = prefix_ + problem;
    throw TiledError(text);
  }

 private:
  std::string prefix_;
};

// Reads the whole file into memory, after comparing its size with the limit. A failed size query
// is not an error here: the open that follows reports a file that cannot be reached.
std::string ReadFile(const std::filesystem::path& file, const Where& where) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  if (!ec && size > TiledMapReader::kMaxFileBytes)
    where.Fail("the file is " + std::to_string(size) + " bytes; a map or tileset may be at most " +
               std::to_string(TiledMapReader::kMaxFileBytes) + " bytes (" +
               std::to_string(TiledMapReader::kMaxFileBytes >> 20) + " MiB)");
  std::ifstream in(file, std::ios::binary);
  if (!in) where.Fail("cannot open the file");
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Thrown from the parser's callback to stop a document with too much in it.
struct TooMuch {
  std::string problem;
};

// Counts what the parser has made so far and stops it at the first array of tile data longer
// than the largest layer, or once the document holds more values than any map needs: what a
// refused file costs is bounded by the limits, not by its size.
class ValueCounter {
 public:
  // Called by the parser for each event; returning true keeps the value. A container is counted
  // when it ends, as one value of whatever encloses it, and keys are not counted.
  bool operator()(int /*depth*/, json::parse_event_t event, json& parsed) {
    using Event = json::parse_event_t;
    switch (event) {
      case Event::key:
        // Remembers that the coming value belongs to a "data" key, so that an array starting next
        // is marked as tile data. Any other event clears the mark, which keeps it from reaching a
        // later array.
        dataNext_ = parsed.is_string() && parsed.get_ref<const std::string&>() == "data";
        return true;
      case Event::array_start:
        arrays_.push_back({dataNext_, 0});
        dataNext_ = false;
        return true;
      case Event::object_start:
        arrays_.push_back({false, -1});  // not an array: its members are not counted here
        dataNext_ = false;
        return true;
      case Event::array_end:
      case Event::object_end:
        // The container is popped before the counting below, so that it counts towards its parent
        // and not towards itself.
        if (!arrays_.empty()) arrays_.pop_back();
        break;
      case Event::value:
        break;
    }
    dataNext_ = false;
    if (++values_ > TiledMapReader::kMaxValues)
      throw TooMuch{"holds more than " + std::to_string(TiledMapReader::kMaxValues) +
                    " values; a map needs far fewer"};
    // Only elements directly inside a "data" array are counted. A count of -1 marks an object and
    // keeps its members out.
    if (!arrays_.empty() && arrays_.back().count >= 0 && arrays_.back().isData &&
        ++arrays_.back().count > kMaxLayerTiles)
      throw TooMuch{"a layer's \"data\" holds more than " + std::to_string(kMaxLayerTiles) +
                    " tiles (" + std::to_string(TiledMapReader::kMaxSide) + " x " +
                    std::to_string(TiledMapReader::kMaxSide) + ", the largest map)"};
    return true;
  }

 private:
  // Widened to 64 bits before multiplying, so the product is not computed in int.
  static constexpr int64_t kMaxLayerTiles =
      int64_t{TiledMapReader::kMaxSide} * TiledMapReader::kMaxSide;
  struct Open {
    bool isData;
    int64_t count;  // -1: an object
  };
  std::vector<Open> arrays_;
  size_t values_ = 0;
  bool dataNext_ = false;
};

json ParseJson(const std::string& text, const Where& where) {
  // Nesting is measured on the raw text, so a document that is too deep is refused before any
  // value is built.
  if (const size_t deep = JsonNestingPast(text); deep != std::string_view::npos)
    where.Fail(JsonLineAndColumn(text, deep) + ": arrays and objects nested deeper than " +
               std::to_string(kMaxJsonNesting) + " levels");
  try {
    ValueCounter counter;
    // std::ref makes the parser's copies of the callback share this one counter instead of each
    // carrying its own tally.
    return json::parse(text, std::ref(counter));
  } catch (const TooMuch& e) {
    where.Fail(e.problem);
  } catch (const json::parse_error& e) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string what = e.what();
    const size_t colon = what.find("]: ");
    if (colon != std::string::npos) what = what.substr(colon + 3);
    where.Fail("line " + std::to_string(line) + ", column " + std::to_string(column) +
               ": not valid JSON: " + what);
  } catch (const json::out_of_range&) {
    where.Fail("not valid JSON: a number is too large for a double");
  }
}

// The fallback stands in for an absent key only. A key that is present but null, or written as
// 3.0, is refused, because neither is stored as an integer.
int Int(const json& obj, const char* key, const Where& where, std::optional<int> fallback = {}) {
  const auto it = obj.find(key);
  if (it == obj.end()) {
    if (fallback) return *fallback;
    where.Fail(std::string("missing \"") + key + "\"");
  }
  if (!it->is_number_integer())
    where.Fail(std::string("\"") + key + "\" must be an integer, got " + TypeName(*it));
  const int64_t v = it->get<int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) where.Fail(std::string("\"") + key + "\" is out of range");
  return static_cast<int>(v);
}

// An absent key reads as 0, whole numbers are accepted as well as fractions, and null is refused.
float Float(const json& obj, const char* key, const Where& where) {
  const auto it = obj.find(key);
  if (it == obj.end()) return 0.0f;
  if (!it->is_number())
    where.Fail(std::string("\"") + key + "\" must be a number, got " + TypeName(*it));
  return it->get<float>();
}

// Absent, null and empty all come back as an empty string, so callers treat empty as not set and
// apply their own default.
std::string String(const json& obj, const char* key, const Where& where) {
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  if (!it->is_string())
    where.Fail(std::string("\"") + key + "\" must be a string, got " + TypeName(*it));
  return it->get<std::string>();
}

bool Bool(const json& obj, const char* key, const Where& where, bool fallback) {
  const auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  if (!it->is_boolean())
    where.Fail(std::string("\"") + key + "\" must be true or false, got " + TypeName(*it));
  return it->get<bool>();
}

// Tiled 1.9 renamed "type" to "class"; maps from either version are read.
std::string ClassOf(const json& obj, const Where& where) {
  std::string value = String(obj, "class", where);
  if (value.empty()) value = String(obj, "type", where);
  return value;
}

// Whether a class property's members hold classes more than `levels` deep. Stops at the limit, so
// it never recurses further than that whatever the value.
bool NestedDeeperThan(const json& value, int levels) {
  if (!value.is_object() && !value.is_array()) return false;
  // The value itself is the first level: {"a": {"b": 1}} is deeper than 1 but not deeper than 2.
  // An empty object or array counts as a level too.
  if (levels == 0) return true;
  for (const json& member : value)
    if (NestedDeeperThan(member, levels - 1)) return true;
  return false;
}

// Checks each value against its declared type, so later code can read prop.value as that type
// without testing it again. Order and repeated names are kept, and an absent list gives an empty
// result.
TiledProperties ReadProperties(const json& obj, const Where& where) {
  TiledProperties out;
  const auto it = obj.find("properties");
  if (it == obj.end()) return out;
  if (!it->is_array()) where.Fail("\"properties\" must be an array of {name, type, value}");
  for (size_t i = 0; i < it->size(); ++i) {
    const json& p = (*it)[i];
    if (!p.is_object()) where.Fail("property " + std::to_string(i) + " must be an object");
    TiledProperty prop;
    prop.name = String(p, "name", where);
    const Where here = where.In("property '" + prop.name + "'");
    // Reported with the outer Where and the index, since a prefix with an empty name would not
    // tell which property is meant.
    if (prop.name.empty()) where.Fail("property " + std::to_string(i) + " has no name");
    prop.type = String(p, "type", here);
    // A property without a type is a string, the same default as TiledProperty has.
    if (prop.type.empty()) prop.type = "string";
    // Only absence is caught here. A null value passes, then fails the type test below, since no
    // accepted type matches null.
    if (!p.contains("value")) here.Fail("has no value");
    const json& v = p["value"];
    bool ok = true;
    if (prop.type == "int" || prop.type == "object") {
      // An "object" property holds the id of another object, not a JSON object, so it is checked
      // like an int.
      ok = v.is_number_integer();
    } else if (prop.type == "float") {
      ok = v.is_number();
    } else if (prop.type == "bool") {
      ok = v.is_boolean();
    } else if (prop.type == "string" || prop.type == "file" || prop.type == "color") {
      ok = v.is_string();
    } else if (prop.type == "class") {
      ok = v.is_object();
      if (ok && NestedDeeperThan(v, TiledMapReader::kMaxNesting))
        here.Fail("class members nested deeper than " +
                  std::to_string(TiledMapReader::kMaxNesting) + " levels");
    } else {
      here.Fail("unknown property type '" + prop.type + "'");
    }
    if (!ok) here.Fail("a " + prop.type + " property holds " + TypeName(v));
    prop.value = v;
    out.items.push_back(std::move(prop));
  }
  return out;
}

// Whitespace is skipped, and after the first '=' only more padding or whitespace may follow. Any
// other character fails.
std::vector<uint8_t> DecodeBase64(const std::string& text, const Where& where) {
  std::array<int, 256> value{};
  // Characters outside the alphabet keep -1, which tells them apart from 'A', whose value is 0.
  value.fill(-1);
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) value[static_cast<uint8_t>(alphabet[i])] = i;
  std::vector<uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  uint32_t bits = 0;
  int count = 0;
  bool padding = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    const int v = value[static_cast<uint8_t>(c)];
    if (v < 0 || padding) where.Fail("\"data\" is not valid base64");
    // Bits already written out stay in the upper part of the word and are shifted away in time; at
    // most 12 of them are still pending.
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      // The cast keeps the low eight bits. For "TQ==", T is 19 and Q is 16, making 1232 with 12
      // bits pending; shifted right by 4 that is 77, the single byte 'M'. The 4 bits left over are
      // dropped.
      out.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  return out;
}

// Unpacks in one call into a buffer of exactly `expected` bytes, so a small input that expands
// enormously cannot use more memory than the layer's size allows. Output shorter than that is
// returned as it is, and the caller's tile count rejects it.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& in, size_t expected, const Where& where) {
  std::vector<uint8_t> out(expected);
  z_stream stream{};
  // 15 + 32: accept both zlib and gzip headers.
  if (inflateInit2(&stream, 15 + 32) != Z_OK) where.Fail("cannot start zlib");
  // zlib declares the input pointer as non-const, but inflate only reads through it.
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  const size_t produced = out.size() - stream.avail_out;
  // Released before the result is judged, because Fail throws and would otherwise leak zlib's
  // state.
  inflateEnd(&stream);
  // Z_STREAM_END means the whole stream fitted in the buffer. `expected` is in bytes, hence the
  // division by 4 for the message.
  if (result != Z_STREAM_END)
    where.Fail(result == Z_BUF_ERROR || result == Z_OK ? "compressed \"data\" holds more than " +
                                                             std::to_string(expected / 4) + " tiles"
                                                       : "compressed \"data\" is corrupt");
  out.resize(produced);
  return out;
}

// Fills out.gids from any of the accepted encodings. out.width and out.height must already be set
// and checked against the map, since they size the buffers and decide how many tiles are required.
void ReadTileData(const json& layer, TiledLayer& out, const Where& where) {
  if (layer.contains("chunks"))
    where.Fail("has chunks (an infinite map); untick Infinite in the map properties");
  if (!layer.contains("data")) where.Fail("missing \"data\"");
  const json& data = layer["data"];
  const size_t expected = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
  const std::string encoding = String(layer, "encoding", where);
  const std::string compression = String(layer, "compression", where);
  if (encoding.empty() || encoding == "csv") {
    if (!data.is_array())
      where.Fail("\"data\" must be an array of tile GIDs, got " + TypeName(data));
    out.gids.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
      const json& v = data[i];
      // nlohmann may hold a non-negative whole number in signed or unsigned form, so both are
      // accepted. The dump in the message replaces invalid UTF-8, which would otherwise throw an
      // exception of its own in place of the TiledError.
      if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<int64_t>() >= 0))
        where.Fail("tile " + std::to_string(i) + " of \"data\" is not a GID: " +
                   v.dump(-1, ' ', false, json::error_handler_t::replace));
      const uint64_t gid = v.get<uint64_t>();
      if (gid > 0xFFFFFFFFull)
        where.Fail("tile " + std::to_string(i) + " of \"data\" is too large");
      // The range was checked before the cast, so no high bits are lost unnoticed; then the flip
      // bits go, turning 0x80000005 into 5.
      out.gids.push_back(static_cast<uint32_t>(gid) & ~TiledMap::kFlipBits);
    }
  } else if (encoding == "base64") {
    if (!data.is_string()) where.Fail("base64 \"data\" must be a string, got " + TypeName(data));
    // Refuses oversized text before decoding it. A tile is 4 bytes, or about 5.3 base64
    // characters, so 6 per tile plus 64 leaves room for padding and line breaks: 100 tiles need
    // 536 characters and may use 664. Compressed text is not measured here, because Inflate bounds
    // its output.
    if (compression.empty() && data.get_ref<const std::string&>().size() > expected * 6 + 64)
      where.Fail("base64 \"data\" holds more than " + std::to_string(expected) + " tiles");
    std::vector<uint8_t> bytes = DecodeBase64(data.get<std::string>(), where);
    if (compression == "zlib" || compression == "gzip") {
      bytes = Inflate(bytes, expected * 4, where);
    } else if (compression == "zstd") {
      where.Fail(
          "zstd-compressed tile data is not supported; save the map with base64 "
          "(uncompressed, zlib or gzip) or CSV layer format");
    } else if (!compression.empty()) {
      where.Fail("unknown compression '" + compression + "'");
    }
    if (bytes.size() % 4 != 0) where.Fail("decoded \"data\" is not a whole number of GIDs");
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
      // GIDs are stored low byte first whatever the machine's own order: bytes 05 00 00 80 give
      // 0x80000005, which is GID 5 once the flip bits are masked off.
      const uint32_t gid =
          static_cast<uint32_t>(bytes[i]) | static_cast<uint32_t>(bytes[i + 1]) << 8 |
          static_cast<uint32_t>(bytes[i + 2]) << 16 | static_cast<uint32_t>(bytes[i + 3]) << 24;
      out.gids.push_back(gid & ~TiledMap::kFlipBits);
    }
  } else {
    where.Fail("unknown encoding '" + encoding + "'");
  }
  // The common check for all encodings. GidAt indexes by row and width without a bounds check, so
  // the grid has to be exactly full.
  if (out.gids.size() != expected)
    where.Fail("\"data\" has " + std::to_string(out.gids.size()) + " tiles, expected " +
               std::to_string(expected) + " (" + std::to_string(out.width) + " x " +
               std::to_string(out.height) + ")");
}

TiledObject ReadObject(const json& o, size_t index, const Where& layerWhere) {
  if (!o.is_object()) layerWhere.Fail("object " + std::to_string(index) + " must be an object");
  TiledObject obj;
  // Until the id is known, the index is the only way to name the object in a message; afterwards
  // the label uses the id and, if there is one, the name.
  obj.id = Int(o, "id", layerWhere.In("object at index " + std::to_string(index)), 0);
  obj.name = String(o, "name", layerWhere);
  std::string label = "object " + std::to_string(obj.id);
  if (!obj.name.empty()) label += " '" + obj.name + "'";
  const Where where = layerWhere.In(label);
  // An object made from a template stores only what differs from it, so reading it alone would
  // leave values out.
  if (o.contains("template"))
    where.Fail("uses the object template '" + String(o, "template", where) +
               "'; detach it (Tiled: Detach Template) before saving");
  obj.type = ClassOf(o, where);
  obj.x = Float(o, "x", where);
  obj.y = Float(o, "y", where);
  obj.width = Float(o, "width", where);
  obj.height = Float(o, "height", where);
  obj.rotation = Float(o, "rotation", where);
  obj.point = Bool(o, "point", where, false);
  obj.visible = Bool(o, "visible", where, true);
  if (o.contains("gid")) {
    // A gid that is not an integer becomes -1, so a wrong type and a wrong range share one error.
    const int64_t gid = o["gid"].is_number_integer() ? o["gid"].get<int64_t>() : -1;
    if (gid < 0 || gid > 0xFFFFFFFFll) where.Fail("\"gid\" is not a tile GID");
    obj.gid = static_cast<uint32_t>(gid) & ~TiledMap::kFlipBits;
  }
  obj.properties = ReadProperties(o, where);
  return obj;
}

// Appends to map.layers in file order, walking into groups as it meets them. The map's size and
// its sorted tilesets must be in place first, because tile layers are checked against both.
void ReadLayers(const json& list, const std::string& prefix, TiledMap& map, const Where& where,
                int depth = 0) {
  if (!list.is_array()) where.Fail("\"layers\" must be an array");
  for (size_t i = 0; i < list.size(); ++i) {
    const json& l = list[i];
    if (!l.is_object()) where.Fail("layer " + std::to_string(i) + " must be an object");
    TiledLayer layer;
    // The prefix carries the names of the enclosing groups, so "ground" inside "cave" becomes
    // "cave/ground", the name that FindLayer expects.
    layer.name = prefix + String(l, "name", where);
    layer.id = Int(l, "id", where, 0);
    const Where here = where.In("layer '" + layer.name + "'");
    layer.visible = Bool(l, "visible", here, true);
    layer.offsetX = Float(l, "offsetx", here);
    layer.offsetY = Float(l, "offsety", here);
    layer.properties = ReadProperties(l, here);
    const std::string type = String(l, "type", here);
    if (type == "tilelayer") {
      layer.kind = TiledLayer::Kind::kTiles;
      // A layer that names no size takes the map's; one that names a different size is refused
      // just below.
      layer.width = Int(l, "width", here, map.width);
      layer.height = Int(l, "height", here, map.height);
      if (layer.width != map.width || layer.height != map.height)
        here.Fail("is " + std::to_string(layer.width) + " x " + std::to_string(layer.height) +
                  " tiles, the map is " + std::to_string(map.width) + " x " +
                  std::to_string(map.height));
      ReadTileData(l, layer, here);
      // Once this loop has passed, ResolveGid gives a tile for each non-zero GID in the layer. In
      // a layer 10 wide, index 23 is reported as column 3, row 2.
      for (size_t t = 0; t < layer.gids.size(); ++t) {
        if (layer.gids[t] != 0 && !map.ResolveGid(layer.gids[t]))
          here.Fail("tile at column " + std::to_string(t % static_cast<size_t>(layer.width)) +
                    ", row " + std::to_string(t / static_cast<size_t>(layer.width)) + " has GID " +
                    std::to_string(layer.gids[t]) + ", which no tileset covers");
      }
    } else if (type == "objectgroup") {
      layer.kind = TiledLayer::Kind::kObjects;
      if (l.contains("objects")) {
        if (!l["objects"].is_array()) here.Fail("\"objects\" must be an array");
        for (size_t o = 0; o < l["objects"].size(); ++o)
          layer.objects.push_back(ReadObject(l["objects"][o], o, here));
      }
    } else if (type == "group") {
      // Tested before descending, which bounds the recursion. Top-level groups have depth 0, so
      // kMaxNesting groups may sit inside one another and the next one is refused.
      if (depth >= TiledMapReader::kMaxNesting)
        here.Fail("group layers are nested deeper than " +
                  std::to_string(TiledMapReader::kMaxNesting) + " levels here");
      if (l.contains("layers")) ReadLayers(l["layers"], layer.name + "/", map, where, depth + 1);
      // Skips the push below, so the group's children are in map.layers but the group itself is
      // not.
      continue;
    } else if (type == "imagelayer") {
      layer.kind = TiledLayer::Kind::kImage;
    } else {
      here.Fail("unknown layer type '" + type + "'");
    }
    map.layers.push_back(std::move(layer));
  }
}

// Fills in what embedded and external tilesets have in common. The caller sets firstGid, source
// and file, because those come from the map's entry and not from the tileset's body.
void ReadTilesetBody(const json& t, TiledTileset& ts, const Where& where) {
  if (!t.is_object()) where.Fail("a tileset must be an object");
  ts.name = String(t, "name", where);
  ts.tileCount = Int(t, "tilecount", where, 0);
  ts.columns = Int(t, "columns", where, 0);
  if (!t.contains("tiles")) return;
  if (!t["tiles"].is_array()) where.Fail("\"tiles\" must be an array");
  for (const json& tile : t["tiles"]) {
    if (!tile.is_object()) where.Fail("each of \"tiles\" must be an object");
    TiledTile out;
    out.id = Int(tile, "id", where);
    const Where here = where.In("tile " + std::to_string(out.id));
    // A tileCount of 0, which is also what an absent key gives, turns the upper bound off, just as
    // it does in ResolveGid.
    if (out.id < 0 || (ts.tileCount > 0 && out.id >= ts.tileCount))
      here.Fail("id is outside the tileset's " + std::to_string(ts.tileCount) + " tiles");
    out.type = ClassOf(tile, here);
    out.properties = ReadProperties(tile, here);
    ts.tiles.push_back(std::move(out));
  }
}

// A tileset's `source` is relative to the map, and goes through the asset resolver like every
// other path in an asset.
std::filesystem::path TilesetFile(const std::filesystem::path& map, const std::string& source,
                                  const std::filesystem::path& assetsRoot, const Where& where) {
  // Made absolute so that the map's folder and the root can be compared even when one was given
  // relative to the working directory.
  const std::filesystem::path mapDir = std::filesystem::absolute(map).parent_path();
  // Without an assets root, the map's own folder serves as the root.
  const std::filesystem::path root =
      std::filesystem::absolute(assetsRoot.empty() ? mapDir : assetsRoot).lexically_normal();
  try {
    // The result is dropped, so this call matters only when the resolver throws for an absolute
    // source.
    if (std::filesystem::path(source).is_absolute()) ResolveAssetPath(root, source);
    // Rewrites the source relative to the root, by text alone. With root /game/assets and a map in
    // /game/assets/maps, ../tiles/a.tsj becomes tiles/a.tsj. A source leading out of the root
    // comes out beginning with "..".
    const std::filesystem::path inside =
        (mapDir / source).lexically_normal().lexically_relative(root);
    // An empty result means the two paths share no common base, in which case the source goes to
    // the resolver as written.
    return ResolveAssetPath(root, inside.empty() ? source : inside.generic_string());
  } catch (const AssetError& e) {
    where.Fail("tileset source '" + source + "' is refused: " + e.what());
  }
}

}  // namespace

TiledMap TiledMapReader::Read(const std::filesystem::path& file,
                              const std::filesystem::path& assetsRoot) {
  const Where where(file.string());
  // Running out of memory is reported as a TiledError naming the map, so callers have one kind of
  // failure to handle for a map that cannot be read.
  try {
    const std::string text = ReadFile(file, where);
    // Only the exact extension .tmx selects XML; a file with any other name is parsed as JSON.
    if (file.extension() == ".tmx") {
      return FromJson(TiledXml::MapToJson(text, file.string()), file, assetsRoot);
    }
    return Parse(text, file, assetsRoot);
  } catch (const std::bad_alloc&) {
    where.Fail("ran out of memory while reading the map");
  }
}

TiledMap TiledMapReader::Parse(const std::string& text, const std::filesystem::path& file,
                               const std::filesystem::path& assetsRoot) {
  return FromJson(ParseJson(text, Where(file.string())), file, assetsRoot);
}

// Both formats end here. The order of the steps matters: sizes are checked before tile data is
// sized by them, and tilesets are sorted before layers resolve GIDs.
TiledMap TiledMapReader::FromJson(const json& root, const std::filesystem::path& file,
                                  const std::filesystem::path& assetsRoot) {
  const Where where(file.string());
  if (!root.is_object()) where.Fail("a map must be a JSON object");
  // A root without "type" is accepted, while one that names another kind, such as a tileset, is
  // refused.
  if (root.contains("type") && String(root, "type", where) != "map")
    where.Fail("is a '" + String(root, "type", where) + "', not a map");
  TiledMap map;
  map.file = file.string();
  map.orientation = String(root, "orientation", where);
  if (map.orientation.empty()) map.orientation = "orthogonal";
  if (Bool(root, "infinite", where, false))
    where.Fail("infinite maps are not supported; untick Infinite in the map properties");
  map.width = Int(root, "width", where);
  map.height = Int(root, "height", where);
  map.tileWidth = Int(root, "tilewidth", where);
  map.tileHeight = Int(root, "tileheight", where);
  if (map.width <= 0 || map.height <= 0) where.Fail("the map has no tiles (width or height is 0)");
  // Bounds width times height, and with it the buffers that ReadTileData and Inflate allocate for
  // a layer.
  if (map.width > kMaxSide || map.height > kMaxSide)
    where.Fail("the map is " + std::to_string(map.width) + " x " + std::to_string(map.height) +
               " tiles; at most " + std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide) +
               " is allowed");
  if (map.tileWidth <= 0 || map.tileHeight <= 0)
    where.Fail("tile width and height must be positive");
  map.properties = ReadProperties(root, where.In("map"));

  if (root.contains("tilesets")) {
    if (!root["tilesets"].is_array()) where.Fail("\"tilesets\" must be an array");
    for (const json& entry : root["tilesets"]) {
      if (!entry.is_object()) where.Fail("each tileset must be an object");
      TiledTileset ts;
      // Comes from the map's entry even for an external tileset, since the same tileset file can
      // start at a different GID in each map.
      ts.firstGid = Int(entry, "firstgid", where);
      if (ts.firstGid < 1) where.Fail("a tileset's firstgid must be at least 1");
      ts.source = String(entry, "source", where);
      // A non-empty source means the tileset is in its own file; otherwise the entry itself holds
      // the body.
      if (!ts.source.empty()) {
        const std::filesystem::path tsFile = TilesetFile(file, ts.source, assetsRoot, where);
        // Problems inside an external tileset are reported under that file's name and not under
        // the map's.
        const Where tsWhere(tsFile.string());
        ts.file = tsFile.string();
        const bool xml = tsFile.extension() == ".tsx";
        std::error_code ec;
        // The error code overload does not throw, so a missing file and a failed query both end in
        // this message, which names the map because the source is written there.
        if (!std::filesystem::is_regular_file(tsFile, ec))
          where.Fail("cannot open the tileset '" + ts.source + "' (" + tsFile.string() + ")");
        const std::string tsText = ReadFile(tsFile, tsWhere);
        ReadTilesetBody(
            xml ? TiledXml::TilesetToJson(tsText, tsFile.string()) : ParseJson(tsText, tsWhere), ts,
            tsWhere);
      } else {
        ReadTilesetBody(entry, ts, where.In("tileset '" + String(entry, "name", where) + "'"));
      }
      map.tilesets.push_back(std::move(ts));
    }
    // ResolveGid keeps the last tileset that starts at or below a GID, so an unsorted list would
    // give it the wrong owner.
    std::sort(map.tilesets.begin(), map.tilesets.end(),
              [](const TiledTileset& a, const TiledTileset& b) { return a.firstGid < b.firstGid; });
  }
  // Comes last, when sizes and tilesets are complete. A map without "layers" is returned with
  // none.
  if (root.contains("layers")) ReadLayers(root["layers"], "", map, where);
  return map;
}

}  // namespace delve::engine
