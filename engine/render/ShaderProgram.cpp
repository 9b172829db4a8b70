/*
 * Compiles two GLSL stages, links them with fixed attribute slots, then reads the linked program's
 * active uniforms into a name-to-location map. The frame locations and the material list are
 * filled from that same pass, so draw code need not ask GL by name. Construction needs a current
 * GL context, and a compile or link failure throws after freeing the GL objects made so far. The
 * context generation noted after linking decides whether the destructor may still delete the
 * program.
 */
#include "engine/render/ShaderProgram.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <stdexcept>

#include "engine/render/Window.h"

namespace delve::engine {
namespace {

GLuint Compile(const std::string& shaderName, GLenum kind, const std::string& source) {
  GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  glDeleteShader(shader);
  throw std::runtime_error("shader \"" + shaderName +
                           "\": " + (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                           " stage does not compile: " + log);
}

}  // namespace

ShaderProgram::ShaderProgram(const std::string& name, const std::string& vertexSource,
                             const std::string& fragmentSource)
    : name_(name) {
  const GLuint vs = Compile(name, GL_VERTEX_SHADER, vertexSource);
  GLuint fs = 0;
  // The destructor does not run when a constructor throws, so the vertex shader must be freed here
  // if the fragment stage fails.
  try {
    fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    glDeleteShader(vs);
    throw;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  // Shaders written without layout qualifiers still get the shared input layout.
  const char* inputs[] = {"a_position", "a_normal", "a_color", "a_uv", "i_model"};
  // Attribute bindings take effect only at link time, so they precede glLinkProgram. i_model gets
  // 4 and, as a mat4, fills 4 to 7, which is why i_color starts at 8.
  for (GLuint i = 0; i < 5; ++i) glBindAttribLocation(program_, i, inputs[i]);
  glBindAttribLocation(program_, 8, "i_color");
  glBindAttribLocation(program_, 9, "i_emission");
  glLinkProgram(program_);
  // Still attached, the shaders are only marked for deletion and go away with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program_, length, nullptr, log.data());
    glDeleteProgram(program_);
    program_ = 0;
    throw std::runtime_error("shader \"" + name + "\" does not link: " + log);
  }
  generation_ = Window::ContextGeneration();

  GLint count = 0;
  glGetProgramiv(program_, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char buffer[256];
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program_, static_cast<GLuint>(i), sizeof buffer, &length, &size, &type,
                       buffer);
    std::string uniform(buffer, static_cast<size_t>(length));
    // GL reports an array uniform with an index, as in "u_LightDir[0]"; cutting at the bracket
    // stores "u_LightDir", the name lookups use.
    if (auto bracket = uniform.find('['); bracket != std::string::npos) uniform.resize(bracket);
    const int location = glGetUniformLocation(program_, uniform.c_str());
    uniforms_[uniform] = location;
    if (!uniform.empty() && uniform[0] == '_') {
      materialUniforms_.push_back({uniform, type, location, size});
    }
  }
  // Positional: the order must match the members of FrameUniforms.
  frame_ = {Uniform("u_ViewProj"),   Uniform("u_CameraPos"),  Uniform("u_Ambient"),
            Uniform("u_LightCount"), Uniform("u_LightDir"),   Uniform("u_LightColor"),
            Uniform("u_Time"),       Uniform("u_ScreenSize"), Uniform("_MainTex")};
}

ShaderProgram::~ShaderProgram() {
  // An id from an older context may by now name another object, so only a matching generation is
  // deleted.
  if (program_ != 0 && generation_ == Window::ContextGeneration() && Window::HasLiveContext()) {
    glDeleteProgram(program_);
  }
}

void ShaderProgram::Use() const { glUseProgram(program_); }

int ShaderProgram::Uniform(const std::string& name) const {
  auto it = uniforms_.find(name);
  return it == uniforms_.end() ? -1 : it->second;
}

}  // namespace delve::engine
