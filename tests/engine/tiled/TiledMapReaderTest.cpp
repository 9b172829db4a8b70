/*
 * Drives TiledMapReader::Read with maps written to a temporary folder and checks either the parsed
 * TiledMap or the text of the TiledError it throws. One valid JSON map is the base: the reading
 * tests use it as it is or swap its tile data for base64, and the error cases apply a small edit
 * to it. That map refers to an external tileset, so the tileset file has to be on disk before Read
 * is called. The nesting test builds XML and JSON text by repetition instead, one level to a line,
 * so the line number in a message tells how deep the reader got.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "engine/tiled/TiledMapReader.h"
#include "tests/support/TempDir.h"

namespace delve::engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class TiledReaderTest : public ::testing::Test {
 protected:
  // The stream is a temporary that is destroyed at the end of its statement, so the text is
  // flushed and the file closed before the path is returned and handed to Read. Writing the same
  // name again replaces the old content, which the case loops rely on.
  fs::path Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return dir / name;
  }

  // A 3 x 2 map: an embedded tileset (tiles 1..4) and an external one (from GID 10).
  static json Map() {
    // Built anew on each call, so a test may edit its copy without touching another's. The tile
    // data runs row by row: index 4 is column 1, row 1. A tileset maps a GID to a local tile id by
    // subtracting "firstgid", so GID 3 is tile 2 of the embedded set, the wall, and GID 11 is tile
    // 1 of the external one.
    return {{"type", "map"},
            {"orientation", "orthogonal"},
            {"width", 3},
            {"height", 2},
            {"tilewidth", 16},
            {"tileheight", 16},
            {"properties",
             {{{"name", "level"}, {"type", "int"}, {"value", 3}},
              {{"name", "title"}, {"value", "Deep"}}}},
            {"tilesets",
             {{{"firstgid", 1},
               {"name", "rock"},
               {"tilecount", 4},
               {"tiles",
                {{{"id", 2}, {"type", "wall"}},
                 {{"id", 3},
                  {"class", "block"},
                  {"properties", {{{"name", "hp"}, {"type", "int"}, {"value", 2}}}}}}}},
              {{"firstgid", 10}, {"source", "more.tsj"}}}},
            {"layers",
             {{{"id", 1},
               {"name", "ground"},
               {"type", "tilelayer"},
               {"width", 3},
               {"height", 2},
               // GID 3 flipped horizontally and diagonally, GID 11 flipped vertically.
               {"data", {1, 0x80000003u | 0x20000000u, 4, 0, 10, 0x40000000u | 11u}}},
              {{"id", 2},
               {"name", "things"},
               {"type", "group"},
               {"layers",
                {{{"id", 3},
                  {"name", "marks"},
                  {"type", "objectgroup"},
                  {"objects",
                   {{{"id", 7},
                     {"name", "start"},
                     {"type", "spawn"},
                     {"x", 8},
                     {"y", 24},
                     {"point", true}},
                    {{"id", 8},
                     {"name", "exit"},
                     {"class", "door"},
                     {"x", 32},
                     {"y", 0},
                     {"width", 16},
                     {"height", 32},
                     {"properties",
                      {{{"name", "locked"}, {"type", "bool"}, {"value", true}}}}}}}}}}}}}};
  }
  // Supplies the file that the second tileset entry of Map() names. With a tile count of 2 and a
  // first GID of 10 it covers GIDs 10 and 11; only local tile 1 has an entry of its own.
  void WriteTileset() {
    Write("more.tsj", json({{"type", "tileset"},
                            {"name", "more"},
                            {"tilecount", 2},
                            {"tiles", {{{"id", 1}, {"type", "floor"}}}}})
                          .dump());
  }
  // Has to stay above dir: members are initialised in declaration order, and dir takes its value
  // from this one.
  delve::test_support::TempDir temp_{"tiled"};
  std::filesystem::path dir = temp_.path();
};

TEST_F(TiledReaderTest, ReadsSizesLayersTilesetsObjectsAndProperties) {
  WriteTileset();
  const TiledMap map = TiledMapReader::Read(Write("a.tmj", Map().dump()));
  EXPECT_EQ(map.width, 3);
  EXPECT_EQ(map.height, 2);
  EXPECT_EQ(map.tileWidth, 16);
  ASSERT_EQ(map.properties.items.size(), 2u);
  // The value is kept as a JSON value, so it compares directly with a number, a string or a bool.
  EXPECT_EQ(map.properties.Find("level")->value, 3);
  // Map() leaves "type" out of this property, and the reader fills in "string".
  EXPECT_EQ(map.properties.Find("title")->type, "string");
  // The group does not count as a layer of its own. Its child is lifted into the flat list, which
  // leaves "ground" and "things/marks".
  ASSERT_EQ(map.layers.size(), 2u);
  const TiledLayer& ground = map.layers[0];
  EXPECT_EQ(ground.gids, (std::vector<uint32_t>{1, 3, 4, 0, 10, 11})) << "flip bits masked off";
  // Column 1, row 0 is the cell stored with two flip bits. It resolves only because the masked
  // value 3 is looked up; 3 - 1 gives local tile 2.
  EXPECT_EQ(map.ResolveGid(ground.GidAt(1, 0))->tile->type, "wall");
  EXPECT_EQ(map.ResolveGid(4)->tile->type, "block") << "Tiled 1.9 'class'";
  EXPECT_EQ(map.ResolveGid(4)->tile->properties.Find("hp")->value, 2);
  // GID 1 is inside the embedded tileset, so it resolves, but local tile 0 has no entry in "tiles"
  // and its tile pointer is null. Callers have to check for that separately from an unresolved
  // GID.
  EXPECT_EQ(map.ResolveGid(1)->tile, nullptr);
  EXPECT_EQ(map.ResolveGid(11)->tileset->name, "more");
  EXPECT_EQ(map.ResolveGid(11)->tile->type, "floor");
  // 12 - 10 is local tile 2, one past the last valid id of a tileset with two tiles.
  EXPECT_FALSE(map.ResolveGid(12)) << "past the external tileset's two tiles";

  // Layers inside groups are found by their path, with the group names joined by slashes.
  const TiledLayer* marks = map.FindLayer("things/marks");
  ASSERT_NE(marks, nullptr);
  ASSERT_EQ(marks->objects.size(), 2u);
  EXPECT_EQ(marks->objects[0].type, "spawn");
  EXPECT_TRUE(marks->objects[0].point);
  EXPECT_FLOAT_EQ(marks->objects[0].y, 24);
  EXPECT_EQ(marks->objects[1].type, "door");
  EXPECT_FLOAT_EQ(marks->objects[1].height, 32);
  EXPECT_EQ(marks->objects[1].properties.Find("locked")->value, true);
}

// Encodes three bytes at a time as four 6-bit characters. A short last group is filled with zero
// bits and padded with '=': the single byte 1 gives n = 0x010000, then indexes 0 and 16, so the
// text is "AQ==".
std::string Base64(const std::vector<uint8_t>& bytes) {
  const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t n = static_cast<uint32_t>(bytes[i]) << 16 |
                       (i + 1 < bytes.size() ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0) |
                       (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    // The shift binds tighter than the mask, so this takes the top six of the 24 bits.
    out += a[n >> 18 & 63];
    out += a[n >> 12 & 63];
    // The third character carries bits of the second byte and the fourth those of the third, so
    // each turns into padding when its byte does not exist.
    out += i + 1 < bytes.size() ? a[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? a[n & 63] : '=';
  }
  return out;
}

// Packs the input in a single deflate call and returns just the bytes produced. The flag changes
// only the wrapper around the compressed data, not the compression settings.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& in, bool gzip) {
  // Zeroed so that the allocator fields are null, which makes zlib use its own default allocation
  // functions.
  z_stream s{};
  // A window size of 15 asks for a zlib header and trailer; adding 16, hence 31, asks for gzip
  // ones.
  deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
  // The bound depends on the stream's settings, so it is taken after initialisation. A buffer of
  // this size lets one call with Z_FINISH complete without a loop.
  std::vector<uint8_t> out(deflateBound(&s, static_cast<uLong>(in.size())));
  // next_in is a non-const pointer in zlib's default declaration, though deflate only reads
  // through it.
  s.next_in = const_cast<Bytef*>(in.data());
  s.avail_in = static_cast<uInt>(in.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  // deflateBound is an upper limit, so the unused tail is cut off; otherwise it would be encoded
  // along with the real data.
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

TEST_F(TiledReaderTest, Base64LayersPlainZlibAndGzip) {
  WriteTileset();
  const std::vector<uint32_t> gids = {1, 2, 0x80000004u, 0, 10, 3};
  std::vector<uint8_t> bytes;
  // Base64 tile data holds each GID as four bytes, lowest first, whatever the byte order of the
  // machine. 0x80000004 is written as 04 00 00 80, so the flip bit sits in the last byte.
  for (uint32_t g : gids)
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(g >> (8 * b)));
  for (const char* compression : {"", "zlib", "gzip"}) {
    SCOPED_TRACE(compression);
    json map = Map();
    // A reference into map, so the edits below change the document that is dumped. The array of
    // numbers under "data" is replaced by one string.
    json& layer = map["layers"][0];
    layer["encoding"] = "base64";
    layer["compression"] = compression;
    const std::string c = compression;
    // When no compression is named the raw bytes are encoded directly. Otherwise they are
    // compressed first and then encoded, so the reader has to undo the two steps in the opposite
    // order.
    layer["data"] = Base64(c.empty() ? bytes : Compress(bytes, c == "gzip"));
    const TiledMap read = TiledMapReader::Read(Write("b.tmj", map.dump()));
    // The third GID loses its flip bit and comes back as 4, just as in the array form.
    EXPECT_EQ(read.layers[0].gids, (std::vector<uint32_t>{1, 2, 4, 0, 10, 3}));
  }
}

TEST_F(TiledReaderTest, ErrorsNameTheFileAndWhatIsWrong) {
  // Each case edits a fresh valid map and lists pieces of text that must all occur in the message.
  // The pieces run from the outer place to the inner one, such as layer, object, property, so a
  // message that loses its context fails even if the reason is right. Indexes count from 0:
  // data[2] is reported as column 2, row 0, and erasing one of six tiles gives "5 tiles, expected
  // 6".
  const struct {
    const char* what;
    std::function<void(json&)> edit;
    std::vector<std::string> expected;
  } cases[] = {
      {"short layer",
       [](json& m) { m["layers"][0]["data"].erase(0); },
       {"layer 'ground'", "\"data\" has 5 tiles, expected 6 (3 x 2)"}},
      {"uncovered GID",
       [](json& m) { m["layers"][0]["data"][2] = 77; },
       {"layer 'ground'", "column 2, row 0 has GID 77, which no tileset covers"}},
      {"zstd",
       [](json& m) {
         m["layers"][0]["encoding"] = "base64";
         m["layers"][0]["compression"] = "zstd";
         // Well-formed base64, so the complaint has to be about the compression and not about the
         // encoding.
         m["layers"][0]["data"] = "AAAA";
       },
       {"layer 'ground'", "zstd-compressed tile data is not supported"}},
      {"corrupt zlib",
       [](json& m) {
         m["layers"][0]["encoding"] = "base64";
         m["layers"][0]["compression"] = "zlib";
         // Passes the base64 step, so the failure comes from unpacking: the decoded bytes are not
         // a zlib stream.
         m["layers"][0]["data"] = "AAAAAAAA";
       },
       {"layer 'ground'", "compressed \"data\" is corrupt"}},
      {"bad base64",
       [](json& m) {
         m["layers"][0]["encoding"] = "base64";
         // The exclamation mark is not in the base64 alphabet. No compression is set, so the
         // decoding step is the only one that can object.
         m["layers"][0]["data"] = "!!";
       },
       {"layer 'ground'", "not valid base64"}},
      {"object property",
       [](json& m) { m["layers"][1]["layers"][0]["objects"][1]["properties"][0]["value"] = "yes"; },
       {"layer 'things/marks'", "object 8 'exit'", "property 'locked'",
        "a bool property holds a string"}},
      {"object template",
       [](json& m) { m["layers"][1]["layers"][0]["objects"][0]["template"] = "start.tj"; },
       {"object 7 'start'", "object template 'start.tj'"}},
      {"tile property",
       [](json& m) { m["tilesets"][0]["tiles"][1]["properties"][0]["type"] = "vector"; },
       {"tileset 'rock'", "tile 3", "unknown property type 'vector'"}},
      {"missing tileset",
       [](json& m) { m["tilesets"][1]["source"] = "gone.tsj"; },
       {"cannot open the tileset 'gone.tsj'"}},
      {"missing xml tileset",
       [](json& m) { m["tilesets"][1]["source"] = "more.tsx"; },
       {"cannot open the tileset 'more.tsx'"}},
      {"absolute tileset",
       [](json& m) { m["tilesets"][1]["source"] = "/etc/passwd"; },
       {"tileset source '/etc/passwd' is refused", "must be a relative path"}},
      {"tileset outside",
       [](json& m) { m["tilesets"][1]["source"] = "../../../etc/passwd"; },
       {"tileset source '../../../etc/passwd' is refused", "leaves the assets folder"}},
      {"huge size",
       [](json& m) {
         // The layers keep their 3 x 2 size, yet the expected message speaks of the map, so the
         // limit on the map's size is reported ahead of the mismatch between map and layer.
         m["width"] = 100000;
         m["height"] = 100000;
       },
       {"the map is 100000 x 100000 tiles; at most 256 x 256"}},
      {"infinite", [](json& m) { m["infinite"] = true; }, {"infinite maps are not supported"}},
      {"no width", [](json& m) { m.erase("width"); }, {"missing \"width\""}},
      {"layer size",
       [](json& m) { m["layers"][0]["width"] = 2; },
       {"layer 'ground'", "is 2 x 2 tiles, the map is 3 x 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Keeps the external tileset readable in each case, so that its absence cannot hide the error
    // under test.
    WriteTileset();
    json map = Map();
    c.edit(map);
    const fs::path file = Write("bad.tmj", map.dump());
    try {
      TiledMapReader::Read(file);
      // Reached only when Read returns. An exception of another type is not caught here and fails
      // the test through GoogleTest itself.
      ADD_FAILURE() << "read a bad map";
    } catch (const TiledError& e) {
      const std::string message = e.what();
      // rfind with start position 0 can match only at the beginning, so this tests for a prefix:
      // the message has to open with the path of the map.
      EXPECT_EQ(message.rfind(file.string() + ": ", 0), 0u) << message;
      for (const std::string& part : c.expected)
        EXPECT_NE(message.find(part), std::string::npos) << message;
    }
  }
  // A broken external tileset names its own file; broken JSON gives line and column.
  Write("more.tsj", "{\"name\": \"more\",\n \"tiles\": [{\"id\": \"one\"}]}");
  try {
    TiledMapReader::Read(Write("c.tmj", Map().dump()));
    ADD_FAILURE();
  } catch (const TiledError& e) {
    // The map itself is valid here, so the prefix must be the tileset's path and not that of
    // c.tmj.
    EXPECT_EQ(std::string(e.what()).rfind((dir / "more.tsj").string() + ": ", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find("\"id\" must be an integer"), std::string::npos)
        << e.what();
  }
  try {
    TiledMapReader::Read(Write("d.tmj", "{\n  \"width\": 3,\n  oops\n}"));
    ADD_FAILURE();
  } catch (const TiledError& e) {
    // The stray word stands on the third line of the text. Only the line is fixed; the column is
    // left open.
    EXPECT_NE(std::string(e.what()).find("d.tmj: line 3, column"), std::string::npos) << e.what();
  }
  // A file one byte over the limit says its own size, not the limit's.
  fs::resize_file(Write("big.tmj", ""), TiledMapReader::kMaxFileBytes + 1);
  // The file was created empty and then grown, so it has the size but no map content. The limit is
  // 32 x 1024 x 1024 = 33554432 bytes, and the message must show one more than that.
  try {
    TiledMapReader::Read(dir / "big.tmj");
    ADD_FAILURE();
  } catch (const TiledError& e) {
    EXPECT_NE(std::string(e.what()).find("big.tmj: the file is 33554433 bytes; a map or tileset "
                                         "may be at most 33554432 bytes (32 MiB)"),
              std::string::npos)
        << e.what();
  }
}

// Maps whose groups or class properties nest `levels` deep, one level a line, in either format.
std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}
std::string XmlGroups(int levels) {
  return "<map width=\"1\" height=\"1\" tilewidth=\"16\" tileheight=\"16\">\n" +
         Repeat("<group name=\"g\">\n", levels) + "<objectgroup name=\"o\"/>" +
         Repeat("</group>", levels) + "</map>";
}
// Lines count as in XmlGroups: property number n opens on line n + 1. Each one is a class whose
// only member is the next, down to an int named "v".
std::string XmlClasses(int levels) {
  return "<map width=\"1\" height=\"1\" tilewidth=\"16\" tileheight=\"16\"><properties>\n" +
         Repeat("<property name=\"c\" type=\"class\"><properties>\n", levels) +
         "<property name=\"v\" type=\"int\" value=\"1\"/>" +
         Repeat("</properties></property>", levels) + "</properties></map>";
}
// Leaves the outer object open; the two builders below append one more key and the closing brace.
const char* const kJsonMapHead = R"({"type":"map","width":1,"height":1,"tilewidth":16,)"
                                 R"("tileheight":16,)";
std::string JsonGroups(int levels) {
  return kJsonMapHead + std::string("\"layers\":") +
         Repeat("[{\"type\":\"group\",\"name\":\"g\",\"layers\":\n", levels) +
         R"([{"type":"objectgroup","name":"o"}])" + Repeat("}]", levels) + "}";
}
// Here a level adds a single object. The map, the property array and the property itself come
// first, so level n is at depth 3 + n and on line n.
std::string JsonClasses(int levels) {
  return kJsonMapHead + std::string(R"("properties":[{"name":"c","type":"class","value":)") +
         Repeat("{\"c\":\n", levels) + "1" + Repeat("}", levels) + "}]}";
}

// Nesting is capped, so a hostile map is refused where it goes too deep instead of exhausting the
// stack; maps as deep as the cap still read.
TEST_F(TiledReaderTest, DeepNestingIsRefusedWithTheFileAndPlace) {
  const struct {
    const char* what;
    const char* name;
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {"10,000 xml groups",
       "g.tmx",
       XmlGroups(10000),
       {": line 66: <group> 'g': group layers are nested deeper than 64 levels"}},
      {"25,000 xml class properties",
       "c.tmx",
       XmlClasses(25000),
       {": line 66: <property> 'c': class properties are nested deeper than 64 levels"}},
      {"10,000 json groups",
       "g.tmj",
       JsonGroups(10000),
       {": line 128, column", "arrays and objects nested deeper than 256 levels"}},
      {"25,000 json class properties",
       "c.tmj",
       JsonClasses(25000),
       {": line 254, column", "arrays and objects nested deeper than 256 levels"}},
      {"100 json groups",
       "g100.tmj",
       JsonGroups(100),
       {"layer '" + Repeat("g/", 64) + "g': group layers are nested deeper than 64 levels"}},
      {"100 json class levels",
       "c100.tmj",
       JsonClasses(100),
       {"map: property 'c': class members nested deeper than 64 levels"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = Write(c.name, c.text);
    try {
      TiledMapReader::Read(file);
      ADD_FAILURE() << "read a map nested too deep";
    } catch (const TiledError& e) {
      const std::string message = e.what();
      // The output is cut at 300 characters because a message may repeat the path of nested
      // groups.
      EXPECT_EQ(message.rfind(file.string() + ": ", 0), 0u) << message.substr(0, 300);
      for (const std::string& part : c.expected)
        EXPECT_NE(message.find(part), std::string::npos) << message.substr(0, 300);
    }
  }
  // Exactly 64 levels must still read in both formats, which together with the cases above fixes
  // the limit from both sides.
  for (const auto& [name, groups, classes] :
       {std::tuple{"ok.tmx", XmlGroups(64), XmlClasses(64)},
        std::tuple{"ok.tmj", JsonGroups(64), JsonClasses(64)}}) {
    SCOPED_TRACE(name);
    const TiledMap grouped = TiledMapReader::Read(Write(name, groups));
    ASSERT_EQ(grouped.layers.size(), 1u);
    // The 64 groups vanish from the layer list and survive as the prefix of the one layer's name.
    EXPECT_EQ(grouped.layers[0].name, Repeat("g/", 64) + "o");
    const TiledMap classed = TiledMapReader::Read(Write(name, classes));
    ASSERT_EQ(classed.properties.items.size(), 1u);
    // The first value is already level 1, so 63 steps lead to level 64. The const operator[] does
    // not insert a missing key, so "c" has to exist at each step.
    const json* inner = &classed.properties.items[0].value;
    for (int level = 1; level < 64; ++level) inner = &(*inner)["c"];
    // The innermost value differs because the XML builder ends in a member "v" and the JSON one in
    // a plain 1 under "c". Building a std::string makes this compare text and not pointers.
    EXPECT_EQ(inner->dump(), name == std::string("ok.tmx") ? R"({"v":1})" : R"({"c":1})");
  }
}

}  // namespace
}  // namespace delve::engine
