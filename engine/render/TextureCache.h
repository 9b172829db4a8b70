#pragma once
// PNG pictures from the assets folder as GL textures, loaded once. A missing or unreadable
// picture is logged once and reads as null, so callers can draw a plain tint instead.
#include <cstdint>
#include <string>
#include <unordered_map>

namespace delve::engine {

class TextureCache {
 public:
  struct Texture {
    unsigned id = 0;
    int width = 0;
    int height = 0;
  };

  explicit TextureCache(std::string assetRoot) : root_(std::move(assetRoot)) {}
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  const std::string& assetRoot() const { return root_; }
  void SetAssetRoot(std::string root);
  // `picture` is relative to the asset root (an absolute path is used as it is).
  const Texture* Get(const std::string& picture);
  // A 1x1 white texture, for untextured draws that share a textured shader.
  unsigned White();

 private:
  void Release();
  std::string root_;
  std::unordered_map<std::string, Texture> textures_;  // id 0: missing
  unsigned white_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace delve::engine
