#include "engine/render/BuiltinShaders.h"

namespace delve::engine::shaders {

const char* const kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in mat4 i_model;
layout(location = 8) in vec4 i_color;
uniform mat4 u_ViewProj;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec2 v_uv;
void main() {
  vec4 world = i_model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = transpose(inverse(mat3(i_model))) * a_normal;
  v_color = a_color * i_color;
  v_uv = a_uv;
  gl_Position = u_ViewProj * world;
}
)";

const char* const kLitFragment = R"(#version 300 es
precision highp float;
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
uniform vec3 u_CameraPos;
uniform vec3 u_Ambient;
uniform int u_LightCount;
uniform vec3 u_LightDir[4];
uniform vec3 u_LightColor[4];
uniform float _Glossiness;
uniform vec4 _EmissionColor;
out vec4 fragColor;
void main() {
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  vec3 toEye = normalize(u_CameraPos - v_world);
  vec3 diffuse = u_Ambient;
  vec3 specular = vec3(0.0);
  for (int i = 0; i < 4; ++i) {
    if (i >= u_LightCount) break;
    vec3 toLight = -u_LightDir[i];
    diffuse += u_LightColor[i] * max(dot(n, toLight), 0.0);
    if (_Glossiness > 0.0) {
      vec3 h = normalize(toLight + toEye);
      specular += u_LightColor[i] * pow(max(dot(n, h), 0.0), mix(8.0, 96.0, _Glossiness)) *
                  _Glossiness * 0.6;
    }
  }
  fragColor = vec4(v_color.rgb * diffuse + specular + _EmissionColor.rgb, v_color.a);
}
)";

const char* const kUnlitFragment = R"(#version 300 es
precision mediump float;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color; }
)";

const char* const kFullScreenVertex = R"(#version 300 es
layout(location = 0) in vec2 a_position;
out vec2 v_uv;
void main() {
  v_uv = a_position * 0.5 + 0.5;
  gl_Position = vec4(a_position, 0.0, 1.0);
}
)";

}  // namespace delve::engine::shaders
