#include "engine/platform/FramePolicy.h"
