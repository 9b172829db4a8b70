#pragma once
// Sources of the shaders every game has: "lit" (flat lighting from the directional lights and a
// sky/ground ambient from the ambient colour, with sides darkening towards the floor at y = 0),
// "unlit" (colour only), "particle" (colour only, blended, no depth writes) and the vertex stage
// shared by full-screen passes.
//
// Uniforms the renderer sets when a shader declares them: u_ViewProj (mat4), u_CameraPos (vec3),
// u_Ambient (vec3), u_LightCount (int), u_LightDir[4] / u_LightColor[4] (vec3, colour times
// intensity), u_Time (float, seconds), u_ScreenSize (vec2, pixels). Every uniform whose name
// starts with '_' is a material property of that name (float, int, vec2-4, sampler2D).
namespace delve::engine::shaders {

extern const char* const kMeshVertex;
extern const char* const kLitFragment;
extern const char* const kUnlitFragment;
// "floor_shadow": soft dark patches on the floor (blended, no depth writes). The instance colour
// shapes it: alpha is the darkness, red 0 a round blob, 1 a soft-edged square.
extern const char* const kFloorShadowFragment;
// "silhouette" (vertex stage, with the unlit fragment): the parts of an object hidden behind
// something, in a flat colour, each pixel once (see ShaderOptions::silhouette).
extern const char* const kSilhouetteVertex;
// "vignette": a full-screen blended pass; _Strength darkens the corners, _TopColor (alpha: how
// much) veils the top of the screen.
extern const char* const kVignetteFragment;
// Full-screen passes: a_position is clip-space xy; v_uv runs 0..1 from the bottom-left.
extern const char* const kFullScreenVertex;

}  // namespace delve::engine::shaders
