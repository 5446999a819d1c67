#include "platform/backend/SdlBackend.h"

namespace platform {

std::unique_ptr<DisplayBackend> CreateSdlBackend() { return nullptr; }

} // namespace platform
