#pragma once
// Sources of the shaders every game has: "lit" (flat lighting from the directional lights and the
// ambient colour), "unlit" (colour only), "particle" (colour only, blended, no depth writes) and
// the vertex stage shared by full-screen passes.
//
// Uniforms the renderer sets when a shader declares them: u_ViewProj (mat4), u_CameraPos (vec3),
// u_Ambient (vec3), u_LightCount (int), u_LightDir[4] / u_LightColor[4] (vec3, colour times
// intensity), u_Time (float, seconds), u_ScreenSize (vec2, pixels). Every uniform whose name
// starts with '_' is a material property of that name (float, int, vec2-4, sampler2D).
namespace delve::engine::shaders {

extern const char* const kMeshVertex;
extern const char* const kLitFragment;
extern const char* const kUnlitFragment;
// Full-screen passes: a_position is clip-space xy; v_uv runs 0..1 from the bottom-left.
extern const char* const kFullScreenVertex;

}  // namespace delve::engine::shaders
