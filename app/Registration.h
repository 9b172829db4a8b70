#pragma once

namespace delve::app {

// Registers every engine and game type that assets may name, once.
void RegisterAllTypes();

}  // namespace delve::app
