#pragma once
// A panel that keeps the codes of the events it received, in order.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/host/PanelObject.h"

namespace enginebench {

class RecordingPanel : public CPanelObject {
public:
    uint32_t OnEvent(const EventRecord* record) override
    {
        codes.push_back(record->code);
        return CPanelObject::OnEvent(record);
    }
    int Count(uint32_t code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
    std::vector<uint32_t> codes;
};

} // namespace enginebench
