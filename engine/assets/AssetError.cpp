/*
 * Joins file, JSON path and problem into one message; an empty path, the document root, prints as
 * "/".
 */
#include "engine/assets/AssetError.h"

namespace delve::engine {

AssetError::AssetError(const std::string& file, const std::string& jsonPath,
                       const std::string& problem)
    : std::runtime_error(file + ": " + (jsonPath.empty() ? std::string("/") : jsonPath) + ": " +
                         problem) {}

}  // namespace delve::engine
