#pragma once
// The paint module's named images: decoded records kept under the name key of their name followed by
// ".imge", in name-key order with unique keys. The records live in a pool of 64 a block and stay at one
// address while they are cached, since references hold pointers to them. Their buffers belong to the record;
// the cache frees none of them (the paint module does).

#include <cstddef>
#include <map>

#include "engine/core/BlockPool.h"
#include "engine/core/NameKey.h"
#include "engine/image/ImageRecord.h"

class ImageCache {
public:
    ImageCache() = default;
    ~ImageCache() = default;
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    bool Create();
    // Forgets every entry and releases the pool.
    void Destroy();

    ImageRecord* Find(const NameKey& key);
    // Copies the record into a new piece under the key; null (and nothing entered) when the key is present.
    ImageRecord* Insert(const NameKey& key, const ImageRecord& record);
    // Removes the entry and returns its piece to the pool; the caller frees the buffers first.
    void Remove(const NameKey& key);

    size_t GetCount() const { return m_map.size(); }
    template <typename F>
    void ForEach(F visit)
    {
        for (auto& entry : m_map) visit(entry.second);
    }

private:
    using Map = std::map<NameKey, ImageRecord*, NameKeyOrder>;
    Map m_map;
    Map::iterator m_itLast = m_map.end();  // repeated lookups of one name skip the search
    BlockPool m_pool;
};
