#pragma once
// The game's window and its OpenGL ES 3.0 context (SDL2). Works with SDL_VIDEODRIVER=offscreen (an
// EGL pbuffer, no display server) for tests and screenshots. The window never polls SDL events:
// the input facility owns the event queue and tells the window about resizes.
#include <cstdint>
#include <string>

#include "engine/math/MathUtil.h"

struct SDL_Window;

namespace delve::engine {

struct WindowOptions {
  std::string title = "Delve";
  int width = 540;  // portrait phone proportions by default
  int height = 960;
  bool resizable = true;
  bool vsync = true;
  bool hidden = false;
  // An 8-bit alpha channel: WebGL 2 copies from the screen into a texture only when it has one.
  bool alphaChannel = false;
  // Draw at the screen's full pixel density; off, the host chooses the drawing size itself.
  bool deviceResolution = true;
};

class Window {
 public:
  // Throws std::runtime_error with SDL's message when SDL, the window or the context fails.
  explicit Window(const WindowOptions& options = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdlWindow() const { return window_; }
  uint32_t id() const;

  // Size in window coordinates and in pixels (they differ on high-DPI screens).
  Vec2 Size() const;
  Vec2 DrawableSize() const;
  void OnResized(int width, int height);

  void MakeCurrent();
  void SwapBuffers();

  // A number that changes whenever a GL context is created or destroyed: GPU objects made under
  // another generation are gone and must be created again.
  static uint64_t ContextGeneration();
  static bool HasLiveContext();

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace delve::engine
