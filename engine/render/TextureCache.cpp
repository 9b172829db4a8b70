/*
 * Loads pictures on first request, uploads them as mipmapped RGBA textures and keeps them by the
 * requested name. Get and White first compare the stored context generation with the window's; on
 * a change Release forgets the old ids, so textures are made again in the new context. Changing
 * the root also empties the cache, since the same name may then mean another file.
 */
#include "engine/render/TextureCache.h"

#include <GLES3/gl3.h>
#include <stb_image.h>

#include <cstdio>

#include "engine/assets/AssetError.h"
#include "engine/assets/AssetPath.h"
#include "engine/core/Log.h"
#include "engine/render/Window.h"

namespace delve::engine {

TextureCache::~TextureCache() { Release(); }

void TextureCache::SetAssetRoot(std::string root) {
  root_ = std::move(root);
  Release();
}

// Pointers handed out by Get die here, because they point into textures_. GL ids are deleted only
// while their own context generation is current; otherwise they are just dropped, as the numbers
// may belong to other objects by now.
void TextureCache::Release() {
  if (generation_ == Window::ContextGeneration() && Window::HasLiveContext()) {
    for (auto& [name, texture] : textures_) {
      if (texture.id != 0) glDeleteTextures(1, &texture.id);
    }
    if (white_ != 0) glDeleteTextures(1, &white_);
  }
  textures_.clear();
  white_ = 0;
  generation_ = Window::ContextGeneration();
}

const TextureCache::Texture* TextureCache::Get(const std::string& picture) {
  if (generation_ != Window::ContextGeneration()) Release();
  auto it = textures_.find(picture);
  if (it == textures_.end()) {
    Texture texture;
    int channels = 0;
    unsigned char* pixels = nullptr;
    std::string path;
    try {
      path = ResolveAssetPath(root_, picture).string();
      // The final 4 makes stb expand the picture to RGBA, the layout the upload below expects.
      pixels = stbi_load(path.c_str(), &texture.width, &texture.height, &channels, 4);
    } catch (const AssetError& e) {
      Log(LogLevel::kError, "render", std::string("picture refused: ") + e.what());
    }
    if (pixels == nullptr && !path.empty()) {
      Log(LogLevel::kError, "render", "cannot load picture " + path + ": " + stbi_failure_reason());
    } else {
      glGenTextures(1, &texture.id);
      glBindTexture(GL_TEXTURE_2D, texture.id);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width, texture.height, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, pixels);
      glGenerateMipmap(GL_TEXTURE_2D);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      stbi_image_free(pixels);
    }
    // A file that stbi_load could not read is stored too, with id 0, so later calls return null
    // without another load or log line.
    it = textures_.emplace(picture, texture).first;
  }
  return it->second.id == 0 ? nullptr : &it->second;
}

unsigned TextureCache::White() {
  if (generation_ != Window::ContextGeneration()) Release();
  if (white_ == 0) {
    const unsigned char pixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  return white_;
}

}  // namespace delve::engine
