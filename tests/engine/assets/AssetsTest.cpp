/*
 * Tests how JSON files become live objects. An AssetDatabase reads templates, data assets and
 * scenes and checks them against the fields in a ComponentRegistry; Instantiate and SceneManager
 * then build them into a World. The fixture writes the files into a temporary folder and registers
 * Mover, whose fields cover the kinds of value a file can give. Files are checked against the
 * fixture's own registry, while copies of live objects are given none and rely on the global one.
 * Bad input must raise an AssetError that says where and what the problem is, and a refused scene
 * must leave the loaded one in place.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneManager.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "tests/support/TempDir.h"

namespace delve::engine {
namespace {

using testing::HasSubstr;

enum class Kind { kSmall = 0, kLarge = 1 };

// An element of a list inside a data asset, so reading it exercises nested records and an enum
// within them.
struct Row {
  Kind kind = Kind::kSmall;
  int count = 0;
};

// Loaded from a file of its own and held by pointer to const, so components naming the same file
// can share one instance.
struct Tuning {
  float speed = 5;
  std::vector<Row> rows;
};

// Carries plain values, file names, an enum, references to objects and to a component, a data
// asset and a template. The awakes counter is not registered, so files cannot set it.
class Mover : public Component {
 public:
  float speed = 1;
  int count = 0;
  std::string picture;
  std::vector<std::string> pictures;
  Vec3 offset{0, 0, 0};
  Color tint;
  Kind kind = Kind::kSmall;
  Ref<GameObject> hand;
  Ref<Mover> buddy;
  std::vector<Ref<GameObject>> extras;
  std::shared_ptr<const Tuning> tuning;
  std::shared_ptr<const Template> spawn;
  int awakes = 0;
  void Awake() override { ++awakes; }
};

class AssetsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "templates");
    // Files write these values by name. The numbers must match the enumerators, as they are what
    // ends up in the field.
    registry_.Enum<Kind>("Kind", {{"SMALL", 0}, {"LARGE", 1}});
    registry_.Record<Row>("Row").Field("kind", &Row::kind).Field("count", &Row::count);
    registry_.DataAsset<Tuning>("Tuning")
        .Field("speed", &Tuning::speed)
        .Field("rows", &Tuning::rows);
    // Copying a live object goes by this second registration. SetUp runs for each test, so within
    // one process the same types are registered here again and again, and that has to be accepted.
    ComponentRegistry::Global().Enum<Kind>("Kind", {{"SMALL", 0}, {"LARGE", 1}});
    // A shorter list than the one below: count, offset and others are missing, so the live copy
    // test sets and checks just fields named here.
    ComponentRegistry::Global()
        .Component<Mover>("Mover")
        .Field("speed", &Mover::speed)
        .Field("hand", &Mover::hand)
        .Field("buddy", &Mover::buddy)
        .Field("extras", &Mover::extras)
        .Field("kind", &Mover::kind)
        .Field("tuning", &Mover::tuning);
    // The range for speed is above 0 and at most 100, which the malformed cases rely on. AssetFile
    // marks a string, or a list of them, as a path that must stay within the assets folder.
    registry_.Component<Mover>("Mover")
        .Field("speed", &Mover::speed, FieldRange::Positive(100))
        .Field("count", &Mover::count)
        .Field("picture", &Mover::picture, AssetFile{})
        .Field("pictures", &Mover::pictures, AssetFile{})
        .Field("offset", &Mover::offset)
        .Field("tint", &Mover::tint)
        .Field("kind", &Mover::kind)
        .Field("hand", &Mover::hand)
        .Field("buddy", &Mover::buddy)
        .Field("extras", &Mover::extras)
        .Field("tuning", &Mover::tuning)
        .Field("spawn", &Mover::spawn);
  }
  // Creates the parent folders on the way, so tests can write to "scenes/" without setting it up.
  // The stream closes at the end of its statement, before a load can follow.
  void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path) << text;
  }
  // Returns the message so that it can be searched. Exceptions of another type pass through and
  // fail the test, and "no error" contains none of the expected fragments, so a load that succeeds
  // fails its case.
  std::string ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const AssetError& e) {
      return e.what();
    }
    return "no error";
  }

  // Declared before root_, which takes its path from it.
  delve::test_support::TempDir temp_{"assets"};
  std::filesystem::path root_ = temp_.path();
  ComponentRegistry registry_;
};

// A registered value reads back by its name, as the report prints a state; anything else is empty.
TEST_F(AssetsTest, EnumNamesComeFromTheRegistration) {
  EXPECT_EQ(registry_.EnumName(Kind::kSmall), "SMALL");
  EXPECT_EQ(registry_.EnumName(Kind::kLarge), "LARGE");
  // The type is registered but the value 7 is not. The next check covers the opposite, a type that
  // was not registered at all.
  EXPECT_EQ(registry_.EnumName(static_cast<Kind>(7)), "");
  enum class Unregistered { kA };
  EXPECT_EQ(registry_.EnumName(Unregistered::kA), "");
}

TEST_F(AssetsTest, TemplateSetsFieldsResolvesReferencesAndAssets) {
  Write("tuning.json", R"({"type": "Tuning", "speed": 7.5,
                           "rows": [{"kind": "LARGE", "count": 3}]})");
  // References are paths from the object that holds the component: "." is the player itself and
  // "Model/Hand" its grandchild. For "buddy", the path names an object and the field receives the
  // Mover on it.
  Write("templates/miner.json", R"({
    "name": "Player", "tag": "Player", "layer": 8, "position": [1, 0, 2], "rotation": [0, 90, 0],
    "components": [{"type": "Mover", "speed": 4, "offset": [1, 2, 3], "tint": "#ff000080",
                    "kind": "LARGE", "hand": "Model/Hand", "buddy": "Model",
                    "extras": [".", "Model"], "tuning": "tuning.json", "spawn": "templates/gem.json"}],
    "children": [{"name": "Model", "components": [{"type": "Mover"}],
                  "children": [{"name": "Hand"}]}]})");
  // Written after the template that names it, since the file is needed only when the load below
  // reaches it.
  Write("templates/gem.json", R"({"name": "Gem"})");
  AssetDatabase db(root_, registry_);
  World world;
  GameObject& player = Instantiate(world, *db.LoadTemplate("templates/miner.json"));
  Mover* m = player.GetComponent<Mover>();
  ASSERT_NE(m, nullptr);
  // Exactly one Awake, although fields, children and references were all filled in during the
  // build.
  EXPECT_EQ(m->awakes, 1);
  EXPECT_FLOAT_EQ(m->speed, 4);
  EXPECT_EQ(m->offset, Vec3(1, 2, 3));
  EXPECT_FLOAT_EQ(m->tint.r, 1);
  // The last two hex digits are the alpha: 80 is 128 of 255, about 0.502, hence the tolerance.
  EXPECT_NEAR(m->tint.a, 0.5, 0.01);
  EXPECT_EQ(m->kind, Kind::kLarge);
  EXPECT_EQ(m->hand.get(), player.FindChild("Model/Hand"));
  EXPECT_EQ(m->buddy.get(), player.FindChild("Model")->GetComponent<Mover>());
  EXPECT_EQ(m->extras.size(), 2u);
  EXPECT_EQ(m->extras[0].get(), &player);
  ASSERT_TRUE(m->tuning);
  EXPECT_FLOAT_EQ(m->tuning->speed, 7.5f);
  EXPECT_EQ(m->tuning->rows.at(0).count, 3);
  EXPECT_EQ(m->tuning, db.LoadDataAsset<Tuning>("tuning.json"));  // loaded once, shared
  ASSERT_TRUE(m->spawn);
  EXPECT_EQ(player.tag(), "Player");
  EXPECT_EQ(player.layer(), 8);

  // A second copy under a parent keeps the template's placement as local values.
  GameObject& holder = world.CreateObject("holder");
  holder.transform().SetPosition({10, 0, 0});
  GameObject& copy = Instantiate(world, *db.LoadTemplate("templates/miner.json"), &holder);
  EXPECT_EQ(copy.transform().localPosition(), Vec3(1, 0, 2));
  // The holder stands at x = 10 and the template's own x is 1, which gives 11 in the world.
  EXPECT_NEAR(copy.transform().position().x, 11, 1e-4);
  // A position passed in is a world position, unlike the template's own: x stays 5 even though the
  // holder is at 10.
  GameObject& placed = Instantiate(world, *db.LoadTemplate("templates/miner.json"), Vec3(5, 0, 5),
                                   kIdentityRotation, &holder);
  EXPECT_NEAR(placed.transform().position().x, 5, 1e-4);
}

TEST_F(AssetsTest, LiveObjectCopyKeepsFieldsAndRemapsInternalReferences) {
  World world;
  GameObject& original = world.CreateObject("Original");
  GameObject& child = world.CreateObject("Child", &original);
  GameObject& outside = world.CreateObject("Outside");
  Mover& m = original.AddComponent<Mover>();
  m.speed = 9;
  m.kind = Kind::kLarge;
  // This reference points inside the tree being copied and the one in extras points outside it,
  // because the copy must treat the two differently.
  m.hand = &child;
  m.extras = {&outside};
  GameObject& copy = Instantiate(world, original, Vec3(3, 0, 0), kIdentityRotation);
  Mover* c = copy.GetComponent<Mover>();
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->speed, 9);
  EXPECT_EQ(c->kind, Kind::kLarge);
  // Remapped to the copy's own child. If it still pointed at the original's child, destroying or
  // moving that one would affect the copy.
  EXPECT_EQ(c->hand.get(), copy.FindChild("Child"));
  EXPECT_NE(c->hand.get(), &child);
  // An object outside the tree has no copy, so the reference keeps its target.
  EXPECT_EQ(c->extras.at(0).get(), &outside);
  EXPECT_EQ(copy.transform().position(), Vec3(3, 0, 0));
}

// Copies of one template, each changing a field of its own: the others, and the template, keep
// what the template says.
TEST_F(AssetsTest, ATemplateNodeOverridesFieldsOfItsCopyOnly) {
  Write("templates/rock.json",
        R"({"name": "Rock", "components": [{"type": "Mover", "speed": 3, "count": 1}],
            "children": [{"name": "Shade"}]})");
  // The override gives count alone, so speed must still come from rock.json. The names replace
  // "Rock" on each copy, which lets FindChild tell them apart.
  Write("templates/field.json", R"({"name": "Field", "children": [
      {"template": "templates/rock.json", "name": "Hard", "override": {"Mover": {"count": 7}}},
      {"template": "templates/rock.json", "name": "Plain"}]})");
  AssetDatabase db(root_, registry_);
  World world;
  GameObject& field = Instantiate(world, *db.LoadTemplate("templates/field.json"));
  GameObject* hard = field.FindChild("Hard");
  GameObject* plain = field.FindChild("Plain");
  ASSERT_NE(hard, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(hard->GetComponent<Mover>()->count, 7);
  EXPECT_EQ(hard->GetComponent<Mover>()->speed, 3.0f);
  EXPECT_EQ(hard->components().size(), 1u) << "the override adds no component";
  EXPECT_NE(hard->FindChild("Shade"), nullptr);
  // Both nodes use the same template. If the override were written into it, this would read 7.
  EXPECT_EQ(plain->GetComponent<Mover>()->count, 1);
  // Loading the template by itself from the same database, after the override was applied, shows
  // that the database's version still says 1.
  GameObject& rock = Instantiate(world, *db.LoadTemplate("templates/rock.json"));
  EXPECT_EQ(rock.GetComponent<Mover>()->count, 1);
}

// A node of positions is one copy of its template at each, in order, among the other children.
TEST_F(AssetsTest, ANodeOfPositionsMakesACopyAtEachInOrder) {
  Write("templates/tile.json",
        R"({"name": "Tile", "scale": [2, 1, 2], "components": [{"type": "Mover", "count": 4}],
            "children": [{"name": "Shade"}]})");
  // Positions are a flat list with three numbers per copy, so the six here make two copies, at (1,
  // 0, 2) and (-3, 0.5, 4). The empty list is valid and makes none.
  Write("templates/floor.json", R"({"name": "Floor", "children": [
      {"name": "First"},
      {"template": "templates/tile.json", "positions": [1, 0, 2, -3, 0.5, 4]},
      {"template": "templates/tile.json", "positions": []},
      {"name": "Last"}]})");
  AssetDatabase db(root_, registry_);
  World world;
  GameObject& floor = Instantiate(world, *db.LoadTemplate("templates/floor.json"));
  std::vector<std::string> names;
  for (Transform* child : floor.transform().children()) names.push_back(child->gameObject().name());
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Tile", "Tile", "Last"}));
  const Vec3 expected[] = {{1, 0, 2}, {-3, 0.5f, 4}};
  for (int i = 0; i < 2; ++i) {
    // The copies sit between "First" and "Last", so copy i is child i + 1.
    GameObject& tile = floor.transform().children()[static_cast<size_t>(i) + 1]->gameObject();
    EXPECT_EQ(tile.transform().localPosition(), expected[i]) << i;
    // A position replaces the template's placement but not its scale, which every copy keeps.
    EXPECT_EQ(tile.transform().localScale(), Vec3(2, 1, 2)) << i;
    ASSERT_NE(tile.GetComponent<Mover>(), nullptr);
    EXPECT_EQ(tile.GetComponent<Mover>()->count, 4);
    EXPECT_NE(tile.FindChild("Shade"), nullptr);
  }
}

TEST_F(AssetsTest, MalformedAssetsNameFileJsonPathAndProblem) {
  // The stray word is on the third line of the text, which is the line the message must give.
  Write("templates/parse.json", "{\n  \"name\": \"x\",\n  oops\n}");
  Write("templates/unknown_type.json", R"({"components": [{"type": "Nope"}]})");
  Write("templates/unknown_field.json", R"({"components": [{"type": "Mover", "sped": 1}]})");
  Write("templates/wrong_type.json", R"({"components": [{"type": "Mover", "speed": "fast"}]})");
  Write("templates/bad_ref.json", R"({"components": [{"type": "Mover", "hand": "Missing/Hand"}]})");
  Write("templates/bad_enum.json", R"({"components": [{"type": "Mover", "kind": "HUGE"}]})");
  Write("templates/bad_key.json", R"({"nmae": "typo"})");
  // The fault is in the data asset, not in the template that names it, so the expected message
  // mentions both files.
  Write("wrong_asset.json", R"({"type": "Tuning", "speed": [1]})");
  Write("templates/uses_wrong.json",
        R"({"components": [{"type": "Mover", "tuning": "wrong_asset.json"}]})");
  // These two files include each other, and self.json below includes itself. The message must
  // spell out the loop from file to file.
  Write("templates/cycle_a.json", R"({"children": [{"template": "templates/cycle_b.json"}]})");
  Write("templates/cycle_b.json", R"({"children": [{"template": "templates/cycle_a.json"}]})");
  Write("templates/self.json", R"({"template": "templates/self.json"})");
  // A chain of 31 files that does end, so it is no cycle. It is refused for its depth alone, past
  // 24.
  for (int i = 0; i < 30; ++i) {
    Write(
        "templates/chain" + std::to_string(i) + ".json",
        R"({"children": [{"template": "templates/chain)" + std::to_string(i + 1) + R"(.json"}]})");
  }
  Write("templates/chain30.json", R"({"name": "bottom"})");
  std::string deep = R"({"name": "bottom"})";
  // Wraps the text from the inside out, giving 100 levels of children within one file, where the
  // limit is 64.
  for (int i = 0; i < 100; ++i) deep = R"({"children": [)" + deep + "]}";
  Write("templates/deep.json", deep);
  // Printing a wrong value recurses once per level: nesting past the cap is refused as it is read.
  Write("templates/nested_value.json", R"({"components": [{"type": "Mover", "speed": )" +
                                           std::string(100000, '[') + std::string(100000, ']') +
                                           "}]}");
  // 1e309 is beyond the largest double, about 1.8e308, so the number cannot even be held as read.
  Write("templates/huge.json", R"({"components": [{"type": "Mover", "offset": [0, 1e309, 0]}]})");
  // 1e39 fits in a double but not in a float, whose largest value is about 3.4e38. It has to be
  // caught when it is stored in the field.
  Write("templates/beyond_float.json", R"({"components": [{"type": "Mover", "speed": 1e39}]})");
  // Zero is the excluded lower end of the range registered for speed.
  Write("templates/slow.json", R"({"components": [{"type": "Mover", "speed": 0}]})");
  // One below the smallest 32-bit integer and far outside the 10000 allowed for a position.
  Write("templates/far.json",
        R"({"children": [{"name": "Far", "position": [-2147483649, 0, 0]}]})");
  Write("templates/vast.json", R"({"name": "Floor", "scale": [1e7, 1, 1]})");
  // The largest unsigned 64-bit number. Converted to an int without a check it would typically
  // become -1 and look like a valid count.
  Write("templates/many.json",
        R"({"components": [{"type": "Mover", "count": 18446744073709551615}]})");
  Write("templates/picture.json",
        R"({"components": [{"type": "Mover", "picture": "/etc/shadow"}]})");
  Write("templates/token.json", R"({"components": [{"type": "Mover", "tuning": "@asset:x"}]})");
  // The first entry is fine, so the error must point at index 1 and not at the list as a whole.
  Write("templates/pictures.json",
        R"({"components": [{"type": "Mover", "pictures": ["ok.png", "../../x.png"]}]})");
  Write("templates/plain.json", R"({"name": "Plain"})");
  Write("templates/mover.json", R"({"components": [{"type": "Mover", "speed": 3}]})");
  // Puts a harmless child first, so the faulty node is at /children/1 and a path with a wrong
  // index would show.
  const auto overriding = [&](const std::string& file, const std::string& target,
                              const std::string& override) {
    Write("templates/" + file, R"({"children": [{"name": "Ok"}, {"template": "templates/)" +
                                   target + R"(", "override": )" + override + "}]}");
  };
  // An override changes a component the template already has. plain.json has no Mover, so this is
  // an error and not a way to add one.
  overriding("override_absent.json", "plain.json", R"({"Mover": {"speed": 2}})");
  overriding("override_field.json", "mover.json", R"({"Mover": {"sped": 2}})");
  overriding("override_range.json", "mover.json", R"({"Mover": {"speed": 0}})");
  overriding("override_type.json", "mover.json", R"({"Nope": {}})");
  overriding("override_shape.json", "mover.json", R"([1])");
  // There is no template in this node, so there is nothing to override.
  Write("templates/override_plain.json", R"({"override": {"Mover": {"speed": 2}}})");
  // Places the node second for the same reason as above: the expected paths begin with
  // /children/1.
  const auto copies = [&](const std::string& file, const std::string& node) {
    Write("templates/" + file, R"({"children": [{"name": "Ok"}, )" + node + "]}");
  };
  // A name beside positions is refused, as such a node takes just its template and the positions.
  copies("copies_named.json", R"({"template": "templates/plain.json", "positions": [0, 0, 0],
                                  "name": "x"})");
  // Two numbers do not make up a whole position.
  copies("copies_uneven.json", R"({"template": "templates/plain.json", "positions": [1, 2]})");
  // The fourth number is the x of the second copy, so the path ends in /3, counting numbers and
  // not copies.
  copies("copies_far.json",
         R"({"template": "templates/plain.json", "positions": [0, 0, 0, 1e6, 0, 0]})");
  copies("copies_text.json", R"({"template": "templates/plain.json", "positions": [0, "a", 0]})");
  copies("copies_untemplated.json", R"({"positions": [0, 0, 0]})");
  // The root of a file is a single object, so it cannot stand for a number of copies.
  Write("templates/copies_root.json",
        R"({"template": "templates/plain.json", "positions": [0, 0, 0]})");
  AssetDatabase db(root_, registry_);
  // Column 297 in the nested_value case follows from its text. The part before the brackets is 43
  // characters long and opens 3 levels, so the 254th bracket opens level 257, the first past 256,
  // and stands at 43 + 254 = 297.
  const struct {
    const char* path;
    std::vector<std::string> mentions;
  } cases[] = {
      {"templates/override_absent.json",
       {"override_absent.json", "/children/1/override/Mover",
        "'templates/plain.json' has no Mover"}},
      {"templates/override_field.json",
       {"override_field.json", "/children/1/override/Mover/sped", "unknown field of Mover"}},
      {"templates/override_range.json",
       {"override_range.json", "/children/1/override/Mover/speed", "out of range"}},
      {"templates/override_type.json", {"/children/1/override/Nope", "unknown component type"}},
      {"templates/override_shape.json", {"/children/1/override", "expected an object"}},
      {"templates/copies_named.json",
       {"copies_named.json", "/children/1/name", "takes only \"template\""}},
      {"templates/copies_uneven.json", {"/children/1/positions", "three per copy"}},
      {"templates/copies_far.json",
       {"copies_far.json", "/children/1/positions/3", "out of range", "-10000..10000"}},
      {"templates/copies_text.json", {"/children/1/positions/1", "expected a number"}},
      {"templates/copies_untemplated.json", {"/children/1/positions", "need a \"template\""}},
      {"templates/copies_root.json",
       {"copies_root.json", "/positions", "only be among an object's children"}},
      {"templates/override_plain.json",
       {"override_plain.json", "/override", "only a node that names a template"}},
      {"templates/parse.json", {"parse.json", "line 3, column"}},
      {"templates/unknown_type.json", {"unknown_type.json", "/components/0/type", "'Nope'"}},
      {"templates/unknown_field.json", {"/components/0/sped", "unknown field of Mover"}},
      {"templates/wrong_type.json", {"/components/0/speed", "expected a number, got a string"}},
      {"templates/bad_ref.json", {"/components/0/hand", "Missing/Hand"}},
      {"templates/bad_enum.json", {"/components/0/kind", "HUGE", "SMALL, LARGE"}},
      {"templates/bad_key.json", {"/nmae", "unknown key"}},
      {"templates/uses_wrong.json", {"wrong_asset.json", "/speed", "uses_wrong.json"}},
      {"templates/absent.json", {"absent.json", "cannot open"}},
      {"../outside.json", {"leaves the assets folder"}},
      {"/etc/passwd", {"must be a relative path"}},
      {"templates/cycle_a.json",
       {"include each other", "cycle_a.json -> templates/cycle_b.json -> templates/cycle_a.json"}},
      {"templates/self.json", {"include each other", "templates/self.json -> templates/self.json"}},
      {"templates/chain0.json", {"nested deeper than 24", "chain0.json -> templates/chain1.json"}},
      {"templates/deep.json", {"nested deeper than 64 levels"}},
      {"templates/nested_value.json",
       {"nested_value.json: line 1, column 297", "arrays and objects nested deeper than 256"}},
      {"templates/huge.json",
       {"huge.json", "line 1", "/components/0/offset/1", "1e309", "out of range"}},
      {"templates/beyond_float.json", {"/components/0/speed", "1e+39", "out of range for a float"}},
      {"templates/slow.json",
       {"/components/0/speed", "the value 0 is out of range", "above 0 and at most 100"}},
      {"templates/many.json", {"/components/0/count", "out of range", "-2147483648..2147483647"}},
      {"templates/far.json",
       {"far.json", "/children/0/position/0", "out of range", "-10000..10000"}},
      {"templates/vast.json", {"vast.json", "/scale/0", "the value 1e+07 is out of range"}},
      {"templates/picture.json", {"/components/0/picture", "/etc/shadow", "relative path"}},
      {"templates/pictures.json", {"/components/0/pictures/1", "leaves the assets folder"}},
      {"templates/token.json", {"/components/0/tuning", "unknown asset token @asset:x"}},
  };
  for (const auto& c : cases) {
    // Loading alone must find the problem: no world exists here and nothing is built. All cases
    // share one database, so an earlier failure must not change what a later case reports.
    const std::string error = ErrorOf([&] { db.LoadTemplate(c.path); });
    for (const auto& m : c.mentions) EXPECT_THAT(error, HasSubstr(m)) << c.path;
  }
}

TEST_F(AssetsTest, ScenesLoadByIndexAndPathAndKeepObjectsMarkedToSurvive) {
  // The order of "scenes" gives the indexes, so LoadScene(1) means b.json. The tag and layer names
  // that scenes use are declared here as well.
  Write("project.json", R"({"layers": {"Wall": 9}, "tags": ["Player"],
                            "scenes": ["scenes/a.json", "scenes/b.json"]})");
  Write("templates/p.json", R"({"name": "P", "tag": "Player"})");
  // The leading slash makes "/A" a path from the scene's root objects, which is how Hero can refer
  // to an object outside its own tree. The node also adds a Mover, which p.json does not have.
  Write("scenes/a.json", R"({"objects": [{"name": "A", "layer": "Wall"},
                                         {"template": "templates/p.json", "name": "Hero",
                                          "components": [{"type": "Mover", "hand": "/A"}]}]})");
  Write("scenes/b.json", R"({"objects": [{"name": "B"}]})");
  Write("scenes/broken.json", R"({"objects": [{"name": "C", "tag": "Undeclared"}]})");
  AssetDatabase db(root_, registry_);
  // Must come before any scene is loaded: layer "Wall", tag "Player" and the scene indexes are
  // looked up in these settings.
  db.LoadSettings();
  World world;
  SceneManager& scenes = world.Get<SceneManager>();
  scenes.SetAssets(&db);
  // Takes effect within the call, so the objects can be searched for on the next line without a
  // step.
  scenes.LoadSceneNow("scenes/a.json");
  GameObject* hero = world.FindWithTag("Player");
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->name(), "Hero");
  EXPECT_EQ(hero->GetComponent<Mover>()->hand.get(), world.FindByName("A"));
  EXPECT_EQ(world.FindByName("A")->layer(), 9);
  GameObject& keeper = world.CreateObject("Keeper");
  // Without this the keeper would go with scene A when the next one replaces it.
  world.DontDestroyOnLoad(keeper);
  // Unlike LoadSceneNow, this only asks for the change. The scene is replaced during the step that
  // follows.
  scenes.LoadScene(1);
  world.Step(0.1f);
  EXPECT_EQ(world.FindByName("A"), nullptr);
  EXPECT_NE(world.FindByName("B"), nullptr);
  EXPECT_NE(world.FindByName("Keeper"), nullptr);
  EXPECT_EQ(scenes.activeSceneIndex(), 1);
  // A broken scene is refused and leaves the loaded one in place.
  EXPECT_THAT(ErrorOf([&] { scenes.LoadSceneNow("scenes/broken.json"); }),
              HasSubstr("/objects/0/tag"));
  // B must still be there, so the check has to happen before the old scene is taken down.
  EXPECT_NE(world.FindByName("B"), nullptr);
  EXPECT_EQ(world.FindByName("C"), nullptr);
  // The project lists two scenes, and a wrong index is refused in the call itself instead of at
  // the end of a frame.
  EXPECT_THROW(scenes.LoadScene(7), AssetError);

  // Refused after every root was built: all of them go, and nothing freed is touched.
  Write("scenes/unresolved.json", R"({"objects": [{"name": "D"}, {"template": "templates/p.json"},
                                                  {"name": "E", "components": [
                                                   {"type": "Mover", "hand": "/Nowhere"}]}]})");
  // The path is looked up among the scene's roots, so it can be judged only once they exist. By
  // then D and the template's object have been built and must be removed along with E.
  EXPECT_THAT(ErrorOf([&] { scenes.LoadSceneNow("scenes/unresolved.json"); }),
              HasSubstr("/objects/2/components/0/hand"));
  EXPECT_EQ(world.FindByName("D"), nullptr);
  EXPECT_EQ(world.FindByName("E"), nullptr);
  EXPECT_NE(world.FindByName("B"), nullptr);
}

// Remembers whether Start has run, which is what separates a scene ready to be drawn from one that
// was just built.
struct StartProbe : Component {
  bool started = false;
  void Start() override { started = true; }
};

// What the screen showed, frame by frame: the frame number, and whether the scene's probe had
// started (-1: no probe in the scene).
struct RenderProbe : Subsystem {
  using Subsystem::Subsystem;
  std::vector<std::pair<int64_t, int>> drawn;
  void OnRender() override {
    // The lookup is repeated for each frame, since the probe belongs to a scene that can be
    // replaced between two of them.
    const StartProbe* probe = world().FindObjectOfType<StartProbe>();
    drawn.emplace_back(world().time().frameCount, probe == nullptr ? -1 : probe->started);
  }
};

// A scene replaced at the end of a frame is not drawn before its objects start: the screen keeps
// the old scene's picture for that frame.
TEST_F(AssetsTest, AReplacedSceneIsFirstDrawnOnceItsObjectsStarted) {
  Write("project.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})");
  Write("scenes/a.json", R"({"objects": [{"name": "A"}]})");
  Write("scenes/b.json", R"({"objects": [{"name": "B", "components": [{"type": "StartProbe"}]}]})");
  registry_.Component<StartProbe>("StartProbe");
  AssetDatabase db(root_, registry_);
  db.LoadSettings();
  // Rendering is switched on here because the test is about which frames reach OnRender.
  World world(WorldOptions{.headless = false});
  // Requested before the first step, so the record starts with frame 1.
  auto& probe = world.Get<RenderProbe>();
  SceneManager& scenes = world.Get<SceneManager>();
  scenes.SetAssets(&db);
  scenes.LoadSceneNow("scenes/a.json");
  EXPECT_EQ(scenes.previousScenePath(), "");
  world.Step(0.02f);
  EXPECT_TRUE(world.renderedLastStep());
  scenes.LoadScene(1);
  // The second frame. Scene B takes over at its end and its objects have not started, so nothing
  // is drawn.
  world.Step(0.02f);
  // The window's loop does not hold a frame that drew nothing to its rate.
  EXPECT_FALSE(world.renderedLastStep());
  world.Step(0.02f);
  EXPECT_TRUE(world.renderedLastStep());
  // Frame 1 shows A, which has no probe, and frame 3 shows B with its probe started. Frame 2 is
  // missing, and an entry {2, 0} would mean that B was drawn too early.
  EXPECT_EQ(probe.drawn, (std::vector<std::pair<int64_t, int>>{{1, -1}, {3, 1}}));
  EXPECT_EQ(scenes.previousScenePath(), "scenes/a.json");
  // Index 1 is already active, so the scene replaces itself and the previous path equals the
  // active one.
  scenes.LoadScene(1);
  world.Step(0.02f);
  EXPECT_EQ(scenes.previousScenePath(), scenes.activeScenePath()) << "a reload";
}

}  // namespace
}  // namespace delve::engine
