#pragma once
#include <filesystem>
#include <string>

namespace delve::engine {

// The one way from a path written in an asset to a file: `assetPath` is relative to `root`, uses
// '/', and may not leave `root`, not even through a link. Throws AssetError naming the path.
std::filesystem::path ResolveAssetPath(const std::filesystem::path& root,
                                       const std::string& assetPath);

}  // namespace delve::engine
