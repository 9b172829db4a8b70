/*
 * Properties live in four maps by name, and the setters mark the batch key stale instead of
 * computing it. The next read of the key, main colour, emission or glossiness runs ComputeKey,
 * which refreshes all of them in one pass over the maps. That read writes mutable fields even on a
 * const material.
 */
#include "engine/render/Material.h"

#include <cstring>
#include <string_view>

namespace delve::engine {
namespace {

// FNV-1a: stable and cheap for a handful of properties.
class Hasher {
 public:
  void Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      hash_ ^= bytes[i];
      hash_ *= 1099511628211ull;
    }
  }
  // The closing zero byte keeps neighbouring texts apart: "ab" then "c" hashes differently from
  // "a" then "bc".
  void Add(std::string_view text) {
    Add(text.data(), text.size());
    Add("\0", 1);
  }
  // Hashes the bits, so 0.0 and -0.0 give different keys though they compare equal.
  void Add(float value) { Add(&value, sizeof value); }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 1469598103934665603ull;
};

}  // namespace

Material::Material(std::string shader, Color color) : shader_(std::move(shader)) {
  SetColor(color);
}

void Material::SetShader(std::string shader) {
  shader_ = std::move(shader);
  keyDirty_ = true;
}

void Material::SetColor(const std::string& name, Color color) {
  colors_[name] = color;
  // The main colour is not part of the key: kept at once, as recomputing the key would.
  if (name == kBaseColor) {
    // Needed because the key may be current, in which case color() returns this field without
    // looking at the map.
    color_ = color;
  } else {
    keyDirty_ = true;  // the emission is kept with the key
  }
}

// White is the answer for any absent name, "_EmissionColor" included, whereas emission() gives
// black for it.
Color Material::GetColor(const std::string& name) const {
  auto it = colors_.find(name);
  return it == colors_.end() ? Color::White() : it->second;
}

void Material::SetFloat(const std::string& name, float value) {
  floats_[name] = value;
  keyDirty_ = true;
}

float Material::GetFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

void Material::SetVector(const std::string& name, Vec4 value) {
  vectors_[name] = value;
  keyDirty_ = true;
}

Vec4 Material::GetVector(const std::string& name) const {
  auto it = vectors_.find(name);
  return it == vectors_.end() ? Vec4(0.0f) : it->second;
}

void Material::SetTexture(const std::string& name, std::string picture) {
  textures_[name] = std::move(picture);
  keyDirty_ = true;
}

std::string Material::GetTexture(const std::string& name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? std::string() : it->second;
}

bool Material::HasProperty(const std::string& name) const {
  return colors_.count(name) != 0 || floats_.count(name) != 0 || vectors_.count(name) != 0 ||
         textures_.count(name) != 0;
}

uint64_t Material::ComputeKey() const {
  Hasher h;
  h.Add(shader_);
  // Defaults come first, since the loops below set these fields only for properties that are
  // present.
  color_ = Color::White();
  emission_ = Color{0, 0, 0, 0};
  glossiness_ = 0.0f;
  // The maps iterate in name order, so the order in which properties were set does not affect the
  // key.
  for (const auto& [name, c] : colors_) {
    if (name == kBaseColor) {
      color_ = c;
      continue;
    }
    if (name == kEmissionColor) {
      emission_ = c;
      continue;
    }
    h.Add(name);
    for (float f : {c.r, c.g, c.b, c.a}) h.Add(f);
  }
  // Marks where one table ends, so a float and a vector entry cannot run together into the same
  // bytes.
  h.Add("|f");
  for (const auto& [name, f] : floats_) {
    if (name == kGlossiness) {
      glossiness_ = f;
      continue;
    }
    h.Add(name);
    h.Add(f);
  }
  h.Add("|v");
  for (const auto& [name, v] : vectors_) {
    h.Add(name);
    for (int i = 0; i < 4; ++i) h.Add(v[i]);
  }
  h.Add("|t");
  for (const auto& [name, t] : textures_) {
    h.Add(name);
    h.Add(t);
  }
  key_ = h.value();
  keyDirty_ = false;
  return key_;
}

}  // namespace delve::engine
