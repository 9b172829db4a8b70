#pragma once
// How a surface is drawn: a shader by name and its named properties. A data asset, e.g.
//   {"type": "Material", "shader": "lit", "colors": {"_BaseColor": [0.9, 0.8, 0.5, 1]},
//    "floats": {"_Glossiness": 0.2}}
// "_BaseColor" is the main colour, "_EmissionColor" the light a surface gives off (black when
// absent) and "_Glossiness" how shiny it is (0 when absent); all three are drawn per instance, so
// objects that differ only in them still share one draw call.
#include <cstdint>
#include <map>
#include <string>

#include "engine/math/MathUtil.h"

namespace delve::engine {

class ComponentRegistry;

class Material {
 public:
  static constexpr const char* kBaseColor = "_BaseColor";
  static constexpr const char* kEmissionColor = "_EmissionColor";
  static constexpr const char* kGlossiness = "_Glossiness";

  Material() = default;
  explicit Material(std::string shader, Color color = Color::White());

  const std::string& shader() const { return shader_; }
  void SetShader(std::string shader);

  // The main colour ("_BaseColor"); white when not set.
  Color color() const {
    BatchKey();
    return color_;
  }
  void SetColor(Color color) { SetColor(kBaseColor, color); }

  void SetColor(const std::string& name, Color color);
  Color GetColor(const std::string& name) const;  // white when absent
  void SetFloat(const std::string& name, float value);
  float GetFloat(const std::string& name) const;  // 0 when absent
  // Integers share the float table (shaders read them as floats).
  void SetInt(const std::string& name, int value) { SetFloat(name, static_cast<float>(value)); }
  int GetInt(const std::string& name) const { return static_cast<int>(GetFloat(name)); }
  void SetVector(const std::string& name, Vec4 value);
  Vec4 GetVector(const std::string& name) const;  // zero when absent
  // A picture path under the assets folder, bound as a sampler of that name.
  void SetTexture(const std::string& name, std::string picture);
  std::string GetTexture(const std::string& name) const;
  bool HasProperty(const std::string& name) const;

  const std::map<std::string, Color>& colors() const { return colors_; }
  const std::map<std::string, float>& floats() const { return floats_; }
  const std::map<std::string, Vec4>& vectors() const { return vectors_; }
  const std::map<std::string, std::string>& textures() const { return textures_; }

  // Equal for materials that draw alike apart from the colours drawn per instance (used to batch
  // instances).
  uint64_t BatchKey() const { return keyDirty_ ? ComputeKey() : key_; }
  // "_EmissionColor", black when absent, and "_Glossiness", 0 when absent (the three per-instance
  // properties are kept with the batch key: a frame reads them for every instance).
  Color emission() const {
    BatchKey();
    return emission_;
  }
  float glossiness() const {
    BatchKey();
    return glossiness_;
  }

 private:
  friend void RegisterRenderComponents(ComponentRegistry& registry);
  uint64_t ComputeKey() const;  // and the per-instance properties kept with it

  std::string shader_ = "lit";
  std::map<std::string, Color> colors_;
  std::map<std::string, float> floats_;
  std::map<std::string, Vec4> vectors_;
  std::map<std::string, std::string> textures_;
  mutable uint64_t key_ = 0;
  mutable Color color_ = Color::White();
  mutable Color emission_{0, 0, 0, 0};
  mutable float glossiness_ = 0.0f;
  mutable bool keyDirty_ = true;
};

}  // namespace delve::engine
