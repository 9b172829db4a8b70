/*
 * Turns an asset path into a file path and tests it twice against the root, first as text and then
 * with links on disk followed; either failure throws AssetError.
 */
#include "engine/assets/AssetPath.h"

#include "engine/assets/AssetError.h"

namespace delve::engine {

std::filesystem::path ResolveAssetPath(const std::filesystem::path& root,
                                       const std::string& assetPath) {
  const std::filesystem::path base = std::filesystem::absolute(root).lexically_normal();
  const std::filesystem::path relative(assetPath);
  if (assetPath.empty() || relative.is_absolute() || assetPath.find('\\') != std::string::npos ||
      assetPath.find('\0') != std::string::npos) {
    throw AssetError("asset path '" + assetPath + "' must be a relative path inside " +
                     base.string());
  }
  const std::filesystem::path full = (base / relative).lexically_normal();
  const std::filesystem::path inside = full.lexically_relative(base);
  // Whole path pieces are compared: "a/../b" becomes "b" and passes, while "../x" starts with ".."
  // and is refused.
  if (inside.empty() || *inside.begin() == "..")
    throw AssetError("asset path '" + assetPath + "' leaves the assets folder " + base.string());
  // A link inside the folder may still point out of it.
  std::error_code ec;
  const auto canonicalRoot = std::filesystem::weakly_canonical(base, ec);
  // weakly_canonical allows a missing tail, so a file that does not exist passes here and is left
  // for the caller to find.
  const auto canonical = std::filesystem::weakly_canonical(full, ec);
  if (!ec) {
    const auto check = canonical.lexically_relative(canonicalRoot);
    if (check.empty() || *check.begin() == "..")
      throw AssetError("asset path '" + assetPath + "' leaves the assets folder " + base.string());
  }
  return full;
}

}  // namespace delve::engine
