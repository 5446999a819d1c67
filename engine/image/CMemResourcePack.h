#pragma once
// A ".kwr" pack held in memory. The block stays the caller's and must outlive the reader.

#include "engine/image/CResourcePack.h"

class CMemResourcePack : public CResourcePack {
public:
    CMemResourcePack(const void* block, size_t size);
    ~CMemResourcePack() override;

    int ReadEntry(uint32_t index, void* buffer, uint32_t bufferSize) override;
    bool IsOpen() const override;

private:
    const uint8_t* m_pBlock; // null when the block was refused
};
