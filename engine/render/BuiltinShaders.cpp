/*
 * Supplies GLSL ES 3.00 stages as string constants. The mesh stage moves instanced vertices into
 * world space and passes on what the lit, unlit and floor-shadow stages read; the silhouette stage
 * writes just a colour, enough for the unlit one; the full-screen stage feeds the vignette its
 * v_uv. A varying has to be changed on both sides, as the stages link by its name and type. Each
 * literal starts right at #version, which has to be the very first text.
 */
#include "engine/render/BuiltinShaders.h"

namespace delve::engine::shaders {

// i_model is a mat4 and takes locations 4 to 7, which is why i_color sits at 8. Normals go through
// the inverse transpose so that uneven scaling keeps them square to the surface. The alpha of
// i_emission carries glossiness.
const char* const kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in mat4 i_model;
layout(location = 8) in vec4 i_color;
layout(location = 9) in vec4 i_emission;
uniform mat4 u_ViewProj;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec2 v_uv;
out vec3 v_emission;
flat out float v_glossiness;
void main() {
  vec4 world = i_model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = transpose(inverse(mat3(i_model))) * a_normal;
  v_color = a_color * i_color;
  v_uv = a_uv;
  v_emission = i_emission.rgb;
  v_glossiness = i_emission.a;
  gl_Position = u_ViewProj * world;
}
)";

// Each vertex drawn a little towards the eye: the object's own far parts never pass the depth
// test against its near ones, while whatever stands well in front of it does.
const char* const kSilhouetteVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 4) in mat4 i_model;
layout(location = 8) in vec4 i_color;
uniform mat4 u_ViewProj;
uniform vec3 u_CameraPos;
out vec4 v_color;
void main() {
  vec4 world = i_model * vec4(a_position, 1.0);
  world.xyz += normalize(u_CameraPos - world.xyz) * 0.45;
  v_color = i_color;
  gl_Position = u_ViewProj * world;
}
)";

const char* const kLitFragment = R"(#version 300 es
precision highp float;
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
in vec3 v_emission;
flat in float v_glossiness;
uniform vec3 u_CameraPos;
uniform vec3 u_Ambient;
uniform int u_LightCount;
uniform vec3 u_LightDir[4];
uniform vec3 u_LightColor[4];
out vec4 fragColor;
void main() {
  float glossiness = v_glossiness;
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  vec3 toEye = normalize(u_CameraPos - v_world);
  // Sky above, warm bounce below: tops read brighter than the sides under any light.
  float up = n.y * 0.5 + 0.5;
  vec3 diffuse = u_Ambient * mix(vec3(0.42, 0.38, 0.36), vec3(1.12, 1.12, 1.18), up);
  // Contact shade: the sides of whatever stands on the floor darken towards it.
  float side = (1.0 - smoothstep(0.55, 0.9, n.y)) * step(-0.05, v_world.y);
  float contact = mix(1.0, mix(0.5, 1.0, smoothstep(0.0, 0.5, v_world.y)), side);
  vec3 specular = vec3(0.0);
  for (int i = 0; i < 4; ++i) {
    if (i >= u_LightCount) break;
    vec3 toLight = -u_LightDir[i];
    diffuse += u_LightColor[i] * max(dot(n, toLight), 0.0);
    if (glossiness > 0.0) {
      vec3 h = normalize(toLight + toEye);
      specular += u_LightColor[i] * pow(max(dot(n, h), 0.0), mix(8.0, 96.0, glossiness)) *
                  glossiness * 0.6;
    }
  }
  fragColor = vec4(v_color.rgb * diffuse * contact + specular + v_emission, v_color.a);
}
)";

// p runs from 0 at the middle of the patch to 1 at its edges. A round blob is fully dark out to d
// = 0.3 and gone at 1; with red at 1, d is measured from a core square half the patch wide.
const char* const kFloorShadowFragment = R"(#version 300 es
precision mediump float;
in vec4 v_color;
in vec2 v_uv;
out vec4 fragColor;
void main() {
  vec2 p = abs(v_uv * 2.0 - 1.0);
  // Red picks the shape: 0 a round blob, 1 a square with soft rounded edges (a block's foot).
  float inner = 0.5 * v_color.r;
  float d = length(max(p - inner, 0.0)) / (1.0 - inner);
  float shade = 1.0 - smoothstep(0.3, 1.0, d);
  fragColor = vec4(0.05, 0.03, 0.02, v_color.a * shade);
}
)";

// Darkening and veil share one alpha, capped at 0.85; the tint leans to _TopColor by the veil's
// share of it. The 0.001 keeps the division defined where both are zero.
const char* const kVignetteFragment = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
uniform float _Strength;
uniform vec4 _TopColor;
out vec4 fragColor;
void main() {
  vec2 c = v_uv - 0.5;
  float edge = smoothstep(0.35, 0.85, length(c * vec2(1.1, 0.9)));
  // A cool veil from the top a third down, and darker corners.
  float top = smoothstep(0.6, 1.0, v_uv.y) * _TopColor.a;
  float a = clamp(edge * _Strength + top, 0.0, 0.85);
  vec3 tint = mix(vec3(0.02, 0.01, 0.03), _TopColor.rgb, top / max(a, 0.001));
  fragColor = vec4(tint, a);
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
