/*
 * Checks the XML side of TiledMapReader against the JSON side, and the limits that both share. Two
 * editor-saved XML maps must give the same text dump as the JSON export of the same level. Broken
 * variants of one of them must produce errors that start with the file's path. The last two tests
 * feed oversized maps in both formats and compare the process's peak memory before and after, so
 * they check when a map is refused as well as that it is. The maps are read from a temporary
 * folder that SetUp first provides with their tileset.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/tiled/TiledMapReader.h"
#include "tests/support/TempDir.h"

namespace delve::engine {
namespace {

namespace fs = std::filesystem;

// Without the variable the path is relative, so the tests then have to run from the folder that
// contains "assets".
fs::path Assets() {
  const char* env = std::getenv("DELVE_ASSETS");
  return env != nullptr ? fs::path(env) : fs::path("assets");
}
// The fixtures are found from the parent of the assets folder. For the relative default that
// parent is an empty path, which leaves "tests/engine/tiled/data". The variable must not end in a
// slash, since parent_path would then yield the assets folder itself.
fs::path Data() { return Assets().parent_path() / "tests" / "engine" / "tiled" / "data"; }

// Properties by name: the editor sorts them when it saves, a hand-written map need not.
std::string Dump(const TiledProperties& props) {
  // Each property becomes one string before sorting, so name, type and value move together. The
  // type is included, so an int 1 and a string "1" stay different.
  std::vector<std::string> items;
  for (const TiledProperty& p : props.items)
    items.push_back(p.name + ":" + p.type + "=" + p.value.dump());
  std::sort(items.begin(), items.end());
  std::string out;
  for (const std::string& item : items) out += item + ";";
  return out;
}

// Everything the game reads of a map, as text, so two reads compare whole.
std::string Dump(const TiledMap& map) {
  std::ostringstream out;
  // Only properties are sorted. Tilesets, tiles, layers and objects keep the order the reader gave
  // them, so a change in that order makes two dumps differ.
  out << map.orientation << ' ' << map.width << 'x' << map.height << ' ' << map.tileWidth << 'x'
      << map.tileHeight << " {" << Dump(map.properties) << "}\n";
  for (const TiledTileset& ts : map.tilesets) {
    out << "tileset " << ts.firstGid << ' ' << ts.name << ' ' << ts.tileCount << ' ' << ts.columns
        << '\n';
    // Properties of a tile go through the overload above, as do those of the map, the layers and
    // the objects.
    for (const TiledTile& t : ts.tiles)
      out << "  tile " << t.id << ' ' << t.type << " {" << Dump(t.properties) << "}\n";
  }
  for (const TiledLayer& l : map.layers) {
    out << "layer " << static_cast<int>(l.kind) << ' ' << l.id << ' ' << l.name << ' ' << l.visible
        << ' ' << l.offsetX << ',' << l.offsetY << ' ' << l.width << 'x' << l.height << " {"
        << Dump(l.properties) << "}\n  ";
    for (uint32_t g : l.gids) out << g << ',';
    out << '\n';
    for (const TiledObject& o : l.objects)
      out << "  object " << o.id << ' ' << o.name << ' ' << o.type << ' ' << o.x << ',' << o.y
          << ' ' << o.width << 'x' << o.height << ' ' << o.rotation << ' ' << o.point << o.visible
          << ' ' << o.gid << " {" << Dump(o.properties) << "}\n";
  }
  return out.str();
}

class TiledXmlTest : public ::testing::Test {
 protected:
  // Runs before each test, since each gets its own fixture object and folder. The maps name the
  // tileset as plain "mine.tsx", which is looked up beside the map.
  void SetUp() override { fs::copy_file(Assets() / "levels" / "mine.tsx", dir / "mine.tsx"); }
  fs::path Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return dir / name;
  }
  delve::test_support::TempDir temp_{"tiled-xml"};
  std::filesystem::path dir = temp_.path();
};

// The fixtures are level 1 as the editor itself saved it (CSV and zlib layers, the .tsx tileset).
TEST_F(TiledXmlTest, MapsSavedInTheEditorsOwnFormatReadAsTheirJsonExport) {
  // The JSON export is read in place, next to its own tileset, and serves as the reference for
  // both fixtures.
  const std::string expected = Dump(TiledMapReader::Read(Assets() / "levels" / "level1.tmj"));
  for (const char* fixture : {"level1.tmx", "level1_zlib.tmx"}) {
    SCOPED_TRACE(fixture);
    // Copied next to the tileset from SetUp, so the relative source in the map resolves.
    fs::copy_file(Data() / fixture, dir / fixture);
    EXPECT_EQ(Dump(TiledMapReader::Read(dir / fixture)), expected);
  }
}

TEST_F(TiledXmlTest, ErrorsNameTheFileAsForJsonMaps) {
  std::ifstream in(Data() / "level1.tmx");
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string good = buffer.str();
  // Changes the first occurrence only. If the text is not found, replace throws std::out_of_range,
  // so a fixture that no longer contains it fails the test instead of passing unedited.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The first two texts stand alone; the others are the good map with one piece replaced. In the
  // first, the opening tag is never closed, so the parser trips over the '<' on the second line.
  // Attribute text that is not a number must be reported as a string, in the same terms as for
  // JSON maps.
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {"not XML", "<map width=\"3\"\n  <layer>", {"line 2, column", "not valid XML"}},
      {"a tileset, not a map", "<tileset name=\"x\"/>", {"is a <tileset> document, not a <map>"}},
      {"bad number",
       replaced("width=\"14\"", "width=\"fourteen\""),
       {"\"width\" must be an integer, got a string"}},
      {"bad property",
       replaced("type=\"int\" value=\"2\"", "type=\"int\" value=\"two\""),
       {"map: property 'maxDurability': a int property holds a string"}},
      {"huge size",
       replaced("width=\"14\" height=\"20\"", "width=\"90000\" height=\"90000\""),
       {"the map is 90000 x 90000 tiles; at most 256 x 256"}},
      {"infinite",
       replaced("infinite=\"0\"", "infinite=\"1\""),
       {"infinite maps are not supported"}},
      {"missing tileset", replaced("mine.tsx", "gone.tsx"), {"cannot open the tileset 'gone.tsx'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = Write("bad.tmx", c.text);
    try {
      TiledMapReader::Read(file);
      ADD_FAILURE() << "read a bad map";
    } catch (const TiledError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind(file.string() + ": ", 0), 0u) << message;
      for (const std::string& part : c.expected)
        EXPECT_NE(message.find(part), std::string::npos) << message;
    }
  }
}

// ru_maxrss is a high-water mark for the whole process, in kilobytes on Linux. It does not fall
// when memory is freed, so a difference of two readings shows growth beyond the earlier peak and
// catches buffers that were already released.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A file of a few hundred bytes that claims a vast map must be refused before anything the size
// of the claim is allocated.
TEST_F(TiledXmlTest, ASizeBombIsRefusedWithoutALargeAllocation) {
  // 60000 x 60000 is 3.6 billion tiles, about 14.4 GB at four bytes per GID. Map and layer claim
  // the same size, so a mismatch between them cannot be the reason for the refusal.
  const std::string json =
      R"({"type":"map","width":60000,"height":60000,"tilewidth":32,"tileheight":32,)"
      R"("tilesets":[{"firstgid":1,"source":"mine.tsx"}],"layers":[{"type":"tilelayer",)"
      R"("name":"g","width":60000,"height":60000,"encoding":"base64","compression":"zlib",)"
      R"("data":"eJztwTEBAAAAwqD1T20ND6AAAAAAAAAAAAA="}]})";
  const std::string xml =
      R"(<map width="60000" height="60000" tilewidth="32" tileheight="32">)"
      R"(<tileset firstgid="1" source="mine.tsx"/><layer name="g" width="60000" height="60000">)"
      R"(<data encoding="base64" compression="zlib">eJztwTEBAAAAwqD1T20ND6AAAAAAAAAAAAA=</data>)"
      R"(</layer></map>)";
  const long before = PeakKilobytes();
  for (const auto& [name, text] : {std::pair{"bomb.tmj", json}, std::pair{"bomb.tmx", xml}}) {
    SCOPED_TRACE(name);
    try {
      TiledMapReader::Read(Write(name, text));
      ADD_FAILURE() << "read a size bomb";
    } catch (const TiledError& e) {
      // The wording is that of the limit on the map's size, which shows that the claim was refused
      // and not the tile data.
      EXPECT_NE(std::string(e.what()).find("at most 256 x 256"), std::string::npos) << e.what();
    }
  }
  // 64 MiB, far below what even one layer of the claimed size would take.
  EXPECT_LT(PeakKilobytes() - before, 64 * 1024) << "kB of peak memory added by reading the bombs";
}

// Inside the byte limit a file can still hold millions of tiles: one layer far longer than the
// map, or more layers than a map needs. Each is refused while it is read, before the tiles are
// values in memory, in either format.
TEST_F(TiledXmlTest, TooManyTilesAreRefusedBeforeTheyAreAllRead) {
  // Builds n zeros with commas between them, such as "0,0,0" for 3. Reserving 2n characters up
  // front avoids regrowing the string, which would briefly hold two copies and raise the peak.
  const auto zeros = [](size_t n) {
    std::string text;
    text.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) text += i == 0 ? "0" : ",0";
    return text;
  };
  // Wraps each given list of numbers as one tile layer, named g0, g1 and so on. The comma goes
  // before all but the first, as JSON allows no trailing one.
  const auto tmj = [](const std::vector<std::string>& layers) {
    std::string text = R"({"type":"map","width":256,"height":256,"tilewidth":32,"tileheight":32,)"
                       R"("tilesets":[{"firstgid":1,"source":"mine.tsx"}],"layers":[)";
    for (size_t i = 0; i < layers.size(); ++i)
      text += std::string(i ? "," : "") + R"({"type":"tilelayer","name":"g)" + std::to_string(i) +
              R"(","data":[)" + layers[i] + "]}";
    return text + "]}";
  };
  // The same map as XML with CSV data, so one list of numbers serves both formats.
  const auto tmx = [](const std::vector<std::string>& layers) {
    std::string text = R"(<map width="256" height="256" tilewidth="32" tileheight="32">)"
                       R"(<tileset firstgid="1" source="mine.tsx"/>)";
    for (size_t i = 0; i < layers.size(); ++i)
      text += R"(<layer name="g)" + std::to_string(i) + R"(" width="256" height="256">)" +
              R"(<data encoding="csv">)" + layers[i] + "</data></layer>";
    return text + "</map>";
  };
  const std::string huge = zeros(size_t{8} << 20);  // 8 M tiles, 16 MiB
  // Each layer holds exactly the 65536 tiles that the map needs, so none is too long alone. The
  // limit on the total is 2097152 = 32 x 65536, and the 33rd layer goes past it.
  const std::vector<std::string> many(33, zeros(256 * 256));
  // For the long layer the JSON message gives just the limit, while the XML one gives the full
  // count of 8 x 1048576 = 8388608.
  const struct {
    const char* name;
    std::string text;
    const char* expected;
  } cases[] = {
      {"long.tmj", tmj({huge}), "a layer's \"data\" holds more than 65536 tiles"},
      {"long.tmx", tmx({huge}), "layer 'g0': \"data\" has 8388608 tiles, expected 65536"},
      {"many.tmj", tmj(many), "holds more than 2097152 values"},
      {"many.tmx", tmx(many), "holds more than 2097152 elements and tiles"},
  };
  // Taken once the cases are built, so their texts are already part of the peak and only the
  // growth caused by writing and reading counts.
  const long before = PeakKilobytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = Write(c.name, c.text);
    try {
      TiledMapReader::Read(file);
      ADD_FAILURE() << "read a map of too many tiles";
    } catch (const TiledError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(file.string() + ": ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
  // The texts and the file's bytes, read, are all it costs: 8 M tiles as values would be 128 MiB.
  EXPECT_LT(PeakKilobytes() - before, 96 * 1024) << "kB of peak memory added by the reads";
}

}  // namespace
}  // namespace delve::engine
