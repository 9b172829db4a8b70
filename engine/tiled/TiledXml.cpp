/*
 * Turns Tiled's XML into the JSON form that the JSON reader takes. MapToJson parses the text,
 * walks the whole tree once to bound its size, and only then builds values: attributes, tilesets
 * and, through the mutually recursive Layers and Layer, the layer tree. TilesetToJson shares
 * TilesetBody with the tilesets embedded in a map. A number or flag that cannot be converted is
 * passed on as its text, so later checks see what the document said. Errors raised here concern
 * malformed XML, a wrong root, too deep nesting or too many elements and tiles.
 */
#include "engine/tiled/TiledXml.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <pugixml.hpp>
#include <string_view>

#include "engine/tiled/TiledMapReader.h"

namespace delve::engine {
namespace {

using nlohmann::json;

// A number attribute as the JSON export would write it; text that is not a number stays text, so
// the JSON reader's checks report it ("must be an integer, got a string").
json Number(const char* text) {
  // On an empty string strtoll would stop at the terminator and give 0 without an error, so the
  // text is returned before it can turn into a number.
  if (*text == '\0') return text;
  char* end = nullptr;
  errno = 0;
  const long long i = std::strtoll(text, &end, 10);
  // Both tests are needed: "12px" leaves end on the p, and a value beyond 64 bits sets errno. "12"
  // becomes an integer; "1e3" stops at the e and goes on to strtod, which gives 1000.0.
  if (*end == '\0' && errno == 0) return i;
  end = nullptr;
  errno = 0;
  const double d = std::strtod(text, &end);
  // strtod also accepts "inf" and "nan", which a JSON number cannot express, so these stay text.
  if (*end == '\0' && errno == 0 && std::isfinite(d)) return d;
  return text;
}

json Flag(const char* text) {
  if (std::strcmp(text, "1") == 0 || std::strcmp(text, "true") == 0) return true;
  if (std::strcmp(text, "0") == 0 || std::strcmp(text, "false") == 0) return false;
  return text;
}

void CopyNumber(const pugi::xml_node& node, const char* attr, json& out,
                const char* key = nullptr) {
  if (const pugi::xml_attribute a = node.attribute(attr)) out[key ? key : attr] = Number(a.value());
}
void CopyString(const pugi::xml_node& node, const char* attr, json& out,
                const char* key = nullptr) {
  // An absent attribute adds no key at all. A given `key` renames the attribute, as where an
  // image's source becomes "image".
  if (const pugi::xml_attribute a = node.attribute(attr)) out[key ? key : attr] = a.value();
}
void CopyFlag(const pugi::xml_node& node, const char* attr, json& out) {
  if (const pugi::xml_attribute a = node.attribute(attr)) out[attr] = Flag(a.value());
}
// Tiled 1.9 writes "class" where 1.8 wrote "type"; both are kept under their own key.
void CopyClass(const pugi::xml_node& node, json& out) {
  CopyString(node, "type", out);
  CopyString(node, "class", out);
}

// The document being translated, for messages that point into it.
struct Source {
  const std::string& text;
  const std::string& file;

  [[noreturn]] void Fail(const pugi::xml_node& node, const std::string& problem) const {
    const ptrdiff_t offset = node.offset_debug();
    size_t line = 1;
    for (ptrdiff_t i = 0; i < offset && static_cast<size_t>(i) < text.size(); ++i)
      if (text[static_cast<size_t>(i)] == '\n') ++line;
    const std::string name = node.attribute("name").value();
    throw TiledError(file + ": line " + std::to_string(line) + ": <" + node.name() + ">" +
                     (name.empty() ? "" : " '" + name + "'") + ": " + problem);
  }
};

// The members of a class value become one plain object keyed by name. Their declared types only
// steer the conversion and are not kept, and a repeated name keeps the last value.
json PropertyValue(const Source& src, const pugi::xml_node& p, const std::string& type,
                   int depth = 0) {
  if (type == "class") {
    // The outermost class value has depth 0, so depths 0 to 63 pass and a class at 64 is refused
    // before it recurses.
    if (depth >= TiledMapReader::kMaxNesting)
      src.Fail(p, "class properties are nested deeper than " +
                      std::to_string(TiledMapReader::kMaxNesting) + " levels here");
    json members = json::object();
    for (const pugi::xml_node& m : p.child("properties").children("property")) {
      const std::string memberType = m.attribute("type") ? m.attribute("type").value() : "string";
      members[m.attribute("name").value()] = PropertyValue(src, m, memberType, depth + 1);
    }
    return members;
  }
  // A multi-line string is written as the element's text instead of a value attribute.
  const char* text = p.attribute("value") ? p.attribute("value").value() : p.text().get();
  if (type == "int" || type == "float" || type == "object") return Number(text);
  if (type == "bool") return Flag(text);
  return text;
}

void CopyProperties(const Source& src, const pugi::xml_node& node, json& out) {
  const pugi::xml_node props = node.child("properties");
  if (!props) return;
  json list = json::array();
  for (const pugi::xml_node& p : props.children("property")) {
    json prop;
    prop["name"] = p.attribute("name").value();
    const std::string type = p.attribute("type") ? p.attribute("type").value() : "string";
    prop["type"] = type;
    CopyString(p, "propertytype", prop);
    prop["value"] = PropertyValue(src, p, type);
    list.push_back(std::move(prop));
  }
  out["properties"] = std::move(list);
}

// Splits on commas and whitespace, a run of separators counting as one, so "5,,7" gives two
// entries. CountTiles splits CSV the same way to bound what is built here, so the two must change
// together.
json Gids(const char* text) {
  json gids = json::array();
  const char* p = text;
  while (*p) {
    while (*p == ',' || *p == ' ' || *p == '\n' || *p == '\r' || *p == '\t') ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != ',' && *p != ' ' && *p != '\n' && *p != '\r' && *p != '\t') ++p;
    const std::string token(start, p);
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(token.c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps the value, so "-1" would become a huge number if the
    // sign were not tested.
    if (*end == '\0' && errno == 0 && token[0] != '-')
      gids.push_back(v);
    else
      gids.push_back(token);  // refused by the reader as "not a GID"
  }
  return gids;
}

// CSV and tile elements both end as a plain array with no "encoding" key; any other encoding is
// passed on undecoded, with its compression. A layer without a data element arrives as a null
// node, which reads as no encoding and no tiles and gives an empty array.
void CopyTileData(const pugi::xml_node& data, json& layer) {
  if (data.child("chunk")) {
    layer["chunks"] = json::array();  // an infinite map's layer: refused by the reader
    return;
  }
  const std::string encoding = data.attribute("encoding").value();
  if (encoding == "csv") {
    layer["data"] = Gids(data.text().get());
  } else if (encoding.empty()) {
    // A tile element without a gid still adds an entry, 0 for an empty cell, because the place in
    // the array decides the cell.
    json gids = json::array();
    for (const pugi::xml_node& tile : data.children("tile"))
      gids.push_back(tile.attribute("gid") ? Number(tile.attribute("gid").value()) : json(0));
    layer["data"] = std::move(gids);
  } else {
    std::string text = data.text().get();
    // Line breaks and indentation around the encoded text are not part of it. Text that is all
    // whitespace gives npos, which would make substr throw, so it becomes an empty string instead.
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    layer["data"] = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    layer["encoding"] = encoding;
    CopyString(data, "compression", layer);
  }
}

json Object(const Source& src, const pugi::xml_node& o) {
  json obj;
  CopyNumber(o, "id", obj);
  obj["name"] = o.attribute("name").value();
  CopyClass(o, obj);
  for (const char* key : {"x", "y", "width", "height", "rotation", "gid"}) CopyNumber(o, key, obj);
  CopyFlag(o, "visible", obj);
  CopyString(o, "template", obj);
  if (o.child("point")) obj["point"] = true;
  if (o.child("ellipse")) obj["ellipse"] = true;
  CopyProperties(src, o, obj);
  return obj;
}

json Layers(const Source& src, const pugi::xml_node& parent, int depth);

json Layer(const Source& src, const pugi::xml_node& l, int depth) {
  json layer;
  const std::string kind = l.name();
  CopyNumber(l, "id", layer);
  layer["name"] = l.attribute("name").value();
  // Must come before the kind is written below: both use the "type" key, and a type attribute on
  // the element would otherwise replace "tilelayer" or "group".
  CopyClass(l, layer);
  CopyFlag(l, "visible", layer);
  for (const char* key : {"opacity", "offsetx", "offsety", "parallaxx", "parallaxy"})
    CopyNumber(l, key, layer);
  CopyProperties(src, l, layer);
  if (kind == "layer") {
    layer["type"] = "tilelayer";
    CopyNumber(l, "width", layer);
    CopyNumber(l, "height", layer);
    CopyTileData(l.child("data"), layer);
  } else if (kind == "objectgroup") {
    layer["type"] = "objectgroup";
    json objects = json::array();
    for (const pugi::xml_node& o : l.children("object")) objects.push_back(Object(src, o));
    layer["objects"] = std::move(objects);
  } else if (kind == "imagelayer") {
    layer["type"] = "imagelayer";
    CopyString(l.child("image"), "source", layer, "image");
  } else {
    layer["type"] = "group";
    // Depth grows by one per enclosing group, so a group inside 64 others is refused, which bounds
    // the recursion through Layers.
    if (depth >= TiledMapReader::kMaxNesting)
      src.Fail(l, "group layers are nested deeper than " +
                      std::to_string(TiledMapReader::kMaxNesting) + " levels here");
    layer["layers"] = Layers(src, l, depth + 1);
  }
  return layer;
}

// Keeps the four kinds in document order, mixed as they stand, because Tiled draws layers in that
// order. Other children, such as tilesets and properties, are skipped.
json Layers(const Source& src, const pugi::xml_node& parent, int depth) {
  json layers = json::array();
  for (const pugi::xml_node& child : parent.children()) {
    const std::string kind = child.name();
    if (kind == "layer" || kind == "objectgroup" || kind == "imagelayer" || kind == "group")
      layers.push_back(Layer(src, child, depth));
  }
  return layers;
}

json TilesetBody(const Source& src, const pugi::xml_node& t) {
  json ts;
  ts["type"] = "tileset";
  CopyString(t, "name", ts);
  for (const char* key : {"tilewidth", "tileheight", "tilecount", "columns", "margin", "spacing"})
    CopyNumber(t, key, ts);
  CopyString(t.child("image"), "source", ts, "image");
  CopyProperties(src, t, ts);
  json tiles = json::array();
  // Tiles are identified by their id, not by position: just those with an element here appear, and
  // the key is left out when there are none.
  for (const pugi::xml_node& tile : t.children("tile")) {
    json out;
    CopyNumber(tile, "id", out);
    CopyClass(tile, out);
    CopyProperties(src, tile, out);
    tiles.push_back(std::move(out));
  }
  if (!tiles.empty()) ts["tiles"] = std::move(tiles);
  return ts;
}

// The caller owns `doc` because the returned node is only a handle into it and is invalid once the
// document is gone.
pugi::xml_node Root(pugi::xml_document& doc, const std::string& text, const std::string& file,
                    const char* expected) {
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed) {
    size_t line = 1, column = 1;
    for (ptrdiff_t i = 0; i < parsed.offset && static_cast<size_t>(i) < text.size(); ++i) {
      if (text[static_cast<size_t>(i)] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    throw TiledError(file + ": line " + std::to_string(line) + ", column " +
                     std::to_string(column) + ": not valid XML: " + parsed.description());
  }
  const pugi::xml_node root = doc.document_element();
  if (std::strcmp(root.name(), expected) != 0)
    throw TiledError(file + ": is a <" + std::string(root.name()) + "> document, not a <" +
                     expected + ">");
  return root;
}

// Tiles written in a layer's data: CSV numbers, or <tile> elements.
size_t CountTiles(const pugi::xml_node& data) {
  const std::string_view encoding = data.attribute("encoding").value();
  if (encoding.empty())
    return static_cast<size_t>(
        std::distance(data.children("tile").begin(), data.children("tile").end()));
  if (encoding != "csv") return 0;  // base64: its size is checked before it is decoded
  size_t count = 0;
  bool inToken = false;
  for (const char* p = data.text().get(); *p; ++p) {
    const bool separator = *p == ',' || *p == ' ' || *p == '\n' || *p == '\r' || *p == '\t';
    if (!separator && !inToken) ++count;
    inToken = !separator;
  }
  return count;
}

// Before anything is turned into JSON values: every element counts, and each layer's tiles,
// which may be no more than the layer's size (the map's when the layer states none that fits).
// The walk is not recursive, so any depth of groups is counted.
class CountWalker : public pugi::xml_tree_walker {
 public:
  CountWalker(const pugi::xml_node& map, std::string file) : file_(std::move(file)) {
    // Without a usable map size the bound is the largest legal map, 256 x 256 = 65536 cells.
    mapCells_ = Cells(map, TiledMapReader::kMaxSide * TiledMapReader::kMaxSide);
  }
  bool for_each(pugi::xml_node& node) override {
    if (node.type() != pugi::node_element) return true;
    ++values_;
    if (std::strcmp(node.name(), "data") == 0 && std::strcmp(node.parent().name(), "layer") == 0) {
      const size_t expected = Cells(node.parent(), mapCells_);
      const size_t tiles = CountTiles(node);
      if (tiles > expected)
        throw TiledError(file_ + ": layer '" + node.parent().attribute("name").value() +
                         "': \"data\" has " + std::to_string(tiles) + " tiles, expected " +
                         std::to_string(expected));
      values_ += tiles;
    }
    if (values_ > TiledMapReader::kMaxValues)
      throw TiledError(file_ + ": holds more than " + std::to_string(TiledMapReader::kMaxValues) +
                       " elements and tiles; a map needs far fewer");
    return true;
  }

 private:
  // width x height of a node when both are whole numbers within the largest map, else `fallback`.
  static size_t Cells(const pugi::xml_node& node, size_t fallback) {
    // A missing attribute gives -1 and text that is no number gives 0, so both take the fallback.
    // The range test comes before the product is used: 20 x 10 gives 200, while 300 x 10 falls
    // back.
    const long long w = node.attribute("width").as_llong(-1);
    const long long h = node.attribute("height").as_llong(-1);
    if (w <= 0 || h <= 0 || w > TiledMapReader::kMaxSide || h > TiledMapReader::kMaxSide)
      return fallback;
    return static_cast<size_t>(w * h);
  }

  std::string file_;
  size_t mapCells_ = 0;
  size_t values_ = 0;
};

}  // namespace

json TiledXml::MapToJson(const std::string& text, const std::string& file) {
  pugi::xml_document doc;
  const pugi::xml_node m = Root(doc, text, file, "map");
  const Source src{text, file};
  CountWalker counter(m, file);
  // Runs before the first JSON value is made and throws from inside the walk, so an oversized
  // document costs no more than its parsed tree.
  doc.traverse(counter);
  json map;
  map["type"] = "map";
  CopyString(m, "orientation", map);
  CopyClass(m, map);
  for (const char* key : {"width", "height", "tilewidth", "tileheight"}) CopyNumber(m, key, map);
  CopyFlag(m, "infinite", map);
  CopyProperties(src, m, map);
  json tilesets = json::array();
  for (const pugi::xml_node& t : m.children("tileset")) {
    // An external tileset contributes only its firstgid and source; its file is not opened here.
    // An embedded one is translated in full and has no "source" key.
    json ts = t.attribute("source") ? json::object() : TilesetBody(src, t);
    CopyNumber(t, "firstgid", ts);
    CopyString(t, "source", ts);
    tilesets.push_back(std::move(ts));
  }
  map["tilesets"] = std::move(tilesets);
  map["layers"] = Layers(src, m, 0);
  return map;
}

json TiledXml::TilesetToJson(const std::string& text, const std::string& file) {
  pugi::xml_document doc;
  return TilesetBody(Source{text, file}, Root(doc, text, file, "tileset"));
}

}  // namespace delve::engine
