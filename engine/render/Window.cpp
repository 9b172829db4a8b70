/*
 * Creates an SDL window with its GL context and keeps two process-wide numbers, the context
 * generation and the count of live contexts. GPU owners such as ShaderProgram and TextureCache
 * store the generation and compare it before deleting their objects. The window size is cached
 * and, after construction, changes only through OnResized.
 */
#include "engine/render/Window.h"

#include <SDL.h>

#include <stdexcept>

namespace delve::engine {
namespace {

// Starts at 1, so an owner whose stored generation is still 0 does not match. The first window
// makes it 2 and its destruction 3, which tells owners that objects made under 2 are lost.
uint64_t gGeneration = 1;
int gLiveContexts = 0;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("window: " + what + ": " + SDL_GetError());
}

}  // namespace

Window::Window(const WindowOptions& options) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) Fail("cannot start SDL video");
  // The context attributes must be set before the window exists.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, options.alphaChannel ? 8 : 0);

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (options.deviceResolution) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options.width, options.height, flags);
  // SDL counts subsystem starts, so a failure from here on needs a matching quit; the destructor
  // does not run when the constructor throws.
  if (window_ == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Fail("cannot create the window");
  }
  context_ = SDL_GL_CreateContext(window_);
  if (context_ == nullptr) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Fail("cannot create an OpenGL ES 3.0 context");
  }
  // Counted only once creation has succeeded, so a failed constructor leaves both numbers
  // untouched.
  ++gGeneration;
  ++gLiveContexts;
  SDL_GL_MakeCurrent(window_, context_);
  // Adaptive vsync first, plain vsync otherwise; pbuffers ignore both.
  if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  // The system may grant another size than requested, so the cache starts from the real one.
  SDL_GetWindowSize(window_, &width_, &height_);
}

Window::~Window() {
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  ++gGeneration;
  --gLiveContexts;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

uint32_t Window::id() const { return SDL_GetWindowID(window_); }

Vec2 Window::Size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }

Vec2 Window::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

void Window::OnResized(int width, int height) {
  width_ = width;
  height_ = height;
}

void Window::MakeCurrent() { SDL_GL_MakeCurrent(window_, context_); }

void Window::SwapBuffers() { SDL_GL_SwapWindow(window_); }

uint64_t Window::ContextGeneration() { return gGeneration; }

bool Window::HasLiveContext() { return gLiveContexts > 0; }

}  // namespace delve::engine
