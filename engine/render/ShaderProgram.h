#pragma once
// A linked GLSL ES 3.00 program with its uniforms looked up once. Vertex inputs follow one
// layout for every mesh shader: 0 a_position, 1 a_normal, 2 a_color, 3 a_uv, 4-7 i_model (per
// instance), 8 i_color and 9 i_emission (per instance: rgb the emission, a the glossiness);
// full-screen passes get a_position (clip-space xy) at 0.
#include <string>
#include <unordered_map>
#include <vector>

namespace delve::engine {

class ShaderProgram {
 public:
  struct UniformInfo {
    std::string name;
    unsigned type = 0;  // GL type enum
    int location = -1;
    int size = 1;
  };

  // Throws std::runtime_error naming the shader and carrying the compiler's log.
  ShaderProgram(const std::string& name, const std::string& vertexSource,
                const std::string& fragmentSource);
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  const std::string& name() const { return name_; }
  unsigned id() const { return program_; }
  void Use() const;
  int Uniform(const std::string& name) const;  // -1 when the program has no such uniform
  // Where the uniforms every frame sets are (-1 where the program has none), found once.
  struct FrameUniforms {
    int viewProj = -1, cameraPos = -1, ambient = -1, lightCount = -1, lightDir = -1,
        lightColor = -1, time = -1, screenSize = -1, mainTex = -1;
  };
  const FrameUniforms& frameUniforms() const { return frame_; }
  // Uniforms whose names start with '_': material properties.
  const std::vector<UniformInfo>& materialUniforms() const { return materialUniforms_; }

 private:
  std::string name_;
  unsigned program_ = 0;
  unsigned long long generation_ = 0;
  std::unordered_map<std::string, int> uniforms_;
  std::vector<UniformInfo> materialUniforms_;
  FrameUniforms frame_;
};

}  // namespace delve::engine
